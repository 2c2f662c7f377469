// The interfaces of the host's component model: counted objects, their factories, and the
// definitions with which a plug-in registers. Results are QOB_ codes.
//
// The order of the virtual functions in every interface of this folder is the host's contract.
// Hence none has a virtual destructor, and a slot that we never call is held by a placeholder.
#pragma once

#include <cstdint>

#include "platform/identifiers.h"

namespace imx {

class IQOBUnknown {
 public:
  static constexpr Guid kId = IID_IQOBUnknown;

  // On success *out is the interface, with one reference for the caller.
  virtual int32_t QueryInterface(const Guid& iid, void** out) = 0;
  // Both return the new count.
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IQOBUnknown() = default;
};

// The plug-in's maker of one class of component.
class IQOBClassFactory : public IQOBUnknown {
 public:
  static constexpr Guid kId = IID_IQOBClassFactory;

  virtual int32_t CreateInstance(IQOBUnknown* host, IQOBUnknown* outer, const Guid& iid,
                                 void** out) = 0;
};

// The host's maker of all its classes.
class IQOBComponentFactory : public IQOBUnknown {
 public:
  static constexpr Guid kId = IID_IQOBComponentFactory;

  virtual int32_t CreateInstance(const Guid& classId, IQOBUnknown* outer, const Guid& iid,
                                 void** out) = 0;
};

class IQOBPluginDefinition : public IQOBUnknown {
 public:
  static constexpr Guid kId = IID_IQOBPluginDefinition;

  virtual int32_t SetAttribute(const Guid& key, const Guid& type, const char16_t* text,
                               uint32_t length) = 0;
  virtual void UnusedSlot4() {}
  virtual void UnusedSlot5() {}
  // What the four numbers mean is the host's business.
  virtual int32_t DefinePlugin(const Guid& pluginId, uint32_t first, uint32_t second,
                               const char16_t* fileName, const Guid& vendorId,
                               const char16_t* vendorName, uint32_t third, uint32_t fourth) = 0;
};

class IQOBComponentDefinition : public IQOBUnknown {
 public:
  static constexpr Guid kId = IID_IQOBComponentDefinition;

  virtual void UnusedSlot3() {}
  virtual void UnusedSlot4() {}
  virtual void UnusedSlot5() {}
  // What the two numbers mean is the host's business.
  virtual int32_t DefineComponent(const Guid& componentId, const Guid& componentType,
                                  uint32_t first, uint64_t second, const Guid& classId,
                                  const char16_t* name) = 0;
};

}  // namespace imx
