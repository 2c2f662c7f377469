// The formatters of 8+2-bit YCbCr rasters. They find a macroblock through the `position` and
// `secondPlane` of its parameters. The SIMD writers keep within the codes 4 to 1019.
#pragma once

#include <cstdint>

#include "engines/input_formatter.h"
#include "formatters/common/ycbcr_output_formatter.h"

namespace imx {

// Reads a pixel pair at a time through PairReader, where the class below uses LaneReader on the
// same format.
class CBaseInputFormatterYUV_10_2_8 : public CDCTInputFormatter {
 public:
  // `source` is ignored. The high bits are taken from `position`, and count as null if the
  // parameters or their `secondPlane` are null.
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  // For frame lines `source` is the start of the 2-bit plane. For field lines it matters only
  // whether it is null, since the addresses come from the parameters.
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

class COptInputFormatter_YUV_10Bit_2_8 : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

class CBaseOutputFormatter_YUV_10Bit_2_8 : public CYCbCrOutputFormatter {
 public:
  // On success `position` moves on by count x mbStep bytes and `secondPlane` by a quarter of that,
  // so the same parameters serve the next call. A failed call does not move them.
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  // `spare` is ignored, and lines are counted from 0. The 2-bit plane is not part of this call.
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

class COptOutputFormatter_YUV_10Bit_2_8 : public CYCbCrOutputFormatter {
 public:
  // Takes full size only. Unlike the portable class, it does not step the parameters on, so a
  // caller that relies on this must not swap the two classes freely.
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  // With a sourceFormat of 4:2:0 `destination` is the 8-bit plane, and no low bits are packed.
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// These pack lines of 10-bit words.
class CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn : public CBaseOutputFormatter_YUV_10Bit_2_8 {
 public:
  // Init and PackLines are all that differ from the base class; macroblocks and semi-planar lines
  // take the inherited path, the latter still as bytes.
  int32_t Init(const FormatterInfo_t& info) override { return InitWithUnusedLineBuffers(info); }
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

class COptOutputFormatter_YUV_10Bit_2_8_10BitIn : public COptOutputFormatter_YUV_10Bit_2_8 {
 public:
  int32_t Init(const FormatterInfo_t& info) override { return InitWithUnusedLineBuffers(info); }
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// These take twelve RGB blocks a macroblock.
class CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8 : public CDCTOutputFormatter {
 public:
  // Steps the parameters on after success, by the same rule as the YCbCr writer.
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

class COptDCTRGBOutputFormatter_YUV_10Bit_2_8 : public CDCTOutputFormatter {
 public:
  // Leaves the parameters as they were.
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

}  // namespace imx
