// YUV_UCHAR: 8-bit 4:2:2 YCbCr, four bytes a pixel pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formatters/common/ycbcr_raster.h"

namespace imx {

struct YuvUChar : PlainCodeFormat<uint8_t> {
  IMX_INLINE static PixelLanes LoadLanes(const SourceRow& row, size_t x) {
    return LoadByteLanes(row, x);
  }

  template <int kPixels = 16>
  IMX_INLINE static void StoreLanes(const TargetRow& row, size_t x, const PixelLanes& pixels) {
    StoreByteLanes<kPixels>(row, x, pixels);
  }
};

}  // namespace imx
