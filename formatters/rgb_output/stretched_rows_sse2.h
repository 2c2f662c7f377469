// The row kernel that packs 8-bit planar lines into full 16-bit words.
#pragma once

#include "formatters/rgb_output/line_packing.h"

namespace imx {

// Runs of 32 pixels are stretched x 257. The pixels after them have 8-bit precision, x 256, and
// both pixels of a pair take its chroma.
void PackRowsGeneric(const PackerRow& row);

}  // namespace imx
