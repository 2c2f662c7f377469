// The host's descriptions of data: formats, lists of formats, and buffers. 0 is success.
#pragma once

#include <cstdint>

#include "platform/attribute_interface.h"

namespace imx {

class ICMBufferDescriptor : public ICMUnknown {
 public:
  static constexpr Guid kId = IID_ICMBufferDescriptor;
};

// One format, or a list of them.
class ICMDataFormat : public ICMUnknown {
 public:
  static constexpr Guid kId = IID_ICMDataFormat;

  // A new object with the same content and one reference.
  virtual ICMDataFormat* Clone() = 0;
  virtual void UnusedSlot85() {}
  virtual void UnusedSlot86() {}
  virtual int32_t CopyInto(ICMDataFormat* target) = 0;
  virtual IDataFormatType_t GetDataFormatType() = 0;
};

// Brackets the writing of a format's attributes.
class ICMDataFormatEdit : public IQOBUnknown {
 public:
  static constexpr Guid kId = IID_ICMDataFormatEdit;

  virtual int32_t EndEdit() = 0;
  virtual int32_t BeginEdit() = 0;
};

// Ties a format to the codecs that serve it, and to the next format of a list.
class ICMDataFormatCodecInfo : public IQOBUnknown {
 public:
  static constexpr Guid kId = IID_ICMDataFormatCodecInfo;

  virtual int32_t SetNextFormat(ICMDataFormatCodecInfo* next) = 0;
  virtual int32_t GetFormatList(IQOBUnknown** list) = 0;
  virtual int32_t SetEncoderId(const Guid& id) = 0;
  virtual int32_t GetEncoderId(Guid* id) = 0;
  virtual int32_t SetDecoderId(const Guid& id) = 0;
  virtual int32_t GetDecoderId(Guid* id) = 0;
};

}  // namespace imx
