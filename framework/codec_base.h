// CCMCodec, what every codec component shares: it negotiates a pair of formats, publishes the
// compressed formats and takes each frame through the transmogrifier and the codec's hooks.
// Results are CM_ERR_ codes, and no exception leaves an operation that has one.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "framework/codec_description.h"
#include "framework/compression_capabilities.h"
#include "framework/hosted_component.h"
#include "framework/line_mapping/transmogrifier.h"

namespace imx {

class CCMCodec : public CCMUnknown {
 public:
  using CCMUnknown::CCMUnknown;

  int32_t Initialize(IQOBUnknown* hostUnknown) override;

  // A failure once the formats have chosen a mode leaves frames refused until a negotiation
  // succeeds; one that comes before leaves the last configuration in place.
  uint32_t SetInputOutputDataFormats(ICMDataFormat* input, ICMDataFormat* output);
  uint32_t GetDataFormatList(ICMDataFormat** list);
  void CreateCDFList();
  uint32_t ProcessFrame(ICMBufferDescriptor* input, ICMBufferDescriptor* output);
  uint32_t Reserved2() { return CM_ERR_NOT_SUPPORTED; }
  uint32_t Reserved3() { return CM_ERR_NOT_SUPPORTED; }

  // The extended operations, for a codec that reports kCodecExtensionId.
  uint32_t VerifyCDF(ICMDataFormat* format);
  uint32_t SetInputOutputDataFormatsWithMetaData(ICMDataFormat* input, ICMDataFormat* output,
                                                 ICMDataFormat* metaData);
  // The buffers are input, output and metadata; but when metadata is inserted into a compressed
  // frame they are metadata, input and output.
  uint32_t ProcessFrameWithMetaData(ICMBufferDescriptor* first, ICMBufferDescriptor* second,
                                    ICMBufferDescriptor* third);
  uint32_t ProcessFrameEx(ICMBufferDescriptor* buffer);

 protected:
  // The hooks. `raster` is the codec buffer, as the transmogrifier has described it for this frame.
  virtual uint32_t EncodeFrame(ICMBufferDescriptor& raster, ICMBufferDescriptor& compressed) = 0;
  virtual uint32_t DecodeFrame(ICMBufferDescriptor& compressed, ICMBufferDescriptor& raster) = 0;
  // `uncompressed` is null in the metadata modes.
  virtual uint32_t TranslateEncodeParameters(ICMDataFormat* uncompressed,
                                             ICMDataFormat& compressed) = 0;
  virtual uint32_t TranslateDecodeParameters(ICMDataFormat& compressed,
                                             ICMDataFormat* uncompressed) = 0;
  // For encoding and decoding it leaves a transmogrifier in place.
  virtual uint32_t ConfigureCodec() = 0;
  virtual uint32_t GetCodecDescription(CodecDescription_t& description) = 0;
  virtual uint32_t TranslateInsertMetaDataParameters(ICMDataFormat& metaData,
                                                     ICMDataFormat& compressed) = 0;
  virtual uint32_t TranslateExtractMetaDataParameters(ICMDataFormat& compressed,
                                                      ICMDataFormat& metaData) = 0;
  virtual uint32_t InsertMetaData(ICMBufferDescriptor& metaData,
                                  ICMBufferDescriptor& compressed) = 0;
  virtual uint32_t ExtractMetaData(ICMBufferDescriptor& compressed,
                                   ICMBufferDescriptor& metaData) = 0;
  virtual uint32_t VerifyDataFormat(ICMDataFormat& format) = 0;
  virtual uint32_t EncodeFrameEx(ICMBufferDescriptor& buffer) = 0;
  virtual uint32_t GetCodecExtensionId(Guid& id) = 0;

  bool EncodesOrDecodes() const {
    return mode == CodecOperation_t::kEncode || mode == CodecOperation_t::kDecode;
  }

  std::unique_ptr<CTransmogrifier> transmogrifier;
  CodecOperation_t mode = CodecOperation_t::kNone;

 private:
  uint32_t Guarded(auto operation, uint32_t outOfMemory = CM_ERR_OPERATION_FAILED) {
    uint32_t result = CM_ERR_OPERATION_FAILED;
    try {
      return operation();
    } catch (const std::bad_alloc&) {
      result = outOfMemory;
    } catch (...) {
    }
    return Fail(result, "Codec Operation failed\n");
  }

  // Passes a result on, with a message if it is a failure.
  uint32_t Checked(uint32_t result, const char* failureText) {
    return result == CM_ERR_NONE ? result : Fail(result, failureText);
  }

  uint32_t CheckExtension();

  // codec_negotiation.cpp
  uint32_t Negotiate(ICMDataFormat* input, ICMDataFormat* output);
  uint32_t NegotiateWithMetaData(ICMDataFormat* input, ICMDataFormat* output,
                                 ICMDataFormat* metaData);
  uint32_t Translate(ICMDataFormat& compressed, ICMDataFormat* uncompressed);
  uint32_t Configure(ICMDataFormat& compressed, ICMDataFormat* uncompressed);

  // codec_frames.cpp
  uint32_t CheckReady();
  uint32_t Encode(ICMBufferDescriptor& input, ICMBufferDescriptor& output,
                  ICMBufferDescriptor* metaData);
  uint32_t Decode(ICMBufferDescriptor& input, ICMBufferDescriptor& output,
                  ICMBufferDescriptor* metaData);
  uint32_t CopyAndInsert(ICMBufferDescriptor& metaData, ICMBufferDescriptor& input,
                         ICMBufferDescriptor& output);
  uint32_t Insert(ICMBufferDescriptor& metaData, ICMBufferDescriptor& compressed);
  uint32_t Extract(ICMBufferDescriptor& compressed, ICMBufferDescriptor& metaData);
  uint32_t ReportMetaData(uint32_t result, const char* unsupportedText);

  CQOBPtr<ICMBufferDescriptor> codecBuffer;
  bool negotiated = false;  // the last negotiation ran to its end
  bool noPassThrough = false;
  std::unique_ptr<compression_capabilities> capabilities;
};

}  // namespace imx
