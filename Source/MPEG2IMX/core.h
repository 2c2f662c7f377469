// The codec engine: one object for each codec instance, configured for a pair of formats and then
// called once for each frame. It serves one call at a time, starts no thread and throws nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "Source/MPEG2IMX/code_path.h"
#include "Source/MPEG2IMX/decoder/decoder.h"
#include "Source/MPEG2IMX/encoder/rate_distortion.h"
#include "Source/MPEG2IMX/error_text.h"
#include "Source/MPEG2IMX/frame_format.h"
#include "engines/dct/forward_dct.h"
#include "engines/dct/inverse_dct.h"
#include "engines/factory/formatter_factory.h"
#include "engines/input_formatter.h"
#include "engines/output_formatter.h"
#include "platform/format_records.h"
#include "platform/message_sinks.h"
#include "tables/engine_results.h"

namespace imx {

// An operation with an int32_t result gives an engine result code, or the framework's
// CM_ERR_OUT_OF_MEMORY when the heap refuses a block, and keeps it as the last error.
class MPEG2IMXCore {
 public:
  // The sink, which may be null, receives the decoder's warnings and must outlive the engine.
  explicit MPEG2IMXCore(ICMDebugSink* sink, CodePath codePath = BestCodePath());

  // Frames need the work buffers and a configuration, in either order.
  int32_t AllocateWorkBuffers();
  // The same, and from then on DecodeFrame writes each macroblock's dequantised coefficients,
  // 1,024 bytes, instead of its pixels.
  void AllocateWorkBuffersAndReset();
  void FreeBuffers();

  // The other direction stays configured as long as the raster format stays the same.
  int32_t Configure(const RasterFormat_t& raster, const CompInfo_t& comp, CodecOperation_t mode);

  // `output` must hold the format's rounded buffer size. After a failure it holds no usable frame.
  int32_t EncodeFrame(const void* source, void* output);
  // Reads at most `frameBytes` bytes; by default, the frameSize of the configured CompInfo_t.
  int32_t DecodeFrame(const void* frame, void* output, std::optional<size_t> frameBytes = {});
  // Whether the bytes begin an IMX frame.
  int32_t ProbeStream(const void* data, int32_t size);

  // Row bytes 0 stands for packed rows. The start offset is the gap between separate fields.
  void SetEncodeRowBytes(uint32_t bytes) { encodeRowBytes = bytes; }
  void SetEncodeStartOffset(uint32_t bytes) { encodeStartOffset = bytes; }
  void SetDecodeRowBytes(int32_t bytes);
  void SetDecodeStartOffset(uint32_t bytes) { decoder.decodeStartOffset = bytes; }
  // The lines of each field that DecodeFrame writes, counted from 1. Configure selects them all.
  void SetFieldLineRange(int32_t first1, int32_t last1, int32_t first2, int32_t last2) {
    decoder.fieldLineRange = {{{first1, last1}, {first2, last2}}};
  }

  void SetBitRate(BitRateIndex index);
  BitRateIndex GetBitRate() const;
  int32_t SetVideoStandard(DF_SignalStandard_t signalStandard);
  DF_SignalStandard_t GetVideoStandard() const;
  int32_t SetFrameBudget();
  const FrameBudget& GetFrameBudget() const { return settings.budget; }

  // The rate-distortion allocator's targets, and an allocator over the frame encoded last.
  int32_t SetRdBudget();
  RateDistortionAllocator Allocator() { return {settings, store, coder, rdState}; }

  // Whether frames are padded to the rounded buffer size, or only to the exact frame size.
  bool SetStuffToBufferSize(bool flag) { return settings.stuffToBufferSize = flag; }
  bool GetStuffToBufferSize() const { return settings.stuffToBufferSize; }

  int32_t SetTentFilter(int32_t flag);
  uint32_t GetTentFilter() const { return formatterInfo.tentFilter; }

  void SetLastError(int32_t code) { lastError = code; }
  int32_t GetLastError() const { return lastError; }
  // Fills kErrorTextSize characters with the text of the code's magnitude, which is empty above 17.
  static void GetErrorText(int32_t code, char* text);

  // Kept for the wrapper, which accepts no other value.
  uint32_t threadCountA = 1;
  uint32_t threadCountB = 1;

 private:
  int32_t Record(int32_t result) { return lastError = result; }
  int32_t Encode(const void* source, void* output);
  void FillRecords();
  bool CreateEncodingObjects();
  bool CreateDecodingObjects();
  void DropEncodingObjects();
  void DropDecodingObjects();

  const CodePath path;
  int32_t lastError = MPEG2IMXCODEC_ERROR_NO_INITIALIZATION;

  RasterFormat_t rasterFormat;
  CompInfo_t compInfo;
  StreamSettings settings;

  CFormatterFactory factory;
  FormatterInfo_t formatterInfo;
  DctParams_t dctParams;

  // A direction is configured when its two objects exist.
  std::unique_ptr<CDCTInputFormatter> inputFormatter;
  std::unique_ptr<CForwardDCT> forwardDct;
  uint32_t encodeRowBytes = 0;
  uint32_t encodeStartOffset = 0;
  FrameStore store;
  RateDistortionState rdState;
  bool allocationFailed = false;  // the last standard that was set left no store
  MacroblockCoder coder;

  std::unique_ptr<CDCTOutputFormatter> outputFormatter;
  std::unique_ptr<CInverseDCT> inverseDct;
  MPEG2IMXDecoder decoder;
};

}  // namespace imx
