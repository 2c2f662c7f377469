// Where in the host's raster each macroblock and each line of a decoded frame belongs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Source/MPEG2IMX/frame_format.h"
#include "Source/MPEG2IMX/raster_addressing.h"
#include "engines/records.h"
#include "platform/format_records.h"

namespace imx {

// The lines of one field that a raster holds: counted from 1, both ends included.
struct LineRange {
  int32_t first;
  int32_t last;

  bool operator==(const LineRange&) const = default;
  int32_t Count() const { return last - first + 1; }
};

// Of field 1, then of field 2.
using FieldLineRange = std::array<LineRange, 2>;

constexpr FieldLineRange WholeFields(const VideoStandard& standard) {
  return {{{1, standard.codedHeight / 2}, {1, standard.codedHeight / 2}}};
}

// What the host says of the raster's memory, before each frame.
struct RasterStorage {
  int32_t decodeRowBytes = 0;      // 0 = packed rows
  uint32_t decodeStartOffset = 0;  // the gap in bytes between separately stored fields
  FieldLineRange fieldLineRange = WholeFields(kStandard525);
};

struct DecodeOutputLayout : RasterAddressing {
  // Gives an engine result. The format's signal standard must be one of IMX.
  int32_t Describe(uint8_t* raster, const RasterFormat_t& format, const RasterStorage& storage);

  // The record that tells a formatter where the macroblock at pixel x of coded line y goes.
  MacroblockParams_t PlaceMacroblock(int x, int y, bool fieldDct) const {
    const Offsets offsets = OffsetsOf(x, y);
    MacroblockParams_t params{.fieldDct = fieldDct, .position = outputBase + offsets.main};
    params.outputBitPhase = offsets.bitPhase;
    if (secondPlaneBase != nullptr) params.secondPlane = secondPlaneBase + offsets.twoBit;
    return params;
  }

  // For separately stored fields: the lines of the field that lies first (0) or second (1) in
  // memory, and the distance between the two in each plane.
  LineRange StoredLines(int storedField) const;
  size_t FieldDistance() const;

  uint8_t* outputStart = nullptr;
  uint8_t* outputBase = nullptr;       // of the main plane
  uint8_t* secondPlaneBase = nullptr;  // of the 2-bit plane, where there is one

  DF_Resolution_t resolution{};
  int height = 0;  // coded lines
  size_t startOffset = 0;
  std::array<uint8_t, 8> rgbComponentOffsets{};  // of B, G, R and A in two neighbouring pixels

  FieldLineRange lineRange{};
  bool partialRange = false;  // the raster lacks some lines, and begins with its first one

 private:
  bool CanHoldLineRange() const;
};

// Copies the lines that `range` names between two rasters with separately stored fields.
void CopyLinesInRange(const DecodeOutputLayout& from, const DecodeOutputLayout& to,
                      const DecodeOutputLayout& range);

// Gives the last pixel of each macroblock of an 8-bit RGB raster the mean of its own chroma and
// that of its right neighbour, which the formatter could not see.
void LegaliseRgbLines(const DecodeOutputLayout& layout);

}  // namespace imx
