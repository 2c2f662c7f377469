// The definitions with which a plug-in registers. The stand-in host just keeps what they are told.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/host_object.h"

namespace imx {

// Keeps what a plug-in states about itself in public fields, to be read after registration. Each
// method asks the ledger first, so a call chosen to fail leaves the fields as they were.
class PluginDefinition final : public HostObject<IQOBPluginDefinition> {
 public:
  using HostObject::HostObject;

  int32_t SetAttribute(const Guid& key, const Guid& type, const char16_t* text,
                       uint32_t /*length*/) override {
    if (ledger.FailsNow()) return QOB_E_FAIL;
    // Any other key or type is accepted and dropped. The text is read up to its terminating null,
    // since the length is not used.
    if (key == kPluginDescriptionKey && type == kPluginDescriptionType) description = text;
    return QOB_S_OK;
  }

  int32_t DefinePlugin(const Guid& plugin, uint32_t first, uint32_t second, const char16_t* file,
                       const Guid& vendor, const char16_t* vendorText, uint32_t third,
                       uint32_t fourth) override {
    if (ledger.FailsNow()) return QOB_E_FAIL;
    pluginId = plugin;
    vendorId = vendor;
    fileName = file;
    vendorName = vendorText;
    // In the order of the parameters, though the last two come after the vendor's text.
    numbers = {first, second, third, fourth};
    return QOB_S_OK;
  }

  Guid pluginId;
  Guid vendorId;
  std::u16string fileName;
  std::u16string vendorName;
  std::u16string description;
  std::array<uint32_t, 4> numbers{};
};

// The same for one component: a further definition replaces the one before it, as nothing is
// appended.
class ComponentDefinition final : public HostObject<IQOBComponentDefinition> {
 public:
  using HostObject::HostObject;

  int32_t DefineComponent(const Guid& component, const Guid& type, uint32_t first, uint64_t second,
                          const Guid& componentClass, const char16_t* text) override {
    if (ledger.FailsNow()) return QOB_E_FAIL;
    componentId = component;
    componentType = type;
    classId = componentClass;
    name = text;
    // The first number is widened to 64 bits so that both fit one array.
    numbers = {first, second};
    return QOB_S_OK;
  }

  Guid componentId;
  Guid componentType;
  Guid classId;
  std::u16string name;
  std::array<uint64_t, 2> numbers{};
};

}  // namespace imx
