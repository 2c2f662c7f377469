#include "engines/colour_conversion.h"

#include "engines/rematrix_line.h"

namespace imx {

// Re-matrixes one 10-bit line in pairs of pixels, from column 0 to codedWidth; a null pointer is
// turned away before any conversion starts.
int32_t BaseColorConversion::ConvertLine10(const uint16_t* luma, const uint16_t* cb,
                                           const uint16_t* cr, uint16_t* lumaOut, uint16_t* cbOut,
                                           uint16_t* crOut) const {
  const RematrixLine<uint16_t> line{luma, cb, cr, lumaOut, cbOut, crOut};
  if (line.HasNull()) return status::kFailed;
  line.ConvertPairs(Rematrix(colourSpace), 0, codedWidth);
  return status::kOk;
}

}  // namespace imx
