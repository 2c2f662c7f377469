#include "host/imxhost/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <utility>

#include "host/imxhost/interruption.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <winternl.h>
#else
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#endif

namespace imx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStandardStream = "-";

[[noreturn]] void Fail(const std::string& text) {
  throw std::runtime_error(text + ": " + std::strerror(errno));
}

[[noreturn]] void Fail(const char* action, const std::string& name) {
  Fail(std::string("cannot ") + action + " " + name);
}

#ifdef _WIN32
constexpr int kOpenFlags = O_BINARY;
#else
constexpr int kOpenFlags = O_CLOEXEC;
#endif

// Closes the descriptor if it cannot have a stream.
std::FILE* WriteStream(int descriptor) {
  std::FILE* stream = fdopen(descriptor, "wb");
  if (stream == nullptr) close(descriptor);
  return stream;
}

std::FILE* AsBinary(std::FILE* stream) {
#ifdef _WIN32
  _setmode(fileno(stream), _O_BINARY);
#endif
  return stream;
}

// What tells a file on disk from every other, whatever its name.
struct Identity {
  std::optional<uint64_t> volume;  // none where the system does not tell it
  uint64_t index = 0;
  uint64_t size = 0;     // where the volume may be missing
  uint64_t written = 0;  // the time of the last change, likewise
};

bool AreOneFile(const std::optional<Identity>& first, const std::optional<Identity>& second) {
  return first && second && first->index == second->index && first->size == second->size &&
         first->written == second->written &&
         (!first->volume || !second->volume || first->volume == second->volume);
}

#ifdef _WIN32
uint64_t Join(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

// Under Wine, the standard streams of a program started from a Unix shell do not tell their volume.
// Their index, size and time of last change still tell them, with next to no chance that a file on
// another volume matches all three.
std::optional<Identity> DiskFileOf(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(handle, &information) != 0) {
    return Identity{information.dwVolumeSerialNumber,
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
  return Identity{std::nullopt, static_cast<uint64_t>(index.QuadPart),
                  static_cast<uint64_t>(standard.EndOfFile.QuadPart),
                  static_cast<uint64_t>(basic.LastWriteTime.QuadPart)};
}

std::optional<Identity> DiskFileOf(int descriptor) {
  return DiskFileOf(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}

std::optional<Identity> DiskFileAt(const std::string& path) {
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE handle = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<Identity> identity = DiskFileOf(handle);
  CloseHandle(handle);
  return identity;
}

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

std::FILE* CreateUnnamed(const fs::path& /*folder*/) { return nullptr; }

// Opens a file that is not there yet for writing; null if it cannot be made, or is there. It may be
// removed while it is open, which an interruption does.
std::FILE* CreateNew(const std::string& path) {
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor >= 0) return WriteStream(descriptor);
  CloseHandle(handle);
  return nullptr;
}
#else
std::optional<Identity> DiskFileOf(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return Identity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

std::optional<Identity> DiskFileOf(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 ? DiskFileOf(status) : std::nullopt;
}

std::optional<Identity> DiskFileAt(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? DiskFileOf(status) : std::nullopt;
}

std::FILE* CreateNew(const std::string& path) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666);
  return descriptor < 0 ? nullptr : WriteStream(descriptor);
}

// Opens a file in `folder` that has no name, where the system can make one and give it a name
// later, through its descriptor's entry in /proc; null otherwise.
std::FILE* CreateUnnamed(const fs::path& folder) {
#ifdef O_TMPFILE
  if (access("/proc/self/fd", X_OK) != 0) return nullptr;
  const int descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY | kOpenFlags, 0666);
  return descriptor < 0 ? nullptr : WriteStream(descriptor);
#else
  static_cast<void>(folder);
  return nullptr;
#endif
}
#endif

constexpr int kStandardOutput = 1;

