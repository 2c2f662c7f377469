#include "formatters/common/macroblock_reader.h"

#include <algorithm>

namespace imx {

int32_t CheckCall(const CDCTInputFormatter& formatter, const ReadCall& call) {
  if (!formatter.initialised) return status::kNotInitialised;
  if (!call.source || !call.blocks || !call.params) return status::kNullPointer;
  return status::kOk;
}

int32_t CheckSource(const CDCTInputFormatter& formatter, const ReadCall& call, bool anyBitDepth) {
  if (const int32_t result = CheckCall(formatter, call)) return result;
  return CheckSourceLayout(formatter, anyBitDepth);
}

int32_t CheckSourceLayout(const CDCTInputFormatter& formatter, bool anyBitDepth) {
  if (LayoutOf(formatter.fieldOrder) != FieldLayout::kInterleaved &&
      !HasSeparateFields(formatter.fieldOrder)) {
    return status::kUnsupportedFieldOrder;
  }
  if (anyBitDepth && (formatter.bitDepth < 1 || formatter.bitDepth > 16)) {
    return status::kNotSupported;
  }
  return status::kOk;
}

int32_t CheckRead(const CDCTInputFormatter& formatter, const ReadCall& call,
                  const ReaderRules& rules) {
  if (const int32_t result = CheckSource(formatter, call, rules.anyBitDepth)) return result;

  const DF_ChromaSubSampling_t source = formatter.sourceFormat;
  if (source == DF_ChromaSubSampling_t::k422) return status::kOk;
  const bool sixBlocks =
      source == DF_ChromaSubSampling_t::k411 || source == rules.alternatingChromaCode;
  return sixBlocks && !rules.only422 ? status::kOk : status::kNotSupported;
}

// The last lineOffset lines lie outside the raster, perhaps past the end of the caller's buffer: no
// rule converts one of them, however many lines it says are missing, and the fill stays within the
// slots that the call's macroblocks take in their layout.
void MacroblockWalk::Pad(PadRule rule) {
  // The pad value takes no level shift, and no limit.
  std::fill_n(call.blocks, call.count * SlotEntries(), (1 << (limits.bitDepth - 1)) - 1);

  const int inPicture = kMacroblockSize - std::min<int>(format.lineOffset, kMacroblockSize);
  rows[0] = std::min(inPicture, kBlockSize);
  rows[1] = inPicture - rows[0];
  secondHalfRows411 = square411 ? rows[1] : rows[0];

  if (rule == PadRule::kUpperHalfOfFrame && format.HasFrameMacroblocks()) {
    rows[1] = 0;
  } else if (rule == PadRule::kWholePairs) {
    rows[1] -= rows[1] % 2;
    secondHalfRows411 = rows[1];
  } else if (rule == PadRule::kShortSecondHalf411) {
    secondHalfRows411 = rows[1];
    loneHalfKeepsItsChroma411 = true;
  } else if (rule == PadRule::kHalfTheRows411 &&
             format.sourceFormat == DF_ChromaSubSampling_t::k411) {
    rows[0] = std::min(rows[0], (kBlockSize + rows[1]) / 2);
  }
}

}  // namespace imx
