// YUV_V210: 10-bit 4:2:2 YCbCr, always in the order Cb Y0 Cr Y1. The samples of a row fill the
// three slots of one 32-bit word after another, at bits 0, 10 and 20; bits 30 and 31 are zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "formatters/common/ycbcr_raster.h"

namespace imx {

// The bit position of a run's first sample in its word: 0, 10 or 20.
using V210BitPhase = uint32_t;

// Stores `count` 10-bit samples from slot `slot` of the word at `words` on. Slots outside the run
// keep their samples, so neighbouring runs can be written in any order.
inline void PackV210Run(uint8_t* words, size_t slot, const uint16_t* samples, size_t count) {
  for (size_t first = 0; first < slot + count; first += 3, words += 4) {
    uint32_t word = 0;
    uint32_t kept = 0;
    for (size_t i = 0; i < 3; ++i) {
      if (first + i >= slot && first + i < slot + count) {
        word |= uint32_t{samples[first + i - slot]} << 10 * i;
      } else {
        kept |= 1023u << 10 * i;
      }
    }
    Store(words, kept != 0 ? word | (Load<uint32_t>(words) & kept) : word);
  }
}

struct YuvV210 : YCbCrFormat<1> {
  static constexpr int kCodeBits = 10;
  static constexpr bool kV210 = true;

  static PixelPair LoadPair(const SourceRow& row, size_t x) {
    const auto sample = [&](size_t i) -> int32_t {
      const size_t slot = row.firstSlot + 2 * x + i;
      return Load<uint32_t>(row.samples + slot / 3 * 4) >> slot % 3 * 10 & 1023;
    };
    return {sample(1), sample(3), sample(0), sample(2)};
  }

  static void StorePair(const TargetRow& row, size_t x, PixelPair pair) {
    const auto code = [](int32_t v) { return static_cast<uint16_t>(v & 1023); };
    const std::array samples{code(pair.cb), code(pair.y0), code(pair.cr), code(pair.y1)};
    const size_t slot = row.firstSlot + 2 * x;
    PackV210Run(row.samples + slot / 3 * 4, slot % 3, samples.data(), samples.size());
  }

  IMX_INLINE static PixelLanes LoadLanes(const SourceRow& row, size_t x) {
    const size_t slot = row.firstSlot + 2 * x;
    const uint8_t* words = row.samples + slot / 3 * 4;
    switch (slot % 3) {
      case 0: return LoadFromSlot<0>(words);
      case 1: return LoadFromSlot<1>(words);
      default: return LoadFromSlot<2>(words);
    }
  }

  // The first kPixels of them; every lane must be at most 1023.
  template <int kPixels = 16>
  IMX_INLINE static void StoreLanes(const TargetRow& row, size_t x, const PixelLanes& pixels) {
    if constexpr (kPixels < 16) {
      for (size_t i = 0; i < kPixels / 2; ++i) {
        StorePair(row, x + 2 * i,
                  {pixels.left[2 * i], pixels.left[2 * i + 1], pixels.cb[i], pixels.cr[i]});
      }
      return;
    }
    const size_t slot = row.firstSlot + 2 * x;
    uint8_t* words = row.samples + slot / 3 * 4;
    const SampleStream stream = Interleave(pixels, true);
    switch (slot % 3) {
      case 0: return StoreFromSlot<0>(words, stream);
      case 1: return StoreFromSlot<1>(words, stream);
      default: return StoreFromSlot<2>(words, stream);
    }
  }

