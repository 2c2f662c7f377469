#include "host/imxhost/output_file.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>

#include "host/imxhost/file_identity.h"
#include "host/imxhost/interruption.h"
#include "host/imxhost/standard_streams.h"

namespace imx {
namespace {

namespace fs = std::filesystem;

// As long whatever the name of the file it will replace, and named for the program that made it,
// should the program be killed before it can remove it.
std::string PartName(uint32_t number) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "imxhost-%08" PRIx32 ".part", number);
  return text.data();
}

// A file made beside the output: its descriptor, or -1 and the system's reason.
struct Part {
  int descriptor = -1;
  std::string name;  // empty for one without a name
  int error = 0;
};

// Makes a file in `folder` of a name that no file has, with `make`, which gives a descriptor or the
// negated reason, and EEXIST where the name is taken.
Part MakeNamed(const fs::path& folder, const std::function<int(const std::string&)>& make) {
  constexpr int kAttempts = 16;
  std::random_device random;
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    const std::string name = system::NameOf(folder / system::PathOf(PartName(random())));
    const int made = make(name);
    if (made >= 0) return {made, name};
    error = -made;
  }
  return {-1, "", error};
}

// Where the system allows it, the file has no name until every frame is in it, so that not even a
// run that is killed leaves it behind. It will replace the file at `replaced`, if any.
Part CreatePart(const fs::path& folder, const std::string& replaced) {
  if (const int unnamed = system::CreateUnnamed(system::NameOf(folder)); unnamed >= 0) {
    return {unnamed, ""};
  }
  return MakeNamed(folder, [&](const std::string& name) {
    return replaced.empty() ? system::Open(name, system::Opening::kCreateNew)
                            : system::CreateReplacement(name, replaced);
  });
}

// How a file that may be written, but not replaced, can be written all the same.
std::string InPlace(const std::string& name) {
  return "; imxhost ... - > " + name + " writes it in place";
}

// Why a file that may be written cannot be replaced, and how it can be written all the same.
[[noreturn]] void FailIrreplaceable(const std::string& name, system::Irreplaceable why,
                                    const std::string& folder) {
  const std::string reason =
      why == system::Irreplaceable::kMountPoint
          ? "a file is mounted on it"
          : "it is another user's, and only they or the owner of " + folder + " may replace it";
  throw std::runtime_error("cannot replace " + name + ": " + reason + InPlace(name));
}

// The folder that holds `path`, which is "." for a bare name.
fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : system::PathOf(".");
}

}  // namespace

OutputFile::OutputFile(const std::string& path)
    : given(path),
      name(ShownName(path, Direction::kOut)),
      stream(NamedDescriptor(path, Direction::kOut)) {}

void OutputFile::Find() {
  if (stream || given.empty()) return;
  const int descriptor = system::Find(given);
  if (descriptor >= 0) {
    found.emplace(descriptor, name);
  } else {
    notFound = -descriptor;
  }
}

bool OutputFile::Overwrites(const File& input) const {
  if (stream) return AreOneFile(input.Descriptor(), *stream);
  return found && AreOneFile(input.Descriptor(), found->Descriptor());
}

void OutputFile::Open() {
  if (given.empty()) {
    throw std::runtime_error("the output has no name; give a file, or - for standard output");
  }
  if (stream) {
    system::SetBinary(*stream);
    file.emplace(*stream, name, File::Closing::kNever);
    return;
  }
  if (found) {
    OpenFound(found->Descriptor());
    found.reset();  // Windows replaces no file that is open
    if (target.empty()) return;
    if (const system::Irreplaceable why = system::WhyIrreplaceableUnheld(target, folder);
        why != system::Irreplaceable::kNo) {
      FailIrreplaceable(name, why, folder);
    }
    return;
  }
  if (notFound != ENOENT) FailToAccess("create", name, notFound);
  // Refused as a copy refuses it: what a link that leads nowhere would make is not the user's to
  // choose.
  if (system::IsLink(given)) {
    throw std::runtime_error("cannot create " + name + ": it is a link that leads to no file");
  }
  target = given;
  folder = system::NameOf(FolderOf(system::PathOf(given)));
  CreateBeside();
}

