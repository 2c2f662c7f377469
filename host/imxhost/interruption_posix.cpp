#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

#include "host/imxhost/interruption.h"

namespace imx {
namespace {

constexpr std::array kInterruptions{SIGINT, SIGTERM, SIGHUP};

// The path that the handler removes, published whole: the handler sees it or nothing. A path of
// PATH_MAX bytes and more is refused by the system, so one that fits is all that can be made.
std::array<char, 4096> pathToRemove{};
std::atomic<const char*> fileToRemove = nullptr;
static_assert(std::atomic<const char*>::is_always_lock_free);

int heldOff = 0;  // how deep the Uninterrupted in the program are
sigset_t beforeHeldOff;

sigset_t Interruptions() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterruptions) sigaddset(&set, signal);
  return set;
}

// The signal is held off until the handler returns, and then ends the program, the handler having
// been reset on entry.
void OnInterruption(int signal) {
  if (const char* path = fileToRemove.load(); path != nullptr) unlink(path);
  raise(signal);
}

}  // namespace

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

Uninterrupted::Uninterrupted() {
  if (heldOff++ > 0) return;
  const sigset_t set = Interruptions();
  sigprocmask(SIG_BLOCK, &set, &beforeHeldOff);
}

Uninterrupted::~Uninterrupted() {
  if (--heldOff == 0) sigprocmask(SIG_SETMASK, &beforeHeldOff, nullptr);
}

void SetFileToRemove(const std::string& path) {
  fileToRemove.store(nullptr);
  if (path.empty() || path.size() >= pathToRemove.size()) return;
  std::memcpy(pathToRemove.data(), path.c_str(), path.size() + 1);
  fileToRemove.store(pathToRemove.data());
}

}  // namespace imx
