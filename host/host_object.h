// What all objects of the stand-in host share: reference counting, and the ledger in which the host
// keeps count of them and of the calls they answer.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/object_interfaces.h"
#include "platform/result_codes.h"

namespace imx {

// The counts are relaxed, lest they put the plug-in's threads in order and so hide their races from
// ThreadSanitizer.
struct HostLedger {
  std::atomic<int32_t> liveObjects = 0;
  std::atomic<int64_t> calls = 0;
  std::atomic<int64_t> failingCall = 0;

  int32_t CountObjects(int32_t change) {
    return liveObjects.fetch_add(change, std::memory_order_relaxed) + change;
  }

  // Counts a call, and says whether it is the one that must fail.
  bool FailsNow() { return calls.fetch_add(1, std::memory_order_relaxed) + 1 == failingCall; }
};

// An object with the given interfaces, the first of which is its identity. It starts with one
// reference.
template <class Primary, class... Others>
class HostObject : public Primary, public Others... {
 public:
  explicit HostObject(HostLedger& owner) : ledger(owner) { ledger.CountObjects(1); }
  virtual ~HostObject() { ledger.CountObjects(-1); }

  int32_t QueryInterface(const Guid& iid, void** out) final {
    *out = nullptr;
    return ledger.FailsNow() ? QOB_E_FAIL : Offer(iid, out);
  }

  uint32_t AddRef() final { return ++references; }

  uint32_t Release() final {
    const uint32_t left = --references;
    if (left == 0) delete this;
    return left;
  }

  // QueryInterface for the host's own use, which the ledger does not see.
  int32_t Offer(const Guid& iid, void** out) {
    *out = iid == Primary::kId || iid == IID_IQOBUnknown ? static_cast<Primary*>(this) : nullptr;
    ((*out = iid == Others::kId ? static_cast<Others*>(this) : *out), ...);
    if (*out == nullptr) return QOB_E_NOINTERFACE;
    AddRef();
    return QOB_S_OK;
  }

 protected:
  HostLedger& ledger;

 private:
  std::atomic<uint32_t> references = 1;
};

}  // namespace imx
