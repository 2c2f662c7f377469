// Type-checked access to the registered members of one component. Results are CM_ERR_ codes, and a
// refused call changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "property_store/property_registry.h"

namespace imx {

// Whether a value of the first type may be stored in a member of the second: the same type, an
// integer in a wider integer of either signedness, or any number in a double.
bool IsNumericTypeCompatible(std::string_view valueType, std::string_view memberType);

// A view that lasts for one call.
class ComponentProperties {
 public:
  ComponentProperties(void* component, const Guid& id, bool isInitialised)
      : base(static_cast<std::byte*>(component)), componentId(id), initialised(isInitialised) {}

  // These two need the member to have exactly the type T.
  template <class T>
  uint32_t Get(const Guid& key, T* out) const {
    return Read(key, TypeName<T>(), out, sizeof(T));
  }
  template <class T>
  uint32_t Set(const Guid& key, T value) const {
    return Write(key, TypeName<T>(), &value, sizeof(T));
  }

  template <class T>
  uint32_t SetNumeric(const Guid& key, T value) const {
    Number number{.real = static_cast<double>(value)};
    if constexpr (std::is_integral_v<T>) number.integer = static_cast<uint64_t>(+value);
    return WriteNumber(key, TypeName<T>(), number);
  }

  // A text of `length` characters or more is cut to length - 1.
  uint32_t SetString(const Guid& key, const char* text, uint32_t length) const;
  uint32_t GetString(const Guid& key, char* buffer, uint32_t* ioLength) const;

 private:
  // A value in the two forms from which every numeric member can be filled.
  struct Number {
    double real = 0;
    uint64_t integer = 0;  // sign-extended
  };

  uint32_t Read(const Guid& key, std::string_view type, void* out, size_t size) const;
  uint32_t Write(const Guid& key, std::string_view type, const void* value, size_t size) const;
  uint32_t WriteNumber(const Guid& key, std::string_view type, const Number& number) const;

  const PropertyEntry_t* Find(const Guid& key) const { return FindProperty({componentId, key}); }
  uint32_t CheckWritable(const PropertyEntry_t* entry) const;
  std::byte* Member(const PropertyEntry_t& entry) const { return base + entry.memberOffset; }

  std::byte* base;
  Guid componentId;
  bool initialised;
};

}  // namespace imx
