// Smooths the chroma of an 8-bit RGB raster across the seams between macroblocks.
#include <algorithm>
#include <array>
#include <cstdint>

#include "Source/MPEG2IMX/decoder/output_layout.h"
#include "formatters/common/rgb_to_ycbcr.h"

namespace imx {
namespace {

constexpr int kPixelBytes = 4;

// The BT.601 factors below are x 16,384.
constexpr int Rounded(int product) { return (product + 8192) >> 14; }

// Limits -384 to 639 to a sample, by way of the entry 384 further on. From 8-bit components, the
// sums below stay between -240 and 495.
constexpr int kClipBelow = 384;
constexpr auto DecoderClipTable = [] {
  std::array<uint8_t, kClipBelow + 256 + kClipBelow> table{};
  for (int value = -kClipBelow; value < 256 + kClipBelow; ++value) {
    table[value + kClipBelow] = std::clamp(value, 0, 255);
  }
  return table;
}();

constexpr uint8_t Clip(int value) { return DecoderClipTable[value + kClipBelow]; }

void LegalisePair(uint8_t* pair, const std::array<uint8_t, 8>& offsets) {
  enum { kB, kG, kR };
  const auto pixel = [&](int first) {
    return RgbPixel{pair[offsets[first + kR]], pair[offsets[first + kG]],
                    pair[offsets[first + kB]]};
  };
  const auto mean = [](int own, int other) { return (own + other + (own > 0 ? 1 : 0)) >> 1; };

  const RgbPixel left = pixel(0);
  const RgbPixel right = pixel(kPixelBytes);
  const RgbToYCbCrMatrix& matrix = kRgbToYCbCr601;
  const int luma = matrix.luma.Of(left);
  const int cb = mean(matrix.cb.Of(left), matrix.cb.Of(right));
  const int cr = mean(matrix.cr.Of(left), matrix.cr.Of(right));
  pair[offsets[kB]] = Clip(luma + Rounded(28384 * cb));
  pair[offsets[kG]] = Clip(luma - Rounded(5512 * cb) - Rounded(11439 * cr));
  pair[offsets[kR]] = Clip(luma + Rounded(22458 * cr));
}

}  // namespace

void LegaliseRgbLines(const DecodeOutputLayout& layout) {
  size_t row = 0;
  for (const LineRange& field : layout.lineRange) {
    for (int32_t line = 0; line < field.Count(); ++line, row += layout.rowBytes) {
      for (int seam = kMacroblockSize; seam < kCodedWidth; seam += kMacroblockSize) {
        LegalisePair(layout.outputStart + row + (seam - 1) * kPixelBytes,
                     layout.rgbComponentOffsets);
      }
    }
    row += layout.startOffset;
  }
}

}  // namespace imx
