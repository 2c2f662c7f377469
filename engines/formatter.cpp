/*
 * Takes in a raster description and derives from its block order where each block of a macroblock
 * begins.
 */
#include "engines/formatter.h"

#include <initializer_list>

namespace imx {

void Formatter::SetFormat(const FormatterInfo_t& info) {
  static_cast<RasterDescription&>(*this) = info;

  const auto arrange = [this](std::initializer_list<BlockRole> roles) {
    uint16_t offset = 0;
    for (const BlockRole role : roles) {
      // Counted in rows of eight entries: the third block gets 16, from which BlockEntry makes
      // 128.
      blockOffsets[role] = offset;
      offset += kBlockSize;
    }
  };
  switch (blockOrder) {
    using enum BlockOrderCode;
    case kUpperCrCbAlias:
    case kUpperCrCb: arrange({kY0, kY1, kCr0, kCb0}); break;
    case kUpperCbCr: arrange({kY0, kY1, kCb0, kCr0}); break;
    case kCrThenCb: arrange({kY0, kY1, kY2, kY3, kCr0, kCr1, kCb0, kCb1}); break;
    case kMpeg2: arrange({kY0, kY1, kY2, kY3, kCb0, kCr0, kCb1, kCr1}); break;
    // An RGB order places the luma and chroma roles too, by the default order.
    case kRgb:
      arrange({kR0, kR1, kG0, kG1, kB0, kB1, kR2, kR3, kG2, kG3, kB2, kB3});
      [[fallthrough]];
    default: arrange({kY0, kY1, kY2, kY3, kCb0, kCb1, kCr0, kCr1}); break;
  }
}

}  // namespace imx
