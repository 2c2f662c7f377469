// What a run writes.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "host/imxhost/file.h"
#include "host/imxhost/system.h"

namespace imx {

// A regular file, or one not yet there, is written beside itself and takes its place at Commit(),
// on the disk, so that a run that fails leaves it as it was; a link stays, and what it leads to is
// written. A descriptor, by "-" or a name such as /dev/stdout, and other files, such as devices,
// are written as the frames are done.
class OutputFile {
 public:
  // Throws, before anything is written, where the file could not be replaced.
  explicit OutputFile(const std::string& path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes what was written beside the file, unless it was committed.
  ~OutputFile();

  void Write(std::span<const uint8_t> bytes) { file->Write(bytes); }
  void Commit();
  // What a failure leaves of the file, where it is to be replaced: "NAME is as it was", or "NAME
  // was not made"; empty for one written as it goes, or once it is committed.
  std::string Kept() const;

 private:
  void CreateBeside(const std::optional<system::FileStatus>& replaced);
  // Gives the file made without a name one beside its target.
  void NameBeside();

  std::string name;
  std::string target;  // what is replaced at Commit(); empty where nothing is
  std::string folder;  // that holds it
  bool existed = false;
  bool committed = false;
  std::string part;      // the file beside it; empty where the file is written in place or unnamed
  bool unnamed = false;  // made without a name, which it takes at Commit()
  std::optional<File> file;
};

}  // namespace imx
