// All the vector work of the SSE2 resamplers.
#include "engines/lanes.h"
#include "resampler/polyphase.h"

namespace imx {

int32_t DotProductSse2(const int16_t* samples, std::span<const int16_t> taps) {
  I32x4 sums{};
  for (size_t i = 0; i < taps.size(); i += 8) {
    sums += MulAddPairs(Load<I16x8>(samples + i), Load<I16x8>(&taps[i]));
  }
  sums += ShiftLanesDown<2>(sums);
  return sums[0] + sums[1];
}

}  // namespace imx
