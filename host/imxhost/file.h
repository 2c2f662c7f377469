// A binary file or standard stream, whose failures throw std::runtime_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace imx {

class File {
 public:
  enum class Access {
    kRead,
    kWrite,  // made, or emptied: O_CREAT | O_TRUNC
  };
  enum class Closing { kWithFile, kNever };

  // "-" is standard input or output, and a name such as /dev/fd/3 the descriptor, read or written
  // from where it stands.
  File(const std::string& path, Access access);
  // Names the descriptor `shown` in what it throws.
  File(int opened, std::string shown, Closing closing = Closing::kWithFile);
  File(File&& other) noexcept;
  File& operator=(File&&) = delete;
  ~File();

  // Fills `bytes` unless the file ends first, and gives the count. Throws where a regular file was
  // cut short.
  size_t Read(std::span<uint8_t> bytes);
  void Write(std::span<const uint8_t> bytes);
  // Some file systems report a failed write only when the file is closed.
  void Close();
  // Puts what was written on the disk: fdatasync, or FlushFileBuffers under Windows.
  void Sync();

  int Descriptor() const { return descriptor; }
  // That of a regular file, which may change from one call to the next.
  std::optional<uint64_t> RegularSize() const;
  // Likewise, and throws if the file is now shorter than it ever was since it was opened: a file
  // cut short is no end of the input, wherever it was cut.
  std::optional<uint64_t> UncutSize();
  // Where the next byte is read.
  uint64_t Position() const { return position; }
  void Seek(uint64_t byte);

 private:
  [[noreturn]] void Fail(const char* action, int error) const;

  std::string name;
  int descriptor = -1;
  bool owned = false;     // closed with the file; the standard streams are not
  uint64_t position = 0;  // of the next byte read
  uint64_t largest = 0;   // of the sizes of a regular file seen
};

// Throws "cannot ACTION NAME: " and the system's reason for `error`, an errno value as system.h
// gives it.
[[noreturn]] void FailToAccess(const char* action, const std::string& name, int error);

}  // namespace imx
