// Where the rows of a line packer go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engines/formatter.h"

namespace imx {

struct RowPlacement {
  // Row 0 at the destination, and each next one `step` raster rows further.
  static constexpr RowPlacement Stepped(size_t pitch, size_t step = 1) {
    return {.pitch = pitch, .step = step};
  }

  // `count` picture lines from `first` on, in the raster that starts at the destination. A single
  // line is placed as in a frame whatever the field order: its caller has found the field.
  static constexpr RowPlacement InRaster(const RasterDescription& raster, size_t pitch,
                                         uint32_t first, uint32_t count) {
    return {.pitch = pitch,
            .first = first,
            .layout = count < 2 ? FieldLayout::kInterleaved : LayoutOf(raster.fieldOrder),
            .secondField = raster.codedHeight / 2 * pitch + raster.startOffset};
  }

  constexpr bool IsKnown() const { return layout != FieldLayout::kUnknown; }
  constexpr bool SeparatesFields() const {
    return layout == FieldLayout::kEvenThenOdd || layout == FieldLayout::kOddThenEven;
  }

  // In bytes: to the row's stored field, from there to the row, and the two together.
  constexpr size_t FieldOffset(size_t row) const {
    const bool odd = Line(row) % 2 != 0;
    return layout == (odd ? FieldLayout::kEvenThenOdd : FieldLayout::kOddThenEven) ? secondField
                                                                                   : 0;
  }
  constexpr size_t RowOffset(size_t row) const {
    return (SeparatesFields() ? Line(row) / 2 : Line(row)) * pitch;
  }
  constexpr size_t Offset(size_t row) const { return FieldOffset(row) + RowOffset(row); }

  constexpr size_t Line(size_t row) const { return first + row * step; }

  size_t pitch = 0;  // bytes
  size_t first = 0;  // picture lines
  size_t step = 1;
  FieldLayout layout = FieldLayout::kInterleaved;
  size_t secondField = 0;  // bytes
};

}  // namespace imx
