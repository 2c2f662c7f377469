// What each YCbCr line packer should write, spelt out case by case: the source lines and the place
// of every row, and the level of every sample.
#pragma once

#include <algorithm>
#include <vector>

#include "engines/rematrix.h"
#include "tests/support/ycbcr_raster_model.h"

namespace imx::test {

// Planes of 8-bit samples, planes of 10-bit samples in 16-bit words, and 8-bit luma with Cb and Cr
// interleaved in one plane.
enum class Lines { kBytes, kWords, kSemiPlanar };

struct PackerCase {
  bool Is(DF_ComponentType_t other) const { return type == other; }
  bool Is16Bit() const { return Is(kUShort10_6) || Is(kUShort2_14); }
  // The portable packers of byte planes take chroma line for line with luma, whatever the source
  // format says.
  bool Reads420() const {
    return info.sourceFormat == DF_ChromaSubSampling_t::k420 &&
           !(portable && lines == Lines::kBytes);
  }
  bool Rematrixes() const { return info.colourConversion && (!portable || lines == Lines::kWords); }
  // These cases write 8-bit samples into one plane, so the test gives them a kUChar raster instead
  // of the two planes of 8+2 bits.
  bool FillsHighPlaneAlone() const {
    return Is(k10Bit2_8) && (lines == Lines::kSemiPlanar || (lines == Lines::kBytes && Reads420()));
  }
  // The enumerators serve as the numbers 1, 2 and 4.
  int Divisor() const { return static_cast<int>(info.resolution); }

