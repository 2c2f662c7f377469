/*
 * Moves values between callers and a component's members, which it reaches by byte offset from the
 * component's base. A call finds the entry for its component id and attribute, compares type
 * names, and copies only when the checks pass. Writers begin with CheckWritable, which also
 * refuses a null entry, so they may use the entry after it. SetNumeric in the header widens a
 * number first, and WriteNumber stores the form that suits the member.
 */
#include "property_store/component_properties.h"

#include <bit>
#include <cstring>

#include "platform/attribute_keys.h"
#include "platform/result_codes.h"

namespace imx {
namespace {

template <class... Types>
size_t SizeAmong(std::string_view type) {
  // The names differ, so at most one term is not 0 and the sum is the size of the match.
  return ((type == TypeName<Types>() ? sizeof(Types) : 0) + ...);
}

// 0 for a type that is no integer.
size_t IntegerSize(std::string_view type) {
  return SizeAmong<int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t>(type);
}

bool IsDouble(std::string_view type) { return type == TypeName<double>(); }
bool IsString(std::string_view type) { return type == TypeName<char*>(); }

}  // namespace

bool IsNumericTypeCompatible(std::string_view valueType, std::string_view memberType) {
  if (valueType == memberType) return true;
  const size_t valueSize = IntegerSize(valueType);
  // An integer member must be wider, so uint32_t into int32_t is refused at 4 against 4, while
  // int32_t into uint64_t passes at 8 against 4.
  return valueSize != 0 && (IsDouble(memberType) || IntegerSize(memberType) > valueSize);
}

uint32_t ComponentProperties::CheckWritable(const PropertyEntry_t* entry) const {
  if (entry == nullptr) return CM_ERR_ATTRIBUTE_NOT_FOUND;
  return entry->readOnlyAfterInit && initialised ? CM_ERR_ATTRIBUTE_READ_ONLY : CM_ERR_NONE;
}

uint32_t ComponentProperties::Read(const Guid& key, std::string_view type, void* out,
                                   size_t size) const {
  if (out == nullptr) return CM_ERR_INVALID_PARAMETER;
  const PropertyEntry_t* entry = Find(key);
  if (entry == nullptr) return CM_ERR_ATTRIBUTE_NOT_FOUND;
  if (type != entry->typeName) return CM_ERR_INVALID_ATTRIBUTE_VALUE;
  std::memcpy(out, Member(*entry), size);
  return CM_ERR_NONE;
}

uint32_t ComponentProperties::Write(const Guid& key, std::string_view type, const void* value,
                                    size_t size) const {
  const PropertyEntry_t* entry = Find(key);
  if (const uint32_t refusal = CheckWritable(entry)) return refusal;
  if (type != entry->typeName) return CM_ERR_INVALID_ATTRIBUTE_VALUE;
  std::memcpy(Member(*entry), value, size);
  return CM_ERR_NONE;
}

uint32_t ComponentProperties::WriteNumber(const Guid& key, std::string_view type,
                                          const Number& number) const {
  const PropertyEntry_t* entry = Find(key);
  if (const uint32_t refusal = CheckWritable(entry)) return refusal;
  if (!IsNumericTypeCompatible(type, entry->typeName)) return CM_ERR_INVALID_ATTRIBUTE_VALUE;
  if (IsDouble(entry->typeName)) {
    std::memcpy(Member(*entry), &number.real, sizeof number.real);
  } else {
    static_assert(std::endian::native == std::endian::little, "the low bytes must come first");
    // The low bytes of a sign-extended value are right at any narrower width: int16_t -2 in an
    // int32_t member becomes FE FF FF FF.
    std::memcpy(Member(*entry), &number.integer, IntegerSize(entry->typeName));
  }
  return CM_ERR_NONE;
}

uint32_t ComponentProperties::SetString(const Guid& key, const char* text, uint32_t length) const {
  const PropertyEntry_t* entry = Find(key);
  if (const uint32_t refusal = CheckWritable(entry)) return refusal;
  if (length > kTextAttributeSize) return CM_ERR_STRING_TOO_LONG;
  // The length counts the terminator, so 0 has no room even for an empty text, and length - 1
  // below would wrap around.
  if (length == 0) return CM_ERR_BUFFER_TOO_SMALL;
  if (text == nullptr) return CM_ERR_INVALID_PARAMETER;
  if (!IsString(entry->typeName)) return CM_ERR_ATTRIBUTE_NOT_FOUND;
  // The text need not be terminated within its length: "abcdef" with length 4 stores abc and a
  // terminator.
  const size_t characters = strnlen(text, length - 1);
  std::memmove(Member(*entry), text, characters);
  Member(*entry)[characters] = std::byte{0};
  return CM_ERR_NONE;
}

uint32_t ComponentProperties::GetString(const Guid& key, char* buffer, uint32_t* ioLength) const {
  const PropertyEntry_t* entry = Find(key);
  if (entry == nullptr) return CM_ERR_ATTRIBUTE_NOT_FOUND;
  if (buffer == nullptr || ioLength == nullptr) return CM_ERR_INVALID_PARAMETER;
  if (!IsString(entry->typeName)) return CM_ERR_ATTRIBUTE_NOT_FOUND;
  const auto* text = reinterpret_cast<const char*>(Member(*entry));
  const size_t characters = std::strlen(text);
  // Equality fails too, because the terminator needs a byte: five characters need a length of 6,
  // and 5 is reported back.
  if (characters >= *ioLength) return CM_ERR_BUFFER_TOO_SMALL;
  std::memmove(buffer, text, characters + 1);
  *ioLength = characters;
  return CM_ERR_NONE;
}

}  // namespace imx
