// What a run writes.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "host/imxhost/file.h"
#include "host/imxhost/system.h"

namespace imx {

// A regular file, or one not yet there, is written as a temporary file beside itself, which is put
// on the disk and takes its place by an atomic rename at Commit(), so that a run that fails leaves
// it as it was; a symbolic link stays, and what the system finds through it is replaced. A
// descriptor, by "-", a name such as /dev/stdout or a symbolic link to such a name, and other
// files, such as devices, pipes and files that were removed, are written as the frames are done.
// Once the file is found, its folder is held open, and every later step is taken in that folder,
// whatever becomes of its name.
class OutputFile {
 public:
  // Throws for a name of a descriptor that is not open, before anything is opened that could
  // take its number.
  explicit OutputFile(const std::string& path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file written beside the file, unless it was committed.
  ~OutputFile();

  // Finds what the name leads to. Before the input is opened, so that the input cannot take a
  // descriptor that the name leads to, and once the input's name is checked, so that this takes
  // no descriptor that the input's name means.
  void Find();
  // Whether writing the output would destroy the file that `input` reads.
  bool Overwrites(const File& input) const;
  // Follows the name again, since the file found may have left it while the input was opened, and
  // opens what it leads to, or makes the file that will take its place. Throws, before anything is
  // written, where it cannot be written or replaced, or is `input`.
  void Open(const File& input);
  void Write(std::span<const uint8_t> bytes);
  void Commit();
  // What a failure leaves of the file, where it is to be replaced: "NAME is as it was", or "NAME
  // was not made"; empty for one written as it goes, or once it is committed.
  std::string Kept() const;
  // Removes the temporary file written beside the file, unless it was committed: empty, or what
  // is left beside it and why.
  std::string Discard();

 private:
  // Of what the name leads to, which `look` holds without access.
  void OpenFound(const File& look);
  // Holds the folder of `place`, where the file named there is replaced, or made.
  void Hold(const system::Place& place);
  // Makes the temporary file that takes the place of the target, and gives it what it keeps of the
  // one that `old` holds open, if any: who may read and write it, by its mode, owner, group and
  // ACL.
  void CreateBeside(const File* old);
  // Links the file made with O_TMPFILE, without a name, into the folder by a name beside its
  // target.
  void NameBeside();
  // The file of `entry` in the held folder, as messages name it: by the folder's name, or where
  // the system says the folder lies once that name no longer leads to it.
  std::string Beside(const std::string& entry) const;

  std::string given;
  std::string name;            // as messages show it
  std::optional<int> stream;   // the descriptor that the name means
  std::optional<File> found;   // what the system found by the name at first
  std::optional<File> folder;  // that holds the target, once it is found
  std::string folderName;      // as messages show it
  std::string target;  // the name in the folder of what is replaced at Commit(); empty for none
  std::optional<system::FileStatus> replaced;  // of what the name led to, where it led to a file
  bool committed = false;
  bool emptyAtFirstWrite = false;  // a file written in place, which keeps its bytes until then
  std::string part;      // the temporary file's name; empty where written in place or unnamed
  bool unnamed = false;  // made with O_TMPFILE, without a name, which it takes at Commit()
  std::optional<File> file;
};

}  // namespace imx
