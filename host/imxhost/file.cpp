/*
 * Moves bytes between a descriptor and the caller's spans, turning the error codes of the system
 * layer into exceptions that name the file. The constructors settle whether the descriptor is
 * owned, where it stands and how large a regular file is. Reads and size queries then raise that
 * largest size, and a later smaller one throws.
 */
#include "host/imxhost/file.h"

#include <stdexcept>
#include <utility>

#include "host/imxhost/standard_streams.h"
#include "host/imxhost/system.h"

namespace imx {

void FailToAccess(const char* action, const std::string& name, int error) {
  throw std::runtime_error(std::string("cannot ") + action + " " + name + ": " +
                           system::ReasonOf(error));
}

File::File(const std::string& path, Access access) {
  const bool reading = access == Access::kRead;
  const Direction direction = reading ? Direction::kIn : Direction::kOut;
  name = ShownName(path, direction);
  if (const std::optional<int> named = NamedDescriptor(path, direction)) {
    descriptor = *named;
    system::SetBinary(descriptor);
    // A descriptor handed in may already stand past its start; one that tells no position counts
    // from 0.
    position = system::Position(descriptor).value_or(0);
  } else {
    descriptor = system::Open(path, reading ? system::Opening::kRead : system::Opening::kCreate);
    if (descriptor < 0) Fail(reading ? "open" : "create", -descriptor);
    owned = true;
  }
  largest = RegularSize().value_or(0);
}

File::File(int opened, std::string shown, Closing closing)
    : name(std::move(shown)), descriptor(opened), owned(closing == Closing::kWithFile) {
  position = system::Position(descriptor).value_or(0);
  largest = RegularSize().value_or(0);
}

// The source keeps descriptor -1 and owns nothing, so only one of the two closes it.
File::File(File&& other) noexcept
    : name(std::move(other.name)),
      descriptor(std::exchange(other.descriptor, -1)),
      owned(std::exchange(other.owned, false)),
      position(other.position),
      largest(other.largest) {}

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
  // Checked even after a full read: with 100 bytes seen before and 60 now, this throws instead of
  // passing the early end off as a short count.
  UncutSize();
  position += count;
  return count;
}

void File::Write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ptrdiff_t written = system::Write(descriptor, bytes);
    if (written < 0) Fail("write", static_cast<int>(-written));
    // A write may take only part: if 4 of 10 bytes go out, the next turn offers the other 6.
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
}

void File::Close() {
  // Ownership is dropped before closing, so neither a second call nor the destructor closes the
  // number again, even when this throws.
  if (!std::exchange(owned, false)) return;
  if (const int error = system::Close(descriptor); error != 0) Fail("write", error);
}

void File::Sync() {
  if (const int error = system::Sync(descriptor); error != 0) Fail("write", error);
}

std::optional<uint64_t> File::RegularSize() const {
  const std::optional<system::FileStatus> status = system::StatusOf(descriptor);
  if (!status || !status->regular) return std::nullopt;
  return status->size;
}

std::optional<uint64_t> File::UncutSize() {
  const std::optional<uint64_t> size = RegularSize();
  // Growth is accepted and raises the mark: after 100 then 120 bytes, 110 throws.
  if (!size || *size >= largest) {
    largest = std::max(largest, size.value_or(0));
    return size;
  }
  throw std::runtime_error("cannot read " + name + ": it was cut from " + std::to_string(largest) +
                           " to " + std::to_string(*size) + " bytes while it was read");
}

void File::Seek(uint64_t byte) {
  if (const int error = system::Seek(descriptor, byte); error != 0) Fail("read", error);
  position = byte;
}

void File::Fail(const char* action, int error) const { FailToAccess(action, name, error); }

}  // namespace imx
