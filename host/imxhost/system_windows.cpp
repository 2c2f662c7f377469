#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <winternl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "host/imxhost/part_name.h"
#include "host/imxhost/system.h"
#include "host/imxhost/system_windows.h"
#include "host/imxhost/utf16.h"

namespace imx::system {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A reason that is one of the system's own codes is given as the code above this, which no errno
// reaches.
constexpr int kSystemCode = 1 << 16;
// A name that, under Wine, leads to a descriptor of the Wine server, or into the server's /proc.
constexpr int kServerDescriptor = kSystemCode - 1;
constexpr int kServersProc = kSystemCode - 2;
// A file in a folder that has moved during the run, which Wine then knows by a name that leads
// nowhere.
constexpr int kFolderMoved = kSystemCode - 3;
// A name whose entry in its folder is not the file that the whole name leads to, or where the whole
// name leads to none, an entry that is there.
constexpr int kTwoPlaces = kSystemCode - 4;
// Under Wine, a device or pipe that a Unix symbolic link leads to.
constexpr int kLinkToDevice = kSystemCode - 5;

int DescriptorOr(int result) { return result >= 0 ? result : -errno; }

uint64_t Join(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

// The system's reason as errno where the messages and the callers know it by one.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: return EPIPE;  // the last under Wine, once the reader is gone
    default: return kSystemCode + static_cast<int>(error);
  }
}

int LastError() { return ErrnoOf(GetLastError()); }

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

// A descriptor that owns `handle`, or the negated reason why there is none.
int DescriptorOf(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return -LastError();
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (descriptor < 0) CloseHandle(handle);
  return DescriptorOr(descriptor);
}

// What a name leads to, its symbolic links followed, opened with FILE_READ_ATTRIBUTES alone: to be
// asked about, but neither read nor written.
HANDLE Look(const std::wstring& name, DWORD flags = 0) {
  return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// Under Windows, the standard streams of a program started from a Unix shell do not tell their
// volume serial number. Their file index, size and last write time still tell them, with next to no
// chance that a file on another volume matches all three.
std::optional<FileIdentity> DiskFileOf(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(handle, &information) != 0) {
    return FileIdentity{information.dwVolumeSerialNumber,
                        Join(information.nFileIndexHigh, information.nFileIndexLow),
                        Join(information.nFileSizeHigh, information.nFileSizeLow),
                        Join(information.ftLastWriteTime.dwHighDateTime,
                             information.ftLastWriteTime.dwLowDateTime)};
  }
  constexpr auto kInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
  IO_STATUS_BLOCK status;
  LARGE_INTEGER index;
  FILE_STANDARD_INFO standard;
  FILE_BASIC_INFO basic;
  if (NtQueryInformationFile(handle, &status, &index, sizeof index, kInternalInformation) != 0 ||
      GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) == 0 ||
      GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0) {
    return std::nullopt;
  }
  return FileIdentity{std::nullopt, static_cast<uint64_t>(index.QuadPart),
                      static_cast<uint64_t>(standard.EndOfFile.QuadPart),
                      static_cast<uint64_t>(basic.LastWriteTime.QuadPart)};
}

// The final path of the open file, as GetFinalPathNameByHandleW gives it, in the \\?\ form; empty
// where it gives none.
std::wstring FinalNameOf(HANDLE handle) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
    if (length == 0) return {};
    const bool whole = length < name.size();
    name.resize(length);
    if (whole) return name;
  }
}

// wine_get_unix_file_name, Wine's own call that gives the Unix path for which a name stands; none
// under Windows.
using UnixNameCall = char*(CDECL*)(const wchar_t*);
UnixNameCall UnixNameCallOfWine() {
  static const auto call = reinterpret_cast<UnixNameCall>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  return call;
}

// Under Wine, the Unix path for which a name stands; empty where it has none.
std::string UnixNameOf(const std::wstring& name) {
  char* found = UnixNameCallOfWine()(name.c_str());
  if (found == nullptr) return "";
  std::string path(found);
  HeapFree(GetProcessHeap(), 0, found);
  return path;
}

