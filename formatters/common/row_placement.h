// Where the rows of a line packer go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engines/field_walk.h"
#include "engines/formatter.h"

namespace imx {

struct RowPlacement {
  // Row 0 at the destination, and each next one `step` raster rows further.
  static constexpr RowPlacement Stepped(size_t pitch, size_t step = 1) {
    return {.pitch = pitch, .step = step};
  }

  // `count` picture lines from `first` on, in the raster that starts at the destination. A single
  // line is placed as in a frame whatever the field order: its caller has found the field.
  static RowPlacement InRaster(const Formatter& raster, size_t pitch, uint32_t first,
                               uint32_t count, bool twoBitPlane = false) {
    return {.pitch = pitch,
            .first = first,
            .layout = count < 2 ? FieldLayout::kInterleaved : LayoutOf(raster.fieldOrder),
            .secondField = raster.SecondFieldStart(pitch, twoBitPlane)};
  }

  constexpr bool IsKnown() const { return layout != FieldLayout::kUnknown; }
  constexpr bool SeparatesFields() const {
    return layout == FieldLayout::kEvenThenOdd || layout == FieldLayout::kOddThenEven;
  }

  // In bytes from the destination.
  constexpr size_t Offset(size_t row) const {
    return FieldWalk::Of(layout, pitch, secondField).Offset(first + row * step);
  }

  size_t pitch = 0;  // bytes
  size_t first = 0;  // picture lines
  size_t step = 1;
  FieldLayout layout = FieldLayout::kInterleaved;
  size_t secondField = 0;  // bytes
};

}  // namespace imx
