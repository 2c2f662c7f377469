// What a run writes.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "host/imxhost/file.h"
#include "host/imxhost/system.h"

namespace imx {

// A regular file, or one not yet there, is written beside itself and takes its place at Commit(),
// on the disk, so that a run that fails leaves it as it was; a link stays, and what the system
// finds through it is replaced. A descriptor, by "-" or a name such as /dev/stdout, and other
// files, such as devices, pipes and files that were removed, are written as the frames are done.
class OutputFile {
 public:
  // Throws for a name of a descriptor that is not open, before anything is opened that could
  // take its number.
  explicit OutputFile(const std::string& path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes what was written beside the file, unless it was committed.
  ~OutputFile();

  // Finds what the name leads to. Before the input is opened, so that the input cannot take a
  // descriptor that the name leads to, and once the input's name is checked, so that this takes
  // no descriptor that the input's name means.
  void Find();
  // Whether writing the output would destroy the file that `input` reads.
  bool Overwrites(const File& input) const;
  // Opens it, or makes the file that will take its place. Throws, before anything is written,
  // where it cannot be written or replaced.
  void Open();
  void Write(std::span<const uint8_t> bytes) { file->Write(bytes); }
  void Commit();
  // What a failure leaves of the file, where it is to be replaced: "NAME is as it was", or "NAME
  // was not made"; empty for one written as it goes, or once it is committed.
  std::string Kept() const;
  // Removes what was written beside the file, unless it was committed: empty, or what is left
  // beside it and why.
  std::string Discard();

 private:
  // Of a name that leads to a file, which `holder` holds without access.
  void OpenFound(int holder);
  // Of the file at `target`, which replaces the one there, if any.
  void CreateBeside();
  // Gives the file made without a name one beside its target.
  void NameBeside();

  std::string given;
  std::string name;           // as messages show it
  std::optional<int> stream;  // the descriptor that the name means
  std::optional<File> found;  // what the system found by the name
  int notFound = 0;           // else why not
  std::string target;         // what is replaced at Commit(); empty where nothing is
  std::string folder;         // that holds it
  std::optional<system::FileStatus> replaced;  // of what the name led to, where it led to a file
  bool committed = false;
  std::string part;      // the file beside it; empty where the file is written in place or unnamed
  bool unnamed = false;  // made without a name, which it takes at Commit()
  std::optional<File> file;
};

}  // namespace imx
