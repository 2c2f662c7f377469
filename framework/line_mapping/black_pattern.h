// Black, as each kind of raster stores it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/format_records.h"

namespace imx {

// The shortest run of pixels that repeats along a black row.
struct BlackPattern {
  std::array<uint8_t, 16> bytes{};
  int32_t size = 0;  // bytes
  int32_t pixels = 0;
};

// Fails with the CM_ERR_UNSUPPORTED_ code of the first attribute that has no black. For an 8+2-bit
// raster the pattern is that of the 8-bit plane.
uint32_t FindBlackPattern(const RasterFormat_t& raster, CodecOperation_t mode,
                          BlackPattern& pattern);

}  // namespace imx