 private:
  // Eight samples, kStep slots apart. Slot s of a word lies within the two bytes from its byte s
  // on, 2s bits up: a multiply moves it to the top of its lane.
  template <size_t kFirst, size_t kStep, size_t... kLane>
  IMX_INLINE static U16x8 Gather(const uint8_t* words, std::index_sequence<kLane...> /*lanes*/) {
    constexpr auto kSlot = [](size_t lane) { return kFirst + kStep * lane; };
    constexpr auto kByte = [](size_t slot) { return slot / 3 * 4 + slot % 3; };
    U16x8 bytes{};
    ((bytes = WithLane<kLane>(bytes, Load<uint16_t>(words + kByte(kSlot(kLane))))), ...);
    return bytes * U16x8{64 >> 2 * (kSlot(kLane) % 3)...} >> 6;
  }

  template <size_t kSlot>
  IMX_INLINE static PixelLanes LoadFromSlot(const uint8_t* words) {
    constexpr std::make_index_sequence<8> kLanes;
    return {Gather<kSlot + 1, 2>(words, kLanes), Gather<kSlot + 17, 2>(words, kLanes),
            Gather<kSlot, 4>(words, kLanes), Gather<kSlot + 2, 4>(words, kLanes)};
  }

  // Samples kFirst to kFirst + 7 of the stream, which has zeros before and after it.
  template <int kFirst>
  IMX_INLINE static U32x4 Window(const SampleStream& stream) {
    constexpr int kVector = kFirst >> 3;
    constexpr int kLane = kFirst & 7;
    const auto at = [&](size_t i) { return i < stream.size() ? stream[i] : U16x8{}; };
    return As<uint32_t>(ShiftLanesDown<kLane>(at(kVector)) |
                        ShiftLanesUp<8 - kLane>(at(kVector + 1)));
  }

  // Samples kFirst to kFirst + 11. Of three pairs of samples, the first goes into one word and the
  // last into the next; the middle pair is split between them.
  template <int kFirst>
  IMX_INLINE static U32x4 FourWords(const SampleStream& stream) {
    const U32x4 a = Window<kFirst>(stream);
    const U32x4 b = Window<kFirst + 4>(stream);
    const U32x4 whole = __builtin_shufflevector(a, b, 0, 2, 5, 7);
    const U32x4 split = __builtin_shufflevector(a, b, 1, 1, 6, 6);
    const U32x4 joined = As<uint32_t>(MulAddPairs(As<int16_t>(whole), BroadcastPair(1, 1 << 10)));
    constexpr U32x4 kEven{~0u, 0, ~0u, 0};
    return ((joined | split << 20) & kEven) | ((joined << 10 | split >> 16) & ~kEven);
  }

  // PackV210Run for 32 samples. They touch eleven or twelve words, so the last four may overlap
  // the middle four.
  template <int kSlot>
  IMX_INLINE static void StoreFromSlot(uint8_t* words, const SampleStream& stream) {
    constexpr int kLastWord = (kSlot + 31) / 3;
    constexpr uint32_t kKeptBefore = (1u << 10 * kSlot) - 1;
    // The slots above the run's last, but not bits 30 and 31.
    constexpr uint32_t kKeptAfter = (1u << 30) - (1u << 10 * ((kSlot + 31) % 3 + 1));
    const U32x4 before{Load<uint32_t>(words) & kKeptBefore};
    const U32x4 after = ShiftLanesUp<3>(U32x4{Load<uint32_t>(words + 4 * kLastWord) & kKeptAfter});
    Store(words, FourWords<-kSlot>(stream) | before);
    Store(words + 16, FourWords<12 - kSlot>(stream));
    Store(words + 4 * (kLastWord - 3), FourWords<3 * (kLastWord - 3) - kSlot>(stream) | after);
  }
};

// Converts `count` pixels, an even number, to limited samples of `bitDepth` bits less `level`.
// Returns the phase of the sample after them.
V210BitPhase UnpackV210Line(const void* words, V210BitPhase phase, int16_t* luma, int16_t* cb,
                            int16_t* cr, uint32_t count, int16_t level, uint8_t bitDepth,
                            uint16_t lumaMin, uint16_t lumaMax, uint16_t chromaMin,
                            uint16_t chromaMax);

}  // namespace imx
