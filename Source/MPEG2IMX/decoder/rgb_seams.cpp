// Smooths the chroma of an 8-bit RGB raster across the seams between macroblocks.
#include <algorithm>

#include "Source/MPEG2IMX/decoder/output_layout.h"

namespace imx {
namespace {

constexpr int kPixelBytes = 4;

// The BT.601 factors below are x 16,384.
constexpr int Rounded(int product) { return (product + 8192) >> 14; }

struct Rgb {
  int r;
  int g;
  int b;

  int Luma() const { return Rounded(4899 * r + 9617 * g + 1868 * b); }
  int Cb() const { return Rounded(-2828 * r - 5551 * g + 8379 * b); }
  int Cr() const { return Rounded(8379 * r - 7016 * g - 1363 * b); }
};

void LegalisePair(uint8_t* pair, const std::array<uint8_t, 8>& offsets) {
  enum { kB, kG, kR };
  const auto pixel = [&](int first) {
    return Rgb{pair[offsets[first + kR]], pair[offsets[first + kG]], pair[offsets[first + kB]]};
  };
  const auto mean = [](int own, int other) { return (own + other + (own > 0 ? 1 : 0)) >> 1; };

  const Rgb left = pixel(0);
  const Rgb right = pixel(kPixelBytes);
  const int luma = left.Luma();
  const int cb = mean(left.Cb(), right.Cb());
  const int cr = mean(left.Cr(), right.Cr());
  pair[offsets[kB]] = std::clamp(luma + Rounded(28384 * cb), 0, 255);
  pair[offsets[kG]] = std::clamp(luma - Rounded(5512 * cb) - Rounded(11439 * cr), 0, 255);
  pair[offsets[kR]] = std::clamp(luma + Rounded(22458 * cr), 0, 255);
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