// The full path that GetFullPathNameW makes of a name, as the system's calls take it: "." and ".."
// gone, and the dots and spaces that end it too.
struct FullPath {
  std::wstring whole;
  size_t last = 0;  // where the last part begins; the end, for a name that ends in a separator
};

// None where GetFullPathNameW makes none.
std::optional<FullPath> FullPathOf(const std::wstring& name) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    wchar_t* part = nullptr;
    const DWORD length =
        GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), &part);
    if (length == 0) return std::nullopt;
    if (length < full.size()) {
      const size_t last = part == nullptr ? length : static_cast<size_t>(part - full.data());
      full.resize(length);
      return FullPath{full, last};
    }
    full.resize(length);
  }
}

// The name itself where GetFullPathNameW makes no full path of it.
std::wstring FullNameOf(const std::wstring& name) {
  const std::optional<FullPath> full = FullPathOf(name);
  return full ? full->whole : name;
}

// Under Wine, the Wine server opens files for its programs, so that /dev/stdout, /dev/fd/N,
// /proc/self/fd/N and the like lead to what the server holds, not to the descriptors of the run: a
// run would write through one what the server holds, or put a file in /dev in its place. What else
// lies in /proc tells of the server too. They are told by the folder that holds the name, as the
// system finds it, so that a symbolic link to such a folder is seen too, and by the last name in
// the full path that GetFullPathNameW makes of the name, which drops the dots and spaces that end
// it, even in a name of the \\?\ form. The reason why the name is refused, or 0.
int ServerReasonOf(const std::wstring& name) {
  if (UnixNameCallOfWine() == nullptr) return 0;
  const fs::path path(FullNameOf(name));
  const HANDLE folder = Look(path.has_parent_path() ? path.parent_path().native() : L".");
  if (folder == INVALID_HANDLE_VALUE) return 0;
  const std::wstring found = FinalNameOf(folder);
  CloseHandle(folder);
  const std::string where = found.empty() ? "" : UnixNameOf(found);
  const std::wstring last = path.filename().native();
  if (where == "/proc" || where.starts_with("/proc/")) {
    return where.ends_with("/fd") ? kServerDescriptor : kServersProc;
  }
  const bool stream =
      std::ranges::any_of(std::array{L"stdin", L"stdout", L"stderr"},
                          [&](const wchar_t* known) { return _wcsicmp(last.c_str(), known) == 0; });
  return where == "/dev" && stream ? kServerDescriptor : 0;
}

// Shared with FILE_SHARE_DELETE, so that an interruption can remove it while it is open, and marked
// delete-on-close through its FileDispositionInfo, so that it goes as it is closed, however the
// process ends, until KeepAtClose(): under Wine, SIGTERM and SIGHUP end the process at once, with
// no word to it.
int CreateNew(const std::wstring& name, SECURITY_ATTRIBUTES* security) {
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    FILE_DISPOSITION_INFO removed{TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &removed, sizeof removed);
  }
  return DescriptorOf(handle, _O_WRONLY);
}

