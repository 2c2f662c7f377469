// The portable forward DCT engines.
#include "engines/dct/forward_engines.h"

#include "engines/dct/forward_passes.h"

namespace imx {
namespace {

// Raster index 8v + u to position 8u + v, with the bits of v reversed.
constexpr CoefficientOrder TransposedOrderTable = [] {
  CoefficientOrder table{};
  for (int index = 0; index < kBlockEntries; ++index) {
    // The reversal of all six bits leaves the reversed v in the low three, so the remainder picks
    // out just that, while u moves up in its natural order. Raster index 10 (v = 1, u = 2) goes to
    // 2 * 8 + 4 = 20.
    table[index] = index % kBlockSize * kBlockSize + BitReverse6Table[index] % kBlockSize;
  }
  return table;
}();

}  // namespace

void ForwardDctQ15(const CForwardDCT& engine, const int16_t* input, int16_t* output, uint16_t count,
                   const BlockKind* /*blockKinds*/, const float* const* /*divisorTables*/) {
  // Each block is complete in a work block before any of it is written, which is what lets output
  // be input.
  dct::TransformBlocks(dct::ForwardQ15<int32_t>, input, output, dct::BlockCount(engine, count),
                       engine.zigZagOutput != 0 ? InverseZigZagTable : dct::RasterOrderTable);
}

void ForwardDctQ14(const CForwardDCT& engine, const int16_t* input, int16_t* output, uint16_t count,
                   const BlockKind* /*blockKinds*/, const float* const* /*divisorTables*/) {
  dct::TransformBlocks(dct::ForwardQ14<int32_t>, input, output, dct::BlockCount(engine, count),
                       engine.zigZagOutput != 0 ? InverseZigZagTable : TransposedOrderTable);
}

int32_t KernelForwardDct::Transform(const int16_t* input, int16_t* output, uint16_t count,
                                    const BlockKind* blockKinds,
                                    const float* const* divisorTables) {
  // Before Init, or with a null buffer, output stays untouched and the status is still kOk, unlike
  // in the 10-bit engines.
  if (initialised && input && output) {
    kernel(*this, input, output, count, blockKinds, divisorTables);
  }
  return status::kOk;
}

int32_t CBaseFDCT_8Bit_FullRes_IEEE::SetMode(int32_t mode) {
  // Only the pointer changes, so the choice holds from the next Transform on, and a later Init
  // keeps it.
  kernel = mode == kQ15Mode ? ForwardDctQ15 : ForwardDctQ14;
  return status::kOk;
}

int32_t CBaseFDCT_10Bit_FullRes_IEEE::Transform(const int16_t* input, int16_t* output,
                                                uint16_t count, const BlockKind* /*blockKinds*/,
                                                const float* const* /*divisorTables*/) {
  if (!initialised) return status::kNotInitialised;
  if (!input || !output) return status::kNullPointer;
  // A count of 2 with 6 blocksPerCall makes 12 blocks, or 768 coefficients.
  dct::TransformBlocks(dct::Forward10Bit<int32_t>, input, output, dct::BlockCount(*this, count),
                       zigZagOutput != 0 ? InverseZigZagTable : dct::RasterOrderTable);
  return status::kOk;
}

}  // namespace imx
