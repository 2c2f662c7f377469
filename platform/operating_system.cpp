/*
 * Forwards locking, module and debug-text calls to Win32, or replaces them with pthreads and
 * standard error; the preprocessor picks one set. The lock functions all go through Native, which
 * views the caller's bytes as the system's lock. A lock must therefore be initialised before its
 * first use, stay at its address, and be deleted only when no thread holds it.
 */
#include "platform/operating_system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>

#include <cstdio>
#endif

namespace imx::os {
namespace {

#ifdef _WIN32
using NativeLock = CRITICAL_SECTION;
#else
using NativeLock = pthread_mutex_t;
#endif

NativeLock* Native(CriticalSection& section) {
  // Stops the build on a system whose lock outgrows the fixed storage; glibc's mutex on x86-64
  // fills exactly 40 bytes.
  static_assert(sizeof(NativeLock) <= sizeof section);
  return reinterpret_cast<NativeLock*>(&section);
}

}  // namespace

#ifdef _WIN32

void InitializeCriticalSection(CriticalSection& section) {
  ::InitializeCriticalSection(Native(section));
}

void DeleteCriticalSection(CriticalSection& section) {
  ::DeleteCriticalSection(Native(section));
  section = {};
}

void EnterCriticalSection(CriticalSection& section) { ::EnterCriticalSection(Native(section)); }

void LeaveCriticalSection(CriticalSection& section) { ::LeaveCriticalSection(Native(section)); }

void DisableThreadLibraryCalls(void* module) {
  ::DisableThreadLibraryCalls(static_cast<HMODULE>(module));
}

void OutputDebugStringA(const char* text) { ::OutputDebugStringA(text); }

#else

// A mutex records that it is recursive, which is what makes its bytes non-zero.
void InitializeCriticalSection(CriticalSection& section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // Lets the holding thread enter again, as a CRITICAL_SECTION does; each entry needs its own
  // leave.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(Native(section), &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(CriticalSection& section) {
  pthread_mutex_destroy(Native(section));
  // Clearing must follow the destroy call, which still needs the mutex's contents.
  section = {};
}

void EnterCriticalSection(CriticalSection& section) { pthread_mutex_lock(Native(section)); }

void LeaveCriticalSection(CriticalSection& section) { pthread_mutex_unlock(Native(section)); }

void DisableThreadLibraryCalls(void* /*module*/) {}

// Passing the text as an argument keeps any percent signs in it literal.
void OutputDebugStringA(const char* text) { std::fprintf(stderr, "%s\n", text); }

#endif

}  // namespace imx::os