bool IsFolder(HANDLE handle) {
  FILE_BASIC_INFO basic;
  return GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0 &&
         (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the name ends as only a folder's does: in a separator, "." or "..".
bool NamesFolder(const std::wstring& name) {
  const fs::path last = fs::path(name).filename();
  return name.ends_with(L'\\') || name.ends_with(L'/') || last == L"." || last == L"..";
}

// Why a name leads nowhere where nothing can be made either: a device of Windows, such as COM1 or
// AUX, which no file takes the place of, or a last name longer than its volume takes, counted in
// bytes under Wine, as Unix counts them. ENOENT for any other.
int WhyNotFound(const std::wstring& name) {
  const fs::path full(FullNameOf(name));
  if (full.native().starts_with(L"\\\\.\\")) return ENODEV;
  const HANDLE folder = Look(full.parent_path().native());
  if (folder == INVALID_HANDLE_VALUE) return ENOENT;
  DWORD longest = 0;
  const bool told = GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, &longest, nullptr,
                                                  nullptr, 0) != 0;
  CloseHandle(folder);
  const std::wstring last = full.filename().native();
  const size_t length = UnixNameCallOfWine() != nullptr
                            ? Utf8Of(std::u16string(last.begin(), last.end())).size()
                            : last.size();
  return told && length > longest ? ENAMETOOLONG : ENOENT;
}

// Whether two handles hold one file or folder on disk: one volume serial number and file index.
bool AreOne(HANDLE first, HANDLE second) {
  const std::optional<FileIdentity> one = DiskFileOf(first);
  const std::optional<FileIdentity> other = DiskFileOf(second);
  return one && other && one->volume == other->volume && one->index == other->index;
}

Place Unfound(int error) {
  Place place;
  place.error = error;
  return place;
}

constexpr std::wstring_view kWhole = L"\\\\?\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";

// The extended-length \\?\ form of a full path, which the system's calls take beyond MAX_PATH: a
// share of another machine, \\server\share, is \\?\UNC\server\share.
std::wstring LongForm(const std::wstring& whole) {
  if (whole.starts_with(kWhole) || whole.starts_with(kDevice)) return whole;
  if (whole.starts_with(L"\\\\")) return std::wstring(kWhole) + L"UNC" + whole.substr(1);
  return std::wstring(kWhole) + whole;
}

// OUT's name as Windows resolves it, as GetFullPathNameW makes the whole path of it: "." and ".."
// gone, and the dots and spaces that end the name, though not those that end a folder's name
// within it. In the extended-length \\?\ form, which the system's calls take as it is, so that
// neither the whole name nor its folder is resolved again.
using Resolution = FullPath;

// Once for each name, so that every step of the run takes the name alike.
const Resolution& ResolutionOf(const std::string& path) {
  static std::map<std::string, Resolution> resolutions;
  if (const auto known = resolutions.find(path); known != resolutions.end()) return known->second;
  const std::wstring given = PathOf(path).native();
  Resolution resolution{given, given.find_last_of(L"\\/") + 1};
  if (const std::optional<FullPath> full = FullPathOf(given)) {
    // Where the \\?\ form adds to the front, the last part moves with the end.
    const size_t lastLength = full->whole.size() - full->last;
    resolution.whole = LongForm(full->whole);
    resolution.last = resolution.whole.size() - lastLength;
  }
  return resolutions.emplace(path, std::move(resolution)).first->second;
}

// Under Wine a Unix symbolic link is no reparse point, and one that leads to /dev/stdout, which
// names a descriptor of the Wine server, cannot be told from one that leads to /dev/null: both
// lead to what the server holds. A device or pipe, which the run would write as it goes, is
// refused where the name that the system gives it is not its entry in the folder of the name, as
// it is for a name such as /dev/null or a FIFO's own; a device of Windows, such as NUL, is Wine's
// own. The reason, or 0.
int LinkReasonOf(const Resolution& resolution, HANDLE found) {
  if (UnixNameCallOfWine() == nullptr || resolution.whole.starts_with(kDevice)) return 0;
  if (const DWORD type = GetFileType(found); type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
    return 0;
  }
  const HANDLE folder = Look(resolution.whole.substr(0, resolution.last));
  if (folder == INVALID_HANDLE_VALUE) return kLinkToDevice;
  std::wstring entry = FinalNameOf(folder);
  CloseHandle(folder);
  if (!entry.empty() && !entry.ends_with(L'\\')) entry += L'\\';
  entry += resolution.whole.substr(resolution.last);
  const std::wstring reached = FinalNameOf(found);
  const bool own =
      !reached.empty() &&
      CompareStringOrdinal(entry.c_str(), static_cast<int>(entry.size()), reached.c_str(),
                           static_cast<int>(reached.size()), TRUE) == CSTR_EQUAL;
  return own ? 0 : kLinkToDevice;
}

}  // namespace

