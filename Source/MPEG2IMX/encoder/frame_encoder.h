// Turns a raster into an IMX frame: headers, transform, plan, coding pass and stuffing.
#pragma once

#include <cstdint>

#include "Source/MPEG2IMX/encoder/bit_writer.h"
#include "Source/MPEG2IMX/encoder/frame_store.h"
#include "Source/MPEG2IMX/encoder/macroblock_coder.h"
#include "Source/MPEG2IMX/encoder/planner.h"
#include "Source/MPEG2IMX/encoder/source_raster.h"
#include "Source/MPEG2IMX/encoder/stream_settings.h"
#include "engines/dct/forward_dct.h"
#include "engines/input_formatter.h"

namespace imx {

// A raster, and the objects that make coefficients of it.
struct FrameSource {
  SourceRasterSetup raster;
  CDCTInputFormatter& formatter;
  CForwardDCT& dct;
};

// Serves one frame, so that a frame's bytes depend on no other. The store must have the size of
// the standard, and the coder the matrix of the bit rate. Results are the engine's.
class FrameEncoder {
 public:
  FrameEncoder(const StreamSettings& format, FrameStore& frame, MacroblockCoder& macroblockCoder)
      : settings(format),
        store(frame),
        coder(macroblockCoder),
        planner(frame, macroblockCoder, format.budget) {}

  int32_t EncodeFrame(const FrameSource& source, void* output) {
    return Encode(CodePath::kPortable, source, output);
  }
  int32_t EncodeFrameSimd(const FrameSource& source, void* output) {
    return Encode(CodePath::kSimd, source, output);
  }

 private:
  int32_t Encode(CodePath path, const FrameSource& source, void* output);

  int32_t ResetWriter(void* output);
  bool FormatAndTransformFrame(const FrameSource& source);
  int32_t CodeFrame() { return Code(CodePath::kPortable); }
  int32_t CodeFrameSimd() { return Code(CodePath::kSimd); }
  int32_t Code(CodePath path);
  int32_t RetryFrameToFit(CodePath path, int32_t frameBits);
  void StuffFrame();
  void StuffFrameSimd() { StuffFrame(); }

  const StreamSettings& settings;
  FrameStore& store;
  MacroblockCoder& coder;
  QuantiserPlanner planner;
  BitWriter writer;
};

}  // namespace imx
