// Binary files and standard streams whose failures throw std::runtime_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace imx {

// The path "-" is standard input or output.
class File {
 public:
  enum class Access { kRead, kWrite };

  File(const std::string& path, Access access);

  // Fills `bytes` unless the file ends first, and gives the count.
  size_t Read(std::span<uint8_t> bytes);
  // Leaves nothing in a buffer, so what was written survives whatever follows.
  void Write(std::span<const uint8_t> bytes);
  // Some file systems report a failed write only now.
  void Close();

 private:
  [[noreturn]] void Fail(const char* action) const;

  std::string name;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream;
};

// Throws if anything that was printed could not be written.
void FinishPrinting();

// Whether writing to `output` would destroy `input`.
bool AreOneFile(const std::string& input, const std::string& output);

bool IsTerminal(std::FILE* stream);

}  // namespace imx
