// The class factory through which the host creates components.
#pragma once

#include <cstdint>

#include "framework/counted_object.h"

namespace imx {

// Leaves *out null unless it succeeds.
using CreatorFunction = int32_t (*)(IQOBUnknown* host, IQOBUnknown* outer, const Guid& iid,
                                    void** out);

class CQOBClassFactory final : public IQOBClassFactory, public CQOBUnknown {
 public:
  explicit CQOBClassFactory(CreatorFunction function) : creator(function) {}

  // These three calls go to the controlling unknown, so that identity and lifetime stay with one
  // object; the factory's own interface is found in InternalQueryInterface.
  int32_t QueryInterface(const Guid& iid, void** out) override {
    return ControllingUnknown().QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return ControllingUnknown().AddRef(); }
  uint32_t Release() override { return ControllingUnknown().Release(); }
  int32_t CreateInstance(IQOBUnknown* host, IQOBUnknown* outer, const Guid& iid,
                         void** out) override;

  int32_t InternalQueryInterface(const Guid& iid, void** out) override;

 private:
  // The constructor accepts a null function, which CreateInstance then answers with
  // QOB_E_UNEXPECTED; CreateClassFactory refuses one before an object is made.
  CreatorFunction creator;
};

int32_t CreateClassFactory(CreatorFunction creator, const Guid& iid, void** out);

}  // namespace imx
