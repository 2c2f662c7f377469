/*
 * Vets a filter table once, at construction, and unpacks its pooled coefficients into 16-bit taps
 * for the dot product. `valid` keeps the verdict, and PadIn and RunPadded refuse work without it.
 * The table is held by reference, so it must outlive the filter.
 */
#include "resampler/polyphase.h"

#include <numeric>
#include <utility>

namespace imx {

int32_t DotProductPortable(const int16_t* samples, std::span<const int16_t> taps) {
  return std::inner_product(taps.begin(), taps.end(), samples, 0);
}

Polyphase::Polyphase(const QualityFilterDescriptor_t& descriptor, DotProduct dotProduct,
                     const CAlignedBuffer* workBlock)
    : table(descriptor),
      dot(dotProduct),
      block(workBlock),
      valid(table.phases >= 1 && table.phases <= QualityFilterDescriptor_t::kMaxPhases &&
            table.advance >= 1 && table.edge >= 0) {
  for (int32_t p = 0; valid && p < table.phases; ++p) valid = TakePhase(p);
}

bool Polyphase::PadIn(CAlignedBuffer& window, int64_t length, int64_t stride) {
  // `valid` is tested first because PaddedEntries divides by the phase count, which may be 0 in a
  // refused table.
  if (!valid || length < 1 || !window.Allocate(PaddedEntries(length, stride) * sizeof(int16_t))) {
    return false;
  }
  block = &window;
  return true;
}

// False for a phase that lies outside the pool, or whose coefficients do not fit 16 bits.
bool Polyphase::TakePhase(int32_t p) {
  const int32_t taps = std::max(table.taps[p], 0);
  const int32_t offset = table.offset[p];
  if (table.start[p] < 0 || offset < 0 || offset > std::ssize(table.pool) - taps) return false;

  const auto coefficients = std::span(table.pool).subspan(offset, taps);
  std::ranges::copy(coefficients, phases[p].taps.begin());
  // Rounds up to whole vectors: 5 taps count as 8, the last three being zeros from the
  // initialisation of `phases`. `reach` includes them, since their samples are read too.
  phases[p].count = (taps + 7) / 8 * 8;
  reach = std::max<int64_t>(reach, table.start[p] + phases[p].count);
  // The copy may have narrowed a value, but false here clears `valid`, so such taps are never
  // used.
  return std::ranges::all_of(coefficients, std::in_range<int16_t, int32_t>);
}

}  // namespace imx
