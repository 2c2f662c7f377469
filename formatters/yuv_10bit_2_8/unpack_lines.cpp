/*
 * Unpacks lines of the two-plane raster into separate planes. Both classes go through
 * ReadBothPlanes, which settles the two plane addresses before the shared line reader runs.
 */
#include "formatters/common/line_reader.h"
#include "formatters/common/ycbcr_reader.h"
#include "formatters/yuv_10bit_2_8/format.h"
#include "formatters/yuv_10bit_2_8/formatters.h"

namespace imx {
namespace {

// A frame is found from `source`, where the 2-bit plane of its first stored area begins; a field
// is found through the parameters.
template <class RowReader>
int32_t ReadBothPlanes(CDCTInputFormatter& formatter, LineCall call, const LineRules& rules) {
  if (call.source && formatter.HasFrameLines()) {
    // With a pitch of 3840 and 1080 coded lines in separate fields, the first area has 540 rows.
    // Its 2-bit plane takes 540 x 960 = 518400 bytes, and the 8-bit plane starts right after it.
    const size_t pitch = formatter.InputPitch(RowReader::RowBytes(formatter.codedWidth));
    const size_t rows = formatter.codedHeight / (HasSeparateFields(formatter.fieldOrder) ? 2 : 1);
    call.secondPlane = static_cast<const uint8_t*>(call.source);
    call.source = call.secondPlane + rows * (pitch / 4);
  } else if (call.source) {
    // Null parameters make both addresses null, whatever `source` was. A null `source` skips both
    // branches and reaches ReadLines as it is.
    call.secondPlane = call.params ? call.params->secondPlane : nullptr;
    call.source = HighPlaneOf(call.params);
  }
  return ReadLines<RowReader>(formatter, call, rules);
}

}  // namespace

int32_t CBaseInputFormatterYUV_10_2_8::UnpackLines(const void* source, void* planes,
                                                   uint32_t firstLine, uint32_t endLine,
                                                   const MacroblockParams_t* params) {
  return ReadBothPlanes<PairReader<Yuv10Bit2_8>>(
      *this, {source, planes, firstLine, endLine, params}, {.fixedPlanes = true});
}

int32_t COptInputFormatter_YUV_10Bit_2_8::UnpackLines(const void* source, void* planes,
                                                      uint32_t firstLine, uint32_t endLine,
                                                      const MacroblockParams_t* params) {
  return ReadBothPlanes<LaneReader<Yuv10Bit2_8>>(
      *this, {source, planes, firstLine, endLine, params}, {.simd = true});
}

}  // namespace imx
