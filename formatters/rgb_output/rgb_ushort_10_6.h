// The formatters that write RGB rasters with a 10-bit level in the top bits of each word. They take
// YCbCr blocks as 4:2:2 only. The portable classes write alpha 0 from YCbCr, and pack 10-bit lines
// only.
#pragma once

#include <cstdint>

#include "engines/output_formatter.h"
#include "formatters/rgb_output/refusing_formatters.h"

namespace imx {

// Takes blocks only: both line packers come from `CRefusesAllLines`.
class CBaseDCTOutputFormatter_RGB_USHORT_10_6 : public CRefusesAllLines {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

// Adds planar lines of 10-bit words to the block writer it inherits. Semi-planar lines stay
// refused, as nothing here overrides that packer.
class CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn
    : public CBaseDCTOutputFormatter_RGB_USHORT_10_6 {
 public:
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// Unlike the portable class it packs lines of bytes too, planar and semi-planar. Source formats
// that the line packers do not take are answered with `kUnsupportedSourceFormat`.
class COptDCTOutputFormatter_RGB_USHORT_10_6 : public CDCTOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// Planar lines are read as 10-bit words here and no longer as bytes, while the inherited
// semi-planar packer goes on reading bytes.
class COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn
    : public COptDCTOutputFormatter_RGB_USHORT_10_6 {
 public:
  // Only the low ten bits of each word count, whereas the portable 4:2:2 kernel takes the word
  // whole.
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// Copies blocks that hold RGB already, and refuses lines through its template argument.
class CBaseDCTRGBOutputFormatter_RGB_USHORT_10_6
    : public CRgbBlockOutputFormatter<CRefusesAllLines> {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

class COptDCTRGBOutputFormatter_RGB_USHORT_10_6
    : public CRgbBlockOutputFormatter<CRefusesAllLines> {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

}  // namespace imx