// Not through the ANSI code page, which holds few of the characters that a name may have.
fs::path PathOf(const std::string& name) {
  const std::u16string utf16 = Utf16Of(name);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string NameOf(const fs::path& path) {
  return Utf8Of(std::u16string(path.native().begin(), path.native().end()));
}

std::string ReasonOf(int error) {
  if (error == kServerDescriptor) {
    return "Under Wine it names a descriptor of the Wine server, not of this run; - is the run's "
           "standard input or output";
  }
  if (error == kFolderMoved) return "Its folder was moved during the run";
  if (error == kLinkToDevice) {
    return "Under Wine it is a link to a device or pipe, which Wine cannot tell from a link to a "
           "descriptor of the Wine server; name the device itself, or give - for the run's "
           "standard output";
  }
  if (error == kTwoPlaces) {
    return "Its name leads to two places: the file that Windows finds by the whole name is not the "
           "one of that name in its folder";
  }
  if (error == kServersProc) {
    return "Under Wine it lies in /proc, which tells of the Wine server, not of this run";
  }
  if (error < kSystemCode) return std::strerror(error);
  const auto code = static_cast<DWORD>(error - kSystemCode);
  switch (code) {
    case ERROR_SHARING_VIOLATION: return "Another program has it open";
    case ERROR_INVALID_NAME: return "Not a name that Windows takes";
    case ERROR_NOT_SAME_DEVICE: return "It would have to move to another device";
    default: break;
  }
  // Else in the system's words, without the full stop and the line's end that follow them.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const std::unique_ptr<wchar_t, decltype(&LocalFree)> held(text, LocalFree);
  std::wstring_view words(text, text == nullptr ? 0 : length);
  while (!words.empty() && std::wstring_view(L" .\r\n").find(words.back()) != words.npos) {
    words.remove_suffix(1);
  }
  const std::string number = "error " + std::to_string(code);
  if (words.empty()) return "The system's " + number;
  return Utf8Of(std::u16string(words.begin(), words.end())) + " (" + number + ")";
}

// The system's calls take no full path of more than MAX_PATH characters, less room for an 8.3
// short name in a folder; the extended-length \\?\ form takes any, as it is, and so is made full.
std::wstring CallNameOf(const std::string& path) {
  const std::wstring name = PathOf(path).native();
  if (name.starts_with(kWhole) || name.starts_with(kDevice)) return name;
  const std::optional<FullPath> full = FullPathOf(name);
  // Counted with the null that ends it.
  if (!full || full->whole.size() + 1 < MAX_PATH - 12) return name;
  return LongForm(full->whole);
}

// The full paths of the folders that PlaceOf() holds, by their descriptors: Wine's
// GetFinalPathNameByHandleW gives none beyond MAX_PATH.
std::map<int, std::wstring>& FolderNames() {
  static std::map<int, std::wstring> names;
  return names;
}

// Where the held folder lies, as the system's calls take it; empty where the system does not say.
std::wstring HeldName(int folder) {
  const auto known = FolderNames().find(folder);
  return known != FolderNames().end() ? known->second : FinalNameOf(HandleOf(folder));
}

// Whether the held folder's name leads elsewhere now: under Wine a Unix program may rename it, and
// Wine then knows the files in it by names that lead nowhere.
bool HasMoved(int folder) {
  const HANDLE now = Look(HeldName(folder));
  if (now == INVALID_HANDLE_VALUE) return true;
  const bool there = AreOne(now, HandleOf(folder));
  CloseHandle(now);
  return !there;
}

// The system's reason for a call on an entry of the held folder, told apart where the folder has
// moved.
int ReasonIn(int folder) {
  const int error = LastError();
  return error == ENOENT && HasMoved(folder) ? kFolderMoved : error;
}

std::wstring CallNameIn(int folder, const std::string& name) {
  const std::wstring held = HeldName(folder);
  if (held.empty()) return {};
  const std::u16string entry = Utf16Of(name);
  return held + (held.ends_with(L'\\') ? L"" : L"\\") + std::wstring(entry.begin(), entry.end());
}

int Open(const std::string& path, Opening opening) {
  const std::wstring name = CallNameOf(path);
  if (const int reason = ServerReasonOf(name); reason != 0) return -reason;
  // Shared as the C runtime shares the files that it opens.
  const bool reading = opening == Opening::kRead;
  return DescriptorOf(CreateFileW(name.c_str(), reading ? GENERIC_READ : GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  opening == Opening::kCreate ? CREATE_ALWAYS : OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr),
                      reading ? _O_RDONLY : _O_WRONLY);
}

// Wine gives the owner of a file that it may write an access control entry of every right,
// FILE_EXECUTE among them, and makes a file that is given it executable; frames never run. Only as
// the file is made does Wine map its ACL to the Unix mode: Wine 8 makes it 775 whatever ACL a file
// is given later. The owner may write the new file, and remove it should the run fail, though the
// old one was read-only; FILE_ATTRIBUTE_READONLY, given once the file is in place, makes it
// read-only. The old file's security descriptor is read through its handle with GetSecurityInfo,
// whatever the length of its name; a file system that keeps none has no ACL to carry, and any other
// failure refuses the new file, which would let others read it.
int CreateReplacement(int folder, const std::string& name, int replaced) {
  PACL list = nullptr;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR security = nullptr;
  const DWORD error = GetSecurityInfo(HandleOf(replaced), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION,
                                      &owner, nullptr, &list, nullptr, &security);
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
    return CreateNamed(folder, name);
  }
  if (error != ERROR_SUCCESS) return -ErrnoOf(error);
  const std::unique_ptr<void, decltype(&LocalFree)> held(security, LocalFree);
  for (DWORD index = 0; list != nullptr && index < list->AceCount; ++index) {
    void* entry = nullptr;
    if (GetAce(list, index, &entry) == 0) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    allowed->Mask &= ~DWORD{FILE_EXECUTE | GENERIC_EXECUTE};
    if (owner != nullptr && EqualSid(&allowed->SidStart, owner) != 0) {
      allowed->Mask |= FILE_GENERIC_WRITE | DELETE;
    }
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security, FALSE};
  return CreateNew(CallNameIn(folder, name), &attributes);
}

