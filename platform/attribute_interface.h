// ICMUnknown, through which every attribute of a data format, buffer descriptor or component
// travels: one Set and one Get for each value type. Results are CM_ERR_ codes.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/attribute_keys.h"
#include "platform/object_interfaces.h"

#ifndef __GXX_ABI_VERSION
#error "The Microsoft C++ ABI reorders overloaded virtual functions, whose order the host fixes."
#endif

// The value types in slot order. A macro, since a virtual function cannot be a template.
#define IMX_FOR_EACH_VALUE_TYPE(VALUE, GET_ONLY_VALUE, TEXT)                                       \
  VALUE(AudioChannelType_t)                                                                        \
  VALUE(DF_SampleType_t)                                                                           \
  GET_ONLY_VALUE(IDataFormatType_t)                                                                \
  VALUE(AudioCompressionType_t)                                                                    \
  VALUE(AudioCompressionFamily_t)                                                                  \
  VALUE(AudioChannelMode_t)                                                                        \
  VALUE(MediaStreamType_t)                                                                         \
  VALUE(BD_BufferStatus_t)                                                                         \
  VALUE(DF_BitRateType_t)                                                                          \
  VALUE(DF_Profile_t)                                                                              \
  VALUE(DF_Level_t)                                                                                \
  VALUE(void*)                                                                                     \
  VALUE(CodecOperation_t)                                                                          \
  VALUE(DF_FrameLayout_t)                                                                          \
  VALUE(DF_BufferLineOrientation_t)                                                                \
  VALUE(DF_ColorSiting_t)                                                                          \
  VALUE(DF_AspectRatio_t)                                                                          \
  VALUE(DF_ComponentRangeType_t)                                                                   \
  VALUE(DF_CompressionFactorLabelType_t)                                                           \
  VALUE(DF_CompressionFamilyEnum_t)                                                                \
  VALUE(DF_CompressedFrameType_t)                                                                  \
  VALUE(DF_CompressionType_t)                                                                      \
  VALUE(DF_RasterGeometryType_t)                                                                   \
  VALUE(DF_BufferFieldOrder_t)                                                                     \
  VALUE(DF_ComponentType_t)                                                                        \
  VALUE(DF_SignalStandard_t)                                                                       \
  VALUE(DF_Resolution_t)                                                                           \
  VALUE(DF_ChromaSubSampling_t)                                                                    \
  VALUE(DF_ColorComponentOrder_t)                                                                  \
  VALUE(DF_ColorSpace_t)                                                                           \
  TEXT VALUE(_qobBool) VALUE(double) VALUE(int64_t) VALUE(uint64_t) VALUE(int32_t) VALUE(uint32_t) \
      VALUE(int16_t) VALUE(uint16_t) VALUE(int8_t) VALUE(uint8_t)

namespace imx {

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are types.

// A Get that fails leaves the caller's variable as it was. The lengths of texts are the sizes of
// their buffers, terminator included; a Get that succeeds sets *ioLength to the text's own length.
class ICMUnknown : public IQOBUnknown {
 public:
#define IMX_SET(T) virtual uint32_t Set(const Guid& key, T value) = 0;
#define IMX_GET(T) virtual uint32_t Get(const Guid& key, T* out) = 0;
#define IMX_NO_SET(T)
#define IMX_SET_TEXT virtual uint32_t Set(const Guid& key, const char* text, uint32_t length) = 0;
#define IMX_GET_TEXT virtual uint32_t Get(const Guid& key, char* buffer, uint32_t* ioLength) = 0;
  IMX_FOR_EACH_VALUE_TYPE(IMX_SET, IMX_NO_SET, IMX_SET_TEXT)
  IMX_FOR_EACH_VALUE_TYPE(IMX_GET, IMX_GET, IMX_GET_TEXT)
#undef IMX_SET
#undef IMX_GET
#undef IMX_NO_SET
#undef IMX_SET_TEXT
#undef IMX_GET_TEXT
};

// Implements all the accessors of an Interface by four members of Derived: the templates
// SetValue(key, value) and GetValue(key, out), and SetText and GetText.
template <class Derived, class Interface>
class AttributeForwarder : public Interface {
 public:
  using Interface::Set;

#define IMX_GET(T) \
  uint32_t Get(const Guid& key, T* out) final { return Self().GetValue(key, out); }
#define IMX_SET_AND_GET(T)                                                             \
  uint32_t Set(const Guid& key, T value) final { return Self().SetValue(key, value); } \
  IMX_GET(T)
  IMX_FOR_EACH_VALUE_TYPE(IMX_SET_AND_GET, IMX_GET, )
#undef IMX_GET
#undef IMX_SET_AND_GET

  uint32_t Set(const Guid& key, const char* text, uint32_t length) final {
    return Self().SetText(key, text, length);
  }
  uint32_t Get(const Guid& key, char* buffer, uint32_t* ioLength) final {
    return Self().GetText(key, buffer, ioLength);
  }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
};

// NOLINTEND(bugprone-macro-parentheses)

// The accessors by typed key, which cannot pick the wrong overload.

template <class T>
uint32_t WriteAttribute(ICMUnknown& object, const Key<T>& key, std::type_identity_t<T> value) {
  return object.Set(key, value);
}

inline uint32_t WriteAttribute(ICMUnknown& object, const Key<char*>& key,
                               const char (&text)[kTextAttributeSize]) {
  return object.Set(key, text, kTextAttributeSize);
}

template <class T>
uint32_t ReadAttribute(ICMUnknown& object, const Key<T>& key, T& value) {
  return object.Get(key, &value);
}

inline uint32_t ReadAttribute(ICMUnknown& object, const Key<char*>& key,
                              char (&text)[kTextAttributeSize]) {
  uint32_t length = kTextAttributeSize;
  return object.Get(key, text, &length);
}

// `absent` if the object does not hold the attribute.
template <class T>
T AttributeOf(ICMUnknown& object, const Key<T>& key, std::type_identity_t<T> absent = {}) {
  object.Get(key, &absent);
  return absent;
}

inline bool HasFlag(ICMUnknown& object, const Key<_qobBool>& key) {
  return AttributeOf(object, key, _qobBool::kUnspecified) == _qobBool::kTrue;
}

}  // namespace imx
