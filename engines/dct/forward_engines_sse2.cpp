// The SIMD forward DCT engines.
#include <algorithm>
#include <cmath>

#include "engines/cpu_features.h"
#include "engines/dct/forward_engines.h"
#include "engines/dct/forward_passes.h"
#include "engines/dct/forward_q15_sse2.h"

namespace imx {
namespace {

// Halves round to even. Zero divided by zero gives zero.
void Quantise(int16_t* coefficients, const float* divisors) {
  for (int i = 0; i < kBlockEntries; ++i) {
    const float quotient = coefficients[i] / divisors[i];
    // NaN would pass through the clamp, so it is tested first. The clamp precedes the conversion
    // to keep the result within 16 bits: 5 / 0 is infinite and ends as 32767.
    coefficients[i] =
        std::isnan(quotient) ? 0 : std::lrint(std::clamp<float>(quotient, INT16_MIN, INT16_MAX));
  }
}

}  // namespace

void ForwardDctQ15Sse2(const CForwardDCT& engine, const int16_t* input, int16_t* output,
                       uint16_t count, const BlockKind* /*blockKinds*/,
                       const float* const* /*divisorTables*/) {
  // The row pass reads a whole macroblock before the column pass stores any of it, so output may
  // be input here too.
  dct::ForwardQ15Lanes<16>::TransformBlocks(input, output, dct::BlockCount(engine, count));
}

void ForwardDctQ14Sse2(const CForwardDCT& engine, const int16_t* input, int16_t* output,
                       uint16_t count, const BlockKind* blockKinds,
                       const float* const* divisorTables) {
  const bool quantise = engine.zigZagOutput != 1;
  // Checked before the transform, so that a missing table leaves output untouched rather than
  // unquantised. Both tables are required even if every block is luma.
  if (quantise && !(blockKinds && divisorTables && divisorTables[0] && divisorTables[1])) return;

  const size_t blocks = dct::BlockCount(engine, count);
  dct::TransformBlocks(dct::ForwardQ14<I32x4>, input, output, blocks, InverseZigZagTable);
  if (!quantise) return;
  for (size_t block = 0; block < blocks; ++block) {
    // The kinds cover one group and repeat: with 6 blocksPerCall, block 8 has kind 2. The
    // remainder never divides by zero, since blocks is 0 unless blocksPerCall is positive.
    const bool luma = blockKinds[block % engine.blocksPerCall] == BlockKind::kLuma;
    // The coefficients are already in zig-zag order, so the divisors must be too.
    Quantise(output + block * kBlockEntries, divisorTables[luma ? 0 : 1]);
  }
}

int32_t COptFDCT_8Bit_FullRes_IEEE::SetMode(int32_t mode) {
  const bool avx2 = BestInstructionSet() == InstructionSet::kAvx2;
  // The instruction set matters to the Q15 mode alone; Q14 has a single SIMD kernel.
  ForwardDctKernel* const q15 = avx2 ? ForwardDctQ15Avx2 : ForwardDctQ15Sse2;
  kernel = mode == kQ15Mode ? q15 : ForwardDctQ14Sse2;
  return status::kOk;
}

int32_t COptFDCT_10Bit_FullRes_IEEE::Transform(const int16_t* input, int16_t* output,
                                               uint16_t count, const BlockKind* /*blockKinds*/,
                                               const float* const* /*divisorTables*/) {
  if (!initialised) return status::kNotInitialised;
  if (!input || !output) return status::kNullPointer;
  const size_t blocks = dct::BlockCount(*this, count);
  const bool zigZag = zigZagOutput == 1;
  dct::TransformBlocks(dct::Forward10Bit<I32x4>, input, output, blocks,
                       zigZag ? InverseZigZagTable : dct::RasterOrderTable);
  if (!zigZag) {  // three more fraction bits, which fit for samples of 10 bits
    for (size_t i = 0; i < blocks * kBlockEntries; ++i) {
      // The shift is done unsigned and cut back to 16 bits, so -5 becomes -40. A flat block of
      // -512 has a first coefficient of -4096, which gives -32768 and just fits.
      output[i] = static_cast<int16_t>(static_cast<uint16_t>(output[i]) << 3);
    }
  }
  return status::kOk;
}

}  // namespace imx
