// What every YCbCr line packer does between its source lines and the raster: average two chroma
// lines, drop the samples that a reduced size has no room for, clamp, re-matrix and widen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engines/pixels.h"
#include "engines/rematrix.h"
#include "formatters/common/chroma_rows.h"
#include "formatters/common/studio_codes.h"

namespace imx {

// Turns a source sample into a 16-bit studio code: the 8-bit code x 256, or the 10-bit code x 64.
using Widen = int32_t (*)(int32_t sample);

constexpr int32_t WidenByte(int32_t sample) { return sample << 8; }
constexpr int32_t WidenWord(int32_t sample) { return sample << 6 & 0xFFFF; }
constexpr int32_t WidenLegalByte(int32_t sample) { return WidenByte(LegalCode8(sample)); }
constexpr int32_t WidenLegalWord(int32_t sample) { return LegalCode16(WidenWord(sample)); }

struct SampleRules {
  Widen widen = WidenByte;
  bool rematrixes = true;     // when the formatter asks for it
  bool clampsFirst = false;   // to legal bytes before re-matrixing, which may leave them again
  bool averagesLast = false;  // the finished codes, to 10 bits, in place of the source samples
};

// One component's lines of bytes or of 16-bit words.
struct SourcePlane {
  template <class Sample>
  const Sample* Line(ptrdiff_t line) const {
    return static_cast<const Sample*>(origin) + line * pitch;
  }
  int32_t At(ptrdiff_t line, size_t x) const {
    return words ? Line<uint16_t>(line)[x * step] : Line<uint8_t>(line)[x * step];
  }

  const void* origin;
  ptrdiff_t pitch;  // samples
  bool words = false;
  size_t step = 1;  // 2 where Cb and Cr share a plane
};

struct SourcePlanes {
  SourcePlane luma;
  SourcePlane cb;
  SourcePlane cr;
};

// One raster row as pairs of 16-bit studio codes, each worked out when it is asked for.
struct RowPixels {
  PixelPair operator[](size_t pair) const;

  SourcePlanes planes;
  RowSources lines{};

  size_t pairs = 0;
  size_t divisor = 1;  // source pixels per raster pixel

  SampleRules rules{};
  std::optional<Rematrix> matrix{};
  // At reduced size: re-matrix a pair's second luma sample by the pair's chroma, not by its own.
  bool pairSharesChroma = false;
  // Takes the place of the rules after the last whole group of kGroupPairs.
  Widen widenTail = nullptr;

  static constexpr size_t kGroupPairs = 16;

 private:
  PixelPair Pick(size_t x0, size_t x1, size_t chromaX) const;
  PixelPair Finish(PixelPair samples, size_t x) const;
};

}  // namespace imx
