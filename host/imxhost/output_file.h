// What a run writes.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "host/imxhost/file.h"
#include "host/imxhost/system.h"

namespace imx {

// A regular file, or one not yet there, is written beside itself and takes its place at Commit(),
// so that a run that fails leaves it as it was; a link stays, and what it leads to is written.
// Standard output, by any name, and other files, such as devices, are written as the frames are
// done.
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
  void CreateBeside(const std::optional<system::FileStatus>& replaced);
  // Gives the file made without a name one beside its target.
  void NameBeside();

  std::string name;
  std::string target;    // what is replaced at Commit()
  std::string part;      // the file beside it; empty where the file is written in place or unnamed
  bool unnamed = false;  // made without a name, which it takes at Commit()
  std::optional<File> file;
};

}  // namespace imx
