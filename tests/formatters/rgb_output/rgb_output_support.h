// The RGB output classes by family, and a reader of their rasters.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engines/factory/formatter_factory.h"
#include "engines/lanes.h"
#include "tests/support/formatter_info.h"
#include "tests/support/guarded_buffer.h"

namespace imx::test {

// The values are used as indexes, so their order has to match kTypes in Make and the list in
// Opaque.
enum Family { kUchar, kShort, k10_6, k2_14 };
enum Twin { kPortable, kSimd };
enum Kind { kPlain, kTenBitIn, kRgbBlocks };

inline constexpr std::array kFamilies{kUchar, kShort, k10_6, k2_14};
inline constexpr std::array kTwins{kPortable, kSimd};

using FormatterPointer = std::unique_ptr<CDCTOutputFormatter>;

// The kinds exclude one another: kTenBitIn becomes an argument of the call and kRgbBlocks a flag
// on the factory, so a formatter made here has at most one of them.
inline FormatterPointer Make(Family family, Twin twin, Kind kind) {
  using Type = DF_ComponentType_t;
  constexpr std::array kTypes{Type::kUChar, Type::kShort, Type::kUShort10_6, Type::kUShort2_14};
  CFormatterFactory factory;
  factory.SetUsePortable(twin == kPortable);
  factory.rgbBlocks = kind == kRgbBlocks;
  return factory.CreateOutputFormatter(kTypes[family], DF_Resolution_t::kFull, kind == kTenBitIn,
                                       DF_ColorSpace_t::kRgb);
}

inline FormatterPointer Make(Family family, Twin twin, Kind kind, const FormatterInfo_t& info) {
  FormatterPointer formatter = Make(family, twin, kind);
  formatter->Init(info);
  return formatter;
}

inline FormatterInfo_t ArgbInfo(uint16_t width, uint16_t height, bool bt601 = true) {
  FormatterInfo_t info = EngineFormatterInfo(width, height);
  info.colourSpace = DF_ColorSpace_t::kRgb;
  info.componentOrder = DF_ColorComponentOrder_t::kArgb;
  info.rgbMatrix601 = bt601;
  return info;
}

constexpr size_t SampleBytes(Family family) { return family == kUchar ? 1 : 2; }

// 2.14 is opaque at 16384, which is 1.0 with 14 fraction bits; the other families are opaque at
// the largest value their sample holds.
constexpr int Opaque(Family family) { return std::array{255, 65535, 65535, 16384}[family]; }

using Colour = std::array<int, 3>;

// Exactly `count` samples at an odd address.
class Raster {
 public:
  // The size is computed from the member `family`, so that must stay declared before `buffer`.
  Raster(Family rasterFamily, size_t count)
      : family(rasterFamily), buffer(count * SampleBytes(family), 1) {}

  void* Data(size_t sample = 0) const { return buffer.Data() + sample * SampleBytes(family); }

  // 2.14 samples are signed because levels below black are negative: the bits 0xFFFF read as -1
  // there and as 65535 in the other word families.
  int operator[](size_t sample) const {
    if (family == kUchar) return buffer.Data()[sample];
    return family == k2_14 ? Load<int16_t>(Data(sample)) : Load<uint16_t>(Data(sample));
  }

  // Of an ARGB raster.
  int Alpha(size_t pixel) const { return (*this)[4 * pixel]; }
  Colour ColourAt(size_t pixel) const {
    return {(*this)[4 * pixel + 1], (*this)[4 * pixel + 2], (*this)[4 * pixel + 3]};
  }

  bool IsUntouched(size_t first, size_t count) const {
    const auto bytes =
        buffer.Bytes().subspan(first * SampleBytes(family), count * SampleBytes(family));
    return std::ranges::all_of(bytes, [](uint8_t b) { return b == GuardedBuffer::kUntouched; });
  }
  bool IsUntouched() const { return IsUntouched(0, Size()); }
  size_t Size() const { return buffer.Size() / SampleBytes(family); }

 private:
  Family family;
  GuardedBuffer buffer;
};

// A sample in 8-bit steps; `wordScale` is what one step is in a family of plain words.
inline double InSteps(Family family, int sample, double wordScale = 256) {
  // In 2.14 the sample 0 is level 16 and 16384 is 16 + 219 = 235. At the default scale the plain
  // word 0x8000 is level 128.
  if (family == kUchar) return sample;
  return family == k2_14 ? 16 + sample * 219.0 / 16384 : sample / wordScale;
}

// The conversion by the luma weights, in 8-bit steps and unlimited.
inline std::array<double, 3> ExactRgb(double y, double cb, double cr, bool bt601) {
  const double kr = bt601 ? 0.299 : 0.2126;
  const double kb = bt601 ? 0.114 : 0.0722;
  // Chroma spans 224 steps where luma spans 219, hence the last factor. With BT.601 weights, y =
  // 16 and cr = 240 give 16 + 1.402 * 109.5, about 169.5.
  const double red = y + 2 * (1 - kr) * (cr - 128) * 219 / 224;
  const double blue = y + 2 * (1 - kb) * (cb - 128) * 219 / 224;
  // Green is what the weighted sum for luma leaves once red and blue are taken out, so greys keep
  // all three equal.
  return {red, (y - kr * red - kb * blue) / (1 - kr - kb), blue};
}

// The classes limit levels to 0 or 1 and to 255 or a little more; in between they must agree.
inline double ErrorInSteps(double level, double exact) {
  // Both sides are limited alike, so a level of 0 against an exact -20 is no error, nor is 257
  // against 300.
  return std::abs(std::clamp(level, 1.0, 255.0) - std::clamp(exact, 1.0, 255.0));
}

}  // namespace imx::test