int KeepAtClose(int descriptor) {
  FILE_DISPOSITION_INFO kept{FALSE};
  return SetFileInformationByHandle(HandleOf(descriptor), FileDispositionInfo, &kept,
                                    sizeof kept) != 0
             ? 0
             : LastError();
}

int CreateNamed(int folder, const std::string& name) {
  return CreateNew(CallNameIn(folder, name), nullptr);
}

int CreateUnnamed(int /*folder*/) { return -EOPNOTSUPP; }
int NameUnnamed(int /*descriptor*/, int /*folder*/, const std::string& /*name*/) {
  return EOPNOTSUPP;
}

int Close(int descriptor) { return _close(descriptor) == 0 ? 0 : errno; }

ptrdiff_t Read(int descriptor, std::span<uint8_t> bytes) {
  // The runtime counts in an unsigned int.
  const auto count = static_cast<unsigned>(std::min<size_t>(bytes.size(), 1u << 30));
  const int read = _read(descriptor, bytes.data(), count);
  return read >= 0 ? read : -errno;
}

// Not through the runtime, which gives a write that the disk cut short as EINVAL.
ptrdiff_t Write(int descriptor, std::span<const uint8_t> bytes) {
  const auto count = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
  DWORD written = 0;
  if (WriteFile(HandleOf(descriptor), bytes.data(), count, &written, nullptr) == 0) {
    return -LastError();
  }
  // A full disk takes what it has room for, and gives its reason at the next write; a write that
  // it takes none of, though it succeeds, can have no other.
  if (written == 0 && count != 0) return -ENOSPC;
  return written;
}

int Seek(int descriptor, uint64_t byte) {
  return _lseeki64(descriptor, static_cast<int64_t>(byte), SEEK_SET) < 0 ? errno : 0;
}

