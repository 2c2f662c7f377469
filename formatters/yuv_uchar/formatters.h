// The formatters of 8-bit YCbCr rasters. The SIMD writers never write the levels 0 and 255.
#pragma once

#include <cstdint>

#include "engines/input_formatter.h"
#include "formatters/common/ycbcr_output_formatter.h"

namespace imx {

// Portable reader, and the base of the SIMD one: an override taken out of the SIMD class falls
// back to the method here, not to that of CDCTInputFormatter.
class CBaseDCTInputFormatter_YUV_UCHAR : public CDCTInputFormatter {
 public:
  // Both implementations ignore `reserved`, so no value passed there changes the result.
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  // The range is given by two line numbers, unlike that of PackLines, whose `first` comes with a
  // count.
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// Replaces both methods. Its ReadMacroblock turns .anyBitDepth off, which the portable one
// doesn't, so the two classes need not accept the same bit depths.
class COptDCTInputFormatter_YUV_UCHAR : public CBaseDCTInputFormatter_YUV_UCHAR {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// Three kinds of input end in the same raster: DCT blocks, three separate planes, or a luma plane
// with one joint chroma plane.
class CBaseDCTOutputFormatter_YUV_UCHAR : public CYCbCrOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  // Neither implementation uses `spare`. The signature has no first line, so both pass on 0 for
  // it.
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

class COptDCTOutputFormatter_YUV_UCHAR : public CBaseDCTOutputFormatter_YUV_UCHAR {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// These pack lines of 10-bit words, straight from the caller's lines.
class CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn : public CBaseDCTOutputFormatter_YUV_UCHAR {
 public:
  // Replaces the inherited Init instead of adding to it, so setup put into that Init doesn't reach
  // this class.
  int32_t Init(const FormatterInfo_t& info) override { return InitWithoutLineBuffers(info); }
  // The void pointers are those of the byte version but must point to words; the compiler can't
  // catch a caller that passes bytes.
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// Only PackLines takes words. PackSemiPlanarLines is inherited and still reads its planes as
// bytes.
class COptDCTOutputFormatter_YUV_UCHAR_10BitIn : public COptDCTOutputFormatter_YUV_UCHAR {
 public:
  int32_t Init(const FormatterInfo_t& info) override { return InitWithoutLineBuffers(info); }
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// These take twelve RGB blocks a macroblock.
class CBaseDCTRGBOutputFormatter_YUV_UCHAR : public CDCTOutputFormatter {
 public:
  // `count` is in macroblocks, not blocks: a count of 3 stands for 36 blocks.
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

// Not derived from the portable RGB class, unlike the SIMD classes above, so a change to one
// doesn't reach the other.
class COptDCTRGBOutputFormatter_YUV_UCHAR : public CDCTOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

}  // namespace imx
