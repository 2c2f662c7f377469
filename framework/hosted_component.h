// CCMUnknown, the base of a component that works for a host: it has the host's message sinks, and
// attributes that the property store serves.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/counted_object.h"
#include "platform/interface_pointer.h"
#include "platform/message_sinks.h"
#include "property_store/component_properties.h"

namespace imx {

class CCMUnknown : public CQOBUnknown {
 public:
  using CQOBUnknown::CQOBUnknown;

  // The result is the host's answer to the query for its error sink; a debug sink is optional.
  int32_t Initialize(IQOBUnknown* hostUnknown) override;
  void CreateDebugSink();

  // Errors go to both sinks, other levels to the debug sink. That takes `text` as a format, so it
  // must hold no '%'.
  void Message(uint32_t level, const char* text);
  void MessageV(uint32_t level, const char* format, ...);

  // While the flag is set, attributes that are read-only after initialisation refuse values.
  uint32_t SetInitialized();
  uint32_t ClearInitialized();

  template <class T>
  uint32_t GetProperty(const Guid& key, T* out) {
    return Properties().Get(key, out);
  }
  template <class T>
  uint32_t SetProperty(const Guid& key, T value) {
    return Properties().Set(key, value);
  }
  template <class T>
  uint32_t SetNumericProperty(const Guid& key, T value) {
    return Properties().SetNumeric(key, value);
  }
  uint32_t GetStringProperty(const Guid& key, char* buffer, uint32_t* ioLength) {
    return Properties().GetString(key, buffer, ioLength);
  }
  uint32_t SetStringProperty(const Guid& key, const char* text, uint32_t length) {
    return Properties().SetString(key, text, length);
  }
  static bool IsNumericTypeCompatible(std::string_view valueType, std::string_view memberType) {
    return imx::IsNumericTypeCompatible(valueType, memberType);
  }

 protected:
  // Reports an error, and returns its code for the caller to pass on.
  uint32_t Fail(uint32_t result, const char* text);

  // Empty if the host gives none.
  CQOBPtr<IQOBComponentFactory> HostFactory() const;
  ICMDebugSink* DebugSink() const { return debugSink.Get(); }

  Guid componentId;  // a derived class sets it; its attributes are registered under it

 private:
  ComponentProperties Properties() { return {this, componentId, initialised}; }

  CQOBPtr<ICMErrorSink> errorSink;
  CQOBPtr<ICMDebugSink> debugSink;
  bool initialised = false;
  IQOBUnknown* host = nullptr;  // not counted: the host outlives its components
};

}  // namespace imx
