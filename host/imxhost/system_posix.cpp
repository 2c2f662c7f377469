#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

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

// Whether the process may replace another's file in a folder of another's that forbids it.
bool MayOverrideStickyFolders() {
#ifdef __linux__
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) == 0) return (data[0].effective & 1u << CAP_FOWNER) != 0;
#endif
  return geteuid() == 0;
}

// Of the system's mounts, the one that holds the file; none where the system does not tell.
std::optional<uint64_t> MountOf(const char* path) {
#if defined(__linux__) && defined(STATX_MNT_ID)
  struct statx status {};
  if (statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &status) == 0 &&
      (status.stx_mask & STATX_MNT_ID) != 0) {
    return status.stx_mnt_id;
  }
#else
  static_cast<void>(path);
#endif
  return std::nullopt;
}

// The entry of an open descriptor in /proc, a link that leads to the very file that it holds.
std::string EntryOf(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

std::optional<int> Number(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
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

// Such a file stays, as any other, once it is closed.
int KeepAtClose(int /*descriptor*/) { return 0; }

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
  return ZeroOr(
      linkat(AT_FDCWD, EntryOf(descriptor).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW));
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

std::optional<uint64_t> Position(int descriptor) {
  const off_t position = lseek(descriptor, 0, SEEK_CUR);
  return position < 0 ? std::nullopt : std::optional(static_cast<uint64_t>(position));
}

int Sync(int descriptor) { return ZeroOr(fdatasync(descriptor)); }

int SyncFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  const int error = ZeroOr(fsync(descriptor));
  close(descriptor);
  return error;
}

void SetBinary(int /*descriptor*/) {}

// The folder is found by the system, and asked where it lies; the name in it is not followed,
// since /dev/stdout and the like lead to what the descriptor holds, which may have no name or one
// that is not the file's.
std::optional<int> DescriptorNamed(const std::string& path) {
  const fs::path named(path);
  if (!named.has_filename()) return std::nullopt;
  const std::string name = named.filename().string();
  const fs::path parent = named.has_parent_path() ? named.parent_path() : fs::path(".");
  const int opened = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return std::nullopt;
  const std::optional<std::string> where = NameOfOpen(opened);
  close(opened);
  if (!where) return std::nullopt;
  const fs::path folder = *where;
  if (folder == "/dev") {
    constexpr std::string_view kStreams[] = {"stdin", "stdout", "stderr"};
    for (int stream = 0; stream < 3; ++stream) {
      if (name == kStreams[stream]) return stream;
    }
    return std::nullopt;
  }
  // /dev/fd leads to /proc/self/fd, and that to the folder of this process; /proc/thread-self/fd
  // to that of this thread, in /proc/PID/task/TID, which the system finds only for a thread of
  // this process.
  const fs::path process = "/proc/" + std::to_string(getpid());
  const fs::path holder = folder.parent_path();
  const bool ofThread = holder.parent_path() == process / "task";
  const bool descriptors = folder.filename() == "fd" && (holder == process || ofThread);
  return descriptors ? Number(name) : std::nullopt;
}

int Find(const std::string& path) { return DescriptorOr(open(path.c_str(), O_PATH | O_CLOEXEC)); }

int OpenFound(int found, Opening opening) { return Open(EntryOf(found), opening); }

std::optional<std::string> NameOfOpen(int descriptor) {
  std::array<char, PATH_MAX> name{};
  const ssize_t length = readlink(EntryOf(descriptor).c_str(), name.data(), name.size());
  // Such as "pipe:[1234]", or a name cut short.
  if (length <= 0 || static_cast<size_t>(length) == name.size() || name[0] != '/') {
    return std::nullopt;
  }
  const std::string found(name.data(), static_cast<size_t>(length));
  // A file that was removed is shown by its last name and " (deleted)", which another may have.
  struct stat held {};
  struct stat reached {};
  if (fstat(descriptor, &held) != 0 || stat(found.c_str(), &reached) != 0 ||
      held.st_dev != reached.st_dev || held.st_ino != reached.st_ino) {
    return std::nullopt;
  }
  return found;
}

bool IsLink(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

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

// TakeOver() gave it all that it keeps.
int FinishTakingOver(const std::string& /*path*/, const FileStatus& /*replaced*/) { return 0; }

Irreplaceable WhyIrreplaceable(const std::string& path, const std::string& folder) {
  struct stat file {};
  struct stat holder {};
  if (lstat(path.c_str(), &file) != 0 || stat(folder.c_str(), &holder) != 0) {
    return Irreplaceable::kNo;
  }
  if ((holder.st_mode & S_ISVTX) != 0 && file.st_uid != geteuid() && holder.st_uid != geteuid() &&
      !MayOverrideStickyFolders()) {
    return Irreplaceable::kOthersInStickyFolder;
  }
  const std::optional<uint64_t> mount = MountOf(path.c_str());
  const std::optional<uint64_t> folderMount = MountOf(folder.c_str());
  if (file.st_dev != holder.st_dev || (mount && folderMount && mount != folderMount)) {
    return Irreplaceable::kMountPoint;
  }
  return Irreplaceable::kNo;
}

Irreplaceable WhyIrreplaceableUnheld(const std::string& /*path*/, const std::string& /*folder*/) {
  return Irreplaceable::kNo;
}

int Remove(const std::string& path) { return ZeroOr(unlink(path.c_str())); }

std::optional<FileIdentity> IdentityOf(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 ? DiskFileOf(status) : std::nullopt;
}

}  // namespace imx::system
