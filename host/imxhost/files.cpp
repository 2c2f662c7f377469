#include "host/imxhost/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace imx {
namespace {

constexpr const char* kStandardStream = "-";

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

void File::Fail(const char* action) const {
  const char* reason = std::strerror(errno);
  throw std::runtime_error(std::string("cannot ") + action + " " + name + ": " + reason);
}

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
