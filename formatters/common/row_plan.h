// The source lines of a YCbCr line packer's rows at full, half and quarter size. At reduced size
// each kind of packer has a plan of its own, but all of them thin out the full-size rows.
#pragma once

#include <cstdint>

#include "engines/records.h"
#include "formatters/common/chroma_rows.h"

namespace imx {

struct RowPlan {
  // Half-size rows take one of the two chroma lines in place of their mean.
  enum class Chroma : uint8_t { kMean, kAbove, kBelow };

  constexpr RowSources operator[](uint32_t row) const {
    RowSources lines = fullSize[first + row * stride];
    if (chroma == Chroma::kAbove) lines.chromaBelow = lines.chromaAbove;
    if (chroma == Chroma::kBelow) lines.chromaAbove = lines.chromaBelow;
    return lines;
  }

  ChromaRows fullSize;
  uint32_t count = fullSize.count;
  uint32_t first = 0;
  uint32_t stride = 1;
  Chroma chroma = Chroma::kMean;
};

// The lines are those of one field, so half size keeps every row and quarter size every other one.
constexpr RowPlan FieldPlan(const ChromaRows& rows, uint32_t divisor, RowPlan::Chroma atHalfSize) {
  if (divisor == 4) return {.fullSize = rows, .count = rows.count / 2, .stride = 2};
  return {.fullSize = rows, .chroma = divisor == 2 ? atHalfSize : RowPlan::Chroma::kMean};
}

constexpr RowPlan SemiPlanar422Plan(uint32_t count, uint32_t divisor, bool consecutiveWhenReduced) {
  const bool consecutive = divisor > 1 && consecutiveWhenReduced;
  return FieldPlan({consecutive ? LineLayout::kConsecutive422 : LineLayout::kField422, count},
                   divisor, RowPlan::Chroma::kMean);
}

constexpr RowPlan SemiPlanar420Plan(uint32_t count, uint32_t divisor,
                                    const MacroblockParams_t& params) {
  return FieldPlan({Layout420(params), count, params}, divisor, RowPlan::Chroma::kBelow);
}

constexpr RowPlan Byte420Plan(uint32_t count, uint32_t divisor, MacroblockParams_t params) {
  if (divisor > 1) params.topEdge = 1;
  const bool progressive = Layout420(params) == LineLayout::kProgressive420;
  return FieldPlan({Layout420(params), count, params}, divisor,
                   progressive ? RowPlan::Chroma::kAbove : RowPlan::Chroma::kBelow);
}

// Lines of words are interlaced whatever the record says, and make quarter-size rows in pairs.
constexpr RowPlan Word420Plan(uint32_t count, uint32_t divisor, MacroblockParams_t params) {
  if (divisor > 1) params.topEdge = 1;
  if (divisor == 4) params.chromaPhase = 0;
  RowPlan plan =
      FieldPlan({LineLayout::kInterlaced420, count, params}, divisor, RowPlan::Chroma::kAbove);
  if (divisor == 4) plan.count += plan.count % 2;
  return plan;
}

}  // namespace imx
