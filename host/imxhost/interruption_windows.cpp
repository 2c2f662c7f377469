#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "host/imxhost/interruption.h"
#include "host/imxhost/system_windows.h"

namespace imx {
namespace {

// What a process that Ctrl-C ends gives; STATUS_CONTROL_C_EXIT.
constexpr UINT kInterruptedStatus = 0xC000013A;

// The path of the temporary file that the handler removes, published whole by one atomic store:
// the handler sees it or nothing. It is as long as the longest path that the system takes.
std::array<wchar_t, 32768> pathToRemove{};
std::atomic<const wchar_t*> fileToRemove = nullptr;
static_assert(std::atomic<const wchar_t*>::is_always_lock_free);

// The console's handler runs on a thread of its own, and the program's thread may nest.
std::recursive_mutex handling;

// Each that ends a program of the console: Ctrl-C, Ctrl-Break, the console closed, the user logged
// off, the system shut down. Under Wine SIGINT is Ctrl-C, and SIGTERM and SIGHUP end the process
// with no event at all; the system removes the file as it closes it.
constexpr std::array<DWORD, 5> kEndings{CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT,
                                        CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (std::ranges::find(kEndings, event) == kEndings.end()) return FALSE;
  handling.lock();  // held until the process ends
  // The file was made shared for deletion, to allow this while it is open, and marked for
  // deletion, so that it goes when the process closes it. It is removed here as well for the
  // moment when that mark is taken off, before it is put in place.
  if (const wchar_t* path = fileToRemove.load(); path != nullptr) DeleteFileW(path);
  // At once: the other thread may hold the runtime's locks, which an orderly exit would wait for.
  TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
  return TRUE;
}

}  // namespace

void RemoveFilesOnInterruption() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
Uninterrupted::Uninterrupted() { handling.lock(); }
Uninterrupted::~Uninterrupted() { handling.unlock(); }

void SetFileToRemove(int folder, const std::string& name) {
  fileToRemove.store(nullptr);
  if (name.empty()) return;
  const std::wstring wide = system::CallNameIn(folder, name);
  if (wide.size() >= pathToRemove.size()) return;
  std::copy(wide.begin(), wide.end(), pathToRemove.begin());
  pathToRemove[wide.size()] = L'\0';
  fileToRemove.store(pathToRemove.data());
}

}  // namespace imx
