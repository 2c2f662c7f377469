#include "host/running_plugin.h"

#include <cstdio>
#include <stdexcept>

namespace imx {
namespace {

void Require(int32_t result, const char* step) {
  if (result >= 0) return;
  char text[80];
  std::snprintf(text, sizeof text, "%s failed with 0x%08X", step, static_cast<uint32_t>(result));
  throw std::runtime_error(text);
}

}  // namespace

RunningPlugin::RunningPlugin(StandInHost& standIn, const EntryPoints& entryPoints)
    : host(standIn), entries(entryPoints) {
  // What comes back are the host's own objects.
  IQOBUnknown* filled = nullptr;
  Require(entries.registerPlugin(&host, &filled), "QJX2RegisterPlugin");
  definition = CQOBPtr<PluginDefinition>::Adopt(static_cast<PluginDefinition*>(filled));
  Require(entries.registerComponent(&host, 0, &filled), "QJX2RegisterComponent");
  component = CQOBPtr<ComponentDefinition>::Adopt(static_cast<ComponentDefinition*>(filled));
  Require(entries.startup(&host), "QJX2Startup");
}

CQOBPtr<ICodec> RunningPlugin::CreateCodec() const {
  CQOBPtr<IQOBClassFactory> factory;
  const auto getFactory = [this](const Guid& iid, void** out) {
    return entries.getClassFactory(&host, component->classId, iid, out);
  };
  Require(factory.ReceiveFrom(getFactory), "QJX2GetClassFactory");

  CQOBPtr<ICodec> codec;
  const auto create = [&](const Guid& iid, void** out) {
    return factory->CreateInstance(&host, nullptr, iid, out);
  };
  Require(codec.ReceiveFrom(create), "CreateInstance");
  return codec;
}

}  // namespace imx
