// CQOBPtr, the owner of one reference to an interface.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/object_interfaces.h"
#include "platform/result_codes.h"

namespace imx {

// Using an empty one throws QOB_E_POINTER as an int32_t.
template <class Interface>
class CQOBPtr {
 public:
  CQOBPtr() = default;
  CQOBPtr(const CQOBPtr& other) : CQOBPtr(Share(other.pointer)) {}
  CQOBPtr(CQOBPtr&& other) noexcept : pointer(other.Detach()) {}
  CQOBPtr& operator=(CQOBPtr other) noexcept {
    std::swap(pointer, other.pointer);
    return *this;
  }
  ~CQOBPtr() { Reset(); }

  // Takes over the caller's reference.
  static CQOBPtr Adopt(Interface* object) {
    CQOBPtr owner;
    owner.pointer = object;
    return owner;
  }

  // Takes a reference of its own.
  static CQOBPtr Share(Interface* object) {
    if (object) object->AddRef();
    return Adopt(object);
  }

  void Reset() {
    if (pointer) Detach()->Release();
  }

  // Hands the reference to the caller.
  [[nodiscard]] Interface* Detach() { return std::exchange(pointer, nullptr); }

  // Resets, and gives the address for an out argument.
  Interface** Receive() {
    Reset();
    return &pointer;
  }

  // Resets, keeps whatever call(iid, out) delivers, and returns the call's result.
  int32_t ReceiveFrom(auto call) {
    Reset();
    void* object = nullptr;
    const int32_t result = call(Interface::kId, &object);
    pointer = static_cast<Interface*>(object);
    return result;
  }

  int32_t QueryFrom(IQOBUnknown& object) {
    return ReceiveFrom(
        [&](const Guid& iid, void** out) { return object.QueryInterface(iid, out); });
  }

  int32_t CreateWith(IQOBComponentFactory& factory, const Guid& classId) {
    return ReceiveFrom([&](const Guid& iid, void** out) {
      return factory.CreateInstance(classId, nullptr, iid, out);
    });
  }

  Interface* Get() const { return pointer; }
  explicit operator bool() const { return pointer != nullptr; }
  Interface* operator->() const { return &**this; }
  Interface& operator*() const {
    if (!pointer) throw int32_t{QOB_E_POINTER};
    return *pointer;
  }

 private:
  Interface* pointer = nullptr;
};

}  // namespace imx
