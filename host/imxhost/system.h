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
  kWrite,   // a file that is there, neither made nor emptied: no O_CREAT, no O_TRUNC
  kCreate,  // made, or emptied: O_CREAT | O_TRUNC
};

int Open(const std::string& path, Opening opening);
int Close(int descriptor);
// A count, 0 at the end, or the negated reason; a call interrupted by a signal, EINTR, is made
// again.
ptrdiff_t Read(int descriptor, std::span<uint8_t> bytes);
ptrdiff_t Write(int descriptor, std::span<const uint8_t> bytes);
int Seek(int descriptor, uint64_t byte);
// Where the next read or write of the descriptor falls; none where it has no such place.
std::optional<uint64_t> Position(int descriptor);
// Puts what was written on the disk: fdatasync, or FlushFileBuffers under Windows.
int Sync(int descriptor);
// Truncates a file open for writing to nothing, and writes it from its start.
int Empty(int descriptor);
void SetBinary(int descriptor);

// The descriptor that a name means to a shell: /dev/stdin, /dev/stdout, /dev/stderr, and N in the
// folders of this process's descriptors, /dev/fd, /proc/self/fd and those of its threads, in
// whatever folder the system finds the name; or a symbolic link that leads to such a name, once
// the system has followed it, so that it refuses what it would refuse of any link. None for any
// other name, and under Windows, where no name means a descriptor of the process: under Wine these
// name the Wine server's own, and Open() and Find() refuse them.
std::optional<int> DescriptorNamed(const std::string& path);

// What a name leads to, as the system follows its symbolic links under its own rules: a
// descriptor that holds the file without reading or writing it, as O_PATH does, or the negated
// reason, -ENOENT where nothing is there.
int Find(const std::string& path);
// Opens the file that a descriptor of Find() holds for writing, neither made nor emptied. Under
// Windows, which replaces no file that is open, a file on disk that another program has open is
// refused.
int OpenFound(int found);
// The name by which the system reaches the open file or folder, once it is seen to lead to that
// very one; none for one that has no name, such as a file that was removed, a pipe or a socket,
// or one whose name the system cannot give back.
std::optional<std::string> NameOfOpen(int descriptor);
// Whether the name is a symbolic link itself, which is not followed.
bool IsLink(const std::string& path);
// Whether two descriptors hold one file, folder or device, whatever it is.
bool AreOneNode(int first, int second);

// Where a file lies: its folder, held open, in which every later step works by the file's name
// there, whatever becomes of the folder's own name: on Linux through the *at calls, such as openat
// and renameat.
struct Place {
  int folder = -1;  // a descriptor; -1 where there is none, and `error` says why
  std::string name;
  std::string shownFolder;  // as messages name the folder
  int error = 0;
};

// Of the file that `found`, of Find(), holds, as `path` led to it; or where `path` makes one, for
// `found` -1.
Place PlaceOf(const std::string& path, int found);

// Where the system can make a file without a name, and give it one later (O_TMPFILE), a file in
// `folder` that is open for writing; else the negated reason.
int CreateUnnamed(int folder);
// A new file of that name, for writing; -EEXIST where the name is taken. Under Windows it is marked
// for deletion, and goes as it is closed, however the process ends, until KeepAtClose().
int CreateNamed(int folder, const std::string& name);
// As CreateNamed(), for a file that will replace the one that `replaced` holds open. Under Windows
// it takes that file's ACL as it is made, where Wine maps it to the Unix mode.
int CreateReplacement(int folder, const std::string& name, int replaced);
int KeepAtClose(int descriptor);
// Links a file made by CreateUnnamed() into `folder` as `name`, which must be free.
int NameUnnamed(int descriptor, int folder, const std::string& name);
// Puts `from` in the place of `to`, both in `folder`, by an atomic rename: in one step in which
// `to` is never missing, and which removes no other file than the one that `to` was.
int Replace(int folder, const std::string& from, const std::string& to);
int Remove(int folder, const std::string& name);
// Puts the folder, and with it the entry `name` that the run put in it, on the disk.
int SyncFolder(int folder, const std::string& name);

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
  uint64_t links = 1;       // the link count: the names that it has, none once it is removed
};

std::optional<FileStatus> StatusOf(int descriptor);

// Gives the new file, open as `descriptor`, what may be kept of the file that `replaced` holds
// open: at least who may read and write it, by its mode, owner and group, and ACL. Gives a reason
// where it cannot, and the new file would let others write it who could not write the old.
int TakeOver(int descriptor, int replaced, const FileStatus& status);
// Gives the file now of `name` in `folder` what it keeps of the file it replaced, but could not
// have while it was written or moved: under Windows, the attributes that keep a file from being
// written.
int FinishTakingOver(int folder, const std::string& name, const FileStatus& replaced);

// Why a file that may be written cannot be replaced by another of its name.
enum class Irreplaceable {
  kNo,
  kOthersInStickyFolder,  // another user's, in a folder of another that lets only them replace it
  kMountPoint,            // a file is mounted on it
  kHeld,                  // another program has it open, which Windows does not replace
  kOthersUnderWine,       // another user's, whom the new file would not be given under Wine
};

Irreplaceable WhyIrreplaceable(const Place& place);
// What can be told of the file only once the process holds it no more: under Windows, whether a
// file is mounted on it, or another program holds it, which only a second name of it beside it
// tells. kNo elsewhere. Where that name cannot be removed at once, it is `left`.
Irreplaceable WhyIrreplaceableUnheld(const Place& place, std::string& left);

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
