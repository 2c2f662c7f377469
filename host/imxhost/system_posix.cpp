#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#ifdef __linux__
#include <linux/capability.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#endif

#include "host/imxhost/system.h"

namespace imx::system {
namespace {

namespace fs = std::filesystem;

int DescriptorOr(int result) { return result >= 0 ? result : -errno; }
int ZeroOr(int result) { return result == 0 ? 0 : errno; }

// A file descriptor that is closed with it.
class Held {
 public:
  explicit Held(int opened = -1) : descriptor(opened) {}
  Held(Held&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)) {}
  Held& operator=(Held&& other) noexcept {
    std::swap(descriptor, other.descriptor);
    return *this;
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (descriptor >= 0) close(descriptor);
  }

  int Get() const { return descriptor; }
  int Release() { return std::exchange(descriptor, -1); }

 private:
  int descriptor;
};

bool AreOne(const struct stat& first, const struct stat& second) {
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// As many symbolic links as the system follows in one name (its ELOOP limit).
constexpr int kMostLinks = 40;

// A folder held without access (O_PATH), found by the system from `at`, the current folder for an
// empty path.
int OpenFolderAt(int at, const fs::path& path) {
  return DescriptorOr(
      openat(at, path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// What the symbolic link `name` in `folder` holds (readlinkat); empty where it is no link.
std::string LinkText(int folder, const std::string& name) {
  std::array<char, PATH_MAX> text{};
  const ssize_t length = readlinkat(folder, name.c_str(), text.data(), text.size());
  if (length <= 0 || static_cast<size_t>(length) == text.size()) return "";
  return {text.data(), static_cast<size_t>(length)};
}

// Whether the folder lies in /proc, whose symbolic links are the system's own and name no file.
bool InProc(int folder) {
#ifdef __linux__
  struct statfs status {};
  return fstatfs(folder, &status) == 0 && status.f_type == PROC_SUPER_MAGIC;
#else
  static_cast<void>(folder);
  return false;
#endif
}

std::optional<FileIdentity> DiskFileOf(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

// Whether the process may replace another's file in a sticky folder of another's (CAP_FOWNER).
bool MayOverrideStickyFolders() {
#ifdef __linux__
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) == 0) return (data[0].effective & 1u << CAP_FOWNER) != 0;
#endif
  return geteuid() == 0;
}

// Of the system's mounts, the one that holds the entry, or the folder itself for an empty name;
// none where the system does not tell.
std::optional<uint64_t> MountOf(int folder, const std::string& name) {
#if defined(__linux__) && defined(STATX_MNT_ID)
  struct statx status {};
  const int flags = AT_SYMLINK_NOFOLLOW | (name.empty() ? AT_EMPTY_PATH : 0);
  if (statx(folder, name.c_str(), flags, STATX_MNT_ID, &status) == 0 &&
      (status.stx_mask & STATX_MNT_ID) != 0) {
    return status.stx_mnt_id;
  }
#else
  static_cast<void>(folder);
  static_cast<void>(name);
#endif
  return std::nullopt;
}

// The entry of an open descriptor in /proc/self/fd, a link that leads to the very file that it
// holds.
std::string EntryOf(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

std::optional<int> Number(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
}

// The descriptor of this process that the entry `name` of `folder` stands for: stdin, stdout and
// stderr in /dev, and N in the folder of this process's descriptors or of one of its threads.
std::optional<int> DescriptorEntry(int folder, const std::string& name) {
  const std::optional<std::string> where = NameOfOpen(folder);
  if (!where) return std::nullopt;
  const fs::path found = *where;
  if (found == "/dev") {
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
  const fs::path holder = found.parent_path();
  const bool ofThread = holder.parent_path() == process / "task";
  const bool descriptors = found.filename() == "fd" && (holder == process || ofThread);
  return descriptors ? Number(name) : std::nullopt;
}

// How messages name a held folder: by the whole name that the system gives it, from the current
// folder where it lies in that; `otherwise` where the system gives none.
std::string ShownFolder(int folder, const fs::path& otherwise) {
  const std::optional<std::string> where = NameOfOpen(folder);
  std::array<char, PATH_MAX> current{};
  if (!where || getcwd(current.data(), current.size()) == nullptr) return otherwise.string();
  const fs::path inside = fs::path(*where).lexically_relative(current.data());
  const bool within = !inside.empty() && *inside.begin() != "..";
  return within ? inside.string() : *where;
}

// The place of the entry that the symbolic link `name` in `folder` leads to, by what it holds,
// which is read from the folder that holds the link; none where it is no link or leads to no
// folder.
std::optional<Place> Next(const Place& link) {
  const fs::path text = LinkText(link.folder, link.name);
  if (!text.has_filename()) return std::nullopt;
  const fs::path parent = text.parent_path();
  const int folder = OpenFolderAt(text.is_absolute() ? AT_FDCWD : link.folder, parent);
  if (folder < 0) return std::nullopt;
  const fs::path shown = text.is_absolute() ? parent : fs::path(link.shownFolder) / parent;
  // A ".." is taken from wherever the links before it led, which the name shown need not tell.
  if (std::ranges::find(parent, "..") != parent.end()) {
    return Place{folder, text.filename().string(), ShownFolder(folder, shown)};
  }
  std::string shownFolder = shown.lexically_normal().string();
  while (shownFolder.size() > 1 && shownFolder.ends_with('/')) shownFolder.pop_back();
  return Place{folder, text.filename().string(), shownFolder.empty() ? "." : shownFolder};
}

Place Unfound(int error) {
  Place place;
  place.error = error;
  return place;
}

// Where `path` names an entry: its folder, held, and its name there.
Place PlaceOfName(const std::string& path) {
  const fs::path named(path);
  if (!named.has_filename()) return Unfound(EISDIR);
  const fs::path parent = named.parent_path();
  const int folder = OpenFolderAt(AT_FDCWD, parent);
  if (folder < 0) return Unfound(-folder);
  return {folder, named.filename().string(), parent.empty() ? "." : parent.string()};
}

}  // namespace

fs::path PathOf(const std::string& name) { return name; }
std::string NameOf(const fs::path& path) { return path.string(); }
std::string ReasonOf(int error) { return std::strerror(error); }

int Open(const std::string& path, Opening opening) {
  const int flags = opening == Opening::kRead ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  return DescriptorOr(open(path.c_str(), flags | O_CLOEXEC, 0666));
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

int Empty(int descriptor) {
  if (ftruncate(descriptor, 0) != 0) return errno;
  return Seek(descriptor, 0);
}

void SetBinary(int /*descriptor*/) {}

// The folder is found by the system, and asked where it lies; the name in it is not followed,
// since /dev/stdout and the like lead to what the descriptor holds, which may have no name or one
// that is not the file's. A symbolic link is first followed by the system, and then read, link by
// link, to see whether it leads to such a name: it then means that descriptor, where the system
// found what the descriptor holds.
std::optional<int> DescriptorNamed(const std::string& path) {
  Place place = PlaceOfName(path);
  Held folder(place.folder);
  if (folder.Get() < 0) return std::nullopt;
  if (const std::optional<int> descriptor = DescriptorEntry(folder.Get(), place.name)) {
    return descriptor;
  }
  struct stat link {};
  if (fstatat(folder.Get(), place.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(link.st_mode)) {
    return std::nullopt;
  }
  // With no other descriptor of the program's open, which the link could lead to.
  folder = Held();
  const Held found(open(path.c_str(), O_PATH | O_CLOEXEC));
  // What the system refuses to follow it refuses again, with its reason, when the file is opened.
  if (found.Get() < 0 && errno != ENOENT) return std::nullopt;
  place = PlaceOfName(path);
  folder = Held(place.folder);
  for (int step = 0; step < kMostLinks && folder.Get() >= 0 && !InProc(folder.Get()); ++step) {
    std::optional<Place> next = Next(place);
    if (!next) return std::nullopt;
    place = *next;
    folder = Held(place.folder);
    const std::optional<int> descriptor = DescriptorEntry(folder.Get(), place.name);
    if (!descriptor) continue;
    // One that is not open leads to no file, and is refused as such a name is.
    if (found.Get() < 0 || AreOneNode(found.Get(), *descriptor)) return descriptor;
    return std::nullopt;
  }
  return std::nullopt;
}

int Find(const std::string& path) { return DescriptorOr(open(path.c_str(), O_PATH | O_CLOEXEC)); }

int OpenFound(int found) {
  return DescriptorOr(open(EntryOf(found).c_str(), O_WRONLY | O_CLOEXEC));
}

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
      !AreOne(held, reached)) {
    return std::nullopt;
  }
  return found;
}

bool IsLink(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool AreOneNode(int first, int second) {
  struct stat one {};
  struct stat other {};
  return fstat(first, &one) == 0 && fstat(second, &other) == 0 && AreOne(one, other);
}

// The name is followed link by link from the folder of each, as the system followed it, to the
// entry that is the very file found; where a link is the system's own, as in /proc, the system
// says where the file lies.
Place PlaceOf(const std::string& path, int found) {
  Place place = PlaceOfName(path);
  if (place.folder < 0 || found < 0) return place;
  Held folder(place.folder);
  struct stat target {};
  if (fstat(found, &target) != 0) return Unfound(errno);
  for (int step = 0; step <= kMostLinks; ++step) {
    struct stat entry {};
    if (fstatat(folder.Get(), place.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) break;
    if (AreOne(entry, target)) {
      place.folder = folder.Release();
      return place;
    }
    if (!S_ISLNK(entry.st_mode) || InProc(folder.Get())) break;
    std::optional<Place> next = Next(place);
    if (!next) break;
    place = *next;
    folder = Held(place.folder);
  }
  if (const std::optional<std::string> where = NameOfOpen(found)) {
    Place named = PlaceOfName(*where);
    Held holder(named.folder);
    struct stat entry {};
    if (holder.Get() >= 0 &&
        fstatat(holder.Get(), named.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        AreOne(entry, target)) {
      named.folder = holder.Release();
      return named;
    }
  }
  return Unfound(ENOENT);
}

int CreateUnnamed(int folder) {
#ifdef O_TMPFILE
  // An O_TMPFILE file, which has no name until it is linked in through its entry in /proc.
  if (access("/proc/self/fd", X_OK) != 0) return -EOPNOTSUPP;
  return DescriptorOr(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
#else
  static_cast<void>(folder);
  return -EOPNOTSUPP;
#endif
}

int CreateNamed(int folder, const std::string& name) {
  return DescriptorOr(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

// TakeOver() gives it the mode and the ACL.
int CreateReplacement(int folder, const std::string& name, int /*replaced*/) {
  return CreateNamed(folder, name);
}

// Such a file stays, as any other, once it is closed.
int KeepAtClose(int /*descriptor*/) { return 0; }

// Links the O_TMPFILE file in through the descriptor's entry in /proc (linkat with
// AT_SYMLINK_FOLLOW).
int NameUnnamed(int descriptor, int folder, const std::string& name) {
  return ZeroOr(
      linkat(AT_FDCWD, EntryOf(descriptor).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW));
}

// An atomic rename.
int Replace(int folder, const std::string& from, const std::string& to) {
  return ZeroOr(renameat(folder, from.c_str(), folder, to.c_str()));
}

int Remove(int folder, const std::string& name) {
  return ZeroOr(unlinkat(folder, name.c_str(), 0));
}

// The folder is opened to fsync it. One that its writers may not read, such as a drop box of mode
// 733, cannot be opened so: its whole file system is then put on the disk with syncfs(), through
// the file that was put in it, which the run could write.
int SyncFolder(int folder, const std::string& name) {
  const Held opened(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.Get() >= 0) return ZeroOr(fsync(opened.Get()));
  if (errno != EACCES) return errno;
#ifdef __linux__
  const int error = errno;
  for (const int access : {O_RDONLY, O_WRONLY}) {
    const Held file(openat(folder, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() >= 0) return ZeroOr(syncfs(file.Get()));
  }
  return error;
#else
  static_cast<void>(name);
  return errno;
#endif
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
  return FileStatus{.regular = S_ISREG(status.st_mode),
                    .size = static_cast<uint64_t>(status.st_size),
                    .mode = static_cast<uint32_t>(status.st_mode),
                    .owner = static_cast<uint32_t>(status.st_uid),
                    .group = static_cast<uint32_t>(status.st_gid),
                    .links = static_cast<uint64_t>(status.st_nlink)};
}

// Whoever could read or write the file before still can, and it keeps its owner where the process
// may give it away, or else its group. Its bytes came from outside, so it never runs as its owner
// or group (no set-user-ID or set-group-ID bit). Its POSIX ACL, where it has one, goes with it;
// where it has none, neither has the new file, which may have taken a default ACL from its folder.
int TakeOver(int descriptor, int replaced, const FileStatus& status) {
  [[maybe_unused]] const bool given = fchown(descriptor, status.owner, status.group) == 0 ||
                                      fchown(descriptor, static_cast<uid_t>(-1), status.group) == 0;
  if (fchmod(descriptor, status.mode & 07777 & ~(S_ISUID | S_ISGID)) != 0) return errno;
  constexpr const char* kAccessList = "system.posix_acl_access";
  const ssize_t size = fgetxattr(replaced, kAccessList, nullptr, 0);
  if (size < 0) {
    // A file system without ACLs has none to carry.
    if (errno != ENODATA && errno != ENOTSUP) return errno;
    if (fremovexattr(descriptor, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP) {
      return errno;
    }
    return 0;
  }
  std::vector<char> list(static_cast<size_t>(size));
  const ssize_t read = fgetxattr(replaced, kAccessList, list.data(), list.size());
  if (read < 0) return errno;
  return ZeroOr(fsetxattr(descriptor, kAccessList, list.data(), static_cast<size_t>(read), 0));
}

// TakeOver() gave it all that it keeps.
int FinishTakingOver(int /*folder*/, const std::string& /*name*/, const FileStatus& /*replaced*/) {
  return 0;
}

Irreplaceable WhyIrreplaceable(const Place& place) {
  struct stat file {};
  struct stat holder {};
  if (fstatat(place.folder, place.name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
      fstat(place.folder, &holder) != 0) {
    return Irreplaceable::kNo;
  }
  if ((holder.st_mode & S_ISVTX) != 0 && file.st_uid != geteuid() && holder.st_uid != geteuid() &&
      !MayOverrideStickyFolders()) {
    return Irreplaceable::kOthersInStickyFolder;
  }
  const std::optional<uint64_t> mount = MountOf(place.folder, place.name);
  const std::optional<uint64_t> folderMount = MountOf(place.folder, "");
  if (file.st_dev != holder.st_dev || (mount && folderMount && mount != folderMount)) {
    return Irreplaceable::kMountPoint;
  }
  return Irreplaceable::kNo;
}

Irreplaceable WhyIrreplaceableUnheld(const Place& /*place*/, std::string& /*left*/) {
  return Irreplaceable::kNo;
}

std::optional<FileIdentity> IdentityOf(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 ? DiskFileOf(status) : std::nullopt;
}

}  // namespace imx::system
