// Loads a plug-in's file at run time and finds its entry points.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/entry_points.h"

namespace imx {

struct EntryPoints {
  decltype(&QJX2RegisterPlugin) registerPlugin = nullptr;
  decltype(&QJX2RegisterComponent) registerComponent = nullptr;
  decltype(&QJX2Startup) startup = nullptr;
  decltype(&QJX2GetClassFactory) getClassFactory = nullptr;
  decltype(&QJX2CanUnloadNow) canUnloadNow = nullptr;
  decltype(&QJX2Shutdown) shutdown = nullptr;
};

// For a program that has the plug-in's code linked in.
inline EntryPoints LinkedEntryPoints() {
  return {QJX2RegisterPlugin,  QJX2RegisterComponent, QJX2Startup,
          QJX2GetClassFactory, QJX2CanUnloadNow,      QJX2Shutdown};
}

// The folder of the running program.
std::filesystem::path ProgramFolder();

class PluginLibrary {
 public:
  // Throws std::runtime_error if the file cannot be loaded or lacks an entry point.
  explicit PluginLibrary(const std::filesystem::path& path = ProgramFolder() /
                                                             "CMQuorMPEG2IMXCodec.qjx");

  const EntryPoints& Entries() const { return entries; }

  // Null if the library exports no such name.
  void* Export(const char* name) const;

 private:
  std::unique_ptr<void, void (*)(void*)> handle;
  EntryPoints entries;
};

}  // namespace imx
