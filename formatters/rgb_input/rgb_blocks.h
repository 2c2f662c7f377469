// ReadMacroblock of the formatters that keep RGB as RGB blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formatters/common/macroblock_reader.h"
#include "formatters/rgb_input/format.h"

namespace imx {

// Eight samples each.
struct RgbBlockRow {
  int16_t* red;
  int16_t* green;
  int16_t* blue;
};

struct RgbBlockReader {
  size_t componentBytes;
  void (*readEightPixels)(const uint8_t* pixels, const ComponentOffsets& offsets,
                          const SampleLimits& limits, const RgbBlockRow& out);
  bool simd;            // takes the size of a pixel from the component order alone
  int32_t unsupported;  // the result for a source format or block order that does not fit
};

int32_t ReadRgbBlocks(CDCTInputFormatter& formatter, const ReadCall& call,
                      const RgbBlockReader& reader);

}  // namespace imx
