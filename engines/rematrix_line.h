// The walk that re-matrixes a planar line, shared by the portable and the SIMD line kernels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engines/rematrix.h"

namespace imx {

template <class Sample>
struct RematrixLine {
  static constexpr int kBits = sizeof(Sample) == 1 ? 8 : 10;

  const Sample* luma;
  const Sample* cb;
  const Sample* cr;
  Sample* lumaOut;
  Sample* cbOut;
  Sample* crOut;

  bool HasNull() const { return !luma || !cb || !cr || !lumaOut || !cbOut || !crOut; }

  // Pixels x (even) to width - 1. The last pixel of an odd width has a chroma sample to itself.
  void ConvertPairs(const Rematrix& matrix, size_t x, size_t width) const {
    for (; x < width; x += 2) {
      const size_t second = x + 1 < width ? x + 1 : x;
      const PixelPair in{luma[x], luma[second], cb[x / 2], cr[x / 2]};
      const PixelPair out =
          matrix.Convert<kBits>(in.Map([](int32_t v) { return v & Rematrix::kSampleMask; }));
      lumaOut[x] = out.y0;
      lumaOut[second] = out.y1;
      cbOut[x / 2] = out.cb;
      crOut[x / 2] = out.cr;
    }
  }
};

}  // namespace imx
