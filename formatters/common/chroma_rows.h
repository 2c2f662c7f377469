// Which source lines make each full-size row of a line packer. Lines are counted in whole lines of
// their plane from the caller's pointers, so the lines of one field are 0, 2, 4 and so on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engines/records.h"

namespace imx {

// A row's chroma is the mean of two lines, which may be the same one. They can lie before the
// caller's pointers.
struct RowSources {
  ptrdiff_t luma;
  ptrdiff_t chromaAbove;
  ptrdiff_t chromaBelow;

  bool operator==(const RowSources&) const = default;
};

enum class LineLayout : uint8_t {
  kConsecutive422,  // every line of both planes
  kField422,        // every other line of both
  kInterlaced420,   // every other line of both, and a chroma line serves two rows
  kProgressive420,  // every other luma line, and every chroma line
};

constexpr LineLayout Layout420(const MacroblockParams_t& params) {
  return params.progressiveChroma == 1 ? LineLayout::kProgressive420 : LineLayout::kInterlaced420;
}

struct ChromaRows {
  // The 4:2:2 layouts need no `params`.
  constexpr ChromaRows(LineLayout lineLayout, uint32_t lines, const MacroblockParams_t& params = {})
      : layout(lineLayout),
        count(lineLayout == LineLayout::kInterlaced420 ? lines / 2 * 2 : lines),
        chromaPhase(params.chromaPhase != 0),
        topEdge(params.topEdge != 0),
        bottomEdge(params.bottomEdge != 0) {}

  constexpr RowSources operator[](uint32_t row) const {
    const ptrdiff_t r = row;
    if (layout == LineLayout::kConsecutive422) return {r, r, r};
    if (layout == LineLayout::kField422) return {2 * r, 2 * r, 2 * r};

    const bool nothingBelow = bottomEdge && row + 1 == count;
    if (layout == LineLayout::kProgressive420) {
      return chromaPhase ? RowSources{2 * r, r - 1, nothingBelow ? r - 1 : r}
                         : RowSources{2 * r, r, r};
    }
    // Chroma line c, which is even, is sited on row c, or with chromaPhase on row c + 1.
    const ptrdiff_t site = chromaPhase ? r - 1 : r;
    if (site % 2 == 0) return {2 * r, site, site};
    if (topEdge && row == 0) return {0, 0, 0};
    return {2 * r, site - 1, nothingBelow && !chromaPhase ? site - 1 : site + 1};
  }

  LineLayout layout;
  uint32_t count;  // of rows: interlaced 4:2:0 lines come in pairs, and an odd one is left out
  bool chromaPhase;
  bool topEdge;
  bool bottomEdge;
};

}  // namespace imx
