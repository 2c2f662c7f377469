// Binary files and standard streams whose failures throw std::runtime_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace imx {

// The path "-" is standard input or output.
class File {
 public:
  enum class Access { kRead, kWrite };

  File(const std::string& path, Access access);
  // Takes over a stream open for writing, and names it `shown` in what it throws.
  File(std::FILE* opened, std::string shown);

  // Fills `bytes` unless the file ends first, and gives the count.
  size_t Read(std::span<uint8_t> bytes);
  // Leaves nothing in a buffer, so what was written survives whatever follows.
  void Write(std::span<const uint8_t> bytes);
  // Some file systems report a failed write only now.
  void Close();

  // The size of a regular file that can be mapped into memory, else 0.
  uint64_t MappableSize() const;
  int Descriptor() const;
  void Seek(uint64_t byte);

 private:
  [[noreturn]] void Fail(const char* action) const;

  std::string name;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream;
};

// What a run writes. A regular file, or one not yet there, is written beside itself and takes its
// place at Commit(), so that a run that fails leaves it as it was. Standard output and other files,
// such as devices, are written as the frames are done.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes what was written beside the file, unless it was committed.
  ~OutputFile();

  void Write(std::span<const uint8_t> bytes) { file->Write(bytes); }
  void Commit();

 private:
  // With the permissions of the file it replaces, if there is one.
  void CreateBeside(std::optional<std::filesystem::perms> permissions);

  std::string name;
  std::filesystem::path target;   // what is replaced at Commit()
  std::filesystem::path written;  // beside it; empty where the file is written in place
  std::optional<File> file;
};

// Hands out a file's frames one after another. A regular file is mapped rather than copied: a
// frame of 16-bit RGB is megabytes, and copying it out of the system's cache takes longer than
// reading its pixels. Only the frame in hand is mapped, so memory does not grow with the file.
class FrameReader {
 public:
  FrameReader(File& source, size_t bytes);
  ~FrameReader() { Unmap(); }
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // The next frame, or what the file holds of it; empty at its end. Valid until the next call.
  std::span<const uint8_t> Next();

 private:
  // Maps the frame at `offset`; false where the system will not.
  bool Map(std::span<const uint8_t>& frame);
  void Unmap();

  File& file;
  size_t frameBytes;
  std::vector<uint8_t> copy;
  uint64_t mappableSize;  // 0 once the file is read instead
  uint64_t offset = 0;    // of the next frame
  void* view = nullptr;
  size_t viewBytes = 0;
};

// Throws if anything that was printed could not be written.
void FinishPrinting();

// Whether writing to `output` would destroy `input`.
bool AreOneFile(const std::string& input, const std::string& output);

bool IsTerminal(std::FILE* stream);

}  // namespace imx