  using enum DF_ComponentType_t;
  DF_ComponentType_t type;
  bool portable;
  Lines lines;
  FormatterInfo_t info{};
  MacroblockParams_t params{};
  bool hasRecord = true;
  int first = 0;
  int count = 0;
};

// Lines of the planes, and the row of the raster as stored.
struct ModelRow {
  int luma;
  int chromaA;
  int chromaB;
  int stored;
};

// Seven 4:2:0 lines at full size give 6 rows from byte planes, or 7 with progressive chroma; from
// words they give 6, but 7 in v210.
inline int RowCount(const PackerCase& c) {
  const int n = c.count, d = c.Divisor();
  if (c.lines != Lines::kWords) {
    if (d == 4) return n / 2;
    return c.Reads420() && c.params.progressiveChroma != 1 ? n / 2 * 2 : n;
  }
  if (!c.Reads420()) return d == 4 && c.portable ? (n / 2 + 1) / 2 : n / d;
  if (c.Is(c.kV210)) return n;
  return d == 4 ? (n / 2 + 1) / 2 * 2 : n / 2 * 2;
}

// The two chroma lines whose mean feeds row r, equal where one line is read. Negative numbers lie
// above the plane pointer, so the planes need room there.
inline std::pair<int, int> Chroma420(const PackerCase& c, int r) {
  const bool words = c.lines == Lines::kWords, semi = c.lines == Lines::kSemiPlanar;
  // Portable semi-planar packers treat the first and last row as picture edges even when the flags
  // are clear.
  const bool closed = semi && c.portable, phase = c.params.chromaPhase != 0;
  const bool progressive = c.params.progressiveChroma == 1 && !words;
  const bool belowTop = words && c.Is(c.kV210) && c.first != 0;
  const bool top = r == 0 && (c.params.topEdge != 0 || closed) && !belowTop;
  const bool bottom = r == RowCount(c) - 1 && (c.params.bottomEdge != 0 || closed);
  const auto one = [](int line) { return std::pair{line, line}; };

  if (c.Divisor() == 4) {
    if (words || !phase) return one(2 * r);
    if (progressive) return {2 * r - 1, 2 * r};
    return top || (r == 0 && !semi) ? one(0) : std::pair{2 * r - 2, 2 * r};
  }
  if (progressive && !phase) return one(r);
  if (c.Divisor() == 2) {
    // Division truncates towards zero, so with the phase set row 0 gives -1 / 2 * 2 = 0 and stays
    // on the first line.
    if (words) return one(phase ? (r - 1) / 2 * 2 : r / 2 * 2);
    if (progressive) return one(semi && !bottom ? r : r - 1);
    return one(phase || bottom ? r / 2 * 2 : (r + 1) / 2 * 2);
  }
  if (progressive) return {r - 1, bottom ? r - 1 : r};
  if (!phase) return r % 2 == 0 ? one(r) : std::pair{r - 1, bottom ? r - 1 : r + 1};
  return r % 2 != 0 ? one(r - 1) : std::pair{top ? 0 : r - 2, r};
}

inline int Luma422(const PackerCase& c, int r) {
  if (c.lines == Lines::kWords) return r * c.Divisor();
  if (c.lines == Lines::kSemiPlanar) {
    const bool consecutive = c.info.semiPlanarRowStep == 1 && c.Divisor() > 1;
    return r * (c.Divisor() == 4 ? 2 : 1) * (consecutive ? 1 : 2);
  }
  if (c.portable) return r;
  const bool asGiven = !c.hasRecord || (c.count == 1 && (c.Is(c.kUChar) || c.Is(c.kV210)));
  return 2 * (asGiven ? r : c.first + r);
}

inline int RowInRaster(const PackerCase& c, int r) {
  const int step = c.hasRecord ? c.params.lineStep : 1;
  if (c.lines != Lines::kWords) return c.portable && c.lines == Lines::kBytes ? r : r * step;

  const bool fields = c.count > 1 && HasSeparateFields(c.info.fieldOrder);
  const auto place = [&](int line) { return fields ? StoredRow(c.info, line) : line; };
  if (!c.Reads420()) return c.Divisor() == 1 ? place(c.first + r) : r;
  if (c.Is(c.kV210)) return fields ? c.first / 2 + r : c.first + 2 * r;
  // Of these packers only the 8+2-bit one adds the first line, one further down when the phase is
  // set; the rest start at the destination.
  return (c.Is(c.k10Bit2_8) ? place(c.first + (c.params.chromaPhase != 0 ? 1 : 0)) : 0) + r * step;
}

inline std::vector<ModelRow> ModelRows(const PackerCase& c) {
  std::vector<ModelRow> rows;
  for (int r = 0; r < RowCount(c); ++r) {
    const int luma = c.Reads420() ? r * (c.Divisor() == 4 ? 4 : 2) : Luma422(c, r);
    const auto [a, b] = c.Reads420() ? Chroma420(c, r) : std::pair{luma, luma};
    rows.push_back({luma, a, b, RowInRaster(c, r)});
  }
  return rows;
}

// One pixel's samples, by Component.
using Pixel = std::array<int, 3>;

inline int Rematrixed(const PackerCase& c, Pixel pixel, Component component) {
  if (!c.Rematrixes()) return pixel[component];
  const Rematrix matrix(c.info.colourSpace);
  // The conversion takes pixels in pairs; the second luma is a dummy and its result is dropped.
  const PixelPair in{pixel[kLuma], 0, pixel[kCb], pixel[kCr]};
  const PixelPair out = c.lines == Lines::kWords ? matrix.Convert<10>(in) : matrix.Convert<8>(in);
  return Pixel{out.y0, out.cb, out.cr}[component];
}

inline Pixel RoundedMean(Pixel a, const Pixel& b) {
  for (size_t i = 0; i < a.size(); ++i) a[i] = (a[i] + b[i] + 1) / 2;
  return a;
}

// In 8-bit levels, from a pixel as each of its row's chroma lines has it.
inline double WordLevel(const PackerCase& c, Pixel a, Pixel b, Component component) {
  if (c.Is(c.kFloat)) {
    // Floats convert each chroma line before averaging, while the other types average first. The
    // rounding differs, so the order matters.
    const int mean = (Rematrixed(c, a, component) + Rematrixed(c, b, component) + 1) / 2;
    return mean / 4.0;
  }
  // The limits act on each chroma line before the mean is taken: 0 and 10 become 4 and 10, mean 7
  // instead of 5.
  if (c.Is(c.kUShort2_14) && !c.portable && !c.Rematrixes()) {
    a[component] = std::clamp(a[component], 4, 1019);
    b[component] = std::clamp(b[component], 4, 1019);
  }
  const int v = Rematrixed(c, RoundedMean(a, b), component);
  if (c.Is(c.kUChar)) return std::clamp((v + 2) / 4, c.portable ? 0 : 1, c.portable ? 255 : 254);
  if (c.portable || c.Is(c.kV210)) return v / 4.0;
  return std::clamp(v / 4.0, 1.0, c.Is(c.kUShort10_6) ? 0xFEFF / 256.0 : 254.75);
}

inline double ByteLevel(const PackerCase& c, Pixel a, Pixel b, Component component, int x) {
  // These keep the half: 100 and 101 give 100.5 here, but 101 through RoundedMean.
  if (c.portable && (c.Is16Bit() || c.Is(c.kFloat))) return (a[component] + b[component]) / 2.0;
  Pixel pixel = RoundedMean(a, b);
  const bool planar422 = c.lines == Lines::kBytes && !c.Reads420();
  if (c.Is16Bit() && !planar422) {
    for (int& sample : pixel) sample = std::clamp(sample, 1, 254);
    return Rematrixed(c, pixel, component);
  }
  const double v = Rematrixed(c, pixel, component);
  if (c.portable || c.Is(c.kFloat) || c.Is(c.kV210)) return v;
  // Whole blocks of 32 pixels are limited to 1 to 254; the remainder follows other rules. At width
  // 40 that is from x = 32 on.
  if (!planar422 || x < c.info.codedWidth / 32 * 32) return std::clamp(v, 1.0, 254.0);
  return c.Is(c.kUShort2_14) ? std::clamp(v, 1.0, 0xFEFF / 256.0) : v;
}

}  // namespace imx::test
