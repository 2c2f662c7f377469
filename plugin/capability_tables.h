// The compressed formats and the rasters that the codec offers, and which go together.
#pragma once

#include <array>
#include <cstdint>

#include "framework/codec_description.h"

namespace imx {

extern const std::array<CompInfo_t, 6> CompInfoTable;

// Advice to the host, not a limit: the codec serves some rasters that no row offers.
extern const std::array<RasterFormat_t, 34> RasterFormatTable;
extern const std::array<FormatPair_t, 6> EncodePairTable;
extern const std::array<FormatPair_t, 16> DecodePairTable;

// Null if CompInfoTable has no such record.
const CompInfo_t* FindCompressedFormat(uint32_t compressionId, DF_SignalStandard_t standard);

}  // namespace imx
