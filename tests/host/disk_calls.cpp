// Loaded into imxhost ahead of the C library, so that a test sees in which order the run names
// files, moves them, gives them their access lists and puts them on the disk: each of those calls
// adds a line to the file that IMX_DISK_CALLS names, then goes to the system. The call that
// IMX_FAILED_DISK_CALL names, as its line begins, fails instead, with the errno value that
// IMX_DISK_CALL_ERROR gives, or else EIO; so may fgetxattr, which reads an access list. Where
// IMX_SIGNAL_AFTER_CREATING gives a signal's number, the run is sent that signal as soon as it has
// made or named a file of its own beside the output, the worst moment for it to come.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Whether the call is the one to fail, and then with which errno value.
bool IsFailed(const std::string& call) {
  const char* failed = std::getenv("IMX_FAILED_DISK_CALL");
  if (failed == nullptr || call != failed) return false;
  const char* error = std::getenv("IMX_DISK_CALL_ERROR");
  errno = error == nullptr ? EIO : std::atoi(error);
  return true;
}

// Notes the call, and what it acts on, and gives whether it is the one to fail.
bool Fails(const std::string& call, const std::string& on = "") {
  if (const char* log = std::getenv("IMX_DISK_CALLS"); log != nullptr) {
    const std::string line = call + (on.empty() ? "" : " " + on) + "\n";
    const int descriptor = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor >= 0) {
      [[maybe_unused]] const ssize_t written = write(descriptor, line.data(), line.size());
      close(descriptor);
    }
  }
  return IsFailed(call);
}

// As a test names it: "." for the current folder, "sub" for one in it.
std::string FolderName(int descriptor) {
  std::error_code error;
  const fs::path folder = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
  return folder.lexically_relative(fs::current_path(error)).string();
}

// What the run names the file that it writes beside its output.
bool IsPart(const char* path) {
  const std::string name = fs::path(path).filename().string();
  return name.starts_with("imxhost-") && name.ends_with(".part");
}

void SignalIfMade(int result, const char* path) {
  const char* number = std::getenv("IMX_SIGNAL_AFTER_CREATING");
  if (result >= 0 && number != nullptr && IsPart(path)) kill(getpid(), std::atoi(number));
}

template <class Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// The mode is there only when the flags make a file.
mode_t ModeOf(int flags, va_list& arguments) {
  const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return makes ? va_arg(arguments, mode_t) : 0;
}

int Open(const char* call, const char* path, int flags, mode_t mode) {
  const int opened = Next<int (*)(const char*, int, ...)>(call)(path, flags, mode);
  if ((flags & O_CREAT) != 0) SignalIfMade(opened, path);
  return opened;
}

int OpenAt(const char* call, int folder, const char* path, int flags, mode_t mode) {
  const int opened = Next<int (*)(int, const char*, int, ...)>(call)(folder, path, flags, mode);
  if ((flags & O_CREAT) != 0) SignalIfMade(opened, path);
  return opened;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Open("open", path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Open("open64", path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenAt("openat", folder, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenAt("openat64", folder, path, flags, mode);
}

__attribute__((visibility("default"))) int fsetxattr(int descriptor, const char* name,
                                                     const void* value, size_t size, int flags) {
  if (Fails("fsetxattr")) return -1;
  return Next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(descriptor, name,
                                                                                value, size, flags);
}

__attribute__((visibility("default"))) ssize_t fgetxattr(int descriptor, const char* name,
                                                         void* value, size_t size) {
  if (IsFailed("fgetxattr")) return -1;  // read at every run, and so not noted
  return Next<ssize_t (*)(int, const char*, void*, size_t)>("fgetxattr")(descriptor, name, value,
                                                                         size);
}

__attribute__((visibility("default"))) int syncfs(int descriptor) {
  if (Fails("syncfs")) return -1;
  return Next<int (*)(int)>("syncfs")(descriptor);
}

__attribute__((visibility("default"))) int fdatasync(int descriptor) {
  if (Fails("fdatasync")) return -1;
  return Next<int (*)(int)>("fdatasync")(descriptor);
}

__attribute__((visibility("default"))) int fsync(int descriptor) {
  struct stat status {};
  const bool folder = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
  if (folder ? Fails("fsync folder", FolderName(descriptor)) : Fails("fsync")) return -1;
  return Next<int (*)(int)>("fsync")(descriptor);
}

__attribute__((visibility("default"))) int linkat(int from, const char* path, int to,
                                                  const char* name, int flags) {
  if (Fails("linkat")) return -1;
  const int linked =
      Next<int (*)(int, const char*, int, const char*, int)>("linkat")(from, path, to, name, flags);
  SignalIfMade(linked, name);
  return linked;
}

__attribute__((visibility("default"))) int renameat(int from, const char* path, int to,
                                                    const char* name) {
  if (Fails("renameat")) return -1;
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(from, path, to, name);
}

}  // extern "C"