std::optional<uint64_t> Position(int descriptor) {
  const int64_t position = _telli64(descriptor);
  return position < 0 ? std::nullopt : std::optional(static_cast<uint64_t>(position));
}

int Sync(int descriptor) { return FlushFileBuffers(HandleOf(descriptor)) != 0 ? 0 : LastError(); }

int Empty(int descriptor) {
  FILE_END_OF_FILE_INFO emptied{};
  if (SetFileInformationByHandle(HandleOf(descriptor), FileEndOfFileInfo, &emptied,
                                 sizeof emptied) == 0) {
    return LastError();
  }
  return Seek(descriptor, 0);
}

// Windows has no fsync of a folder; Replace() moves a file with MOVEFILE_WRITE_THROUGH, which puts
// the folder's entry on the disk before it returns.
int SyncFolder(int /*folder*/, const std::string& /*name*/) { return 0; }

void SetBinary(int descriptor) { _setmode(descriptor, _O_BINARY); }

std::optional<int> DescriptorNamed(const std::string& /*path*/) { return std::nullopt; }

int Find(const std::string& path) {
  const std::wstring& name = ResolutionOf(path).whole;
  if (const int reason = ServerReasonOf(name); reason != 0) return -reason;
  const HANDLE found = Look(name);
  if (found == INVALID_HANDLE_VALUE) {
    const int error = LastError();
    return -(error == ENOENT ? WhyNotFound(name) : error);
  }
  // Windows finds a file by "o.raw\\.", where no folder lies, and makes nothing beside it. The
  // name as it was given tells, since its whole path has lost the ".".
  if (NamesFolder(PathOf(path).native()) && !IsFolder(found)) {
    CloseHandle(found);
    return -ENOTDIR;
  }
  if (const int reason = LinkReasonOf(ResolutionOf(path), found); reason != 0) {
    CloseHandle(found);
    return -reason;
  }
  return DescriptorOf(found, _O_RDONLY);
}

