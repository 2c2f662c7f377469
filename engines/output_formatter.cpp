/*
 * Works out which raster row each line of a macroblock goes to and where in the blocks its samples
 * begin. DrawPlan needs its steps in order: SetupGeometry resets the LineGeometry and fills it
 * from field order, resolution and DCT type, TrimToPicture shortens it for a partial macroblock,
 * and PlanLine then maps single lines without changing state. Init also sizes the scratch lines.
 */
#include "engines/output_formatter.h"

#include <algorithm>

namespace imx {
namespace {

constexpr size_t kLineSlack = 80;

}  // namespace

int32_t CDCTOutputFormatter::Init(const FormatterInfo_t& info) {
  SetFormat(info);
  initialised = true;
  keptPlans = {};

  if (lumaLine.Resize(codedWidth + kLineSlack) && cbLine.Resize(codedWidth / 2 + kLineSlack) &&
      crLine.Resize(codedWidth / 2 + kLineSlack)) {
    return status::kOk;
  }
  // All three go together, since HasLineBuffers looks at crLine alone.
  FreeLineBuffers();
  return status::kOutOfMemory;
}

void CDCTOutputFormatter::FreeLineBuffers() {
  lumaLine.Release();
  cbLine.Release();
  crLine.Release();
}

int32_t CDCTOutputFormatter::SetupGeometry(const MacroblockParams_t& params, uint8_t sampleBytes) {
  const uint16_t divisor = SizeDivisor(resolution);
  static_cast<LineGeometry&>(*this) = {
      .upperLines = kBlockSize,
      .lowerLines = kBlockSize,
      .parityAddend = 2,
      .lineDivisor = 2,
      .rowMultiplier = 1,
      .mbStep = static_cast<uint16_t>(samplesPerPixel * kMacroblockSize / divisor),
  };
  rowPitchBytes = OutputPitch(codedWidth * samplesPerPixel / divisor * sampleBytes);
  secondFieldBytes = SecondFieldStart(rowPitchBytes, params.twoBitPlane == 1);

  const FieldLayout layout = LayoutOf(fieldOrder);
  const bool oddFirst = layout == FieldLayout::kOddThenEven;
  if (layout == FieldLayout::kInterleaved) {
    secondFieldBytes = 0;
    lineDivisor = 1;
    rowMultiplier = params.fieldDct || !HasFrameMacroblocks() ? 2 : 1;
  } else if (HasOneField(fieldOrder)) {
    SetupOneField(params.fieldDct);
  } else if (HasSeparateFields(fieldOrder)) {
    if (params.fieldDct) {
      upperFieldSelect = oddFirst;
      lowerFieldSelect = !oddFirst;
      lineDivisor = 1;
    } else if (oddFirst ? !HasFrameMacroblocks() : !HasFrameLines()) {
      // Written as fields: a raster that stores the first field first takes any framePicture but
      // 0 for a frame picture, the other only 1.
      secondFieldBytes = 0;
      parityAddend = 1;
      lineDivisor = 1;
    } else if (oddFirst) {
      // Swaps the parity, so that even lines go to the second stored field.
      parityAddend = 1;
    }
  } else {
    // An unknown order is written as two fields with no gap between them.
    secondFieldBytes -= startOffset;
  }
  if (HasFourBlocks()) lowerLines = 0;

  rowPitch = rowPitchBytes / sampleBytes;
  secondFieldOffset = secondFieldBytes / sampleBytes;
  return status::kOk;
}

void CDCTOutputFormatter::SetupOneField(bool fieldDct) {
  const uint16_t divisor = SizeDivisor(resolution);
  const bool secondField = LayoutOf(fieldOrder) == FieldLayout::kOddOnly;
  const bool blocksHoldOneField = fieldDct || !HasFrameMacroblocks();
  secondFieldBytes = 0;
  if (fieldDct) lowerLines = 0;

  if (divisor > 1) {
    // The inverse DCT has dropped the other field's lines, or left twice the rows in two passes.
    lineStep = sampleStep = blockRowShift = divisor;
    lineDivisor = blocksHoldOneField ? divisor / 2 : divisor;
    extraPasses = blocksHoldOneField;
    lowerFieldBlocks = fieldDct && secondField;
  } else if (blocksHoldOneField) {
    // For the second field of a field-DCT macroblock the caller points two blocks further on.
    parityAddend = 1;
    lineDivisor = 1;
  } else {
    lineStep = 2;
    firstLine = secondField;
  }
}

void CDCTOutputFormatter::TrimToPicture(const MacroblockParams_t& params) {
  const int lines = kMacroblockSize - std::min<int>(lineOffset, kMacroblockSize);
  const bool splitBetweenFields = lines >= kBlockSize && params.fieldDct && params.wideMacroblock &&
                                  resolution == DF_Resolution_t::kFull;
  // With 13 lines left, the split gives 7 upper and 6 lower lines; otherwise the upper blocks fill
  // first, giving 8 and 5.
  const int upper = splitBetweenFields ? lines - lines / 2 : std::min(lines, kBlockSize);
  // The minimum keeps lowerLines at 0 where SetupGeometry has ruled the lower blocks out.
  upperLines = std::min<int>(upperLines, upper);
  lowerLines = std::min<int>(lowerLines, lines - upper);
}

LinePlan CDCTOutputFormatter::DrawPlan(const MacroblockParams_t& params, const WalkRules& rules) {
  SetupGeometry(params, rules.sampleBytes);
  if (params.mode == kPartialMacroblock) TrimToPicture(params);

  LinePlan plan;
  plan.width = kMacroblockSize / sampleStep;
  const uint32_t endLine = upperLines + lowerLines;
  // LinePlan holds 16 lines and Add does not check. A second pass comes only with a lineStep of at
  // least 2, so 16 is the most.
  for (uint32_t pass = 0; pass <= extraPasses; ++pass) {
    for (uint32_t line = firstLine; line < endLine; line += lineStep) {
      plan.Add(PlanLine(line, pass, params, rules));
    }
  }
  return plan;
}

PlannedLine CDCTOutputFormatter::PlanLine(uint32_t line, uint32_t pass,
                                          const MacroblockParams_t& params,
                                          const WalkRules& rules) const {
  const bool lower = line >= upperLines;
  const uint32_t blockLine = lower ? line - upperLines : line;

  uint32_t entry =
      pass * (kMacroblockSize / lineDivisor) + (blockLine * kBlockSize >> blockRowShift);
  if (rules.quarterRowsInPairs && extraPasses != 0 && sampleStep == 4) {
    // Rows 0 to 3 then start at entries 0 2 8 10, where the plain rule gives 0 8 2 10.
    entry = blockLine / lineStep * kBlockSize + pass * 2;
  }

  const bool wide = params.wideMacroblock && rules.wide != WideRule::kIgnored;
  bool beside = false;
  bool secondField = false;
  size_t row = 0;
  if (params.fieldDct) {
    beside = wide && rules.wide == WideRule::kFoldFields && blockLine >= 4;
    const uint32_t fieldLine = beside ? blockLine - 4 : blockLine;
    secondField = lower ? lowerFieldSelect : upperFieldSelect;
    row = lower ? fieldLine * rowMultiplier + (secondFieldBytes == 0 ? 1 : 0)
                : (fieldLine / lineDivisor + pass) * rowMultiplier;
  } else {
    beside = wide && lower;
    secondField = (blockLine + parityAddend) % 2 != 0;
    row = ((beside ? blockLine : line) / lineDivisor + pass) * rowMultiplier;
  }
  const size_t field = secondField ? secondFieldBytes : 0;
  return {
      .offset = field + row * rowPitchBytes,
      .twoBitOffset = field + row * (rowPitchBytes / 4),
      .entry = static_cast<uint8_t>(entry),
      .lowerBlocks = lower || lowerFieldBlocks,
      .beside = beside,
  };
}

}  // namespace imx
