// CCMCodec's operations on frames.
#include <cstring>

#include "framework/codec_base.h"

namespace imx {
namespace {

using enum CodecOperation_t;

constexpr char kInvalidBuffersText[] = "Invalid buffer descriptors\n";
constexpr char kNullBufferText[] = "NULL Buffer passed.\n";
constexpr char kWrongModeText[] = "Invalid Codec operation \n";
constexpr char kDescribeFailedText[] = "Transform uncompressed to codec input could not be done.\n";
constexpr char kEncodeFailedText[] = "Encode frame failed.\n";

// Beside a picture, metadata is optional: only a missing buffer fails the frame.
uint32_t BestEffort(uint32_t result) {
  // A codec that answers CM_ERR_NOT_SUPPORTED for metadata thus still gets CM_ERR_NONE for its
  // picture.
  return result == CM_ERR_INVALID_PARAMETER ? result : CM_ERR_NONE;
}

}  // namespace

// Dispatches on the mode that the negotiation chose. For kInsertMetaData the input is the metadata
// and the output the compressed frame; for kExtractMetaData it is the other way round.
uint32_t CCMCodec::ProcessFrame(ICMBufferDescriptor* input, ICMBufferDescriptor* output) {
  // With no second argument to Guarded, a failed allocation is reported as
  // CM_ERR_OPERATION_FAILED, like any other exception.
  return Guarded([&] {
    if (input == nullptr || output == nullptr) {
      return Fail(CM_ERR_INVALID_PARAMETER, kInvalidBuffersText);
    }
    if (const uint32_t result = CheckReady()) return result;
    if (mode == kEncode) return Encode(*input, *output, nullptr);
    if (mode == kDecode) return Decode(*input, *output, nullptr);
    return mode == kInsertMetaData ? Insert(*input, *output) : Extract(*input, *output);
  });
}

uint32_t CCMCodec::ProcessFrameWithMetaData(ICMBufferDescriptor* first, ICMBufferDescriptor* second,
                                            ICMBufferDescriptor* third) {
  return Guarded([&] {
    if (const uint32_t result = CheckExtension()) return result;
    // Extraction alone has no form with three buffers. The mode is tested before the pointers, so
    // this error wins even when a buffer is null.
    if (mode == kExtractMetaData) return Fail(CM_ERR_INVALID_CODEC_OPERATION, kWrongModeText);
    if (first == nullptr || second == nullptr || third == nullptr) {
      return Fail(CM_ERR_INVALID_PARAMETER, kInvalidBuffersText);
    }
    if (const uint32_t result = CheckReady()) return result;
    if (mode == kEncode) return Encode(*first, *second, third);
    if (mode == kDecode) return Decode(*first, *second, third);
    return CopyAndInsert(*first, *second, *third);
  });
}

// Does not go through CheckReady: the hook gets the buffer whatever the state of the negotiation.
uint32_t CCMCodec::ProcessFrameEx(ICMBufferDescriptor* buffer) {
  return Guarded([&] {
    if (const uint32_t result = CheckExtension()) return result;
    if (buffer == nullptr) return Fail(CM_ERR_INVALID_PARAMETER, kInvalidBuffersText);
    return Checked(EncodeFrameEx(*buffer), kEncodeFailedText);
  });
}

// The order of the tests decides which error the caller sees. The metadata modes work on
// compressed data alone, so they pass without a transmogrifier.
uint32_t CCMCodec::CheckReady() {
  if (mode == kNone) return Fail(CM_ERR_INVALID_CODEC_OPERATION, "Invalid Codec operation\n");
  if (EncodesOrDecodes() && !transmogrifier) {
    return Fail(CM_ERR_TRANSMOGRIFIER_NOT_INITIALIZED, "Transmogrifer not initialized\n");
  }
  // A mode may be set although its negotiation broke off later; this flag tells the two cases
  // apart.
  return negotiated ? CM_ERR_NONE : Fail(CM_ERR_CODEC_NOT_READY, "Codec Not Ready\n");
}

uint32_t CCMCodec::Encode(ICMBufferDescriptor& input, ICMBufferDescriptor& output,
                          ICMBufferDescriptor* metaData) {
  ICMBufferDescriptor& raster = *codecBuffer;
  // codecBuffer is a single object, made in Initialize and described anew for each frame, so what
  // the hook reads from raster holds for this call alone.
  if (const uint32_t result = transmogrifier->DescribeBuffer(&input, &raster)) {
    return Fail(result, kDescribeFailedText);
  }
  if (const uint32_t result = EncodeFrame(raster, output)) return Fail(result, kEncodeFailedText);
  // Metadata goes in last because it is inserted into the compressed frame that EncodeFrame has
  // just produced.
  return metaData ? BestEffort(Insert(*metaData, output)) : CM_ERR_NONE;
}

uint32_t CCMCodec::Decode(ICMBufferDescriptor& input, ICMBufferDescriptor& output,
                          ICMBufferDescriptor* metaData) {
  ICMBufferDescriptor& raster = *codecBuffer;
  // The output is described before decoding, since DecodeFrame needs raster as its target;
  // TransformOutput then brings the decoded picture from raster to the output.
  if (const uint32_t result = transmogrifier->DescribeBuffer(&output, &raster)) {
    return Fail(result, kDescribeFailedText);
  }
  if (const uint32_t result = DecodeFrame(input, raster)) {
    return Fail(result, "Decode frame failed.\n");
  }
  if (metaData != nullptr) {
    // A missing buffer ends the call here, before TransformOutput has run on the picture.
    if (const uint32_t result = BestEffort(Extract(input, *metaData))) return result;
  }
  return Checked(transmogrifier->TransformOutput(&raster, &output),
                 "Transform codec output to uncompressed could not be done.\n");
}

uint32_t CCMCodec::CopyAndInsert(ICMBufferDescriptor& metaData, ICMBufferDescriptor& input,
                                 ICMBufferDescriptor& output) {
  if (noPassThrough) return Fail(CM_ERR_INVALID_CODEC_OPERATION, kWrongModeText);
  const void* source = AttributeOf(input, kAttrBufferData);
  void* destination = AttributeOf(output, kAttrBufferData);
  const uint32_t size = AttributeOf(input, kAttrBufferSize);
  // The size is checked before any byte moves: 100 bytes for a buffer of 80 are refused. An input
  // of 0 bytes skips the pointer test and the copy.
  if (size > AttributeOf(output, kAttrBufferSize)) {
    return Fail(CM_ERR_INVALID_PARAMETER,
                "Compressed buffer size is less to hold the compressed data\n");
  }
  if (size != 0) {
    if (source == nullptr || destination == nullptr) {
      return Fail(CM_ERR_INVALID_PARAMETER, kNullBufferText);
    }
    // memmove allows both descriptors to name the same or overlapping memory.
    std::memmove(destination, source, size);
  }
  const uint32_t result = Insert(metaData, output);
  // Inserting is the purpose of this call, so its failures are returned and not softened by
  // BestEffort. The frame has already been copied by then.
  return result == CM_ERR_NOT_SUPPORTED ? CM_ERR_INVALID_CODEC_OPERATION : result;
}

uint32_t CCMCodec::Insert(ICMBufferDescriptor& metaData, ICMBufferDescriptor& compressed) {
  return ReportMetaData(InsertMetaData(metaData, compressed), "Insert Meta Data Not Supported.\n");
}

uint32_t CCMCodec::Extract(ICMBufferDescriptor& compressed, ICMBufferDescriptor& metaData) {
  return ReportMetaData(ExtractMetaData(compressed, metaData),
                        "Extract Meta Data Not Supported.\n");
}

uint32_t CCMCodec::ReportMetaData(uint32_t result, const char* unsupportedText) {
  if (result == CM_ERR_INVALID_PARAMETER) return Fail(result, kNullBufferText);
  return result == CM_ERR_NOT_SUPPORTED ? Fail(result, unsupportedText) : result;
}

}  // namespace imx
