// Loaded into imxhost ahead of the C library, so that a test can cut the input short while the
// codec reads a frame, and grow it back before the frame is written, as no test could time from
// outside. Of the mappings of regular files that the run makes, the one that IMX_CUT_UNDER_MAPPING
// counts, from 1, may not be read at first. The first touch of it, which is the codec's, cuts the
// file at the mapping's start; the touch is tried again and faults beyond the file's end, and once
// the run has put zeros in place of the lost pages, the file grows back to its size, all of it
// zeros after the cut.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using MapCall = void* (*)(void*, size_t, int, int, int, off_t);

// Found at the first mapping, since no handler of a signal may look it up.
MapCall map = nullptr;
int mappingsBefore = -1;  // of regular files, before the one to cut under; -1 for none

// The mapping to cut under, and the file, open for writing, with its size.
char* view = nullptr;
size_t viewBytes = 0;
int file = -1;
off_t cutAt = 0;
off_t size = 0;
bool cut = false;
struct sigaction before {};

void OnTouch(int signal, siginfo_t* information, void* /*context*/) {
  const char* const byte = static_cast<const char*>(information->si_addr);
  if (view == nullptr || cut || byte < view || byte >= view + viewBytes) {
    // A fault of another kind ends the program as it would have without this handler.
    sigaction(signal, &before, nullptr);
    return;
  }
  cut = ftruncate(file, cutAt) == 0;
  mprotect(view, viewBytes, PROT_READ);
}

// Makes the mapping unreadable until its first touch, which cuts the file under it.
void CutAtFirstTouch(void* mapped, size_t bytes, int descriptor, off_t offset) {
  struct stat status {};
  file = open(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_WRONLY | O_CLOEXEC);
  if (file < 0 || fstat(file, &status) != 0) return;
  size = status.st_size;
  cutAt = offset;
  view = static_cast<char*>(mapped);
  viewBytes = bytes;
  struct sigaction action {};
  action.sa_sigaction = OnTouch;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &action, &before);
  mprotect(mapped, bytes, PROT_NONE);
}

bool IsRegularFile(int descriptor) {
  struct stat status {};
  return descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* mmap(void* address, size_t bytes, int protection,
                                                  int flags, int descriptor, off_t offset) {
  if (map == nullptr) {
    map = reinterpret_cast<MapCall>(dlsym(RTLD_NEXT, "mmap"));
    if (const char* counted = std::getenv("IMX_CUT_UNDER_MAPPING"); counted != nullptr) {
      mappingsBefore = std::atoi(counted) - 1;
    }
  }
  void* const mapped = map(address, bytes, protection, flags, descriptor, offset);
  if (cut && (flags & MAP_ANONYMOUS) != 0) {
    // The zeros that take the place of the lost pages, in the run's handler of the fault.
    ftruncate(file, size);
    close(file);
    cut = false;
    view = nullptr;
  } else if (mapped != MAP_FAILED && IsRegularFile(descriptor) && mappingsBefore >= 0 &&
             mappingsBefore-- == 0) {
    CutAtFirstTouch(mapped, bytes, descriptor, offset);
  }
  return mapped;
}

}  // extern "C"
