// The members through which YCbCr output formatters re-matrix blocks and lines. The direction
// follows from colourSpace, the raster's: into BT.709, or into BT.601.
//
// A line is codedWidth luma samples and half as many of each chroma component. An output may be
// its input. 10-bit lines ignore the top four bits of each word.
#pragma once

#include <cstdint>

#include "engines/formatter.h"

namespace imx {

class BaseColorConversion : public Formatter {
 public:
  virtual void ReservedOp() {}

  // Gives status::kFailed for a null pointer.
  int32_t ConvertLine10(const uint16_t* luma, const uint16_t* cb, const uint16_t* cr,
                        uint16_t* lumaOut, uint16_t* cbOut, uint16_t* crOut) const;
};

// Each operation does nothing when one of its pointers is null.
class OptColorConversion : public Formatter {
 public:
  // Converts those entries of `count` decoded macroblocks that a writer of this format reads.
  void ConvertBlocks10(const uint16_t* source, uint16_t* destination, uint16_t count,
                       const MacroblockParams_t* params) const;

  void ConvertLine10(const uint16_t* luma, const uint16_t* cb, const uint16_t* cr,
                     uint16_t* lumaOut, uint16_t* cbOut, uint16_t* crOut) const;
  void ConvertLine8(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, uint8_t* lumaOut,
                    uint8_t* cbOut, uint8_t* crOut) const;
};

}  // namespace imx
