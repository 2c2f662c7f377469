// The slice decoder of the SIMD path, which takes each slice to be one macroblock.
#pragma once

#include <cstdint>

#include "Source/MPEG2IMX/decoder/bit_reader.h"
#include "Source/MPEG2IMX/decoder/header_parser.h"
#include "Source/MPEG2IMX/decoder/output_stage.h"
#include "Source/MPEG2IMX/decoder/work_area.h"

namespace imx {

// Decodes the frame row by row, from the first slice's start code on. A row is output once all of
// it has been decoded. Gives an engine result.
int32_t DecodeSliceRowSimd(BitReader& reader, const HeaderParser& headers, DecoderWorkArea& work,
                           OutputStage& output);

}  // namespace imx
