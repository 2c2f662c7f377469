// The forward DCT engines, and the kernels between which the 8-bit ones choose. Samples beyond an
// engine's bit depth count as the nearest value within it.
#pragma once

#include <cstdint>

#include "engines/dct/forward_dct.h"

namespace imx {

using ForwardDctKernel = void(const CForwardDCT& engine, const int16_t* input, int16_t* output,
                              uint16_t count, const BlockKind* blockKinds,
                              const float* const* divisorTables);

// Without zigZagOutput the coefficients are in raster order.
ForwardDctKernel ForwardDctQ15;
// The same coefficients, always in zig-zag order.
ForwardDctKernel ForwardDctQ15Sse2;
ForwardDctKernel ForwardDctQ15Avx2;

// Without zigZagOutput the block is transposed, with the vertical frequency bit-reversed.
ForwardDctKernel ForwardDctQ14;
// The same coefficients, always in zig-zag order. Unless zigZagOutput is 1 they are also divided
// by the table of the block's kind.
ForwardDctKernel ForwardDctQ14Sse2;

// Runs whichever kernel SetMode chose last.
class KernelForwardDct : public CForwardDCT {
 public:
  int32_t Transform(const int16_t* input, int16_t* output, uint16_t count,
                    const BlockKind* blockKinds, const float* const* divisorTables) override;

 protected:
  explicit KernelForwardDct(ForwardDctKernel* initial) : kernel(initial) {}

  ForwardDctKernel* kernel;
};

class CBaseFDCT_8Bit_FullRes_IEEE : public KernelForwardDct {
 public:
  CBaseFDCT_8Bit_FullRes_IEEE() : KernelForwardDct(ForwardDctQ14) {}
  int32_t SetMode(int32_t mode) override;
};

class COptFDCT_8Bit_FullRes_IEEE : public KernelForwardDct {
 public:
  COptFDCT_8Bit_FullRes_IEEE() : KernelForwardDct(ForwardDctQ14Sse2) {}
  int32_t SetMode(int32_t mode) override;
};

// Without zigZagOutput the coefficients are in raster order.
class CBaseFDCT_10Bit_FullRes_IEEE : public CForwardDCT {
 public:
  int32_t Transform(const int16_t* input, int16_t* output, uint16_t count,
                    const BlockKind* blockKinds, const float* const* divisorTables) override;
  int32_t SetMode(int32_t /*mode*/) override { return status::kOk; }
};

// Unless zigZagOutput is 1 the coefficients are in raster order and multiplied by 8.
class COptFDCT_10Bit_FullRes_IEEE : public CForwardDCT {
 public:
  int32_t Transform(const int16_t* input, int16_t* output, uint16_t count,
                    const BlockKind* blockKinds, const float* const* divisorTables) override;
  int32_t SetMode(int32_t /*mode*/) override { return status::kOk; }
};

}  // namespace imx
