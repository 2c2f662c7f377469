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

  // Fills `bytes` unless the file ends first, and gives the count. Throws where a regular file now
  // ends before what was read of it.
  size_t Read(std::span<uint8_t> bytes);
  // Leaves nothing in a buffer, so what was written survives whatever follows.
  void Write(std::span<const uint8_t> bytes);
  // Some file systems report a failed write only now.
  void Close();

  int Descriptor() const;
  // That of a regular file, which may change from one call to the next.
  std::optional<uint64_t> RegularSize() const;
  void Seek(uint64_t byte);

 private:
  [[noreturn]] void Fail(const char* action) const;

  std::string name;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream;
  uint64_t position = 0;  // of the next byte read
};

// What a run writes. A regular file, or one not yet there, is written beside itself and takes its
// place at Commit(), so that a run that fails leaves it as it was; a link stays, and what it leads
// to is written. Standard output, by any name, and other files, such as devices, are written as the
// frames are done.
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
  struct Replaced;  // what the new file takes of the one it replaces
  void CreateBeside(const std::optional<Replaced>& replaced);
  void TakeOver(const Replaced& replaced);
  // Gives the file made without a name one beside its target.
  void NameBeside();

  std::string name;
  std::filesystem::path target;   // what is replaced at Commit()
  std::filesystem::path written;  // beside it; empty where the file is written in place or unnamed
  bool unnamed = false;           // made without a name, which it takes at Commit()
  std::optional<File> file;
};

// Hands out a file's frames one after another. A regular file is mapped rather than read: a frame
// of 16-bit RGB is megabytes, and copying it out of the system's cache adds a third to its encode.
// Only the frame in hand is mapped, so memory does not grow with the file. The file's size is
// taken for each frame, and pages that a file cut short takes away from the frame in hand read as
// zeros, which RequireWhole() then refuses: whatever the file does, the run ends with a word.
class FrameReader {
 public:
  FrameReader(File& source, size_t bytes);
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // The next frame, or what the file holds of it; empty at its end. Valid until the next call.
  // Throws where a file now ends before what was read of it.
  std::span<const uint8_t> Next();
  // Throws, saying where the input ends, if the frame handed out last is short or was cut short
  // while it was in use. Call it again once the frame has been used, before anything is kept of it.
  void RequireWhole() const;

 private:
  // Maps the next frame; none where the system will not.
  std::optional<std::span<const uint8_t>> Map();
  void Unmap();

  File& file;
  size_t frameBytes;
  std::vector<uint8_t> copy;
  bool mappable;
  uint64_t offset = 0;  // of the next frame
  uint64_t start = 0;   // of the frame handed out last
  size_t handed = 0;    // its bytes
};

// Opens each standard stream that is closed on the null device, so that no file that the program
// opens takes its place, and no message goes into an output. Once, before anything is opened.
void OpenClosedStandardStreams();

// Throws if anything that was printed could not be written.
void FinishPrinting();

// Whether writing to `output` would destroy the file that `input` reads.
bool AreOneFile(const File& input, const std::string& output);

bool IsTerminal(std::FILE* stream);

}  // namespace imx
