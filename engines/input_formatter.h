// The base of the formatters that read a raster, and the walk over its fields that they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engines/formatter.h"

namespace imx {

// Where the lines of a picture lie in a raster: even and odd lines each follow their own start.
struct FieldWalk {
  size_t evenStart;
  size_t oddStart;
  size_t pairStep;

  // In bytes from the picture's position in the first stored field.
  size_t Offset(size_t line) const {
    return (line % 2 ? oddStart : evenStart) + line / 2 * pairStep;
  }
};

class CDCTInputFormatter : public Formatter {
 public:
  int32_t Init(const FormatterInfo_t& info) {
    SetFormat(info);
    initialised = true;
    return status::kOk;
  }

  // Converts `count` neighbouring macroblocks, the first at `source`, into 16-byte aligned blocks.
  virtual int32_t ReadMacroblock(const void* /*source*/, int16_t* /*blocks*/,
                                 uintptr_t /*reserved*/, uint32_t /*count*/,
                                 const MacroblockParams_t* /*params*/) {
    return status::kOk;
  }

  // Converts lines firstLine to endLine - 1 of the raster into a luma, a Cb and a Cr plane.
  virtual int32_t UnpackLines(const void* /*source*/, void* /*planes*/, uint32_t /*firstLine*/,
                              uint32_t /*endLine*/, const MacroblockParams_t* /*params*/) {
    return status::kOk;
  }

  // The walk for rows `pitch` bytes apart, or none for a raster that does not hold both fields.
  // `fieldRowBytes` is what a row adds to the size of its field, over all the field's planes.
  std::optional<FieldWalk> WalkFields(size_t pitch, size_t fieldRowBytes) const {
    const size_t secondField = codedHeight / 2 * fieldRowBytes + startOffset;
    const FieldWalk consecutiveRows{0, pitch, 2 * pitch};
    switch (LayoutOf(fieldOrder)) {
      case FieldLayout::kInterleaved:
        return framePicture ? consecutiveRows : FieldWalk{0, 2 * pitch, 4 * pitch};
      case FieldLayout::kEvenThenOdd:
        return framePicture ? FieldWalk{0, secondField, pitch} : consecutiveRows;
      case FieldLayout::kOddThenEven:
        return framePicture ? FieldWalk{secondField, 0, pitch} : consecutiveRows;
      default: return std::nullopt;
    }
  }
  std::optional<FieldWalk> WalkFields(size_t pitch) const { return WalkFields(pitch, pitch); }

  bool initialised = false;
};

}  // namespace imx
