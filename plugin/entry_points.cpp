// The six functions that the library exports. No exception leaves them.
#include "platform/entry_points.h"

#include "framework/class_factory.h"
#include "platform/interface_pointer.h"
#include "plugin/codec_component.h"
#include "plugin/module.h"

using namespace imx;

namespace {

constexpr uint32_t kTerminatedText = 0xFFFFFFFF;  // in place of a length

// Not a CQOBPtr: if the host never shuts us down, it may be gone by the time we are unloaded.
IQOBComponentFactory* g_hostComponentFactory = nullptr;

// The code is thrown as a bare int32_t, so calls belong inside a CatchAsResult body, as in
// Register. Zero and positive codes pass as success.
void ThrowIfFailed(int32_t result) {
  if (result < 0) throw int32_t{result};
}

// Has the host make a Definition, fills it and hands it back.
template <class Definition>
int32_t Register(IQOBUnknown& host, const Guid& classId, IQOBUnknown*& out, auto fill) {
  // Cleared before anything can fail, so an error at a later step leaves the host with null
  // instead of an old pointer.
  out = nullptr;
  return CatchAsResult([&] {
    CQOBPtr<IQOBComponentFactory> factory;
    ThrowIfFailed(factory.QueryFrom(host));
    CQOBPtr<Definition> definition;
    ThrowIfFailed(definition.CreateWith(*factory, classId));
    // A filler reports failure by throwing, which skips the hand-over below, so the host never
    // receives a half-filled definition.
    fill(*definition);
    out = definition.Detach();
    return QOB_S_OK;
  });
}

void DescribePlugin(IQOBPluginDefinition& plugin) {
  ThrowIfFailed(plugin.DefinePlugin(kMPEG2IMXPluginId, 2, 0, u"CMQuorMPEG2IMXCodec.qjx", kVendorId,
                                    u"Quorwave Systems Inc.", 1, 1));
  ThrowIfFailed(plugin.SetAttribute(kPluginDescriptionKey, kPluginDescriptionType,
                                    u"MPEG2IMX Codec Plugin", kTerminatedText));
}

void DescribeComponent(IQOBComponentDefinition& component) {
  ThrowIfFailed(component.DefineComponent(kMPEG2IMXCodecId, kComponentTypeCodec, 2, 0,
                                          CLSID_CCMQuorMPEG2IMXCodec, u"MPEG2IMX Codec"));
}

}  // namespace

int32_t QJX2RegisterPlugin(IQOBUnknown* host, IQOBUnknown** definition) {
  if (host == nullptr || definition == nullptr) return QOB_E_POINTER;
  return Register<IQOBPluginDefinition>(*host, CLSID_QOBPluginDefinition, *definition,
                                        DescribePlugin);
}

int32_t QJX2RegisterComponent(IQOBUnknown* host, uint32_t index, IQOBUnknown** definition) {
  if (host == nullptr || definition == nullptr) return QOB_E_POINTER;
  // There is one component, so a host that counts upwards gets its first refusal at index 1.
  if (index != 0) return QOB_E_INVALIDARG;
  return Register<IQOBComponentDefinition>(*host, CLSID_QOBComponentDefinition, *definition,
                                           DescribeComponent);
}

int32_t QJX2Startup(IQOBUnknown* host) {
  return CatchAsResult([&]() -> int32_t {
    int32_t result = QOB_S_OK;
    // A repeated start keeps the factory it already holds, since a second Detach would overwrite
    // the pointer and lose a reference. A null host skips the query, yet the module still starts.
    if (host != nullptr && g_hostComponentFactory == nullptr) {
      CQOBPtr<IQOBComponentFactory> factory;
      result = factory.QueryFrom(*host);
      if (result < 0) return result;
      g_hostComponentFactory = factory.Detach();
    }
    return ModuleStartup() == 0 ? result : QOB_E_FAIL;
  });
}

int32_t QJX2GetClassFactory(IQOBUnknown* host, const Guid& classId, const Guid& iid, void** out) {
  if (host == nullptr || out == nullptr) return QOB_E_INVALIDARG;
  if (classId != CLSID_CCMQuorMPEG2IMXCodec) return QOB_CLASS_E_CLASSNOTAVAILABLE;
  return CreateClassFactory(CreateCodecInstance, iid, out);
}

int32_t QJX2CanUnloadNow(IQOBUnknown* host) {
  if (host == nullptr) return QOB_E_INVALIDARG;
  // The failure code here only says that objects are still counted, so the library must stay
  // loaded.
  return GetActiveObjectCount() == 0 ? QOB_S_OK : QOB_E_FAIL;
}

int32_t QJX2Shutdown() {
  ModuleShutdown();
  CatchAsResult([] {
    // The global is emptied before Release, so a second shutdown finds null and releases nothing
    // twice, and a later QJX2Startup queries its host afresh.
    if (auto* factory = std::exchange(g_hostComponentFactory, nullptr)) factory->Release();
    return QOB_S_OK;
  });
  return QOB_S_OK;
}
