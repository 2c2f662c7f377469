// The decoder's hot loop: the blocks of several slices, decoded side by side.
#pragma once

#include <cstdint>
#include <span>

#include "Source/MPEG2IMX/decoder/work_area.h"

namespace imx {

// Decodes one macroblock from each slice's blocksAt, and sets its levels, endAt and broken. There
// is at least one slice, and the levels start as zeros.
void DecodeLevels(std::span<const uint8_t> frame, std::span<SliceLevels> slices);

}  // namespace imx
