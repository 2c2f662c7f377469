// The inverse DCT engines. Each takes its coefficients in the order of BitReverse6Table unless an
// option says otherwise, and the DC term without the level shift, which it adds to the samples.
//
// The twins are not interchangeable: they round differently, and they differ in the unit of their
// input and in the order of their matrices.
#pragma once

#include <cstdint>

#include "engines/dct/inverse_dct.h"

namespace imx {

namespace dct {
struct InverseCall;
using InverseKernel = void(const InverseCall& call);
}  // namespace dct

// Checks the arguments of a call, and hands it to the kernel of the class.
class KernelInverseDct : public CInverseDCT {
 public:
  int32_t Transform(const int16_t* coefficients, uint16_t* output, uint16_t blockCount,
                    const BlockKind* blockKinds, const BlockPlacement_t* placement) override;

 protected:
  enum class Size { kFull, kReduced };
  KernelInverseDct(Size outputSize, dct::InverseKernel* classKernel)
      : size(outputSize), kernel(classKernel) {}

 private:
  Size size;
  dct::InverseKernel* kernel;
};

// Takes whole units. To dequantise, it takes levels and matrices in raster order.
class CBaseIDCT_8Bit_FullRes_IEEE : public KernelInverseDct {
 public:
  CBaseIDCT_8Bit_FullRes_IEEE();
};

// Takes sixteenths, dequantised or not. The matrices are in the order of the levels.
class COptIDCT_8Bit_FullRes_IEEE : public KernelInverseDct {
 public:
  COptIDCT_8Bit_FullRes_IEEE();
};

// Takes what CBaseIDCT_8Bit_FullRes_IEEE takes.
class CBaseIDCT_8Bit_Half_QuartRes_IEEE : public KernelInverseDct {
 public:
  CBaseIDCT_8Bit_Half_QuartRes_IEEE();
};

// Takes whole units, but a level times its weight counts in sixteenths.
class COptIDCT_8Bit_Half_QuartRes_IEEE : public KernelInverseDct {
 public:
  COptIDCT_8Bit_Half_QuartRes_IEEE();
};

// The 10-bit engines take whole units. To dequantise, they take levels in zig-zag order, and a
// level times its weight counts in eighths. The portable ones want their matrices in raster order,
// the SIMD ones in zig-zag order.
class CBaseIDCT_10Bit_FullRes_IEEE : public KernelInverseDct {
 public:
  CBaseIDCT_10Bit_FullRes_IEEE();
};

class COptIDCT_10Bit_FullRes_IEEE : public KernelInverseDct {
 public:
  COptIDCT_10Bit_FullRes_IEEE();
};

class CBaseIDCT_10Bit_Half_QuartRes_IEEE : public KernelInverseDct {
 public:
  CBaseIDCT_10Bit_Half_QuartRes_IEEE();
};

class COptIDCT_10Bit_Half_QuartRes_IEEE : public KernelInverseDct {
 public:
  COptIDCT_10Bit_Half_QuartRes_IEEE();
};

}  // namespace imx
