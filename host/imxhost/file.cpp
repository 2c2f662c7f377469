#include "host/imxhost/file.h"

#include <stdexcept>
#include <utility>

#include "host/imxhost/system.h"

namespace imx {

void FailToAccess(const char* action, const std::string& name, int error) {
  throw std::runtime_error(std::string("cannot ") + action + " " + name + ": " +
                           system::ReasonOf(error));
}

File::File(const std::string& path, Access access) : name(path) {
  const bool reading = access == Access::kRead;
  if (path == "-") {
    name = reading ? "standard input" : "standard output";
    descriptor = reading ? system::kStandardInput : system::kStandardOutput;
    system::SetBinary(descriptor);
    return;
  }
  descriptor = system::Open(path, reading ? system::Opening::kRead : system::Opening::kCreate);
  if (descriptor < 0) Fail(reading ? "open" : "create", -descriptor);
  owned = true;
}

File::File(int opened, std::string shown) : name(std::move(shown)), descriptor(opened) {
  owned = true;
}

File::File(File&& other) noexcept
    : name(std::move(other.name)),
      descriptor(std::exchange(other.descriptor, -1)),
      owned(std::exchange(other.owned, false)),
      position(other.position) {}

File::~File() {
  if (owned) system::Close(descriptor);
}

size_t File::Read(std::span<uint8_t> bytes) {
  size_t count = 0;
  while (count < bytes.size()) {
    const ptrdiff_t read = system::Read(descriptor, bytes.subspan(count));
    if (read < 0) Fail("read", static_cast<int>(-read));
    if (read == 0) break;
    count += static_cast<size_t>(read);
  }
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
  while (!bytes.empty()) {
    const ptrdiff_t written = system::Write(descriptor, bytes);
    if (written < 0) Fail("write", static_cast<int>(-written));
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
}

void File::Close() {
  if (!std::exchange(owned, false)) return;
  if (const int error = system::Close(descriptor); error != 0) Fail("write", error);
}

std::optional<uint64_t> File::RegularSize() const {
  const std::optional<system::FileStatus> status = system::StatusOf(descriptor);
  if (!status || !status->regular) return std::nullopt;
  return status->size;
}

void File::Seek(uint64_t byte) {
  if (const int error = system::Seek(descriptor, byte); error != 0) Fail("read", error);
  position = byte;
}

void File::Fail(const char* action, int error) const { FailToAccess(action, name, error); }

}  // namespace imx
