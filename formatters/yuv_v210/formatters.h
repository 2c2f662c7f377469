// The formatters of v210 rasters. A call for one macroblock takes its bit phase from the
// parameters; a call for several starts at phase 0.
#pragma once

#include <cstdint>

#include "engines/input_formatter.h"
#include "formatters/common/ycbcr_output_formatter.h"

namespace imx {

// Portable reader and base of the SIMD one, which overrides both methods.
class CBaseInputFormatterYUV_V210 : public CDCTInputFormatter {
 public:
  // The phase matters because 16 pixels take 32 slots, two more than ten words hold. Macroblocks
  // side by side therefore start at phases 0, 20, 10 and then 0 again.
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

class COptDCTInputFormatter_YUV_V210 : public CBaseInputFormatterYUV_V210 {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// Portable writer. The 10-bit class below inherits everything from it but PackLines.
class CBaseDCTOutputFormatterYUV_V210 : public CYCbCrOutputFormatter {
 public:
  // Neighbouring macroblocks can share a word: one that starts at slot 0 ends in slot 31, and slot
  // 32 of the same word belongs to the next. PackV210Run reads such a word, merges and writes it
  // back, so two neighbours must not be written at the same time.
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  // As in the 8-bit formatters, `spare` is ignored and the first line is taken as 0.
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// Its two line packers clear each row over the whole pitch before storing, more than the portable
// ones may touch.
class COptDCTOutputFormatterYUV_V210 : public CBaseDCTOutputFormatterYUV_V210 {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// These pack lines of 10-bit words.
class CBaseDCTOutputFormatterYUV_V210_10BitIn : public CBaseDCTOutputFormatterYUV_V210 {
 public:
  // The planes must hold words here, though the signature is that of the byte version. Unlike the
  // 8-bit classes for words, this one doesn't override Init.
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// Semi-planar packing comes unchanged from the SIMD base and still takes bytes.
class COptDCTOutputFormatterYUV_V210_10BitIn : public COptDCTOutputFormatterYUV_V210 {
 public:
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// These take twelve RGB blocks a macroblock.
class CBaseDCTRGBOutputFormatter_YUV_V210 : public CDCTOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

// Stands beside the portable RGB class instead of deriving from it, so neither falls back on the
// other.
class COptDCTRGBOutputFormatter_YUV_V210 : public CDCTOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

}  // namespace imx
