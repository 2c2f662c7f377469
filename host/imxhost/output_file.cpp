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
#include "host/imxhost/links.h"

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

}  // namespace

OutputFile::OutputFile(const std::string& path) : name(path) {
  if (path == "-" || IsStandardOutput(path)) {
    system::SetBinary(system::kStandardOutput);
    file.emplace(system::kStandardOutput, path == "-" ? "standard output" : name);
    return;
  }
  target = system::NameOf(FollowLinks(system::PathOf(path)));
  // Opened as it stands, neither made nor emptied, to learn what it is and whether it may be
  // written.
  const int descriptor = system::Open(target, system::Opening::kWrite);
  if (descriptor < 0 && descriptor != -ENOENT) FailToAccess("create", name, -descriptor);
  std::optional<system::FileStatus> replaced;
  if (descriptor >= 0) {
    File opened(descriptor, name);
    replaced = system::StatusOf(descriptor);
    if (!replaced) FailToAccess("create", name, errno);
    if (!replaced->regular) {
      // Such as a device or a pipe, written as it goes.
      file.emplace(std::move(opened));
      return;
    }
  }
  CreateBeside(replaced);
}

OutputFile::~OutputFile() {
  file.reset();  // Windows removes no open file
  if (part.empty()) return;
  const Uninterrupted held;
  system::Remove(part);
  SetFileToRemove({});
}

void OutputFile::Commit() {
  if (unnamed) NameBeside();
  file->Close();
  if (part.empty()) return;
  const Uninterrupted held;
  if (const int error = system::Replace(part, target); error != 0) {
    throw std::runtime_error("cannot put the new output in the place of " + name + ": " +
                             system::ReasonOf(error));
  }
  part.clear();
  SetFileToRemove({});
}

void OutputFile::CreateBeside(const std::optional<system::FileStatus>& replaced) {
  const fs::path folder = FolderOf(system::PathOf(target));
  const Uninterrupted held;
  const Part made = CreatePart(folder, replaced ? target : "");
  if (made.descriptor < 0) {
    if (!replaced) FailToAccess("create", name, made.error);
    throw std::runtime_error("cannot replace " + name +
                             ": imxhost writes the new output beside it, and cannot create a file "
                             "in " +
                             system::NameOf(folder) + ": " + system::ReasonOf(made.error));
  }
  part = made.name;
  unnamed = part.empty();
  if (!unnamed) SetFileToRemove(part);
  file.emplace(made.descriptor, name);
  if (replaced) system::TakeOver(made.descriptor, part, *replaced);
}

void OutputFile::NameBeside() {
  const fs::path folder = FolderOf(system::PathOf(target));
  const Uninterrupted held;
  const int descriptor = file->Descriptor();
  const Part named = MakeNamed(folder, [&](const std::string& candidate) {
    const int error = system::NameUnnamed(descriptor, candidate);
    return error == 0 ? descriptor : -error;
  });
  if (named.descriptor < 0) {
    throw std::runtime_error("cannot name the new output of " + name + " in " +
                             system::NameOf(folder) + ": " + system::ReasonOf(named.error));
  }
  part = named.name;
  SetFileToRemove(part);
  unnamed = false;
}

}  // namespace imx
