// A plug-in from its registration and start-up to its shut-down.
#pragma once

#include "host/definitions.h"
#include "host/plugin_library.h"
#include "host/stand_in_host.h"
#include "platform/codec_interfaces.h"
#include "platform/interface_pointer.h"

namespace imx {

// A step that the plug-in refuses throws std::runtime_error. Start-up and shut-down are
// module-wide, so a library should have one RunningPlugin at a time.
class RunningPlugin {
 public:
  RunningPlugin(StandInHost& standIn, const EntryPoints& entryPoints);
  RunningPlugin(const RunningPlugin&) = delete;
  RunningPlugin& operator=(const RunningPlugin&) = delete;
  ~RunningPlugin() { entries.shutdown(); }

  // A new instance of the registered component. Any thread may ask.
  CQOBPtr<ICodec> CreateCodec() const;
  bool CanUnload() const { return entries.canUnloadNow(&host) == QOB_S_OK; }

  StandInHost& Host() const { return host; }
  const PluginDefinition& Definition() const { return *definition; }
  const ComponentDefinition& Component() const { return *component; }

 private:
  StandInHost& host;
  EntryPoints entries;
  CQOBPtr<PluginDefinition> definition;
  CQOBPtr<ComponentDefinition> component;
};

}  // namespace imx
