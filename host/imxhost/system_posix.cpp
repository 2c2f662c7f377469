#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/imxhost/system.h"

namespace imx::system {
namespace {

namespace fs = std::filesystem;

int DescriptorOr(int result) { return result >= 0 ? result : -errno; }
int ZeroOr(int result) { return result == 0 ? 0 : errno; }

std::optional<FileIdentity> DiskFileOf(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace

fs::path PathOf(const std::string& name) { return name; }
std::string NameOf(const fs::path& path) { return path.string(); }
std::string ReasonOf(int error) { return std::strerror(error); }

int Open(const std::string& path, Opening opening) {
  constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_WRONLY | O_CREAT | O_TRUNC,
                            O_WRONLY | O_CREAT | O_EXCL};
  return DescriptorOr(open(path.c_str(), kFlags[static_cast<int>(opening)] | O_CLOEXEC, 0666));
}

// TakeOver() gives it the mode.
int CreateReplacement(const std::string& path, const std::string& /*replaced*/) {
  return Open(path, Opening::kCreateNew);
}

int CreateUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
  if (access("/proc/self/fd", X_OK) != 0) return -EOPNOTSUPP;
  return DescriptorOr(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
#else
  static_cast<void>(folder);
  return -EOPNOTSUPP;
#endif
}

// Through the descriptor's entry in /proc.
int NameUnnamed(int descriptor, const std::string& path) {
  const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
  return ZeroOr(linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW));
}

int Close(int descriptor) { return ZeroOr(close(descriptor)); }

ptrdiff_t Read(int descriptor, std::span<uint8_t> bytes) {
  for (;;) {
    const ssize_t count = read(descriptor, bytes.data(), bytes.size());
    if (count >= 0) return count;
    if (errno != EINTR) return -errno;
  }
}

ptrdiff_t Write(int descriptor, std::span<const uint8_t> bytes) {
  for (;;) {
    const ssize_t count = write(descriptor, bytes.data(), bytes.size());
    if (count >= 0) return count;
    if (errno != EINTR) return -errno;
  }
}

int Seek(int descriptor, uint64_t byte) {
  return lseek(descriptor, static_cast<off_t>(byte), SEEK_SET) < 0 ? errno : 0;
}

void SetBinary(int /*descriptor*/) {}

bool IsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

void OpenNullDevice(int descriptor) {
  // The lowest free descriptor, which is this one.
  const int opened = open("/dev/null", O_RDWR);
  if (opened < 0 || opened == descriptor) return;
  dup2(opened, descriptor);
  close(opened);
}

bool IsTerminal(int descriptor) { return isatty(descriptor) != 0; }

std::optional<FileStatus> StatusOf(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return std::nullopt;
  return FileStatus{S_ISREG(status.st_mode), static_cast<uint64_t>(status.st_size),
                    static_cast<uint32_t>(status.st_mode), static_cast<uint32_t>(status.st_uid),
                    static_cast<uint32_t>(status.st_gid)};
}

// Whoever could read or write the file before still can, and it keeps its owner where the process
// may give it away, or else its group. Its bytes came from outside, so it never runs as its owner
// or group.
void TakeOver(int descriptor, const std::string& /*path*/, const FileStatus& replaced) {
  [[maybe_unused]] const bool given =
      fchown(descriptor, replaced.owner, replaced.group) == 0 ||
      fchown(descriptor, static_cast<uid_t>(-1), replaced.group) == 0;
  fchmod(descriptor, replaced.mode & 07777 & ~(S_ISUID | S_ISGID));
}

int Replace(const std::string& from, const std::string& to) {
  return ZeroOr(rename(from.c_str(), to.c_str()));
}

int Remove(const std::string& path) { return ZeroOr(unlink(path.c_str())); }

std::optional<FileIdentity> IdentityOf(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 ? DiskFileOf(status) : std::nullopt;
}

std::optional<FileIdentity> IdentityAt(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? DiskFileOf(status) : std::nullopt;
}

std::optional<fs::path> LinkTarget(const fs::path& path) {
  std::error_code error;
  if (!is_symlink(fs::symlink_status(path, error))) return std::nullopt;
  fs::path target = fs::read_symlink(path, error);
  return error ? std::nullopt : std::optional(std::move(target));
}

}  // namespace imx::system
