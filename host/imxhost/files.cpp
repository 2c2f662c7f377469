#include "host/imxhost/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace imx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStandardStream = "-";

[[noreturn]] void Fail(const char* action, const std::string& name) {
  const char* reason = std::strerror(errno);
  throw std::runtime_error(std::string("cannot ") + action + " " + name + ": " + reason);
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

// Opens a file that is not there yet for writing; null if it cannot be made, or is there.
std::FILE* CreateNew(const std::string& path) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666);
  return descriptor < 0 ? nullptr : WriteStream(descriptor);
}

bool IsRegularFile(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

std::FILE* AsBinary(std::FILE* stream) {
#ifdef _WIN32
  _setmode(fileno(stream), _O_BINARY);
#endif
  return stream;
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
  return count;
}

void File::Write(std::span<const uint8_t> bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream.get()) != bytes.size()) Fail("write");
}

void File::Close() {
  if (std::fclose(stream.release()) != 0) Fail("write");
}

uint64_t File::MappableSize() const {
#ifdef _WIN32
  return 0;
#else
  struct stat status {};
  if (fstat(Descriptor(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<uint64_t>(status.st_size);
#endif
}

int File::Descriptor() const { return fileno(stream.get()); }

void File::Seek(uint64_t byte) {
#ifdef _WIN32
  const int failed = _fseeki64(stream.get(), static_cast<int64_t>(byte), SEEK_SET);
#else
  const int failed = fseeko(stream.get(), static_cast<off_t>(byte), SEEK_SET);
#endif
  if (failed != 0) Fail("read");
}

void File::Fail(const char* action) const { imx::Fail(action, name); }

OutputFile::OutputFile(const std::string& path) : name(path), target(path) {
  if (path == kStandardStream) {
    file.emplace(path, File::Access::kWrite);
    return;
  }
  // Opened as it stands, neither made nor emptied, to learn what it is and whether it may be
  // written.
  const int descriptor = open(path.c_str(), O_WRONLY | kOpenFlags);
  if (descriptor < 0 && errno != ENOENT) imx::Fail("create", name);
  if (descriptor >= 0 && !IsRegularFile(descriptor)) {
    // Such as a device or a pipe, written as it goes.
    std::FILE* stream = WriteStream(descriptor);
    if (stream == nullptr) imx::Fail("create", name);
    file.emplace(stream, name);
    return;
  }
  std::optional<fs::perms> permissions;
  if (descriptor >= 0) {
    close(descriptor);
    std::error_code error;
    permissions = fs::status(path, error).permissions();
    // A link stays, and what it leads to is replaced.
    if (is_symlink(fs::symlink_status(path, error))) target = fs::canonical(path);
  }
  CreateBeside(permissions);
}

OutputFile::~OutputFile() {
  file.reset();  // Windows removes no open file
  std::error_code ignored;
  if (!written.empty()) fs::remove(written, ignored);
}

void OutputFile::Commit() {
  file->Close();
  if (written.empty()) return;
  std::error_code error;
  fs::rename(written, target, error);
  if (error) throw std::runtime_error("cannot write " + name + ": " + error.message());
  written.clear();
}

void OutputFile::CreateBeside(std::optional<fs::perms> permissions) {
  constexpr int kAttempts = 16;
  std::random_device random;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    written = target;
    written += '.' + std::to_string(random()) + ".part";
    if (std::FILE* stream = CreateNew(written.string())) {
      file.emplace(stream, name);
      // Whoever could read or write the file before still can.
      std::error_code ignored;
      if (permissions) fs::permissions(written, *permissions, ignored);
      return;
    }
    if (errno != EEXIST) break;
  }
  written.clear();
  imx::Fail("create", name);
}

FrameReader::FrameReader(File& source, size_t bytes)
    : file(source), frameBytes(bytes), mappableSize(source.MappableSize()) {}

std::span<const uint8_t> FrameReader::Next() {
  Unmap();
  if (mappableSize != 0) {
    if (offset >= mappableSize) return {};
    std::span<const uint8_t> frame;
    if (Map(frame)) return frame;
    // Read from where the mapping stopped.
    mappableSize = 0;
    file.Seek(offset);
  }
  copy.resize(frameBytes);
  return {copy.data(), file.Read(copy)};
}

#ifdef _WIN32
bool FrameReader::Map(std::span<const uint8_t>& /*frame*/) { return false; }
void FrameReader::Unmap() {}
#else
bool FrameReader::Map(std::span<const uint8_t>& frame) {
  static const uint64_t kPageBytes = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const size_t count = static_cast<size_t>(std::min<uint64_t>(frameBytes, mappableSize - offset));
  const uint64_t start = offset - offset % kPageBytes;
  const size_t lead = static_cast<size_t>(offset - start);
#ifdef MAP_POPULATE
  constexpr int kFlags = MAP_PRIVATE | MAP_POPULATE;
#else
  constexpr int kFlags = MAP_PRIVATE;
#endif
  void* mapped =
      mmap(nullptr, lead + count, PROT_READ, kFlags, file.Descriptor(), static_cast<off_t>(start));
  if (mapped == MAP_FAILED) return false;
  view = mapped;
  viewBytes = lead + count;
  offset += count;
  frame = {static_cast<const uint8_t*>(mapped) + lead, count};
  return true;
}

void FrameReader::Unmap() {
  if (view != nullptr) munmap(view, viewBytes);
  view = nullptr;
}
#endif

void FinishPrinting() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  throw std::runtime_error(std::string("cannot write standard output: ") + std::strerror(errno));
}

bool AreOneFile(const std::string& input, const std::string& output) {
  // Where the standard streams have no such names, they are the same as no file.
  const std::filesystem::path from = input == kStandardStream ? "/dev/stdin" : input;
  const std::filesystem::path to = output == kStandardStream ? "/dev/stdout" : output;
  std::error_code ignored;
  return is_regular_file(from, ignored) && equivalent(from, to, ignored);
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

}  // namespace imx
