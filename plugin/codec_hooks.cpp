// The codec component's hooks, which carry formats and frames from CCMCodec to the engine.
#include "framework/line_mapping/codable_raster.h"
#include "framework/line_mapping/lm_transmogrifier.h"
#include "plugin/capability_tables.h"
#include "plugin/codec_component.h"
#include "plugin/module.h"

namespace imx {
namespace {

// Applies to the output buffer in both directions; the input address is not checked.
constexpr uintptr_t kOutputAlignment = 16;

constexpr char kFormatsRefusedText[] =
    "MPEG2IMXCodec: Could not set the input output data types on the codec\n";

// How far the decoder may read.
uint32_t ReadableBytes(ICMBufferDescriptor& compressed, const CompInfo_t& record) {
  // A size of zero counts as not given. The buffer's capacity is preferred, then the size of its
  // data, and last the record's nominal frame size, for example 253952 bytes for 50 Mbit/s at 625
  // lines.
  if (const uint32_t size = AttributeOf(compressed, kAttrBufferSize)) return size;
  if (const uint32_t size = AttributeOf(compressed, kAttrBufferDataSize)) return size;
  return record.frameSize;
}

}  // namespace

// The description points straight into the constant tables, so nothing is copied and nothing needs
// freeing.
uint32_t CCMQuorMPEG2IMXCodec::GetCodecDescription(CodecDescription_t& description) {
  description = {
      .codecId = kMPEG2IMXCodecId,
      .compInfoCount = CompInfoTable.size(),
      .rasterFormatCount = RasterFormatTable.size(),
      .encodePairCount = EncodePairTable.size(),
      .decodePairCount = DecodePairTable.size(),
      .compInfos = CompInfoTable.data(),
      .rasterFormats = RasterFormatTable.data(),
      .encodePairs = EncodePairTable.data(),
      .decodePairs = DecodePairTable.data(),
  };
  return CM_ERR_NONE;
}

uint32_t CCMQuorMPEG2IMXCodec::TranslateEncodeParameters(ICMDataFormat* uncompressed,
                                                         ICMDataFormat& compressed) {
  // Must be set before ConfigureCodec runs, which passes the mode to both the raster check and the
  // engine.
  mode = CodecOperation_t::kEncode;
  return TranslateParameters(uncompressed, compressed);
}

uint32_t CCMQuorMPEG2IMXCodec::TranslateDecodeParameters(ICMDataFormat& compressed,
                                                         ICMDataFormat* uncompressed) {
  mode = CodecOperation_t::kDecode;
  return TranslateParameters(uncompressed, compressed);
}

uint32_t CCMQuorMPEG2IMXCodec::TranslateParameters(ICMDataFormat* uncompressed,
                                                   ICMDataFormat& compressed) {
  if (!g_moduleStarted) {
    return Fail(CM_ERR_NOT_INITIALIZED, "MPEG2IMXCodec:Codec not initialized\n");
  }
  // Without an uncompressed format, the raster from an earlier call stays in force.
  if (uncompressed != nullptr) ReadRecord(*uncompressed, rasterFormat);
  // This is replaced on each call, by null if the id and standard match no record. That still
  // counts as success here; ConfigureCodec is what refuses it.
  selectedRecord = FindCompressedFormat(AttributeOf(compressed, kAttrCompressionId),
                                        AttributeOf(compressed, kAttrSignalStandard));
  return CM_ERR_NONE;
}

uint32_t CCMQuorMPEG2IMXCodec::ConfigureCodec() {
  if (!engine) engine = CreateCodecImplementor(DebugSink());
  if (!engine) {
    return Fail(CM_ERR_CREATE_IMPLEMENTOR_FAILED, "MPEG2IMX: Couldnt create the implementor\n");
  }
  // Set before the formats are checked, so that the host can still use GetLastError and
  // GetErrorText after a refusal.
  configured = true;
  if (selectedRecord == nullptr) return Fail(CM_ERR_SET_DATA_TYPES_FAILED, kFormatsRefusedText);
  // The raster check's own code is passed on, whereas a refusal by the engine becomes one general
  // code.
  if (const uint32_t result = CheckCodableRaster(rasterFormat, mode)) {
    return Fail(result, kFormatsRefusedText);
  }
  if (engine->SetInputOutputDataTypes(rasterFormat, *selectedRecord, mode) != 0) {
    return Fail(CM_ERR_SET_DATA_TYPES_FAILED, kFormatsRefusedText);
  }
  // Created on first use and kept for later formats. It learns the formats only after the engine
  // has accepted them, and the cast below relies on its being a CLMTransmogrifier.
  if (!transmogrifier) transmogrifier = std::make_unique<CLMTransmogrifier>();
  static_cast<CLMTransmogrifier&>(*transmogrifier).SetEngineFormats(rasterFormat, *selectedRecord);
  return CM_ERR_NONE;
}

// The transmogrifier has measured the raster already.
uint32_t CCMQuorMPEG2IMXCodec::CheckFrame(const void* input, const void* output,
                                          const char* nullPointerText) {
  // The flag alone is not enough, since it stays set when the compressed format was unknown. The
  // frame hooks dereference selectedRecord without testing it again.
  if (!configured || selectedRecord == nullptr) {
    return Fail(CM_ERR_CODEC_NOT_READY, "MPEG2IMX: Codec Not Ready\n");
  }
  if (input == nullptr || output == nullptr) return Fail(CM_ERR_INVALID_PARAMETER, nullPointerText);
  if (!engine) return Fail(CM_ERR_CODEC_NOT_READY, "MPEG2IMX: Codec is NULL\n");
  // An address ending in hexadecimal 0 passes; one ending in 8 is refused.
  if (reinterpret_cast<uintptr_t>(output) % kOutputAlignment != 0) {
    return Fail(CM_ERR_BUFFER_NOT_ALIGNED, "MPEG2IMX: Buffer is not aligned\n");
  }
  return CM_ERR_NONE;
}

// Logs the engine's result and translates it for the host. A result that the table does not list
// becomes CM_ERR_CODEC_FAILURE.
uint32_t CCMQuorMPEG2IMXCodec::ReportEngineError(int32_t engineResult, const char* format) {
  MessageV(kErrorLevel, format, engineResult);
  for (const EngineErrorPair_t& pair : EngineErrorMapTable) {
    if (pair.engineResult == engineResult) return pair.frameworkResult;
  }
  return CM_ERR_CODEC_FAILURE;
}

uint32_t CCMQuorMPEG2IMXCodec::EncodeFrame(ICMBufferDescriptor& raster,
                                           ICMBufferDescriptor& compressed) {
  const void* input = AttributeOf(raster, kAttrBufferData);
  void* output = AttributeOf(compressed, kAttrBufferData);
  if (const uint32_t result =
          CheckFrame(input, output, "MPEG2IMX: Invalid parameter to encode frame\n")) {
    return result;
  }
  const uint32_t frameSize = selectedRecord->frameSize;
  const uint32_t room = AttributeOf(compressed, kAttrBufferSize);
  // A size of zero means unknown and skips this test. With a 253952-byte frame, a buffer given as
  // 200000 bytes is refused, while one given as 0 goes ahead.
  if (room != 0 && room < frameSize) {
    return Fail(CM_ERR_BUFFER_TOO_SMALL, "MPEG2IMX: Buffer is too small\n");
  }

  // Row bytes and start offset belong to the buffer, not to the format, so they are set anew for
  // each frame, before the engine runs. Each setter also resets the engine's last error to
  // success.
  engine->SetEncodeRowBytes(AttributeOf(raster, kAttrBufferRowBytes));
  engine->SetEncodeStartOffset(AttributeOf(raster, kAttrBufferStartOffset));
  if (const int32_t result = engine->EncodeFrame(input, output)) {
    return ReportEngineError(result, "MPEG2IMX:Codec Encode Error %d\n");
  }
  // The size reported is the record's fixed frame size, not a count returned by the engine, and it
  // is written only after a successful encode.
  WriteAttribute(compressed, kAttrBufferPayloadSize, frameSize);
  WriteAttribute(compressed, kAttrBufferDataSize, frameSize);
  WriteAttribute(compressed, kAttrBufferAux1, 0);
  WriteAttribute(compressed, kAttrBufferAux2, 0);
  return CM_ERR_NONE;
}

uint32_t CCMQuorMPEG2IMXCodec::DecodeFrame(ICMBufferDescriptor& compressed,
                                           ICMBufferDescriptor& raster) {
  const void* input = AttributeOf(compressed, kAttrBufferData);
  void* output = AttributeOf(raster, kAttrBufferData);
  if (const uint32_t result =
          CheckFrame(input, output, "MPEG2IMX: Invalid parameter to decode frame\n")) {
    return result;
  }
  // The layout is taken from the raster, which is the output here; the compressed side contributes
  // only its address and the number of bytes that may be read.
  engine->SetDecodeStartOffset(AttributeOf(raster, kAttrBufferStartOffset));
  engine->SetDecodeRowBytes(AttributeOf(raster, kAttrBufferRowBytes));
  if (const int32_t result =
          engine->DecodeFrame(input, output, ReadableBytes(compressed, *selectedRecord))) {
    return ReportEngineError(result, "MPEG2IMX:Codec Decode Error %d\n");
  }
  return CM_ERR_NONE;
}

}  // namespace imx
