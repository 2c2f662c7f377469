// The input stages, put together from a few steps.
#include "engines/dct/inverse_input.h"

#include <algorithm>
#include <cstdlib>

#include "engines/scan_order.h"

namespace imx::dct {
namespace {

// A first kind of this value gives every block the luma matrix.
constexpr BlockKind kAllLuma{4};

// Builds every input stage from small steps on a whole block: widen, weight, saturate, scale and
// reorder. The sequence of steps matters: a matrix applied before a reordering must be in the
// order of the levels, one applied afterwards in the new order, and the place of the saturation
// fixes the unit in which values are limited. Widening comes first so that products have 32 bits
// to grow into.
WorkBlock Widened(const int16_t* values) {
  WorkBlock block;
  std::copy_n(values, kBlockEntries, block.begin());
  return block;
}

WorkBlock Weighted(WorkBlock block, const int16_t* matrix) {
  for (int i = 0; i < kBlockEntries; ++i) block[i] *= matrix[i];
  return block;
}

WorkBlock Scaled(WorkBlock block, int32_t factor) {
  for (int32_t& value : block) value *= factor;
  return block;
}

// To a signed number of so many bits.
WorkBlock Saturated(WorkBlock block, int bits = 16) {
  // For 11 bits the limit is 1024, so values end up from -1024 to 1023.
  const int32_t limit = 1 << (bits - 1);
  for (int32_t& value : block) value = std::clamp(value, -limit, limit - 1);
  return block;
}

// A level of 2000 with a weight of 20 gives 40000, which becomes 32767.
WorkBlock Dequantised(const WorkBlock& levels, const int16_t* matrix) {
  return Saturated(Weighted(levels, matrix));
}

// Entry i goes to destinations[i], so the table must name each position once, or some entries of
// the result stay unwritten.
WorkBlock Moved(const WorkBlock& block, const CoefficientOrder& destinations) {
  WorkBlock moved;
  for (int i = 0; i < kBlockEntries; ++i) moved[destinations[i]] = block[i];
  return moved;
}

WorkBlock ScanToRaster(const WorkBlock& block) { return Moved(block, ZigZagScanTable); }
WorkBlock FromRaster(const WorkBlock& block) { return Moved(block, BitReverse6Table); }
WorkBlock FromScan(const WorkBlock& block) { return FromRaster(ScanToRaster(block)); }

// A block of whole units that needs no dequantising.
WorkBlock Plain(const int16_t* values, bool rasterOrder, int32_t unit) {
  const WorkBlock block = Scaled(Widened(values), unit);
  return rasterOrder ? FromRaster(block) : block;
}

// Most reduced-size engines take the blocks of field DCT in their own order only.
bool IsFrameBlockInRasterOrder(const InverseCall& call) {
  return call.params.rowOrderInput != 0 && !call.placement.fieldDct;
}

// ISO/IEC 13818-2 7.4.4, in sixteenths. The columns are summed as 16-bit lanes sum them; at worst
// that decides the toggle the other way.
void ControlMismatch(WorkBlock& block) {
  int32_t sum = 0;
  for (int column = 0; column < kBlockSize; ++column) {
    int32_t columnSum = 0;
    for (int row = 0; row < kBlockSize; ++row) columnSum += block[row * kBlockSize + column];
    sum += static_cast<int16_t>(columnSum);
  }
  // Toggles if the sum is even in whole units: 32 has bit 16 clear and toggles, 48 has it set and
  // does not. The absolute value drops fractions towards zero, so -8 counts as 0 and toggles.
  block.back() ^= ~std::abs(sum) & kMismatchBit;
}

WorkBlock ReadPortable(const InverseCall& call, int block, BlockKind kind, bool rasterOrder) {
  if (!call.Dequantises()) return Plain(call.Input(block), rasterOrder, 16);
  // Levels and matrix are both in raster order here, whatever rasterOrder says. Saturation acts on
  // whole units, before the change to sixteenths.
  return FromRaster(Scaled(Dequantised(Widened(call.Input(block)), call.Matrix(kind)), 16));
}

}  // namespace

WorkBlock ReadFullPortable(const InverseCall& call, int block, BlockKind kind) {
  return ReadPortable(call, block, kind, call.params.rowOrderInput != 0);
}

WorkBlock ReadReducedPortable(const InverseCall& call, int block, BlockKind kind) {
  return ReadPortable(call, block, kind, IsFrameBlockInRasterOrder(call));
}

WorkBlock ReadFullSimd(const InverseCall& call, int block, BlockKind kind) {
  const DctParams_t& params = call.params;
  WorkBlock values = Widened(call.Input(block));
  if (call.Dequantises()) values = Dequantised(values, call.Matrix(kind));
  if (params.permuteInput == kFlagSet) values = FromScan(values);
  if (params.rowOrderInput == kFlagSet) values = FromRaster(values);
  if (params.saturate == kFlagSet) {
    // With this flag the values are whole units. SimdSamples keeps one fraction bit when
    // signedOutput is 1, and the factor 8 halves the values to make up for it.
    values = Scaled(Saturated(values, 11), params.signedOutput == 1 ? 8 : 16);
  }
  // Has to follow the scaling, since bit 16 stands for one unit only in sixteenths.
  if (params.mismatchControl == kFlagSet) ControlMismatch(values);
  return values;
}

WorkBlock ReadReducedSimd(const InverseCall& call, int block, BlockKind kind) {
  const DctParams_t& params = call.params;
  if (!call.Dequantises()) return Plain(call.Input(block), params.rowOrderInput != 0, 16);
  const WorkBlock values = Dequantised(Widened(call.Input(block)), call.Matrix(kind));
  // Returns early, so saturate has no effect on permuted input.
  if (params.permuteInput == kFlagSet) return FromScan(values);
  return params.saturate == kFlagSet ? Scaled(Saturated(values, 11), 16) : values;
}

// Both full-size 10-bit engines saturate at 16 bits of whole units; this one keeps the eighths.
WorkBlock ReadFull10BitPortable(const InverseCall& call, int block, BlockKind kind) {
  if (!call.Dequantises()) {
    return Plain(call.Input(block), call.params.rowOrderInput == kFlagSet, 16);
  }
  const WorkBlock eighths = Weighted(ScanToRaster(Widened(call.Input(block))), call.Matrix(kind));
  // Three extra bits hold the eighths: a product of 20, or 2.5 units, becomes 40 sixteenths.
  return FromRaster(Scaled(Saturated(eighths, 16 + 3), 2));
}

WorkBlock ReadFull10BitSimd(const InverseCall& call, int block, BlockKind kind) {
  if (!call.Dequantises()) {
    return Plain(call.Input(block), call.params.rowOrderInput == kFlagSet, 16);
  }
  const int16_t* matrix = call.Matrix(call.Kind(0) == kAllLuma ? BlockKind::kLuma : kind);
  WorkBlock values = Weighted(Widened(call.Input(block)), matrix);
  // Drops the eighths, rounding down: 20 becomes 2 and then 32 sixteenths, where
  // ReadFull10BitPortable gives 40.
  for (int32_t& value : values) value >>= 3;
  return FromScan(Scaled(Saturated(values), 16));
}

WorkBlock ReadReduced10BitPortable(const InverseCall& call, int block, BlockKind kind) {
  if (!call.Dequantises()) return Plain(call.Input(block), IsFrameBlockInRasterOrder(call), 8);
  // Products are already in eighths, so nothing is scaled, and 16 bits limit them to just under
  // 4096 units.
  return FromRaster(Dequantised(ScanToRaster(Widened(call.Input(block))), call.Matrix(kind)));
}

WorkBlock ReadReduced10BitSimd(const InverseCall& call, int block, BlockKind kind) {
  if (!call.Dequantises()) return Plain(call.Input(block), IsFrameBlockInRasterOrder(call), 8);
  // The matrix is applied before the reordering, so it must be in zig-zag order like the levels.
  return FromScan(Dequantised(Widened(call.Input(block)), call.Matrix(kind)));
}

}  // namespace imx::dct
