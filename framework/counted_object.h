// CQOBUnknown, the reference-counted base of every object that the library hands to the host, and
// the count of live objects that decides whether the library may be unloaded.
#pragma once

#include <cstdint>
#include <new>

#include "platform/object_interfaces.h"
#include "platform/result_codes.h"

namespace imx {

// Each returns the new value.
uint32_t AtomicIncrement(uint32_t* counter);
uint32_t AtomicDecrement(uint32_t* counter);
uint32_t LockModule();
uint32_t UnlockModule();

uint32_t GetActiveObjectCount();

// An object's public interfaces pass QueryInterface, AddRef and Release to its controlling unknown:
// the outer object that aggregates it, or else its own PrivateUnknown.
class CQOBUnknown {
 public:
  explicit CQOBUnknown(IQOBUnknown* outer = nullptr);
  CQOBUnknown(const CQOBUnknown&) = delete;
  CQOBUnknown& operator=(const CQOBUnknown&) = delete;
  virtual ~CQOBUnknown();

  virtual int32_t Initialize(IQOBUnknown* /*host*/) { return QOB_S_OK; }
  virtual void FinalRelease() {}
  virtual void DeleteSelf() { delete this; }
  virtual int32_t InternalQueryInterface(const Guid& iid, void** out);
  virtual uint32_t InternalAddRef();
  virtual uint32_t InternalRelease();

 protected:
  IQOBUnknown& ControllingUnknown() const { return *controllingUnknown; }

  // Answers a query with one of the object's interfaces.
  template <class Interface>
  static int32_t HandOut(Interface* object, void** out) {
    object->AddRef();
    *out = object;
    return QOB_S_OK;
  }

 private:
  // The one interface that never delegates, and so the one by which an outer object owns this one.
  class PrivateUnknown final : public IQOBUnknown {
   public:
    explicit PrivateUnknown(CQOBUnknown& object) : owner(object) {}
    int32_t QueryInterface(const Guid& iid, void** out) override {
      return owner.InternalQueryInterface(iid, out);
    }
    uint32_t AddRef() override { return owner.InternalAddRef(); }
    uint32_t Release() override { return owner.InternalRelease(); }

   private:
    CQOBUnknown& owner;
  };

  uint32_t referenceCount = 0;
  IQOBUnknown* controllingUnknown;  // not counted
  PrivateUnknown privateUnknown{*this};
};

// Runs an operation that returns a QOB_ code, and turns whatever it throws into one.
int32_t CatchAsResult(auto operation) noexcept {
  try {
    return operation();
  } catch (int32_t code) {
    return code;
  } catch (...) {
    return QOB_E_UNEXPECTED;
  }
}

// Makes an Object, initialises it and asks it for an interface. On failure nothing is left alive.
template <class Object>
int32_t CreateObject(IQOBUnknown* host, const Guid& iid, void** out, auto... arguments) noexcept {
  *out = nullptr;
  CQOBUnknown* object = new (std::nothrow) Object(arguments...);
  if (object == nullptr) return QOB_E_OUTOFMEMORY;
  object->InternalAddRef();
  const int32_t initialised = CatchAsResult([&] { return object->Initialize(host); });
  if (initialised < 0) {
    delete object;
    return initialised;
  }
  const int32_t result = object->InternalQueryInterface(iid, out);
  object->InternalRelease();
  return result;
}

}  // namespace imx
