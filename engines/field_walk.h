// Where the lines of a picture lie in a raster: even and odd lines each follow their own start.
#pragma once

#include <cstddef>

#include "platform/raster_enums.h"

namespace imx {

// All in bytes, from the picture's position in the first stored field.
struct FieldWalk {
  // Unless the layout stores two fields apart, the lines take consecutive rows.
  static constexpr FieldWalk Of(FieldLayout layout, size_t pitch, size_t secondField) {
    if (layout == FieldLayout::kEvenThenOdd) return {0, secondField, pitch};
    if (layout == FieldLayout::kOddThenEven) return {secondField, 0, pitch};
    return {0, pitch, 2 * pitch};
  }

  constexpr size_t Offset(size_t line) const {
    return (line % 2 ? oddStart : evenStart) + line / 2 * pairStep;
  }

  size_t evenStart;
  size_t oddStart;
  size_t pairStep;
};

}  // namespace imx