// Through the handle, with ReOpenFile, which opens the very file that it holds.
int OpenFound(int found) {
  const HANDLE held = HandleOf(found);
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(held, FileBasicInfo, &basic, sizeof basic) != 0 &&
      (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return -EISDIR;
  }
  if (GetFileType(held) == FILE_TYPE_DISK) {
    // As the atomic rename will take it from its place: with DELETE access, and sharing none.
    const HANDLE alone = ReOpenFile(held, GENERIC_WRITE | DELETE, 0, 0);
    if (alone == INVALID_HANDLE_VALUE) return -LastError();
    CloseHandle(alone);
  }
  constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE opened = ReOpenFile(held, GENERIC_WRITE, kShared, 0);
  DWORD error = GetLastError();
  // Wine reopens no device, but finds one by the name that it gives.
  if (opened == INVALID_HANDLE_VALUE && GetFileType(held) != FILE_TYPE_DISK) {
    if (const std::wstring name = FinalNameOf(held); !name.empty()) {
      opened = CreateFileW(name.c_str(), GENERIC_WRITE, kShared, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      error = GetLastError();
    }
  }
  if (opened == INVALID_HANDLE_VALUE) return -ErrnoOf(error);
  return DescriptorOf(opened, _O_WRONLY);
}

std::optional<std::string> NameOfOpen(int descriptor) {
  const HANDLE held = HandleOf(descriptor);
  const std::wstring name = FinalNameOf(held);
  if (name.empty()) return std::nullopt;
  const HANDLE reached = Look(name);
  if (reached == INVALID_HANDLE_VALUE) return std::nullopt;
  const bool same = AreOne(held, reached);
  CloseHandle(reached);
  if (!same) return std::nullopt;
  return NameOf(name);
}

// A symbolic link of Windows is a reparse point of IO_REPARSE_TAG_SYMLINK; under Wine a Unix
// symbolic link is none, but a file like any other to a program.
bool IsLink(const std::string& path) {
  const HANDLE handle = Look(ResolutionOf(path).whole, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  const bool link =
      GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) != 0 &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
  CloseHandle(handle);
  return link;
}

bool AreOneNode(int first, int second) { return AreOne(HandleOf(first), HandleOf(second)); }

namespace {

// As on other systems, the file found is the file replaced: the entry of the held folder is the
// very file that `found` holds, not a symbolic link to it, which FILE_FLAG_OPEN_REPARSE_POINT
// leaves unfollowed, and where Find() found none, nothing is there. 0, or why the place is refused.
int WhyElsewhere(const std::wstring& entry, int found) {
  const HANDLE there = Look(entry, FILE_FLAG_OPEN_REPARSE_POINT);
  if (there == INVALID_HANDLE_VALUE) {
    if (found >= 0) return kTwoPlaces;
    const int error = LastError();
    return error == ENOENT ? 0 : error;
  }
  const bool same = found >= 0 && AreOne(there, HandleOf(found));
  CloseHandle(there);
  return same ? 0 : kTwoPlaces;
}

}  // namespace

// The folder and the last part come from the one resolution of the name; a symbolic link of Windows
// is followed by the system, and the file lies where its final path says.
Place PlaceOf(const std::string& path, int found) {
  const Resolution& resolution = ResolutionOf(path);
  const fs::path given = PathOf(path);
  std::wstring folderName = resolution.whole.substr(0, resolution.last);
  std::wstring entry = resolution.whole.substr(resolution.last);
  std::string shownFolder = given.has_parent_path() ? NameOf(given.parent_path()) : ".";
  if (found >= 0 && IsLink(path)) {
    const std::optional<std::string> where = NameOfOpen(found);
    if (!where) return Unfound(ENOENT);
    const std::wstring located = PathOf(*where).native();
    const size_t last = located.find_last_of(L'\\') + 1;
    folderName = located.substr(0, last);
    entry = located.substr(last);
    shownFolder = NameOf(PathOf(*where).parent_path());
  }
  if (entry.empty() || NamesFolder(given.native())) return Unfound(EISDIR);
  // Held without FILE_SHARE_DELETE, so that no Windows program may rename it while the run writes
  // in it, unless another holds it so that it may rename it itself.
  HANDLE held =
      CreateFileW(folderName.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
    held = Look(folderName);
  }
  if (held == INVALID_HANDLE_VALUE) return Unfound(LastError());
  if (const int error = WhyElsewhere(folderName + entry, found); error != 0) {
    CloseHandle(held);
    return Unfound(error);
  }
  const int folder = DescriptorOf(held, _O_RDONLY);
  if (folder < 0) return Unfound(-folder);
  FolderNames()[folder] = folderName;
  return {folder, NameOf(entry), shownFolder};
}

bool IsOpen(int descriptor) { return _get_osfhandle(descriptor) >= 0; }

void OpenNullDevice(int descriptor) {
  const int opened = _open("NUL", _O_RDWR | _O_BINARY);
  if (opened < 0 || opened == descriptor) return;
  _dup2(opened, descriptor);
  _close(opened);
}

bool IsTerminal(int descriptor) { return _isatty(descriptor) != 0; }

std::optional<FileStatus> StatusOf(int descriptor) {
  struct _stat64 status {};
  if (_fstat64(descriptor, &status) != 0) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  information.nNumberOfLinks = 1;
  GetFileInformationByHandle(HandleOf(descriptor), &information);
  return FileStatus{.regular = (status.st_mode & _S_IFMT) == _S_IFREG,
                    .size = static_cast<uint64_t>(status.st_size),
                    .mode = static_cast<uint32_t>(status.st_mode),
                    .attributes = information.dwFileAttributes,
                    .links = information.nNumberOfLinks};
}

// CreateReplacement() and FinishTakingOver() give it what Windows keeps.
int TakeOver(int /*descriptor*/, int /*replaced*/, const FileStatus& /*status*/) { return 0; }

// The new file carries the old one's ACL from the start, so an atomic rename, MoveFileExW with
// MOVEFILE_REPLACE_EXISTING, is all that it takes. It replaces a symbolic link by its name, not
// what it leads to, and keeps the case of the name that `to` gives, not that of the file it
// replaces.
int Replace(int folder, const std::string& from, const std::string& to) {
  fs::path target = CallNameIn(folder, to);
  WIN32_FIND_DATAW entry;
  if (const HANDLE search = FindFirstFileW(target.c_str(), &entry);
      search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    target.replace_filename(entry.cFileName);
  }
  constexpr DWORD kMoving = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  return MoveFileExW(CallNameIn(folder, from).c_str(), target.c_str(), kMoving) != 0
             ? 0
             : ReasonIn(folder);
}

// The file attributes that would have kept the new file from being written, or removed should the
// run fail. Not FILE_ATTRIBUTE_ARCHIVE: its contents are new.
int FinishTakingOver(int folder, const std::string& name, const FileStatus& replaced) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  constexpr DWORD kSettable =
      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
  const DWORD kept = replaced.attributes & kKept;
  if (kept == 0) return 0;
  const std::wstring path = CallNameIn(folder, name);
  const DWORD now = GetFileAttributesW(path.c_str());
  if (now == INVALID_FILE_ATTRIBUTES ||
      SetFileAttributesW(path.c_str(), (now & kSettable) | kept) == 0) {
    return LastError();
  }
  return 0;
}