#ifdef _WIN32
// The target of a symbolic link, as the link holds it: ISO C++'s file system library of this
// compiler sees no links under Windows.
std::optional<fs::path> LinkTarget(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return std::nullopt;
  }
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  // The reparse data of a symbolic link: its tag, then the offsets and lengths in bytes of two
  // names, flags, and the names; the printed name is the one without the system's prefix.
  constexpr DWORD kGetReparsePoint = 0x900A8;
  constexpr uint32_t kSymbolicLink = 0xA000000C;
  constexpr uint32_t kRelative = 1;
  constexpr size_t kNames = 20;
  std::array<uint8_t, 16 * 1024> data{};
  DWORD count = 0;
  const BOOL read = DeviceIoControl(handle, kGetReparsePoint, nullptr, 0, data.data(),
                                    static_cast<DWORD>(data.size()), &count, nullptr);
  CloseHandle(handle);
  const auto field = [&]<class Value>(Value, size_t at) {
    Value value;
    std::memcpy(&value, &data[at], sizeof value);
    return value;
  };
  if (read == 0 || count < kNames || field(uint32_t{}, 0) != kSymbolicLink) return std::nullopt;
  const size_t end = count;
  const auto name = [&](size_t at) {  // of the offset and length of a name
    const size_t start = std::min<size_t>(kNames + field(uint16_t{}, at), end);
    std::wstring text(std::min<size_t>(field(uint16_t{}, at + 2), end - start) / sizeof(wchar_t),
                      L'\0');
    std::memcpy(text.data(), &data[start], text.size() * sizeof(wchar_t));
    return text;
  };
  const std::wstring printed = name(12);
  if (!printed.empty()) return fs::path(printed);
  // The system's name of an absolute target starts with \??\.
  const std::wstring substitute = name(8);
  const bool prefixed =
      (field(uint32_t{}, 16) & kRelative) == 0 && substitute.starts_with(L"\\??\\");
  return fs::path(prefixed ? substitute.substr(4) : substitute);
}
#else
std::optional<fs::path> LinkTarget(const fs::path& path) {
  std::error_code error;
  if (!is_symlink(fs::symlink_status(path, error))) return std::nullopt;
  fs::path target = fs::read_symlink(path, error);
  return error ? std::nullopt : std::optional(std::move(target));
}
#endif

// Where a chain of links leads, whether or not anything is there yet.
fs::path FollowLinks(fs::path path) {
  constexpr int kMostLinks = 40;  // where systems give up
  for (int link = 0; link < kMostLinks; ++link) {
    const std::optional<fs::path> next = LinkTarget(path);
    if (!next) break;
    path = path.parent_path() / *next;  // which an absolute target replaces
  }
  return path;
}

// The folder that holds `path`, which is "." for a bare name.
fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// As long whatever the name of the file it will replace, and named for the program that made it,
// should the program be killed before it can remove it.
std::string PartName(uint32_t number) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "imxhost-%08" PRIx32 ".part", number);
  return text.data();
}

// Gives `part` a name beside `folder` that no file has, for `make` to make, which fails with EEXIST
// where the name is taken. False, with errno set, where it cannot.
bool MakePart(const fs::path& folder, fs::path& part,
              const std::function<bool(const fs::path&)>& make) {
  constexpr int kAttempts = 16;
  std::random_device random;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    part = folder / PartName(random());
    if (make(part)) return true;
    if (errno != EEXIST) break;
  }
  part.clear();
  return false;
}

}  // namespace

File::File(const std::string& path, Access access) : name(path), stream(nullptr, std::fclose) {
  const bool reading = access == Access::kRead;
  if (path == kStandardStream) {
    name = reading ? "standard input" : "standard output";
    stream.reset(AsBinary(reading ? stdin : stdout));
  } else {
    stream.reset(std::fopen(path.c_str(), reading ? "rb" : "wb"));
    if (!stream) Fail(reading ? "open" : "create");
  }
  // Frames are far larger than a buffer, which would only add a copy and split the system calls.
  std::setvbuf(stream.get(), nullptr, _IONBF, 0);
}

File::File(std::FILE* opened, std::string shown)
    : name(std::move(shown)), stream(opened, std::fclose) {
  std::setvbuf(stream.get(), nullptr, _IONBF, 0);
}

size_t File::Read(std::span<uint8_t> bytes) {
  const size_t count = std::fread(bytes.data(), 1, bytes.size(), stream.get());
  if (std::ferror(stream.get())) Fail("read");
  // A file now shorter than what was read of it was cut short under the run, which is no end.
  if (count == 0 && !bytes.empty()) {
    if (const std::optional<uint64_t> size = RegularSize(); size && *size < position) {
      throw std::runtime_error("cannot read " + name + ": it was cut to " + std::to_string(*size) +
                               " bytes, below the " + std::to_string(position) + " already read");
    }
  }
  position += count;
  return count;
}

void File::Write(std::span<const uint8_t> bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream.get()) != bytes.size()) Fail("write");
}

void File::Close() {
  if (std::fclose(stream.release()) != 0) Fail("write");
}

int File::Descriptor() const { return fileno(stream.get()); }

