// The formatters that write 8-bit RGB rasters. From YCbCr the portable classes write alpha 0, and
// from blocks or 10-bit lines no component below 1.
#pragma once

#include <cstdint>

#include "engines/output_formatter.h"
#include "formatters/rgb_output/refusing_formatters.h"

namespace imx {

// Overrides the block writer and both line packers, so nothing about these three calls is left to
// the base interface. Blocks that already hold RGB go to a separate class further down, because
// the same `uint16_t` pointer says nothing about what the samples mean.
class CBaseDCTOutputFormatter_RGB_UCHAR : public CDCTOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// Replaces the planar packer alone. Blocks and semi-planar lines still run the code of the base
// class, so a change made there reaches both classes.
class CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn : public CBaseDCTOutputFormatter_RGB_UCHAR {
 public:
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// A sibling of the portable class, not a subclass of it: no call falls back to the portable code
// by inheritance, and a change to one path has to be made in the other as well.
class COptDCTOutputFormatter_RGB_UCHAR : public CDCTOutputFormatter {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
  int32_t PackSemiPlanarLines(const void* luma, const void* CbCr, void* destination, uint64_t spare,
                              uint32_t count, const MacroblockParams_t* params) override;
};

// Differs from its base only in how planar lines are read, so the class of the object, not an
// argument of the call, tells 10-bit lines from bytes.
class COptDCTOutputFormatter_RGB_UCHAR_10BitIn : public COptDCTOutputFormatter_RGB_UCHAR {
 public:
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override;
};

// Overrides the block writer alone; how lines are answered is settled by the bases, here with
// `CRefusesPlanarLines` as the template argument.
class CBaseDCTRGBOutputFormatter_RGB_UCHAR : public CRgbBlockOutputFormatter<CRefusesPlanarLines> {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

class COptDCTRGBOutputFormatter_RGB_UCHAR : public CRgbBlockOutputFormatter<CRefusesPlanarLines> {
 public:
  int32_t WriteMacroblock(uint16_t* blocks, void* destination, uintptr_t reserved, uint32_t count,
                          MacroblockParams_t* params) override;
};

}  // namespace imx
