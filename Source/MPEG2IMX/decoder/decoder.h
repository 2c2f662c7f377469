// The decoding half of the codec engine.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "Source/MPEG2IMX/decoder/header_parser.h"
#include "Source/MPEG2IMX/decoder/output_layout.h"
#include "Source/MPEG2IMX/decoder/output_stage.h"
#include "Source/MPEG2IMX/decoder/work_area.h"
#include "engines/aligned_buffer.h"
#include "platform/message_sinks.h"

namespace imx {

// A frame is untrusted: whatever its bytes, none outside it is read and nothing outside the raster
// is written. Nothing carries over from one frame to the next.
class MPEG2IMXDecoder : public RasterStorage {
 public:
  // The sink hears the conformance warnings. It may be null, and stays the caller's.
  explicit MPEG2IMXDecoder(ICMDebugSink* sink) : debugSink(sink) {}

  bool AllocateWorkArea();
  void FreeWorkArea();
  bool HasWorkArea() const { return decoderWorkArea != nullptr; }

  // Gives an engine result. After an error the raster holds what was decoded before it.
  int32_t DecodeFrame(std::span<const uint8_t> frame, void* output, const DecodeChain& chain);

  // Makes DecodeFrame give dequantised coefficients, 1,024 bytes a macroblock, and no picture.
  bool coefficientOutput = false;

 private:
  int32_t DecodePicture(BitReader& reader, HeaderParser& headers, const DecodeChain& chain,
                        const DecodeOutputLayout& layout);
  int32_t DecodeLineRange(BitReader& reader, HeaderParser& headers, const DecodeChain& chain,
                          const DecodeOutputLayout& layout);

  ICMDebugSink* debugSink;
  std::unique_ptr<DecoderWorkArea> decoderWorkArea;
  CAlignedBuffer wholeRaster;  // only once a raster has had a partial line range
};

}  // namespace imx
