// The formatters that read RGB rasters. The portable ones round each component to the blocks' depth
// before the colour matrix; the SIMD ones keep 16 bits until the end, so the twins may differ by
// one.
#pragma once

#include <cstdint>

#include "engines/input_formatter.h"

namespace imx {

// Turns macroblocks of RGB pixels into blocks of samples, with a portable and a SIMD class for
// each component encoding described in format.h. The first eight classes convert to YCbCr on the
// way and can also unpack a range of lines into planes; the last eight keep red, green and blue
// and share a base that turns line requests down. None of them adds a field, so what a call works
// with, such as the coded width, comes from the CDCTInputFormatter base and the call's own
// arguments.
class CBaseDCTInputFormatter_RGB_UCHAR : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// A byte enters the colour matrix as v x 256, so 255 becomes 65280, the same word that
// RgbShortSource::Words makes of 65535.
class COptDCTInputFormatter_RGB_UCHAR : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// RgbShortSource inherits its Level from RgbUShort10_6Source, so in portable code a word gives the
// same level in both formats.
class CBaseDCTInputFormatter_RGB_SHORT : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// Words takes v / 256 off before it clears the low six bits: 51400, which is 257 x 200, becomes
// 51200, or 256 x 200.
class COptDCTInputFormatter_RGB_SHORT : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// Level cuts negative components to 0 and those above 16384 to 16384, then stretches: 8192 becomes
// 32768 and 16384 becomes 65535, before the rounding to the blocks' depth.
class CBaseDCTInputFormatter_RGB_USHORT_2_14 : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// In a 16-bit lane 4 x 16384 wraps to 0; the comparison mask, which adds as -1, turns that into
// 65535. The mask is needed for correct full scale, not just for rounding.
class COptDCTInputFormatter_RGB_USHORT_2_14 : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// The six bits below the 10-bit level are not masked off, so they can tip the rounding.
class CBaseDCTInputFormatter_RGB_USHORT_10_6 : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// Words go to the matrix unchanged, low six bits included, unlike those of RgbShortSource.
class COptDCTInputFormatter_RGB_USHORT_10_6 : public CDCTInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// The rest convert no colour: they fill twelve RGB blocks a macroblock, and offer no lines. The
// SIMD ones give 10-bit samples, whatever the bit depth and the limits.
class CRgbBlockInputFormatter : public CDCTInputFormatter {
 public:
  // Refuses every call, set up or not, without looking at its arguments.
  int32_t UnpackLines(const void* source, void* planes, uint32_t firstLine, uint32_t endLine,
                      const MacroblockParams_t* params) override;
};

// Follows the bit depth and the limits, so it can stand in for its SIMD twin only where the blocks
// are 10 bits deep and the limits cut nothing off.
class CBaseDCTRGBInputFormatter_RGB_UCHAR : public CRgbBlockInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
};

class COptDCTRGBInputFormatter_RGB_UCHAR : public CRgbBlockInputFormatter {
 public:
  // TenBits shifts left by two, so 255 gives 1020 and the levels 1021 to 1023 do not occur.
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
};

// At 10 bits, full scale may round up to 1024, one more than the depth can hold, until it is
// limited.
class CBaseDCTRGBInputFormatter_RGB_SHORT : public CRgbBlockInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
};

// The high half of v x 1020 drops the fraction, and the top bit of the low half rounds it: 65535
// gives 1019 + 1 = 1020, the same as a byte of 255.
class COPtDCTRGBInputFormatter_RGB_SHORT : public CRgbBlockInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
};

class CBaseDCTRGBInputFormatter_RGB_USHORT_2_14 : public CRgbBlockInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
};

// TenBits cuts the stretched word off without rounding: 15 becomes 60 and then 0, where rounding
// would give 1.
class COptDCTRGBInputFormatter_RGB_USHORT_2_14 : public CRgbBlockInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
};

class CBaseDCTRGBInputFormatter_RGB_USHORT_10_6 : public CRgbBlockInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
};

// The 32 added for rounding must saturate: 65535 stays as it is and gives 1023, where a wrapped
// sum of 31 would turn full scale into 0.
class COptDCTRGBInputFormatter_RGB_USHORT_10_6 : public CRgbBlockInputFormatter {
 public:
  int32_t ReadMacroblock(const void* source, int16_t* blocks, uintptr_t reserved, uint32_t count,
                         const MacroblockParams_t* params) override;
};

}  // namespace imx
