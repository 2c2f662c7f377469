// The four kinds of call that pack lines into an RGB raster. Each checks its arguments, finds the
// source lines and the place of every row, and leaves the pixels to a row kernel.
//
// Rows are codedWidth pixels wide, and chroma lines half as many samples: every call refuses an
// odd width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engines/output_formatter.h"
#include "formatters/common/packer_call.h"
#include "formatters/rgb_output/conversion.h"

namespace imx {

// A row takes the mean of two lines, which may be the same one.
struct ChromaLines {
  const uint8_t* above;
  const uint8_t* below;
};

// All that a row kernel needs. Semi-planar Cr lines start one byte into the Cb lines.
struct PackerRow {
  uint32_t width;
  ComponentOffsets offsets;
  YCbCrToRgbMatrix matrix;
  uint8_t* destination = nullptr;
  const uint8_t* luma = nullptr;
  ChromaLines cb{};
  ChromaLines cr{};
};

using RowKernel = void (*)(const PackerRow& row);

// What every packer says of itself.
struct RowPacker {
  RowKernel kernel;
  uint8_t pixelBytes;
  // For a component order that is neither ARGB nor BGRA; without it, such an order is refused.
  std::optional<ComponentOffsets> otherOrders = std::nullopt;
  // The result for a sourceFormat that the packer does not know.
  int32_t otherSources = status::kNotSupported;
};

// 8-bit 4:2:2 lines that follow one another, whatever sourceFormat and the record say.
int32_t PackConsecutiveLines(const CDCTOutputFormatter& formatter, const PlanarCall& call,
                             const RowPacker& packer);

struct FieldLineRules {
  bool otherSourcesAre420 = false;
  bool lastRowTakesOwnChroma = false;  // at the bottom edge of progressive chroma
};

// The 8-bit 4:2:2 or 4:2:0 lines of one field, out of planes that hold both. With a record, 4:2:2
// lines are read from line `first` of the field on.
int32_t PackFieldLines(const CDCTOutputFormatter& formatter, const PlanarCall& call,
                       const RowPacker& packer, const FieldLineRules& rules);

// 10-bit lines: consecutive 4:2:2 lines, placed by the field order, or one field of 4:2:0 planes.
int32_t PackTenBitLines(CDCTOutputFormatter& formatter, const PlanarCall& call,
                        const RowPacker& packer, RowKernel kernel420);

struct SemiPlanarRules {
  bool q13 = false;          // the kernel takes a Q13 matrix, not a Q16 one
  bool closedEdges = false;  // every call is packed as if it met the picture's edges
  // Interlaced 4:2:0 rows too are written in their order, not first those that own a chroma line.
  bool topToBottom = false;
};

// The 4:2:2 or 4:2:0 lines of one field.
int32_t PackSemiPlanarFieldLines(const CDCTOutputFormatter& formatter, const SemiPlanarCall& call,
                                 const RowPacker& packer, const SemiPlanarRules& rules);

}  // namespace imx
