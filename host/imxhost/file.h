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
    kWrite,  // made, or emptied
  };

  // The path "-" is standard input or output.
  File(const std::string& path, Access access);
  // Takes over a descriptor open for writing, and names it `shown` in what it throws.
  File(int opened, std::string shown);
  File(File&& other) noexcept;
  File& operator=(File&&) = delete;
  ~File();

  // Fills `bytes` unless the file ends first, and gives the count. Throws where a regular file now
  // ends before what was read of it.
  size_t Read(std::span<uint8_t> bytes);
  void Write(std::span<const uint8_t> bytes);
  // Some file systems report a failed write only now.
  void Close();

  int Descriptor() const { return descriptor; }
  // That of a regular file, which may change from one call to the next.
  std::optional<uint64_t> RegularSize() const;
  void Seek(uint64_t byte);

 private:
  [[noreturn]] void Fail(const char* action, int error) const;

  std::string name;
  int descriptor = -1;
  bool owned = false;     // closed with the file; the standard streams are not
  uint64_t position = 0;  // of the next byte read
};

// Throws "cannot ACTION NAME: " and the system's reason for `error`.
[[noreturn]] void FailToAccess(const char* action, const std::string& name, int error);

}  // namespace imx
