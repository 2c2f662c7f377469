// The memory in which macroblocks wait between the slice decoders and the raster.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "Source/MPEG2IMX/frame_format.h"
#include "engines/blocks.h"

namespace imx {

// A slice on its way through the SIMD path. Positions are in bits from the start of the frame.
struct SliceLevels {
  // In the inverse DCT's order: the AC levels, and 32 x (DC value - 512). The last entry is spare.
  alignas(32) std::array<int16_t, kMacroblockEntries + 1> levels;
  uint8_t quantiserScale;
  bool fieldDct;
  bool broken;  // a block breaks the syntax

  uint32_t startCodeAt;
  uint32_t blocksAt;
  uint32_t endAt;
};

struct DecoderWorkArea {
  // The samples of one macroblock. A formatter that is pointed two blocks into it still finds a
  // whole macroblock's room.
  alignas(32) std::array<uint16_t, kMacroblockEntries + 2 * kBlockEntries> outputSlot;

  std::array<SliceLevels, kMbColumns> coefficientRow;
};

inline void PrefetchBuffer(std::span<const uint8_t> buffer) {
  for (size_t offset = 0; offset < buffer.size(); offset += 32) {
    __builtin_prefetch(&buffer[offset], /*rw=*/0, /*locality=*/0);
  }
}

// Zeroes a block while the first bytes of the stream that is to fill it arrive in the cache.
inline void ClearWorkBlock(std::span<std::byte> block, std::span<const uint8_t> stream) {
  PrefetchBuffer(stream.first(std::min<size_t>(stream.size(), 400)));
  std::memset(block.data(), 0, block.size());
}

}  // namespace imx
