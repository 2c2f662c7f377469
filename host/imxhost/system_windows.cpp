#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <winternl.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "host/imxhost/system.h"
#include "host/imxhost/utf16.h"

namespace imx::system {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int DescriptorOr(int result) { return result >= 0 ? result : -errno; }

uint64_t Join(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

// The system's reason as errno, for the messages.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return EIO;
  }
}

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

// Under Wine, the standard streams of a program started from a Unix shell do not tell their volume.
// Their index, size and time of last change still tell them, with next to no chance that a file on
// another volume matches all three.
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

// Shared for deletion, so that an interruption can remove it while it is open.
int CreateNew(const std::string& path, SECURITY_ATTRIBUTES* security) {
  const HANDLE handle =
      CreateFileW(PathOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -ErrnoOf(GetLastError());
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) CloseHandle(handle);
  return DescriptorOr(descriptor);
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
std::string ReasonOf(int error) { return std::strerror(error); }

int Open(const std::string& path, Opening opening) {
  if (opening == Opening::kCreateNew) return CreateNew(path, nullptr);
  constexpr int kFlags[] = {_O_RDONLY, _O_WRONLY, _O_WRONLY | _O_CREAT | _O_TRUNC};
  return DescriptorOr(
      _wopen(PathOf(path).c_str(), kFlags[static_cast<int>(opening)] | _O_BINARY, 0666));
}

// Wine gives the owner of a file that it may write every right, execution among them, and makes a
// file that is given them executable; frames never run. Only as the file is made does Wine map the
// list to its mode: Wine 8 makes it 775 whatever list a file is given later. The list of a
// read-only file lets no one write, and Wine could then not remove the new file should the run
// fail, so that file is made read-only only once it is in place.
int CreateReplacement(const std::string& path, const std::string& replaced) {
  const std::wstring name = PathOf(replaced).native();
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR security = nullptr;
  const DWORD kept = GetFileAttributesW(name.c_str());
  if (kept == INVALID_FILE_ATTRIBUTES || (kept & FILE_ATTRIBUTE_READONLY) != 0 ||
      GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &list, nullptr, &security) != ERROR_SUCCESS) {
    return CreateNew(path, nullptr);
  }
  const std::unique_ptr<void, decltype(&LocalFree)> held(security, LocalFree);
  for (DWORD index = 0; list != nullptr && index < list->AceCount; ++index) {
    void* entry = nullptr;
    if (GetAce(list, index, &entry) == 0) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE) {
      allowed->Mask &= ~DWORD{FILE_EXECUTE | GENERIC_EXECUTE};
    }
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security, FALSE};
  return CreateNew(path, &attributes);
}

int CreateUnnamed(const std::string& /*folder*/) { return -EOPNOTSUPP; }
int NameUnnamed(int /*descriptor*/, const std::string& /*path*/) { return EOPNOTSUPP; }

int Close(int descriptor) { return _close(descriptor) == 0 ? 0 : errno; }

ptrdiff_t Read(int descriptor, std::span<uint8_t> bytes) {
  // The runtime counts in an unsigned int.
  const auto count = static_cast<unsigned>(std::min<size_t>(bytes.size(), 1u << 30));
  const int read = _read(descriptor, bytes.data(), count);
  return read >= 0 ? read : -errno;
}

ptrdiff_t Write(int descriptor, std::span<const uint8_t> bytes) {
  const auto count = static_cast<unsigned>(std::min<size_t>(bytes.size(), 1u << 30));
  const int written = _write(descriptor, bytes.data(), count);
  return written >= 0 ? written : -errno;
}

int Seek(int descriptor, uint64_t byte) {
  return _lseeki64(descriptor, static_cast<int64_t>(byte), SEEK_SET) < 0 ? errno : 0;
}

std::optional<uint64_t> Position(int descriptor) {
  const int64_t position = _telli64(descriptor);
  return position < 0 ? std::nullopt : std::optional(static_cast<uint64_t>(position));
}

int Sync(int descriptor) {
  return FlushFileBuffers(HandleOf(descriptor)) != 0 ? 0 : ErrnoOf(GetLastError());
}

// Windows has no call that puts a folder on the disk; Replace() moves a file with its entry written
// through where it can.
int SyncFolder(const std::string& /*folder*/) { return 0; }

void SetBinary(int descriptor) { _setmode(descriptor, _O_BINARY); }

std::optional<int> DescriptorNamed(const std::string& /*path*/) { return std::nullopt; }

int Find(const std::string& path) {
  const HANDLE handle = CreateFileW(PathOf(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -ErrnoOf(GetLastError());
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) CloseHandle(handle);
  return DescriptorOr(descriptor);
}

int OpenFound(int found, Opening opening) {
  const std::optional<std::string> name = NameOfOpen(found);
  return name ? Open(*name, opening) : -ENOENT;
}

std::optional<std::string> NameOfOpen(int descriptor) {
  std::array<wchar_t, 32768> name{};
  const DWORD length = GetFinalPathNameByHandleW(HandleOf(descriptor), name.data(),
                                                 static_cast<DWORD>(name.size()), 0);
  if (length == 0 || length >= name.size()) return std::nullopt;
  return NameOf(fs::path(std::wstring(name.data(), length)));
}

bool IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(PathOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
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
  return FileStatus{(status.st_mode & _S_IFMT) == _S_IFREG, static_cast<uint64_t>(status.st_size),
                    static_cast<uint32_t>(status.st_mode), 0, 0};
}

// CreateReplacement() and Replace() give it what Windows keeps. A file that is read-only from the
// start could not be removed should the run fail.
void TakeOver(int /*descriptor*/, const std::string& /*path*/, const FileStatus& /*replaced*/) {}

// ReplaceFileW keeps the replaced file's attributes and access control list. Wine's keeps neither,
// and fails on a read-only file and on a name without its folder, so the names are made whole, and
// the attributes given again.
int Replace(const std::string& from, const std::string& to) {
  const auto whole = [](const std::string& name) {
    std::error_code error;
    fs::path path = fs::absolute(PathOf(name), error);
    return error ? PathOf(name) : path;
  };
  const fs::path source = whole(from);
  const fs::path target = whole(to);
  const DWORD replaced = GetFileAttributesW(target.c_str());
  constexpr DWORD kIgnoring = REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS;
  // Without a backup, a ReplaceFileW that fails leaves `from` by its name, and `to` as it was or
  // gone.
  if (replaced == INVALID_FILE_ATTRIBUTES ||
      ReplaceFileW(target.c_str(), source.c_str(), nullptr, kIgnoring, nullptr, nullptr) == 0) {
    constexpr DWORD kMoving = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(source.c_str(), target.c_str(), kMoving) == 0) {
      return ErrnoOf(GetLastError());
    }
  }
  // Not whether it is archived: its contents are new.
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD now = GetFileAttributesW(target.c_str());
  if (replaced != INVALID_FILE_ATTRIBUTES && (replaced & kKept) != 0 &&
      now != INVALID_FILE_ATTRIBUTES) {
    constexpr DWORD kSettable =
        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
    SetFileAttributesW(target.c_str(), (now & kSettable) | (replaced & kKept));
  }
  return 0;
}

Irreplaceable WhyIrreplaceable(const std::string& /*path*/, const std::string& /*folder*/) {
  return Irreplaceable::kNo;
}

int Remove(const std::string& path) {
  std::error_code error;
  fs::remove(PathOf(path), error);
  return error.value();
}

std::optional<FileIdentity> IdentityOf(int descriptor) { return DiskFileOf(HandleOf(descriptor)); }

}  // namespace imx::system
