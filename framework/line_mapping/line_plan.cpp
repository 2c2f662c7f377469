/*
 * Works out, by arithmetic alone, which host rows correspond to which coded rows. The public
 * builders choose a shape (one block, two fields, a whole frame or two halves), scale the line
 * counts to the resolution, and settle the rows stated for the codec buffer. They reject nothing,
 * so StaysWithinBlocks has to approve a plan before any row is moved by it.
 */
#include "framework/line_mapping/line_plan.h"

#include <algorithm>
#include <span>

namespace imx {
namespace {

using enum LineMapping;
using enum DF_BufferFieldOrder_t;

// Division truncates towards zero, so only a positive remainder needs the extra 1: 5 / 2 gives 3,
// and -5 / 2 gives -2. The divisor must be positive.
constexpr int64_t DivideUp(int64_t value, int64_t divisor) {
  return value / divisor + (value % divisor > 0);
}

// Lines above the one field that an interlaced order keeps.
int64_t AboveField(const MappingGeometry& geometry) {
  // The comparison serves as the index: 1 for the second field, 0 for any other order.
  return geometry.linesAbove[geometry.fieldOrder == kSecondFieldOnly];
}

// A share of the lines above a picture, rounded up for its even lines and down for its odd ones.
int64_t AboveFrameField(const MappingGeometry& geometry, int64_t divisor) {
  const int64_t above = geometry.linesAbove[0];
  return geometry.fieldOrder == kFrameEvenOnly ? DivideUp(above, divisor) : above / divisor;
}

MappingPlan OneBlock(LineMapping mapping, const MappingGeometry& geometry, int64_t above,
                     int64_t coded) {
  MappingPlan plan{.mapping = mapping,
                   .linesAbove = {above},
                   .offsetLines = geometry.lineOffset,
                   .activeLines = geometry.activeLines,
                   .codedLines = coded};
  // HostLines reads the offset and active lines, so the plan must hold them first. A crop with 543
  // host lines and 540 coded ones states 3.
  plan.statedRows = mapping == kCrop ? plan.HostLines() - coded : coded;
  return plan;
}

MappingPlan TwoFields(LineMapping mapping, const MappingGeometry& geometry) {
  // Blocks follow the order in memory, not the field number. With 2 and 3 lines above fields 1 and
  // 2, second-then-first gives {3, 2}. The stated rows still cover one block here, and both
  // callers replace them.
  const bool swapped = geometry.fieldOrder == kSecondThenFirst;
  MappingPlan plan = OneBlock(mapping, geometry, geometry.linesAbove[swapped], geometry.codedLines);
  plan.blocks = 2;
  plan.linesAbove[1] = geometry.linesAbove[!swapped];
  return plan;
}

MappingPlan WholeFrame(LineMapping mapping, const MappingGeometry& geometry) {
  // Interleaved fields count as one block of frame lines: two fields of 540 active lines and 1
  // offset line become 1080 and 2. The stated rows are left to the callers.
  return {.mapping = mapping,
          .linesAbove = {geometry.linesAbove[0] + geometry.linesAbove[1]},
          .offsetLines = geometry.rasterFields * geometry.lineOffset,
          .activeLines = geometry.rasterFields * geometry.activeLines,
          .codedLines = geometry.rasterFields * geometry.codedLines};
}

// A picture stored as its even lines and its odd lines. `above` may be negative; the odd lines get
// the larger half of it by magnitude.
MappingPlan TwoHalves(LineMapping mapping, const MappingGeometry& geometry, int64_t above) {
  MappingPlan plan{.mapping = mapping,
                   .blocks = 2,
                   .linesAbove = {above / 2, above - above / 2},
                   .offsetLines = geometry.lineOffset / 2,
                   .activeLines = geometry.rasterFields * geometry.activeLines / 2,
                   .codedLines = geometry.rasterFields * geometry.codedLines / 2};
  if (geometry.fieldOrder == kFrameOddThenEven) std::ranges::reverse(plan.linesAbove);
  return plan;
}

MappingPlan WithStatedRows(MappingPlan plan, int64_t rows) {
  plan.statedRows = rows;
  return plan;
}

MappingPlan StatingWholeFrame(const MappingPlan& plan, const MappingGeometry& geometry) {
  return WithStatedRows(plan, geometry.codedLines * geometry.codedFields);
}

}  // namespace

bool MappingPlan::StaysWithinBlocks() const {
  // Only the blocks in use are tested; the spare entry of a one-block plan is ignored.
  return std::ranges::all_of(std::span(linesAbove).first(blocks), [this](int64_t above) {
    switch (mapping) {
      case kPad: return above >= 0 && above <= codedLines;
      // The first coded row is offsetLines - above, which must not be negative, and the last must
      // not pass the active lines. With no offset lines, 543 active, 540 coded and -3 above, rows
      // 3 to 542 just fit.
      case kCrop: return above <= offsetLines && codedLines - above <= activeLines;
      // Nothing to test, because CropForDecoding cuts the copied rows to the room below the offset
      // lines.
      case kCropUnshifted: break;
    }
    return true;
  });
}

MappingPlan SequentialFieldsPad(const MappingGeometry& geometry) {
  return StatingWholeFrame(TwoFields(kPad, geometry), geometry);
}

MappingPlan InterleavedFieldsPad(const MappingGeometry& geometry) {
  return StatingWholeFrame(WholeFrame(kPad, geometry), geometry);
}

MappingPlan StackedFieldsPad(const MappingGeometry& geometry) {
  const int64_t above = geometry.linesAbove[0] + geometry.linesAbove[1];
  return StatingWholeFrame(TwoHalves(kPad, geometry, above), geometry);
}

MappingPlan SingleFieldPad(const MappingGeometry& geometry) {
  if (IsFrameOrder(geometry.fieldOrder)) {
    // In a frame order the coded lines are those of the whole frame, so one field has half: 1088
    // gives 544.
    return OneBlock(kPad, geometry, DivideUp(geometry.linesAbove[0], 2), geometry.codedLines / 2);
  }
  return OneBlock(kPad, geometry, AboveField(geometry), geometry.codedLines);
}

MappingPlan HalfFieldPad(const MappingGeometry& geometry) {
  return StatingWholeFrame(SingleFieldPad(geometry), geometry);
}

MappingPlan HalfFrameFieldPad(const MappingGeometry& geometry) {
  return OneBlock(kPad, geometry, AboveFrameField(geometry, 2), geometry.codedLines / 2);
}

MappingPlan QuarterFieldPad(const MappingGeometry& geometry) {
  return OneBlock(kPad, geometry, DivideUp(AboveField(geometry), 2), geometry.codedLines / 2);
}

MappingPlan QuarterFrameFieldPad(const MappingGeometry& geometry) {
  // One field is half of the frame's lines, and quarter size halves that again: 1088 gives 272.
  return OneBlock(kPad, geometry, AboveFrameField(geometry, 4), geometry.codedLines / 4);
}

MappingPlan SequentialFieldsCrop(const MappingGeometry& geometry) {
  const MappingPlan plan = TwoFields(kCrop, geometry);
  // Rows left below the coded ones in the first block plus those skipped in the second. With no
  // offset lines, 543 active, 540 coded and {-2, -3} above, that is 1 + 3 = 4.
  const int64_t rowsBetweenFields =
      plan.HostLines() - plan.codedLines + plan.linesAbove[0] - plan.linesAbove[1];
  return WithStatedRows(plan, rowsBetweenFields);
}

MappingPlan InterleavedFieldsCrop(const MappingGeometry& geometry) {
  const MappingPlan plan = WholeFrame(kCrop, geometry);
  // Takes off only the rows before the first coded one: 2 offset lines and -4 above make 6.
  return WithStatedRows(plan, plan.offsetLines - plan.linesAbove[0]);
}

MappingPlan StackedFieldsCrop(const MappingGeometry& geometry) {
  const MappingPlan plan = TwoHalves(kCrop, geometry, geometry.linesAbove[0]);
  return WithStatedRows(plan, 2 * (plan.HostLines() - plan.codedLines));
}

MappingPlan SingleFieldCrop(const MappingGeometry& geometry) {
  // Suits both kinds of frame: two fields of 540 lines and one of 1080 both give 540.
  const int64_t coded = geometry.codedLines * geometry.codedFields / 2;
  if (!IsFrameOrder(geometry.fieldOrder)) {
    return OneBlock(kCrop, geometry, AboveField(geometry), coded);
  }
  // Made positive so that DivideUp rounds away from zero: of 5 skipped lines, 3 are even and 2
  // odd, giving -3 or -2.
  const int64_t skipped = -geometry.linesAbove[0];
  const bool evenLines = geometry.fieldOrder == kFrameEvenOnly;
  return OneBlock(kCrop, geometry, -(evenLines ? DivideUp(skipped, 2) : skipped / 2), coded);
}

MappingPlan HalfFieldCrop(const MappingGeometry& geometry) {
  return OneBlock(kCrop, geometry, AboveField(geometry), geometry.codedLines);
}

MappingPlan HalfFrameFieldCrop(const MappingGeometry& geometry) {
  return OneBlock(kCrop, geometry, DivideUp(geometry.linesAbove[0], 2), geometry.codedLines / 2);
}

MappingPlan QuarterFieldCrop(const MappingGeometry& geometry) {
  // With 0 above, the first coded row lands right on the first active line.
  return OneBlock(kCropUnshifted, geometry, 0, geometry.codedLines / 2);
}

MappingPlan QuarterFrameFieldCrop(const MappingGeometry& geometry) {
  return OneBlock(kCropUnshifted, geometry, 0, geometry.codedLines / 4);
}

}  // namespace imx
