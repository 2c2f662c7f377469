// YUV_UCHAR: 8-bit 4:2:2 YCbCr, four bytes a pixel pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formatters/common/ycbcr_raster.h"

namespace imx {

struct YuvUChar : YCbCrFormat<1> {
  static constexpr int kCodeBits = 8;

  static PixelPair LoadPair(const SourceRow& row, size_t x) {
    const auto [y0, y1, cb, cr] = LoadPackedPair<uint8_t>(row, x);
    return {y0, y1, cb, cr};
  }

  static void StorePair(const TargetRow& row, size_t x, PixelPair pair) {
    StorePackedPair<uint8_t>(row, x, pair.y0, pair.y1, pair.cb, pair.cr);
  }

  IMX_INLINE static PixelLanes LoadLanes(const SourceRow& row, size_t x) {
    return LoadByteLanes(row, x);
  }

  template <int kPixels = 16>
  IMX_INLINE static void StoreLanes(const TargetRow& row, size_t x, const PixelLanes& pixels) {
    StoreByteLanes<kPixels>(row, x, pixels);
  }
};

}  // namespace imx
