/*
 * Turns a plain creator function into a class factory object: CreateClassFactory wraps the
 * function, and CreateInstance checks its arguments before it calls it.
 */
#include "framework/class_factory.h"

namespace imx {

int32_t CQOBClassFactory::CreateInstance(IQOBUnknown* host, IQOBUnknown* outer, const Guid& iid,
                                         void** out) {
  if (creator == nullptr) return QOB_E_UNEXPECTED;
  // This return and the one above leave *out as it was.
  if (host == nullptr || out == nullptr) return QOB_E_INVALIDARG;
  *out = nullptr;
  // Through any other interface the outer object would only be counting itself.
  if (outer != nullptr && iid != IID_IQOBUnknown) return QOB_CLASS_E_NOAGGREGATION;
  return creator(host, outer, iid, out);
}

int32_t CQOBClassFactory::InternalQueryInterface(const Guid& iid, void** out) {
  // A null out falls through to the base class, as does any other interface id.
  if (out != nullptr && iid == IID_IQOBClassFactory) return HandOut<IQOBClassFactory>(this, out);
  return CQOBUnknown::InternalQueryInterface(iid, out);
}

int32_t CreateClassFactory(CreatorFunction creator, const Guid& iid, void** out) {
  if (creator == nullptr || out == nullptr) return QOB_E_INVALIDARG;
  return CreateObject<CQOBClassFactory>(nullptr, iid, out, creator);
}

}  // namespace imx