// Under Wine the new file is the run's own, whoever owned the old one, and Wine makes its mode from
// an ACL in which the old owner is no one: another user's file would shut them out.
Irreplaceable WhyIrreplaceable(const Place& place) {
  if (UnixNameCallOfWine() == nullptr) return Irreplaceable::kNo;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR security = nullptr;
  if (GetNamedSecurityInfoW(CallNameIn(place.folder, place.name).c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                            &security) != ERROR_SUCCESS) {
    return Irreplaceable::kNo;
  }
  const std::unique_ptr<void, decltype(&LocalFree)> held(security, LocalFree);
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return Irreplaceable::kNo;
  std::array<uint8_t, 256> user{};
  DWORD size = 0;
  const bool told = GetTokenInformation(token, TokenUser, user.data(),
                                        static_cast<DWORD>(user.size()), &size) != 0;
  CloseHandle(token);
  if (!told || owner == nullptr) return Irreplaceable::kNo;
  const PSID self = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  return EqualSid(owner, self) != 0 ? Irreplaceable::kNo : Irreplaceable::kOthersUnderWine;
}

// A file that is bind-mounted on its name, as Linux allows, lies on another device than the folder
// that holds the name, so that no hard link to it can be made there (ERROR_NOT_SAME_DEVICE); one
// that can is removed at once, as nothing holds the file.
Irreplaceable WhyIrreplaceableUnheld(const Place& place, std::string& left) {
  const std::wstring name = CallNameIn(place.folder, place.name);
  // A read-only file's hard link could not be removed.
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Irreplaceable::kNo;
  }
  const Part link = MakeNamed([&](const std::string& second) {
    return CreateHardLinkW(CallNameIn(place.folder, second).c_str(), name.c_str(), nullptr) != 0
               ? 0
               : -LastError();
  });
  if (link.descriptor < 0) {
    return link.error == kSystemCode + ERROR_NOT_SAME_DEVICE ? Irreplaceable::kMountPoint
                                                             : Irreplaceable::kNo;
  }
  // Wine removes a hard link of a file that another program holds open, whatever its sharing, only
  // once that program closes it; and replaces no such file.
  const std::wstring second = CallNameIn(place.folder, link.name);
  DeleteFileW(second.c_str());
  if (GetFileAttributesW(second.c_str()) == INVALID_FILE_ATTRIBUTES) return Irreplaceable::kNo;
  left = link.name;
  return Irreplaceable::kHeld;
}

int Remove(int folder, const std::string& name) {
  return DeleteFileW(CallNameIn(folder, name).c_str()) != 0 ? 0 : ReasonIn(folder);
}

std::optional<FileIdentity> IdentityOf(int descriptor) { return DiskFileOf(HandleOf(descriptor)); }

}  // namespace imx::system
