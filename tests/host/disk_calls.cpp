// Loaded into imxhost ahead of the C library, so that a test sees in which order the run names
// files, moves them and puts them on the disk: each of those calls adds a line to the file that
// IMX_DISK_CALLS names, then goes to the system.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Note(const char* call) {
  const char* log = std::getenv("IMX_DISK_CALLS");
  if (log == nullptr) return;
  const int descriptor = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) return;
  [[maybe_unused]] const ssize_t written = write(descriptor, call, std::strlen(call));
  [[maybe_unused]] const ssize_t ended = write(descriptor, "\n", 1);
  close(descriptor);
}

template <class Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int fdatasync(int descriptor) {
  Note("fdatasync");
  return Next<int (*)(int)>("fdatasync")(descriptor);
}

__attribute__((visibility("default"))) int fsync(int descriptor) {
  struct stat status {};
  Note(fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) ? "fsync folder" : "fsync");
  return Next<int (*)(int)>("fsync")(descriptor);
}

__attribute__((visibility("default"))) int linkat(int from, const char* path, int to,
                                                  const char* name, int flags) {
  Note("linkat");
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(from, path, to, name,
                                                                          flags);
}

__attribute__((visibility("default"))) int rename(const char* from, const char* to) {
  Note("rename");
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

}  // extern "C"
