// The typed attributes of a data format or buffer descriptor.
#pragma once

#include <algorithm>
#include <any>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/host_object.h"
#include "platform/attribute_interface.h"

namespace imx {

// The host's own access to attributes, which the ledger does not see.
class AttributeBag {
 public:
  // With room for all that a buffer descriptor ever holds, so that a frame allocates nothing.
  AttributeBag() { entries.reserve(16); }

  template <class T>
  void Put(const Key<T>& key, std::type_identity_t<T> value) {
    Slot(key) = value;
  }
  void Put(const Key<char*>& key, const char (&text)[kTextAttributeSize]) {
    PutText(key, text, kTextAttributeSize);
  }

  // Leaves `value` alone if there is no such attribute.
  template <class T>
  void Fetch(const Key<T>& key, T& value) const {
    if (const T* held = Find<T>(key)) value = *held;
  }
  void Fetch(const Key<char*>& key, char (&text)[kTextAttributeSize]) const {
    if (const auto* held = Find<std::string>(key)) text[held->copy(text, sizeof text - 1)] = '\0';
  }

  void Remove(const Guid& key) {
    std::erase_if(entries, [&](const Entry& entry) { return entry.first == key; });
  }

  bool IsEmpty() const { return entries.empty(); }

  // Null unless the key is held with exactly this type.
  template <class T>
  const T* Find(const Guid& key) const {
    const auto entry = std::ranges::find(entries, key, &Entry::first);
    return entry == entries.end() ? nullptr : std::any_cast<T>(&entry->second);
  }

 protected:
  std::any& Slot(const Guid& key) {
    const auto entry = std::ranges::find(entries, key, &Entry::first);
    return entry == entries.end() ? entries.emplace_back(key, std::any()).second : entry->second;
  }

  void PutText(const Guid& key, const char* text, uint32_t length) {
    Slot(key) = std::string(text, strnlen(text, length));
  }

 private:
  using Entry = std::pair<Guid, std::any>;
  std::vector<Entry> entries;
};

// A host object whose ICMUnknown accessors work on a bag.
template <class Interface, class... Others>
class AttributeObject
    : public HostObject<AttributeForwarder<AttributeObject<Interface, Others...>, Interface>,
                        Others...>,
      public AttributeBag {
 public:
  explicit AttributeObject(HostLedger& owner) : AttributeObject::HostObject(owner) {}

  template <class T>
  uint32_t SetValue(const Guid& key, T value) {
    return Stored([&] { Slot(key) = value; });
  }

  uint32_t SetText(const Guid& key, const char* text, uint32_t length) {
    return text ? Stored([&] { PutText(key, text, length); }) : CM_ERR_INVALID_PARAMETER;
  }

  template <class T>
  uint32_t GetValue(const Guid& key, T* out) {
    if (this->ledger.FailsNow()) return CM_ERR_OPERATION_FAILED;
    const T* held = Find<T>(key);
    if (held == nullptr) return CM_ERR_ATTRIBUTE_NOT_FOUND;
    *out = *held;
    return CM_ERR_NONE;
  }

  uint32_t GetText(const Guid& key, char* buffer, uint32_t* ioLength) {
    if (this->ledger.FailsNow()) return CM_ERR_OPERATION_FAILED;
    const auto* held = Find<std::string>(key);
    if (held == nullptr) return CM_ERR_ATTRIBUTE_NOT_FOUND;
    if (held->size() >= *ioLength) return CM_ERR_BUFFER_TOO_SMALL;
    *ioLength = held->copy(buffer, held->size());
    buffer[*ioLength] = '\0';
    return CM_ERR_NONE;
  }

 private:
  static uint32_t Stored(auto store) {
    try {
      store();
      return CM_ERR_NONE;
    } catch (const std::bad_alloc&) {
      return CM_ERR_OUT_OF_MEMORY;
    }
  }
};

}  // namespace imx
