// The arguments of PackLines and PackSemiPlanarLines.
#pragma once

#include <cstdint>

#include "engines/records.h"

namespace imx {

// Lines of bytes, or of words that hold 10 bits; chroma lines are half as long.
struct PlanarLineBuffer {
  bool IsComplete() const { return luma && cb && cr; }

  void* luma;
  void* cb;
  void* cr;
};

// Lines of luma bytes, and equally long lines of Cb, Cr pairs.
struct SemiPlanarLineBuffer {
  bool IsComplete() const { return luma && chroma; }

  const void* luma;
  const void* chroma;
};

template <class Lines>
struct PackerCall {
  // `count`, or 0 if the lines' numbers would not fit 32 bits.
  uint32_t NumberedRows() const { return first + count < first ? 0 : count; }

  Lines lines;
  void* destination;
  uint32_t first;
  uint32_t count;
  const MacroblockParams_t* params;
};
using PlanarCall = PackerCall<PlanarLineBuffer>;
using SemiPlanarCall = PackerCall<SemiPlanarLineBuffer>;

}  // namespace imx
