#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "host/imxhost/guarded_mapping.h"

namespace imx {
namespace {

// The mapping that a fault may be in, and the handler that was there before its.
std::atomic<GuardedMapping*> guarded = nullptr;
struct sigaction before {};

// A page past the end of a file that was cut short under its mapping raises SIGBUS where it is
// touched. Zeros take the place of the whole view, and the read that faulted reads one of them.
void OnBusError(int signal, siginfo_t* information, void* /*context*/) {
  GuardedMapping* const mapping = guarded.load();
  if (information->si_code > 0 && mapping != nullptr &&
      mapping->ZeroOnFault(information->si_addr)) {
    return;
  }
  // Any other ends the program as it would have without this handler.
  sigaction(signal, &before, nullptr);
  raise(signal);
}

}  // namespace

GuardedMapping::GuardedMapping() {
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGBUS, &action, &before);
  guarded.store(this);
}

GuardedMapping::~GuardedMapping() {
  Unmap();
  guarded.store(nullptr);
  sigaction(SIGBUS, &before, nullptr);
}

bool GuardedMapping::Map(int descriptor, uint64_t offset, size_t count) {
  static const uint64_t kPageBytes = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  Unmap();
  const uint64_t page = offset - offset % kPageBytes;
  const size_t within = static_cast<size_t>(offset - page);
#ifdef MAP_POPULATE
  constexpr int kFlags = MAP_PRIVATE | MAP_POPULATE;
#else
  constexpr int kFlags = MAP_PRIVATE;
#endif
  void* view =
      mmap(nullptr, within + count, PROT_READ, kFlags, descriptor, static_cast<off_t>(page));
  if (view == MAP_FAILED) return false;
  lead = within;
  bytes = count;
  pageBytes = within + count;
  pages = static_cast<uint8_t*>(view);
  return true;
}

void GuardedMapping::Unmap() {
  if (pages != nullptr) munmap(pages, pageBytes);
  pages = nullptr;
  pageBytes = lead = bytes = 0;
  lost.store(false);
}

bool GuardedMapping::ZeroOnFault(const void* address) {
  const auto* const byte = static_cast<const uint8_t*>(address);
  if (pages == nullptr || byte < pages || byte >= pages + pageBytes) return false;
  if (mmap(pages, pageBytes, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS, -1, 0) ==
      MAP_FAILED) {
    return false;
  }
  lost.store(true);
  return true;
}

}  // namespace imx
