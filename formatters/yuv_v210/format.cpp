/*
 * One v210 line is split into luma, Cb and Cr arrays, a pair at a time: load from the slot the
 * phase names, limit, store.
 */
#include "formatters/yuv_v210/format.h"

#include "formatters/common/sample_limits.h"

namespace imx {

V210BitPhase UnpackV210Line(const void* words, V210BitPhase phase, int16_t* luma, int16_t* cb,
                            int16_t* cr, uint32_t count, int16_t level, uint8_t bitDepth,
                            uint16_t lumaMin, uint16_t lumaMax, uint16_t chromaMin,
                            uint16_t chromaMax) {
  const SourceRow row{.samples = static_cast<const uint8_t*>(words),
                      .firstSlot = SlotOfPhase(phase)};
  const SampleLimits limits{bitDepth, level, lumaMin, lumaMax, chromaMin, chromaMax};
  for (size_t x = 0; x + 1 < count; x += 2) {
    const PixelPair pair = limits.Apply<YuvV210::kCodeBits>(YuvV210::LoadPair(row, x));
    luma[x] = pair.y0;
    luma[x + 1] = pair.y1;
    cb[x / 2] = pair.cb;
    cr[x / 2] = pair.cr;
  }
  // Two slots a pixel: 16 pixels from phase 0 use 32 slots, and 32 % 3 = 2 gives phase 20. The
  // caller must advance `words` itself.
  return (row.firstSlot + 2 * size_t{count}) % 3 * 10;
}

}  // namespace imx
