#include "host/imxhost/output_file.h"

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "host/imxhost/file_identity.h"
#include "host/imxhost/interruption.h"
#include "host/imxhost/part_name.h"
#include "host/imxhost/standard_streams.h"

namespace imx {
namespace {

// The temporary file. Where the system allows it, it is an O_TMPFILE file, which has no name until
// every frame is in it and it is linked in, so that not even a run that is killed leaves it behind;
// elsewhere it is named from the start. It will replace the file that `replaced` holds open, if
// any.
Part CreatePart(int folder, const File* replaced) {
  if (const int unnamed = system::CreateUnnamed(folder); unnamed >= 0) return {unnamed, ""};
  return MakeNamed([&](const std::string& name) {
    return replaced == nullptr ? system::CreateNamed(folder, name)
                               : system::CreateReplacement(folder, name, replaced->Descriptor());
  });
}

// How a file that may be written, but not replaced, can be written all the same.
std::string InPlace(const std::string& name) {
  return "; imxhost ... - > " + name + " writes it in place";
}

// Why a file that may be written cannot be replaced, and how it can be written all the same.
[[noreturn]] void FailIrreplaceable(const std::string& name, system::Irreplaceable why,
                                    const std::string& folder) {
  using enum system::Irreplaceable;
  if (why == kHeld)
    throw std::runtime_error("cannot create " + name + ": Another program has it open");
  const std::string reason =
      why == kMountPoint ? "a file is mounted on it"
      : why == kOthersUnderWine
          ? "it is another user's, and under Wine the new file would be this "
            "user's, which could shut them out"
          : "it is another user's, and only they or the owner of " + folder + " may replace it";
  throw std::runtime_error("cannot replace " + name + ": " + reason + InPlace(name));
}

}  // namespace

OutputFile::OutputFile(const std::string& path)
    : given(path),
      name(ShownName(path, Direction::kOut)),
      stream(NamedDescriptor(path, Direction::kOut)) {}

void OutputFile::Find() {
  if (stream || given.empty()) return;
  if (const int descriptor = system::Find(given); descriptor >= 0) found.emplace(descriptor, name);
}

bool OutputFile::Overwrites(const File& input) const {
  if (stream) return AreOneFile(input.Descriptor(), *stream);
  return found && AreOneFile(input.Descriptor(), found->Descriptor());
}

void OutputFile::Open(const File& input) {
  if (given.empty()) {
    throw std::runtime_error("the output has no name; give a file, or - for standard output");
  }
  if (stream) {
    system::SetBinary(*stream);
    file.emplace(*stream, name, File::Closing::kNever);
    return;
  }
  // What was found may have left the name, as a file does that an editor saves by an atomic
  // rename, or been removed: what the name leads to now is what the run writes.
  found.reset();
  const int again = system::Find(given);
  if (again < 0) {
    if (-again != ENOENT) FailToAccess("create", name, -again);
    // Refused as a copy refuses it: what a dangling symbolic link would make is not the user's to
    // choose.
    if (system::IsLink(given)) {
      throw std::runtime_error("cannot create " + name + ": it is a link that leads to no file");
    }
    const system::Place place = system::PlaceOf(given, -1);
    if (place.folder < 0) FailToAccess("create", name, place.error);
    Hold(place);
    CreateBeside(nullptr);
    return;
  }
  {
    const File look(again, name);
    if (AreOneFile(input.Descriptor(), look.Descriptor())) {
      throw std::runtime_error("the output would overwrite the input");
    }
    OpenFound(look);
  }
  // What the system tells only of a file that the run holds no more.
  if (target.empty() || !replaced) return;
  std::string left;
  const system::Irreplaceable why =
      system::WhyIrreplaceableUnheld({folder->Descriptor(), target, folderName, 0}, left);
  if (why == system::Irreplaceable::kNo) return;
  if (why == system::Irreplaceable::kHeld && !left.empty()) {
    throw std::runtime_error("cannot create " + name + ": Another program has it open; " +
                             Beside(left) +
                             ", a second name of it that imxhost made to learn "
                             "that, goes once that program closes it");
  }
  FailIrreplaceable(name, why, folderName);
}

void OutputFile::OpenFound(const File& look) {
  // Opened as it stands, neither made nor emptied, to learn what it is and whether it may be
  // written.
  const int descriptor = system::OpenFound(look.Descriptor());
  if (descriptor < 0) FailToAccess("create", name, -descriptor);
  File opened(descriptor, name);
  replaced = system::StatusOf(opened.Descriptor());
  if (!replaced) FailToAccess("create", name, errno);
  if (!replaced->regular) {
    // Such as a device or a pipe, written as it goes.
    file.emplace(std::move(opened));
    return;
  }
  if (replaced->links == 0) {
    // A file that was removed, whose link count is 0, which nothing can take the place of: written
    // from its start, once there is a frame to write.
    emptyAtFirstWrite = true;
    file.emplace(std::move(opened));
    return;
  }
  const system::Place place = system::PlaceOf(given, look.Descriptor());
  if (place.folder < 0) {
    if (place.error != ENOENT) FailToAccess("replace", name, place.error);
    throw std::runtime_error("cannot replace " + name +
                             ": the system gives no name that leads to the file" + InPlace(name));
  }
  Hold(place);
  if (const system::Irreplaceable why = system::WhyIrreplaceable(place);
      why != system::Irreplaceable::kNo) {
    FailIrreplaceable(name, why, folderName);
  }
  CreateBeside(&opened);
}

void OutputFile::Hold(const system::Place& place) {
  folder.emplace(place.folder, place.shownFolder);
  folderName = place.shownFolder;
  target = place.name;
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Write(std::span<const uint8_t> bytes) {
  if (std::exchange(emptyAtFirstWrite, false)) {
    if (const int error = system::Empty(file->Descriptor()); error != 0) {
      FailToAccess("write", name, error);
    }
  }
  file->Write(bytes);
}

std::string OutputFile::Discard() {
  file.reset();  // Windows removes no open file
  if (part.empty()) return "";
  const Uninterrupted held;
  const std::string left = part;
  const int error = system::Remove(folder->Descriptor(), left);
  part.clear();
  SetFileToRemove(-1, "");
  // ENOENT where the system removed it as it was closed, as Windows does a file marked for
  // deletion.
  if (error == 0 || error == ENOENT) return "";
  return "cannot remove " + Beside(left) +
         ", which imxhost wrote beside it: " + system::ReasonOf(error);
}

std::string OutputFile::Beside(const std::string& entry) const {
  std::string where = folderName;
  const int now = system::Find(folderName);
  if (now < 0 || !system::AreOneNode(now, folder->Descriptor())) {
    where = system::NameOfOpen(folder->Descriptor()).value_or(folderName);
  }
  if (now >= 0) system::Close(now);
  return system::NameOf(system::PathOf(where) / system::PathOf(entry));
}

void OutputFile::Commit() {
  if (target.empty()) {
    file->Close();
    return;
  }
  // On the disk (fdatasync, or FlushFileBuffers under Windows) before it is linked in or takes the
  // place of the old file by an atomic rename, so that a power cut leaves one or the other.
  file->Sync();
  if (unnamed) NameBeside();
  const auto failToReplace = [&](int error) {
    throw std::runtime_error("cannot put the new output in the place of " + name + ": " +
                             system::ReasonOf(error));
  };
  if (const int error = system::KeepAtClose(file->Descriptor()); error != 0) failToReplace(error);
  file->Close();
  {
    const Uninterrupted held;
    if (const int error = system::Replace(folder->Descriptor(), part, target); error != 0) {
      failToReplace(error);
    }
    part.clear();
    SetFileToRemove(-1, "");
  }
  committed = true;
  if (replaced) {
    if (const int error = system::FinishTakingOver(folder->Descriptor(), target, *replaced);
        error != 0) {
      throw std::runtime_error(
          "the new output is in the place of " + name +
          ", but cannot be given all that the old one kept: " + system::ReasonOf(error));
    }
  }
  // The fsync of the folder, which puts the rename on the disk; under Windows the move wrote
  // through. Some file systems refuse it with EINVAL, and keep their folders otherwise.
  if (const int error = system::SyncFolder(folder->Descriptor(), target);
      error != 0 && error != EINVAL) {
    throw std::runtime_error("the new output is in the place of " + name +
                             ", but a power cut may undo that: cannot put " + folderName +
                             " on the disk: " + system::ReasonOf(error));
  }
}

std::string OutputFile::Kept() const {
  if (target.empty() || committed) return "";
  return name + (replaced ? " is as it was" : " was not made");
}

void OutputFile::CreateBeside(const File* old) {
  const Uninterrupted held;
  const Part made = CreatePart(folder->Descriptor(), old);
  if (made.descriptor < 0) {
    if (!replaced) FailToAccess("create", name, made.error);
    // OUT itself may be written.
    throw std::runtime_error("cannot replace " + name +
                             ": imxhost writes the new output beside it, and cannot create a file "
                             "in " +
                             folderName + ": " + system::ReasonOf(made.error) + InPlace(name));
  }
  part = made.name;
  unnamed = part.empty();
  if (!unnamed) SetFileToRemove(folder->Descriptor(), part);
  file.emplace(made.descriptor, name);
  if (old != nullptr) {
    if (const int error = system::TakeOver(made.descriptor, old->Descriptor(), *replaced);
        error != 0) {
      throw std::runtime_error("cannot replace " + name +
                               ": the new output cannot be given who may read and write the old: " +
                               system::ReasonOf(error) + InPlace(name));
    }
  }
}

void OutputFile::NameBeside() {
  const Uninterrupted held;
  const int descriptor = file->Descriptor();
  const Part named = MakeNamed([&](const std::string& candidate) {
    const int error = system::NameUnnamed(descriptor, folder->Descriptor(), candidate);
    return error == 0 ? descriptor : -error;
  });
  if (named.descriptor < 0) {
    throw std::runtime_error("cannot name the new output of " + name + " in " + folderName + ": " +
                             system::ReasonOf(named.error));
  }
  part = named.name;
  SetFileToRemove(folder->Descriptor(), part);
  unnamed = false;
}

}  // namespace imx
