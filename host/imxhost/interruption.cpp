#include "host/imxhost/interruption.h"

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#else
#include <signal.h>
#include <unistd.h>

#include <array>
#endif

namespace imx {
namespace {

// Changed only while interruptions are held off, so that the handler never sees it half made.
std::string fileToRemove;

#ifdef _WIN32
// The console's handler runs on a thread of its own.
std::mutex handling;

// What a process that Ctrl-C ends gives; STATUS_CONTROL_C_EXIT.
constexpr UINT kInterruptedStatus = 0xC000013A;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  handling.lock();  // held until the process ends
  // The file was made to allow this while it is open, and goes when the process closes it.
  if (!fileToRemove.empty()) DeleteFileA(fileToRemove.c_str());
  // At once: the other thread may hold the runtime's locks, which an orderly exit would wait for.
  TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
  return TRUE;
}
#else
constexpr std::array kInterruptions{SIGINT, SIGTERM, SIGHUP};

sigset_t Interruptions() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterruptions) sigaddset(&set, signal);
  return set;
}

// The signal is held off until the handler returns, and then ends the program, the handler having
// been reset on entry.
void OnInterruption(int signal) {
  if (!fileToRemove.empty()) unlink(fileToRemove.c_str());
  raise(signal);
}
#endif

}  // namespace

#ifdef _WIN32
void RemoveFilesOnInterruption() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
Uninterrupted::Uninterrupted() { handling.lock(); }
Uninterrupted::~Uninterrupted() { handling.unlock(); }
#else
void RemoveFilesOnInterruption() {
  struct sigaction action {};
  action.sa_handler = OnInterruption;
  action.sa_mask = Interruptions();  // one handler at a time
  action.sa_flags = SA_RESETHAND;
  for (const int signal : kInterruptions) {
    struct sigaction before {};
    // An interruption that was ignored when the program started, as under nohup, stays ignored.
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

Uninterrupted::Uninterrupted() : before() {
  const sigset_t set = Interruptions();
  sigprocmask(SIG_BLOCK, &set, &before);
}

Uninterrupted::~Uninterrupted() { sigprocmask(SIG_SETMASK, &before, nullptr); }
#endif

void SetFileToRemove(const std::string& path) { fileToRemove = path; }

}  // namespace imx
