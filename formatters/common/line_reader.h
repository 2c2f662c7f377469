// UnpackLines for every raster: the checks, the planes, and which lines go to which of their rows.
// The pixels come from the same row readers as those of ReadMacroblocks.
//
// The buffer holds a luma plane, then a Cb and a Cr plane of half its width; for 4:2:0 they have
// half its rows too. No alignment is assumed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "formatters/common/macroblock_reader.h"

namespace imx {

struct LineCall {
  const void* source;
  void* planes;
  uint32_t firstLine;
  uint32_t endLine;
  const MacroblockParams_t* params;
  const uint8_t* secondPlane = nullptr;  // of an 8+2-bit raster
};

// What byte planes receive when they have the height of a field.
enum class FieldPlaneRule {
  kEveryLine,
  kFirstFieldChroma,  // every second chroma row is passed over
  kFirstField,        // every second line is dropped, and the rest close up
};

struct LineRules {
  // Offers planes of bytes, 4:2:2 or 4:2:0, besides 4:2:2 planes of words; see also SimdBitDepth.
  bool simd = false;
  // Always 4:2:2 words, codedHeight rows, and from the three basic interlaced field orders alone.
  bool fixedPlanes = false;

  // For bytes alone.
  bool plainBytes = false;            // never level-shifted, and refused at a depth of 10
  int meanBits = 10;                  // the depth at which 4:2:0 chroma is averaged
  bool framesPairNeighbours = false;  // a frame order averages adjacent lines, not those of a field
  bool reportsOddCount = true;
  FieldPlaneRule fieldPlanes = FieldPlaneRule::kEveryLine;
};

// What stands in the way of a call, if anything. Leaves the pitch of the lines in rowPitch.
int32_t CheckLines(CDCTInputFormatter& formatter, const LineCall& call, const LineRules& rules,
                   size_t packedRowBytes);

// The limits to build the row reader with, for a call that has passed CheckLines.
SampleLimits LineReaderLimits(const CDCTInputFormatter& formatter, const LineCall& call,
                              const LineRules& rules);

using RowRead = std::function<void(const RowPlace&, const BlockRow&)>;
int32_t FillPlanes(const CDCTInputFormatter& formatter, const LineCall& call,
                   const LineRules& rules, const RowRead& read);

// The RowReader also has RowBytes(width), the size of a packed row.
template <class RowReader>
int32_t ReadLines(CDCTInputFormatter& formatter, const LineCall& call, const LineRules& rules) {
  const size_t packedRowBytes = RowReader::RowBytes(formatter.codedWidth);
  if (const int32_t result = CheckLines(formatter, call, rules, packedRowBytes)) return result;

  // A line starts at bit phase 0, whatever the parameters say. Readers only read the second plane.
  const MacroblockParams_t rowStart{.secondPlane = const_cast<uint8_t*>(call.secondPlane)};
  RowReader reader(formatter, {call.source, nullptr, 1, &rowStart, true},
                   LineReaderLimits(formatter, call, rules));
  return FillPlanes(formatter, call, rules, [&reader](const RowPlace& place, const BlockRow& out) {
    reader.Read(place, out);
  });
}

}  // namespace imx
