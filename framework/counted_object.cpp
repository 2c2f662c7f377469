/*
 * Keeps each object's reference count and a module-wide count of live objects, and makes an object
 * without an outer one its own controlling unknown.
 */
#include "framework/counted_object.h"

#include <atomic>

namespace imx {
namespace {

uint32_t g_activeObjectCount = 0;

}  // namespace

uint32_t AtomicIncrement(uint32_t* counter) { return ++std::atomic_ref(*counter); }
uint32_t AtomicDecrement(uint32_t* counter) { return --std::atomic_ref(*counter); }

uint32_t LockModule() { return AtomicIncrement(&g_activeObjectCount); }
uint32_t UnlockModule() { return AtomicDecrement(&g_activeObjectCount); }
uint32_t GetActiveObjectCount() { return std::atomic_ref(g_activeObjectCount).load(); }

CQOBUnknown::CQOBUnknown(IQOBUnknown* outer) : controllingUnknown(outer) {
  if (outer == nullptr) controllingUnknown = &privateUnknown;
  LockModule();
}

CQOBUnknown::~CQOBUnknown() { UnlockModule(); }

int32_t CQOBUnknown::InternalQueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return QOB_E_INVALIDARG;
  *out = nullptr;
  // Gives out the private interface, not the controlling one, so that an outer object's references
  // are counted here.
  return iid == IID_IQOBUnknown ? HandOut<IQOBUnknown>(&privateUnknown, out) : QOB_E_NOINTERFACE;
}

uint32_t CQOBUnknown::InternalAddRef() { return AtomicIncrement(&referenceCount); }

uint32_t CQOBUnknown::InternalRelease() {
  // Kept in a local because DeleteSelf may end the object before the return.
  const uint32_t remaining = AtomicDecrement(&referenceCount);
  if (remaining == 0) {
    FinalRelease();
    DeleteSelf();
  }
  return remaining;
}

}  // namespace imx
