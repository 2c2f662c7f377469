/*
 * Produces converted pixel pairs on demand from planar samples: the index picks the columns, Pick
 * blends two chroma lines, and Finish turns the samples into output codes.
 */
#include "formatters/common/row_pixels.h"

namespace imx {
namespace {

// Rounded to a multiple of `unit`, halves upwards.
PixelPair Mean(const PixelPair& a, const PixelPair& b, int32_t unit) {
  const auto mean = [unit](int32_t x, int32_t y) { return (x + y + unit) / (2 * unit) * unit; };
  return {mean(a.y0, b.y0), mean(a.y1, b.y1), mean(a.cb, b.cb), mean(a.cr, b.cr)};
}

}  // namespace

PixelPair RowPixels::operator[](size_t pair) const {
  const size_t x0 = 2 * pair * divisor;
  const size_t x1 = x0 + divisor;
  // With a divisor of 2, pair 1 takes luma at 4 and 6 and chroma at 2; unless chroma is shared, y1
  // is then redone with the chroma at 3.
  PixelPair codes = Pick(x0, x1, x0 / 2);
  if (divisor > 1 && !pairSharesChroma) codes.y1 = Pick(x0, x1, x1 / 2).y1;
  return codes;
}

PixelPair RowPixels::Pick(size_t x0, size_t x1, size_t chromaX) const {
  const auto read = [&](ptrdiff_t chromaLine) {
    return PixelPair{planes.luma.At(lines.luma, x0), planes.luma.At(lines.luma, x1),
                     planes.cb.At(chromaLine, chromaX), planes.cr.At(chromaLine, chromaX)};
  };
  const PixelPair above = read(lines.chromaAbove);
  const PixelPair below = read(lines.chromaBelow);
  // Both reads share their luma, so averaging first leaves it unchanged: (2y + 1) / 2 is y.
  return rules.averagesLast ? Mean(Finish(above, x0), Finish(below, x0), WidenWord(1))
                            : Finish(Mean(above, below, 1), x0);
}

PixelPair RowPixels::Finish(PixelPair samples, size_t x) const {
  // Pairs after the last whole group get widenTail alone, without clamp or matrix: from 16 on, for
  // 20 pairs in groups of 8.
  if (widenTail && x / 2 >= pairs - pairs % kGroupPairs) return samples.Map(widenTail);
  if (rules.clampsFirst) samples = samples.Map(LegalCode8);
  if (matrix && planes.luma.words) {
    samples =
        matrix->Convert<10>(samples.Map([](int32_t word) { return word & Rematrix::kSampleMask; }));
  } else if (matrix) {
    samples = matrix->Convert<8>(samples);
  }
  return samples.Map(rules.widen);
}

}  // namespace imx