std::optional<uint64_t> File::RegularSize() const {
  struct stat status {};
  if (fstat(Descriptor(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

void File::Seek(uint64_t byte) {
#ifdef _WIN32
  const int failed = _fseeki64(stream.get(), static_cast<int64_t>(byte), SEEK_SET);
#else
  const int failed = fseeko(stream.get(), static_cast<off_t>(byte), SEEK_SET);
#endif
  if (failed != 0) Fail("read");
  position = byte;
}

void File::Fail(const char* action) const { imx::Fail(action, name); }

struct OutputFile::Replaced {
  uint32_t mode;
  uint32_t owner;
  uint32_t group;
};

OutputFile::OutputFile(const std::string& path) : name(path) {
  const std::optional<Identity> standardOutput = DiskFileOf(kStandardOutput);
  if (path == kStandardStream || AreOneFile(DiskFileAt(path), standardOutput)) {
    file.emplace(AsBinary(stdout), path == kStandardStream ? "standard output" : name);
    return;
  }
  target = FollowLinks(path);
  // Opened as it stands, neither made nor emptied, to learn what it is and whether it may be
  // written.
  const int descriptor = open(target.string().c_str(), O_WRONLY | kOpenFlags);
  if (descriptor < 0 && errno != ENOENT) imx::Fail("create", name);
  std::optional<Replaced> replaced;
  if (descriptor >= 0) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) imx::Fail("create", name);
    if (!S_ISREG(status.st_mode)) {
      // Such as a device or a pipe, written as it goes.
      std::FILE* stream = WriteStream(descriptor);
      if (stream == nullptr) imx::Fail("create", name);
      file.emplace(stream, name);
      return;
    }
    replaced = {static_cast<uint32_t>(status.st_mode), static_cast<uint32_t>(status.st_uid),
                static_cast<uint32_t>(status.st_gid)};
    close(descriptor);
  }
  CreateBeside(replaced);
}

OutputFile::~OutputFile() {
  file.reset();  // Windows removes no open file
  if (written.empty()) return;
  const Uninterrupted held;
  std::error_code ignored;
  fs::remove(written, ignored);
  SetFileToRemove({});
}

void OutputFile::Commit() {
  if (unnamed) NameBeside();
  file->Close();
  if (written.empty()) return;
  const Uninterrupted held;
  std::error_code error;
  fs::rename(written, target, error);
  if (error) {
    throw std::runtime_error("cannot put the new output in the place of " + name + ": " +
                             error.message());
  }
  written.clear();
  SetFileToRemove({});
}

void OutputFile::CreateBeside(const std::optional<Replaced>& replaced) {
  const fs::path folder = FolderOf(target);
  const Uninterrupted held;
  // Where the system allows it, the file has no name until every frame is in it, so that not even
  // a run that is killed leaves it behind.
  std::FILE* stream = CreateUnnamed(folder);
  unnamed = stream != nullptr;
  if (!unnamed && MakePart(folder, written, [&](const fs::path& part) {
        return (stream = CreateNew(part.string())) != nullptr;
      })) {
    SetFileToRemove(written.string());
  }
  if (stream == nullptr) {
    if (!replaced) imx::Fail("create", name);
    Fail("cannot replace " + name + ": imxhost writes the new output beside it, and cannot " +
         "create a file in " + folder.string());
  }
  file.emplace(stream, name);
  if (replaced) TakeOver(*replaced);
}

void OutputFile::NameBeside() {
#ifndef _WIN32
  const std::string opened = "/proc/self/fd/" + std::to_string(file->Descriptor());
  const fs::path folder = FolderOf(target);
  const Uninterrupted held;
  if (!MakePart(folder, written, [&](const fs::path& part) {
        return linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, part.c_str(), AT_SYMLINK_FOLLOW) == 0;
      })) {
    Fail("cannot name the new output of " + name + " in " + folder.string());
  }
  SetFileToRemove(written.string());
  unnamed = false;
#endif
}

void OutputFile::TakeOver(const Replaced& replaced) {
#ifdef _WIN32
  // The system keeps only whether a file may be written.
  std::error_code ignored;
  fs::permissions(written, static_cast<fs::perms>(replaced.mode) & fs::perms::mask, ignored);
#else
  // Whoever could read or write the file before still can, and it keeps its owner where the
  // process may give it away, or else its group. Its bytes came from outside, so it never runs as
  // its owner or group.
  const int descriptor = file->Descriptor();
  [[maybe_unused]] const bool given =
      fchown(descriptor, replaced.owner, replaced.group) == 0 ||
      fchown(descriptor, static_cast<uid_t>(-1), replaced.group) == 0;
  fchmod(descriptor, replaced.mode & 07777 & ~(S_ISUID | S_ISGID));
#endif
}

namespace {

std::string EndsAfter(uint64_t bytes, size_t frameBytes) {
  return "the input ends after " + std::to_string(bytes) + " of the frame's " +
         std::to_string(frameBytes) + " bytes";
}

}  // namespace

#ifdef _WIN32
FrameReader::FrameReader(File& source, size_t bytes)
    : file(source), frameBytes(bytes), mappable(false) {}
FrameReader::~FrameReader() = default;
std::optional<std::span<const uint8_t>> FrameReader::Map() { return std::nullopt; }
void FrameReader::Unmap() {}

namespace {
bool CutShort() { return false; }
}  // namespace
#else
namespace {

// The frame in hand while it is mapped, and whether a file cut short took pages away from it.
uint8_t* mappedBegin = nullptr;
size_t mappedBytes = 0;
volatile sig_atomic_t cutShort = 0;
struct sigaction beforeReaders {};

// A page past the end of a file that was cut short under its mapping raises SIGBUS where it is
// touched. Zeros take the place of the whole frame, the read that faulted reads one of them, and
// the frame is refused once it has been used.
void OnBusError(int signal, siginfo_t* information, void* /*context*/) {
  auto* const address = static_cast<uint8_t*>(information->si_addr);
  const bool ours = information->si_code > 0 && mappedBegin != nullptr && address >= mappedBegin &&
                    address < mappedBegin + mappedBytes;
  if (ours && mmap(mappedBegin, mappedBytes, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS, -1,
                   0) != MAP_FAILED) {
    cutShort = 1;
    return;
  }
  // Any other ends the program as it would have without this handler.
  sigaction(signal, &beforeReaders, nullptr);
  raise(signal);
}

}  // namespace

FrameReader::FrameReader(File& source, size_t bytes)
    : file(source), frameBytes(bytes), mappable(source.RegularSize().has_value()) {
  if (!mappable) return;
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGBUS, &action, &beforeReaders);
}

