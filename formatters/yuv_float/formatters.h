// The formatters of float YCbCr rasters. No writer limits its output, and the SIMD writers serve
// full size alone.
#pragma once

#include <cstdint>

#include "engines/input_formatter.h"
#include "formatters/common/ycbcr_output_formatter.h"

namespace imx {

// Loads two pixels at a time through YuvFloat::LoadPair, which limits each float before it becomes
// a code. ReadMacroblock takes 4:2:2 alone.
class CBaseDCTInputFormatter_YUV_FLOAT : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// Loads whole lanes and rounds in the conversion where the portable reader truncates, so their
// codes need not match bit for bit. ReadMacroblock takes 4:2:2 alone here too.
class COptDCTInputFormatter_YUV_FLOAT : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// Stores with a computed 1 / span. It is also the base of the portable 10-bit class, so changes to
// its macroblock and semi-planar methods reach that class too.
class CBaseDCTOutputFormatterYUV_FLOAT : public CYCbCrOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  // Refuses planar bytes: it returns a status without touching its arguments.
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// Scales by the processor's estimate of 1 / span on macroblocks and lines alike, so its floats
// differ slightly from those of the portable writer and may vary from one processor to another.
class COptDCTOutputFormatter_YUV_FLOAT : public CYCbCrOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// These pack lines of 10-bit words.
class CBaseDCTOutputFormatterYUV_FLOAT_10BitIn : public CBaseDCTOutputFormatterYUV_FLOAT {
 public:
  // Replaces the base class's refusal with a working packer, while WriteMacroblock and
  // PackSemiPlanarLines are inherited unchanged.
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// Stands to the SIMD writer as the class above stands to the portable one, and adds no state.
class COptDCTOutputFormatter_YUV_FLOAT_10BitIn : public COptDCTOutputFormatter_YUV_FLOAT {
 public:
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// These take twelve RGB blocks a macroblock.
class CBaseDCTRGBOutputFormatter_YUV_FLOAT : public CDCTOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

// Serves full size alone and hands the converted codes on without limiting them.
class COptDCTRGBOutputFormatter_YUV_FLOAT : public CDCTOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

}  // namespace imx
