// The memory in which macroblocks wait between the slice decoders and the raster.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Source/MPEG2IMX/frame_format.h"
#include "engines/blocks.h"

namespace imx {

struct DecoderWorkArea {
  // The samples of one macroblock. A formatter that is pointed two blocks into it still finds a
  // whole macroblock's room.
  alignas(32) std::array<uint16_t, kMacroblockEntries + 2 * kBlockEntries> outputSlot;

  // One row of macroblocks, for the SIMD path: their levels in the inverse DCT's order.
  std::array<CoefficientBlockBuffer, kMbColumns> coefficientRow;
  std::array<uint8_t, kMbColumns> quantiserScales;
  std::array<bool, kMbColumns> fieldDctFlags;
};

// Only a hint, so the bytes need not exist.
inline void PrefetchBuffer(const void* buffer, size_t bytes) {
  for (size_t offset = 0; offset < bytes; offset += 32) {
    __builtin_prefetch(static_cast<const uint8_t*>(buffer) + offset, 0, 0);
  }
}

// Zeroes a block while the stream that is to fill it arrives in the cache.
inline void ClearWorkBlock(void* block, size_t bytes, const void* stream) {
  PrefetchBuffer(stream, 400);
  std::memset(block, 0, bytes);
}

}  // namespace imx
