// The formatters that write RGB rasters of signed words, on which video black is 0 and video white
// 16384. From YCbCr the portable classes write alpha 0.
#pragma once

#include <cstdint>

#include "engines/output_formatter.h"
#include "formatters/rgb_output/refusing_formatters.h"

namespace imx {

// Takes blocks, planar bytes and semi-planar bytes.
class BaseOutputFormatter_RGB_USHORT_2_14 : public CDCTOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  // `first` is ignored, so a caller has to pass pointers that already stand at the lines to pack.
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  // Writes BGRA, although `PackLines` of the same class writes ARGB; a caller cannot switch
  // between them and keep its component order.
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// Planar lines become 10-bit words, and here `first` is passed on to the packer. Blocks and
// semi-planar lines keep the behaviour of the base.
class BaseOutputFormatter_RGB_USHORT_2_14_10BitIn : public BaseOutputFormatter_RGB_USHORT_2_14 {
 public:
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// Not derived from the portable class, and not bit for bit equal to it: chroma means are rounded
// in the block writer where the portable one truncates.
class OptOutputFormatter_RGB_USHORT_2_14 : public CDCTOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  // Writes ARGB, where the portable version writes BGRA.
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// Reads only the low ten bits of each planar word; all else is inherited.
class OptOutputFormatter_RGB_USHORT_2_14_10BitIn : public OptOutputFormatter_RGB_USHORT_2_14 {
 public:
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// Copies RGB blocks and refuses every kind of line.
class CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14
    : public CRgbBlockOutputFormatter<CRefusesAllLines> {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

class COptDCTRGBOutputFormatter_RGB_USHORT_2_14
    : public CRgbBlockOutputFormatter<CRefusesAllLines> {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

}  // namespace imx