void OutputFile::OpenFound(int holder) {
  // Opened as it stands, neither made nor emptied, to learn what it is and whether it may be
  // written.
  const int descriptor = system::OpenFound(holder, system::Opening::kWrite);
  if (descriptor < 0) FailToAccess("create", name, -descriptor);
  File opened(descriptor, name);
  replaced = system::StatusOf(opened.Descriptor());
  if (!replaced) FailToAccess("create", name, errno);
  if (!replaced->regular) {
    // Such as a device or a pipe, written as it goes.
    file.emplace(std::move(opened));
    return;
  }
  if (system::IsLink(given)) {
    const std::optional<std::string> where = system::NameOfOpen(opened.Descriptor());
    if (!where) {
      // A file that was removed, which nothing can take the place of: written from its start.
      const int emptied = system::OpenFound(holder, system::Opening::kCreate);
      if (emptied < 0) FailToAccess("create", name, -emptied);
      file.emplace(emptied, name);
      return;
    }
    target = *where;
  } else {
    target = given;
  }
  folder = system::NameOf(FolderOf(system::PathOf(target)));
  if (const system::Irreplaceable why = system::WhyIrreplaceable(target, folder);
      why != system::Irreplaceable::kNo) {
    FailIrreplaceable(name, why, folder);
  }
  CreateBeside();
}

OutputFile::~OutputFile() { Discard(); }

std::string OutputFile::Discard() {
  file.reset();  // Windows removes no open file
  if (part.empty()) return "";
  const Uninterrupted held;
  const std::string left = part;
  const int error = system::Remove(left);
  part.clear();
  SetFileToRemove({});
  // Where the system removed it as it was closed.
  if (error == 0 || error == ENOENT) return "";
  return "cannot remove " + left + ", which imxhost wrote beside it: " + system::ReasonOf(error);
}

void OutputFile::Commit() {
  if (target.empty()) {
    file->Close();
    return;
  }
  // On the disk before it has a name, or takes the place of the old file, so that a power cut
  // leaves one or the other.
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
    if (const int error = system::Replace(part, target); error != 0) failToReplace(error);
    part.clear();
    SetFileToRemove({});
  }
  committed = true;
  if (replaced) {
    if (const int error = system::FinishTakingOver(target, *replaced); error != 0) {
      throw std::runtime_error(
          "the new output is in the place of " + name +
          ", but cannot be given all that the old one kept: " + system::ReasonOf(error));
    }
  }
  // Some file systems have no such call, and keep their folders otherwise.
  if (const int error = system::SyncFolder(folder); error != 0 && error != EINVAL) {
    throw std::runtime_error("the new output is in the place of " + name +
                             ", but a power cut may undo that: cannot put " + folder +
                             " on the disk: " + system::ReasonOf(error));
  }
}

std::string OutputFile::Kept() const {
  if (target.empty() || committed) return "";
  return name + (replaced ? " is as it was" : " was not made");
}

void OutputFile::CreateBeside() {
  const Uninterrupted held;
  const Part made = CreatePart(system::PathOf(folder), replaced ? target : "");
  if (made.descriptor < 0) {
    if (!replaced) FailToAccess("create", name, made.error);
    // OUT itself may be written.
    throw std::runtime_error("cannot replace " + name +
                             ": imxhost writes the new output beside it, and cannot create a file "
                             "in " +
                             folder + ": " + system::ReasonOf(made.error) + InPlace(name));
  }
  part = made.name;
  unnamed = part.empty();
  if (!unnamed) SetFileToRemove(part);
  file.emplace(made.descriptor, name);
  if (replaced) system::TakeOver(made.descriptor, part, *replaced);
}

void OutputFile::NameBeside() {
  const Uninterrupted held;
  const int descriptor = file->Descriptor();
  const Part named = MakeNamed(system::PathOf(folder), [&](const std::string& candidate) {
    const int error = system::NameUnnamed(descriptor, candidate);
    return error == 0 ? descriptor : -error;
  });
  if (named.descriptor < 0) {
    throw std::runtime_error("cannot name the new output of " + name + " in " + folder + ": " +
                             system::ReasonOf(named.error));
  }
  part = named.name;
  SetFileToRemove(part);
  unnamed = false;
}

}  // namespace imx
