// The operating system's calls that imxhost's files make, on the C runtime's descriptors. Paths are
// UTF-8. A call that can fail gives the system's reason as an errno value, or under Windows as a
// value above every errno that stands for one of the system's own codes: a descriptor or the
// negated reason, or 0 or the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace imx::system {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

std::filesystem::path PathOf(const std::string& name);
std::string NameOf(const std::filesystem::path& path);
std::string ReasonOf(int error);

enum class Opening {
  kRead,
  kWrite,      // a file that is there, neither made nor emptied
  kCreate,     // made, or emptied
  kCreateNew,  // made; EEXIST where it is there. Under Windows it may be removed while open.
};

int Open(const std::string& path, Opening opening);
// As Open() with kCreateNew, for a file that will replace the one at `replaced`. Under Windows it
// takes that file's access control list as it is made, where Wine maps it to the Unix mode.
int CreateReplacement(const std::string& path, const std::string& replaced);
// Under Windows, a file made by Open() with kCreateNew or by CreateReplacement() goes once it is
// closed, however the process ends, until this keeps it.
int KeepAtClose(int descriptor);
// Where the system can make a file without a name, and give it one later, a file in `folder`
// that is open for writing; else the negated reason.
int CreateUnnamed(const std::string& folder);
// Gives a file made by CreateUnnamed() the name `path`, which must be free.
int NameUnnamed(int descriptor, const std::string& path);
int Close(int descriptor);
// A count, 0 at the end, or the negated reason; never interrupted.
ptrdiff_t Read(int descriptor, std::span<uint8_t> bytes);
ptrdiff_t Write(int descriptor, std::span<const uint8_t> bytes);
int Seek(int descriptor, uint64_t byte);
// Where the next read or write of the descriptor falls; none where it has no such place.
std::optional<uint64_t> Position(int descriptor);
// Puts what was written on the disk.
int Sync(int descriptor);
int SyncFolder(const std::string& folder);
void SetBinary(int descriptor);

// The descriptor that a name means to a shell: /dev/stdin, /dev/stdout, /dev/stderr, and N in the
// folders of this process's descriptors, /dev/fd, /proc/self/fd and those of its threads, in
// whatever folder the system finds the name. None for any other name, and under Windows, where no
// name means a descriptor of the process: under Wine these name the Wine server's own, and Open()
// and Find() refuse them.
std::optional<int> DescriptorNamed(const std::string& path);

// What a name leads to, as the system follows its links under its own rules: a descriptor that
// holds the file without reading or writing it, or the negated reason, -ENOENT where nothing is
// there.
int Find(const std::string& path);
// Opens the file that a descriptor of Find() holds, for writing as `opening` says: kWrite, or
// kCreate to empty it. Under Windows, which replaces no file that is open, a file on disk that
// another program has open is refused.
int OpenFound(int found, Opening opening);
// The name by which the system reaches the open file, once it is seen to lead to that very file;
// none for one that has no name, such as a file that was removed, a pipe or a socket.
std::optional<std::string> NameOfOpen(int descriptor);
// Whether the name is a symbolic link itself, which is not followed.
bool IsLink(const std::string& path);

bool IsOpen(int descriptor);
// On a standard descriptor that is closed.
void OpenNullDevice(int descriptor);
bool IsTerminal(int descriptor);

struct FileStatus {
  bool regular = false;
  uint64_t size = 0;
  uint32_t mode = 0;  // as POSIX gives it
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t attributes = 0;  // of those that Windows gives a file, such as read-only; else none
};

std::optional<FileStatus> StatusOf(int descriptor);

// Gives the new file at `path`, open as `descriptor`, what may be kept of the file it replaces.
void TakeOver(int descriptor, const std::string& path, const FileStatus& replaced);
// Puts `from` in the place of `to`, in one step in which `to` is never missing, and which removes
// no other file than the one that `to` was.
int Replace(const std::string& from, const std::string& to);
// Gives the file now at `path` what it keeps of the file it replaced, but could not have while it
// was written or moved: under Windows, the attributes that keep a file from being written.
int FinishTakingOver(const std::string& path, const FileStatus& replaced);

// Why a file that may be written cannot be replaced by another of its name.
enum class Irreplaceable {
  kNo,
  kOthersInStickyFolder,  // another user's, in a folder of another that lets only them replace it
  kMountPoint,            // a file is mounted on it
};

// Of the file at `path`, in `folder`.
Irreplaceable WhyIrreplaceable(const std::string& path, const std::string& folder);
// Of the file at `path`, in `folder`, once this process holds it no more, what only then can be
// told: under Windows, whether a file is mounted on it, which only a second name of it tells. kNo
// elsewhere.
Irreplaceable WhyIrreplaceableUnheld(const std::string& path, const std::string& folder);
int Remove(const std::string& path);

// What tells a file on disk from every other, whatever its name.
struct FileIdentity {
  std::optional<uint64_t> volume;  // none where the system does not tell it
  uint64_t index = 0;
  uint64_t size = 0;     // where the volume may be missing
  uint64_t changed = 0;  // the time of the last change, likewise
};

// None for what is not a file on disk, such as a pipe or a device.
std::optional<FileIdentity> IdentityOf(int descriptor);

}  // namespace imx::system
