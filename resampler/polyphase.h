// The one filter behind every resampling that is not streamed: it pads a line, then takes one dot
// product for each output.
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
  // A line is padded in `workBlock` if it fits there, and otherwise in memory of the call's own.
  Polyphase(const QualityFilterDescriptor_t& descriptor, DotProduct dotProduct,
            const CAlignedBuffer* workBlock = nullptr);

  // Filters sample(0) to sample(length - 1), each within -512..511, and calls store(index, sum)
  // for each output. The first and the last sample repeat beyond the ends of the line.
  template <class Sample, class Store>
  uint32_t Run(int64_t length, Sample sample, Store store) const {
    const auto padded = [&](int64_t i) {
      return sample(std::clamp<int64_t>(i - table.edge, 0, length - 1));
    };
    return RunPadded(length, table.advance, padded, store);
  }

  // The same for a line with a padding of its own, whose groups lie `stride` entries apart.
  template <class Padded, class Store>
  uint32_t RunPadded(int64_t length, int64_t stride, Padded padded, Store store) const {
    if (!valid || length < 1) return status::kNotSupported;
    const int64_t groups = table.Outputs(length) / table.phases;
    const int64_t entries = (groups - 1) * stride + reach;

    CAlignedBuffer own;
    const size_t bytes = entries * sizeof(int16_t);
    const bool fits = block != nullptr && block->Size() >= bytes;
    if (!fits && !own.Allocate(bytes)) return status::kNotSupported;
    auto* line = (fits ? *block : own).Data<int16_t>();
    for (int64_t i = 0; i < entries; ++i) line[i] = padded(i);

    for (int64_t group = 0; group < groups; ++group) {
      for (int32_t p = 0; p < table.phases; ++p) {
        const Phase& phase = phases[p];
        store(group * table.phases + p,
              dot(line + group * stride + table.start[p], {phase.taps.data(), phase.count}));
      }
    }
    return status::kOk;
  }

 private:
  struct Phase {
    std::array<int16_t, QualityFilterDescriptor_t::kPoolSize + 1> taps;
    size_t count;  // with the zeros that fill the last vector
  };

  bool TakePhase(int32_t p);

  const QualityFilterDescriptor_t& table;
  DotProduct dot;
  const CAlignedBuffer* block;
  std::array<Phase, QualityFilterDescriptor_t::kMaxPhases> phases{};
  int64_t reach = 0;  // entries that a group reads
  bool valid;
};

}  // namespace imx
