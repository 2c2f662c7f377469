// Loaded into imxhost ahead of the C library, so that the system seems unable to make a file
// without a name: an open or openat with O_TMPFILE fails with EOPNOTSUPP, as on a file system that
// lacks it, and the run names the file that it writes beside its output. Every other open is the
// system's.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenCall = int (*)(const char*, int, ...);
using OpenAtCall = int (*)(int, const char*, int, ...);

// O_TMPFILE holds O_DIRECTORY, which alone asks for something else.
bool AsksForUnnamedFile(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

// The mode is there only when the flags make a file.
mode_t ModeOf(int flags, va_list& arguments) {
  const bool makes = (flags & O_CREAT) != 0 || AsksForUnnamedFile(flags);
  return makes ? va_arg(arguments, mode_t) : 0;
}

bool Refused(int flags) {
  if (!AsksForUnnamedFile(flags)) return false;
  errno = EOPNOTSUPP;
  return true;
}

int OpenOrRefuse(const char* name, const char* path, int flags, mode_t mode) {
  if (Refused(flags)) return -1;
  return reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, name))(path, flags, mode);
}

int OpenAtOrRefuse(const char* name, int folder, const char* path, int flags, mode_t mode) {
  if (Refused(flags)) return -1;
  return reinterpret_cast<OpenAtCall>(dlsym(RTLD_NEXT, name))(folder, path, flags, mode);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenOrRefuse("open", path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenOrRefuse("open64", path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenAtOrRefuse("openat", folder, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenAtOrRefuse("openat64", folder, path, flags, mode);
}

}  // extern "C"
