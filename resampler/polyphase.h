// The one filter behind every resampling that is not streamed: one dot product for each output,
// over a padded copy of the line or over samples gathered for that output alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "engines/aligned_buffer.h"
#include "engines/status.h"
#include "resampler/filter_tables.h"

namespace imx {

// The taps come in whole vectors of eight.
using DotProduct = int32_t (*)(const int16_t* samples, std::span<const int16_t> taps);
int32_t DotProductPortable(const int16_t* samples, std::span<const int16_t> taps);
int32_t DotProductSse2(const int16_t* samples, std::span<const int16_t> taps);

template <int kFractionBits>
constexpr uint8_t RoundToByte(int32_t sum) {
  return std::clamp((sum + (1 << (kFractionBits - 1))) >> kFractionBits, 0, 255);
}

class Polyphase {
 public:
  // A line is padded in `workBlock` where it fits. Otherwise each output gathers its own samples,
  // so that filtering never needs the heap.
  Polyphase(const QualityFilterDescriptor_t& descriptor, DotProduct dotProduct,
            const CAlignedBuffer* workBlock = nullptr);

  // Allocates `window` to hold the padding of a line, and pads there from now on. False where the
  // heap refuses it, or the filter cannot take such a line.
  bool PadIn(CAlignedBuffer& window, int64_t length, int64_t stride);

  // Filters sample(0) to sample(length - 1), each within -512..511, and calls store(index, sum)
  // for each output. The first and the last sample repeat beyond the ends of the line.
  template <class Sample, class Store>
  uint32_t Run(int64_t length, Sample sample, Store store) const {
    const auto padded = [&](int64_t i) {
      return sample(std::clamp<int64_t>(i - table.edge, 0, length - 1));
    };
    return RunPadded(length, table.advance, padded, store);
  }

  // The same for a line with a padding of its own, defined at every entry from 0 on, whose groups
  // lie `stride` entries apart.
  template <class Padded, class Store>
  uint32_t RunPadded(int64_t length, int64_t stride, Padded padded, Store store) const {
    if (!valid || length < 1) return status::kNotSupported;
    const int64_t groups = table.Outputs(length) / table.phases;
    const int64_t entries = PaddedEntries(length, stride);
    if (block == nullptr || block->Size() < entries * sizeof(int16_t)) {
      return Filter(groups, stride, store, [&](int64_t at, const Phase& phase) {
        alignas(16) decltype(Phase::taps) window;
        for (size_t i = 0; i < phase.count; ++i) window[i] = padded(at + static_cast<int64_t>(i));
        return dot(window.data(), {phase.taps.data(), phase.count});
      });
    }
    auto* line = block->Data<int16_t>();
    for (int64_t i = 0; i < entries; ++i) line[i] = padded(i);
    return Filter(groups, stride, store, [&](int64_t at, const Phase& phase) {
      return dot(line + at, {phase.taps.data(), phase.count});
    });
  }

 private:
  struct Phase {
    std::array<int16_t, QualityFilterDescriptor_t::kPoolSize + 1> taps;
    size_t count;  // with the zeros that fill the last vector
  };

  bool TakePhase(int32_t p);

  int64_t PaddedEntries(int64_t length, int64_t stride) const {
    return (table.Outputs(length) / table.phases - 1) * stride + reach;
  }

  // sum(entry, phase) is the dot product of a phase's taps with the padding from `entry` on.
  template <class Store, class Sum>
  uint32_t Filter(int64_t groups, int64_t stride, Store store, Sum sum) const {
    for (int64_t group = 0; group < groups; ++group) {
      for (int32_t p = 0; p < table.phases; ++p) {
        store(group * table.phases + p, sum(group * stride + table.start[p], phases[p]));
      }
    }
    return status::kOk;
  }

  const QualityFilterDescriptor_t& table;
  DotProduct dot;
  const CAlignedBuffer* block;
  std::array<Phase, QualityFilterDescriptor_t::kMaxPhases> phases{};
  int64_t reach = 0;  // entries that a group reads
  bool valid;
};

}  // namespace imx