FrameReader::~FrameReader() {
  Unmap();
  if (mappable) sigaction(SIGBUS, &beforeReaders, nullptr);
}

std::optional<std::span<const uint8_t>> FrameReader::Map() {
  static const uint64_t kPageBytes = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const std::optional<uint64_t> size = file.RegularSize();
  if (!size) return std::nullopt;
  // A file now shorter than what was read of it was cut short under the run, which is no end; a
  // read finds that itself.
  if (*size < offset) throw std::runtime_error(EndsAfter(0, frameBytes));
  if (offset == *size) return std::span<const uint8_t>();
  const size_t count = static_cast<size_t>(std::min<uint64_t>(frameBytes, *size - offset));
  const uint64_t page = offset - offset % kPageBytes;
  const size_t lead = static_cast<size_t>(offset - page);
#ifdef MAP_POPULATE
  constexpr int kFlags = MAP_PRIVATE | MAP_POPULATE;
#else
  constexpr int kFlags = MAP_PRIVATE;
#endif
  void* view =
      mmap(nullptr, lead + count, PROT_READ, kFlags, file.Descriptor(), static_cast<off_t>(page));
  if (view == MAP_FAILED) return std::nullopt;
  mappedBegin = static_cast<uint8_t*>(view);
  mappedBytes = lead + count;
  offset += count;
  return std::span<const uint8_t>(mappedBegin + lead, count);
}

void FrameReader::Unmap() {
  if (mappedBegin != nullptr) munmap(mappedBegin, mappedBytes);
  mappedBegin = nullptr;
  cutShort = 0;
}

namespace {
bool CutShort() { return cutShort != 0; }
}  // namespace
#endif

std::span<const uint8_t> FrameReader::Next() {
  Unmap();
  start = offset;
  std::span<const uint8_t> frame;
  if (mappable) {
    if (const std::optional<std::span<const uint8_t>> mapped = Map()) {
      frame = *mapped;
    } else {
      // Read from where the mapping stopped.
      mappable = false;
      file.Seek(offset);
    }
  }
  if (!mappable) {
    copy.resize(frameBytes);
    frame = {copy.data(), file.Read(copy)};
    offset += frame.size();
  }
  handed = frame.size();
  return frame;
}

void FrameReader::RequireWhole() const {
  if (!CutShort()) {
    if (handed < frameBytes) throw std::runtime_error(EndsAfter(handed, frameBytes));
    return;
  }
  const uint64_t size = file.RegularSize().value_or(0);
  const uint64_t left = size > start ? size - start : 0;
  if (left < frameBytes) throw std::runtime_error(EndsAfter(left, frameBytes));
  throw std::runtime_error("the input was cut short while its frame was read");
}

void OpenClosedStandardStreams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
#ifdef _WIN32
    if (_get_osfhandle(descriptor) >= 0) continue;
    const int opened = _open("NUL", _O_RDWR | _O_BINARY);
    if (opened < 0 || opened == descriptor) continue;
    _dup2(opened, descriptor);
    _close(opened);
#else
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, which is this one.
    const int opened = open("/dev/null", O_RDWR);
    if (opened < 0 || opened == descriptor) continue;
    dup2(opened, descriptor);
    close(opened);
#endif
  }
}

void FinishPrinting() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  throw std::runtime_error(std::string("cannot write standard output: ") + std::strerror(errno));
}

bool AreOneFile(const File& input, const std::string& output) {
  return AreOneFile(DiskFileOf(input.Descriptor()),
                    output == kStandardStream ? DiskFileOf(kStandardOutput) : DiskFileAt(output));
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

}  // namespace imx
