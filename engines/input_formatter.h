// The base of the formatters that read a raster, and the walk over its fields that they share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engines/field_walk.h"
#include "engines/formatter.h"

namespace imx {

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

  // The lines that a call reads, in a raster that holds both fields. Those of a field picture
  // stay within their field; whether the picture is a frame, the call's rule for framePicture says.
  FieldWalk WalkFields(size_t pitch, size_t secondField, bool frame) const {
    const FieldLayout layout = LayoutOf(fieldOrder);
    if (frame) return FieldWalk::Of(layout, pitch, secondField);
    const size_t lineStep = layout == FieldLayout::kInterleaved ? 2 * pitch : pitch;
    return {0, lineStep, 2 * lineStep};
  }
  FieldWalk WalkFields(size_t pitch, bool frame) const {
    return WalkFields(pitch, SecondFieldStart(pitch), frame);
  }

  bool initialised = false;
};

}  // namespace imx
