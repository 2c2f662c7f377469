#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>

#include "host/imxhost/interruption.h"

namespace imx {
namespace {

// Each signal that ends a process unless it is caught, and that can be caught, but for SIGPIPE and
// SIGXFSZ, which the program ignores so that they fail a write. Some are sent by a fault of the
// process itself, but any may be sent by another.
constexpr std::array kEnding{
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The temporary file that the handler removes, published whole by one atomic store: the handler
// sees it or nothing. It is named in a folder that the program holds open, for unlinkat, whatever
// becomes of the folder's name, and a name of more than NAME_MAX bytes is refused by the system,
// so one that fits is all that can be made.
struct Removal {
  int folder = -1;
  std::array<char, NAME_MAX + 1> name{};
};
Removal removal;
std::atomic<const Removal*> fileToRemove = nullptr;
static_assert(std::atomic<const Removal*>::is_always_lock_free);

sigset_t caught;  // the signals that the handler was given
int heldOff = 0;  // how deep the Uninterrupted in the program are
sigset_t beforeHeldOff;

// The signal is held off until the handler returns, and then ends the program, the handler having
// been reset on entry (SA_RESETHAND).
void OnInterruption(int signal) {
  if (const Removal* file = fileToRemove.load(); file != nullptr) {
    unlinkat(file->folder, file->name.data(), 0);
  }
  raise(signal);
}

// Calls `visit` with each signal of kEnding, and each real-time signal, whose numbers are known
// only as the program runs.
template <class Visit>
void ForEachEnding(Visit visit) {
  for (const int signal : kEnding) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

// Takes `signal` over unless the program started with it ignored, as under nohup, or with a
// handler of its own, such as a sanitizer's.
void Catch(int signal, struct sigaction& action) {
  struct sigaction before {};
  if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) return;
  if (sigaction(signal, &action, nullptr) == 0) sigaddset(&caught, signal);
}

}  // namespace

void RemoveFilesOnInterruption() {
  sigset_t all;
  sigemptyset(&all);
  ForEachEnding([&](int signal) { sigaddset(&all, signal); });
  struct sigaction action {};
  action.sa_handler = OnInterruption;
  action.sa_mask = all;  // one handler at a time
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&caught);
  ForEachEnding([&](int signal) { Catch(signal, action); });
}

Uninterrupted::Uninterrupted() {
  if (heldOff++ > 0) return;
  sigprocmask(SIG_BLOCK, &caught, &beforeHeldOff);
}

Uninterrupted::~Uninterrupted() {
  if (--heldOff == 0) sigprocmask(SIG_SETMASK, &beforeHeldOff, nullptr);
}

void SetFileToRemove(int folder, const std::string& name) {
  fileToRemove.store(nullptr);
  if (name.empty() || name.size() >= removal.name.size()) return;
  removal.folder = folder;
  std::memcpy(removal.name.data(), name.c_str(), name.size() + 1);
  fileToRemove.store(&removal);
}

}  // namespace imx
