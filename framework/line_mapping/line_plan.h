// Plans that say which lines of a host raster are which lines of the coded frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/raster_enums.h"

namespace imx {

// What a plan is made from. Counts are 64-bit, so that no attribute of a host can overflow them.
struct MappingGeometry {
  DF_BufferFieldOrder_t fieldOrder{};
  int64_t codedLines = 0;  // per field
  int64_t codedFields = 0;
  int64_t rasterFields = 0;
  int64_t activeLines = 0;  // of the raster, per field
  int64_t lineOffset = 0;   // lines above the active lines of each field of the raster
  // Coded lines above the first active line of field 1 and 2; negative where coding starts below.
  std::array<int64_t, 2> linesAbove{};
};

enum class LineMapping {
  kPad,   // the coded frame starts above the picture, and is laid out in a buffer of its own
  kCrop,  // the coded frame lies within the raster
  // The coded lines go straight below the offset lines, as far as there is room.
  kCropUnshifted,
};

// A raster is one or two blocks of rows that each map as a unit. The host's block is its offset
// lines and then its active lines.
struct MappingPlan {
  LineMapping mapping{};
  size_t blocks = 1;
  std::array<int64_t, 2> linesAbove{};  // for each block, as in MappingGeometry
  int64_t offsetLines = 0;
  int64_t activeLines = 0;
  int64_t codedLines = 0;
  // The size stated for the codec buffer, in rows: its own for kPad, and for kCrop the rows taken
  // off the size of the host's buffer.
  int64_t statedRows = 0;

  int64_t HostLines() const { return offsetLines + activeLines; }

  // Whether every row that the plan moves or fills lies in its block, on both sides.
  bool StaysWithinBlocks() const;
};

using PlanBuilder = MappingPlan (*)(const MappingGeometry&);

MappingPlan SequentialFieldsPad(const MappingGeometry& geometry);
MappingPlan InterleavedFieldsPad(const MappingGeometry& geometry);
MappingPlan StackedFieldsPad(const MappingGeometry& geometry);
MappingPlan SingleFieldPad(const MappingGeometry& geometry);
MappingPlan HalfFieldPad(const MappingGeometry& geometry);
MappingPlan HalfFrameFieldPad(const MappingGeometry& geometry);
MappingPlan QuarterFieldPad(const MappingGeometry& geometry);
MappingPlan QuarterFrameFieldPad(const MappingGeometry& geometry);

MappingPlan SequentialFieldsCrop(const MappingGeometry& geometry);
MappingPlan InterleavedFieldsCrop(const MappingGeometry& geometry);
MappingPlan StackedFieldsCrop(const MappingGeometry& geometry);
MappingPlan SingleFieldCrop(const MappingGeometry& geometry);
MappingPlan HalfFieldCrop(const MappingGeometry& geometry);
MappingPlan HalfFrameFieldCrop(const MappingGeometry& geometry);
MappingPlan QuarterFieldCrop(const MappingGeometry& geometry);
MappingPlan QuarterFrameFieldCrop(const MappingGeometry& geometry);

// A progressive picture maps like interleaved fields, of which it has one.
inline constexpr PlanBuilder ProgressivePad = InterleavedFieldsPad;
inline constexpr PlanBuilder ProgressiveCrop = InterleavedFieldsCrop;

}  // namespace imx
