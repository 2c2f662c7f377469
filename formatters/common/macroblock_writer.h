// WriteMacroblock for every raster: the checks, and the samples that each planned line takes from
// the blocks. A family supplies the conversion and the store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engines/output_formatter.h"
#include "engines/pixels.h"

namespace imx {

struct WriteCall {
  uint16_t* blocks;
  void* destination;
  uint32_t count;
  MacroblockParams_t* params;
};

enum class Sizes { kFullOnly, kAll };

// What stands in the way of a call, if anything. Reduced sizes exist in one-field rasters alone.
int32_t CheckWrite(const CDCTOutputFormatter& formatter, const WriteCall& call, Sizes sizes);

// The parts of that check: a ready formatter and the call's pointers, then the size.
int32_t CheckCall(const CDCTOutputFormatter& formatter, const WriteCall& call);
int32_t CheckSize(const CDCTOutputFormatter& formatter, Sizes sizes);

// The first kPixels / 2 samples of a left and of a right block's row, side by side.
template <int kPixels>
IMX_INLINE U16x8 JoinReducedRows(const uint16_t* left, const uint16_t* right) {
  if constexpr (kPixels == 8) {
    return As<uint16_t>(U64x2{Load<uint64_t>(left), Load<uint64_t>(right)});
  }
  return As<uint16_t>(U32x4{Load<uint32_t>(left), Load<uint32_t>(right), 0, 0});
}

// One line of a decoded 4:2:2 macroblock. Samples are 8-bit values x 64.
struct YCbCrBlockLine {
  static constexpr size_t kSlotEntries = kMacroblockEntries;
  static constexpr std::array kUpperRoles{kY0, kY1, kCb0, kCr0};
  static constexpr std::array kLowerRoles{kY2, kY3, kCb1, kCr1};

  // Pixels x and x + 1.
  PixelPair Pair(size_t x) const {
    const uint16_t* luma = x < width / 2 ? rows[0] + x : rows[1] + (x - width / 2);
    return {luma[0], luma[1], rows[2][x / 2], rows[3][x / 2]};
  }

  // A reduced line fills only the first lanes of `left`, `cb` and `cr`.
  template <int kPixels = kMacroblockSize>
  IMX_INLINE PixelLanes Lanes() const {
    if constexpr (kPixels == kMacroblockSize) {
      return {Load<U16x8>(rows[0]), Load<U16x8>(rows[1]), Load<U16x8>(rows[2]),
              Load<U16x8>(rows[3])};
    } else {
      return {JoinReducedRows<kPixels>(rows[0], rows[1]), U16x8{}, LoadLow<U16x8>(rows[2]),
              LoadLow<U16x8>(rows[3])};
    }
  }

  std::array<const uint16_t*, 4> rows;
  size_t width;  // pixels
};

// One line of a decoded RGB 4:4:4 macroblock, which needs BlockOrderCode::kRgb.
struct RgbBlockLine {
  static constexpr size_t kSlotEntries = kRgbMacroblockEntries;
  static constexpr std::array kUpperRoles{kR0, kG0, kB0, kR1, kG1, kB1};
  static constexpr std::array kLowerRoles{kR2, kG2, kB2, kR3, kG3, kB3};

  RgbPixel Pixel(size_t x) const {
    const size_t side = x < width / 2 ? 0 : 3;
    const size_t i = x % (width / 2);
    return {rows[side][i], rows[side + 1][i], rows[side + 2][i]};
  }

  // Pixels 0 to 7, or 8 to 15. A reduced line fills only the first lanes of its left side.
  template <int kPixels = kMacroblockSize>
  IMX_INLINE RgbLanes Lanes(bool rightSide) const {
    const auto component = [&](size_t c) {
      if constexpr (kPixels == kMacroblockSize) return Load<U16x8>(rows[rightSide ? c + 3 : c]);
      return rightSide ? U16x8{} : JoinReducedRows<kPixels>(rows[c], rows[c + 3]);
    };
    return {component(0), component(1), component(2)};
  }

  std::array<const uint16_t*, 6> rows;
  size_t width;  // pixels
};

// Calls write(BlockLine, PlannedLine, x) for every line of every macroblock of the call, with x
// the line's first pixel counted from the call's destination.
template <class BlockLine, class Write>
IMX_INLINE void ForEachBlockLine(const Formatter& format, const WriteCall& call,
                                 const LinePlan& plan, Write write) {
  // Local copies: for all the compiler knows, a store into the raster could change the originals.
  constexpr size_t kRows = BlockLine::kUpperRoles.size();
  const size_t width = plan.width;
  const auto lines = plan.Lines();
  std::array<std::array<size_t, kRows>, 2> blockEntries;
  for (size_t i = 0; i < kRows; ++i) {
    blockEntries[0][i] = format.BlockEntry(BlockLine::kUpperRoles[i]);
    blockEntries[1][i] = format.BlockEntry(BlockLine::kLowerRoles[i]);
  }

  for (size_t k = 0; k < call.count; ++k) {
    const uint16_t* blocks = call.blocks + k * BlockLine::kSlotEntries;
    for (const PlannedLine& line : lines) {
      BlockLine samples{{}, width};
      for (size_t i = 0; i < kRows; ++i) {
        samples.rows[i] = blocks + line.entry + blockEntries[line.lowerBlocks][i];
      }
      write(samples, line, (k + line.beside) * width);
    }
  }
}

}  // namespace imx
