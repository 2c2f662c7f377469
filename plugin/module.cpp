/*
 * Starts and stops the library through two flags and one critical section. ModuleStartup marks the
 * codec library ready, creates the section if need be, and sets the started flag last, so a start
 * that fails can be tried again. ModuleShutdown clears the ready flag before it deletes the
 * section.
 */
#include "plugin/module.h"

namespace imx {
namespace {

constexpr uint32_t kStartupFailed = 0xFFFFFFFF;

os::CriticalSection g_moduleLock;

}  // namespace

uint32_t InitializeCodecLibrary() {
  g_codecLibraryReady = true;
  return 0;
}

void TerminateCodecLibrary() { g_codecLibraryReady = false; }

uint32_t ModuleStartup() {
  if (g_moduleStarted) return 0;
  if (const uint32_t result = InitializeCodecLibrary()) return result;
  if (!IsCriticalSectionInitialized(&g_moduleLock) &&
      !SafeInitializeCriticalSection(&g_moduleLock)) {
    return kStartupFailed;
  }
  g_moduleStarted = true;
  return 0;
}

void ModuleShutdown() {
  TerminateCodecLibrary();
  SafeDeleteCriticalSection(&g_moduleLock);
  g_moduleStarted = false;
}

bool IsCriticalSectionInitialized(const os::CriticalSection* section) {
  // Compares with a fresh CriticalSection{}, so a section must be value-initialised before its
  // first use here; leftover bytes would pass as initialised.
  return section != nullptr && section->bytes != os::CriticalSection{}.bytes;
}

bool SafeInitializeCriticalSection(os::CriticalSection* section) {
  if (section == nullptr) return false;
  if (IsCriticalSectionInitialized(section)) {
    os::OutputDebugStringA("ASSERT: CriticalSection is already initialized!!!");
  }
  os::InitializeCriticalSection(*section);
  return true;
}

bool SafeDeleteCriticalSection(os::CriticalSection* section) {
  // Skipping an uninitialised section lets ModuleShutdown run with no start before it.
  if (IsCriticalSectionInitialized(section)) os::DeleteCriticalSection(*section);
  return section != nullptr;
}

bool LockCriticalSection(os::CriticalSection* section) {
  if (section != nullptr) os::EnterCriticalSection(*section);
  return section != nullptr;
}

bool UnlockCriticalSection(os::CriticalSection* section) {
  if (section != nullptr) os::LeaveCriticalSection(*section);
  return section != nullptr;
}

}  // namespace imx
