// What a codec component offers to the host. Results are CM_ERR_ codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/data_interfaces.h"

namespace imx {

class ICodec : public ICMUnknown {
 public:
  static constexpr Guid kId = IID_ICodec;

  // Which of the two formats is compressed decides between encoding and decoding.
  virtual uint32_t SetInputOutputDataFormats(ICMDataFormat* input, ICMDataFormat* output) = 0;
  virtual uint32_t Reserved1() = 0;
  virtual uint32_t ProcessFrame(ICMBufferDescriptor* input, ICMBufferDescriptor* output) = 0;
  // A null *list receives a new list of the compressed formats; an existing list is filled.
  virtual uint32_t GetDataFormatList(ICMDataFormat** list) = 0;
  virtual uint32_t Reserved2() = 0;
  virtual uint32_t Reserved3() = 0;
  virtual uint32_t Reserved4() = 0;
  virtual uint32_t Reserved5() = 0;
  virtual uint32_t Reserved6() = 0;
};

// The seven slots with which the component's table continues after ICodec. They have no
// identifier of their own: a caller that knows the component casts its ICodec.
class ICodecExtended : public ICodec {
 public:
  using ICodec::Set;

  // NOLINTBEGIN(bugprone-virtual-near-miss): Reserved7 and Reserved8 are meant to be new slots.
  virtual uint32_t Set(const Guid& key, IDataFormatType_t value) = 0;
  virtual uint32_t VerifyCDF(ICMDataFormat* format) = 0;
  virtual uint32_t SetInputOutputDataFormatsWithMetaData(ICMDataFormat* first,
                                                         ICMDataFormat* second,
                                                         ICMDataFormat* third) = 0;
  virtual uint32_t Reserved7() = 0;
  virtual uint32_t ProcessFrameWithMetaData(ICMBufferDescriptor* first, ICMBufferDescriptor* second,
                                            ICMBufferDescriptor* third) = 0;
  virtual uint32_t Reserved8() = 0;
  virtual uint32_t ProcessFrameEx(ICMBufferDescriptor* buffer) = 0;
  // NOLINTEND(bugprone-virtual-near-miss)
};

// The engine's own account of the last failure.
class ICMDebug : public IQOBUnknown {
 public:
  static constexpr Guid kId = IID_ICMDebug;
  static constexpr size_t kErrorTextSize = 50;

  // *code receives the bits of a signed engine result.
  virtual uint32_t GetLastError(uint32_t* code) = 0;
  // `text` receives kErrorTextSize bytes.
  virtual uint32_t GetErrorText(int32_t code, char* text) = 0;
};

}  // namespace imx
