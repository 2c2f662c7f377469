// Blocks held in eight vectors of 16-bit lanes, a row to a vector. A 32-byte vector holds the same
// row of two blocks, one in each half; a 16-byte vector ignores the second block. Files built for
// AVX2 use these operations on 32-byte vectors only.
#pragma once

#include <array>
#include <cstdint>

#include "engines/dct/work_block.h"
#include "engines/lanes.h"

namespace imx::dct {

template <class V>
IMX_INLINE V LoadHalves(const void* first, [[maybe_unused]] const void* second) {
#ifdef __AVX2__
  return reinterpret_cast<V>(_mm256_set_m128i(Load<__m128i>(second), Load<__m128i>(first)));
#else
  return Load<V>(first);
#endif
}

// The same 16 bytes in every half.
template <class V>
IMX_INLINE V LoadRepeated(const void* address) {
#ifdef __AVX2__
  return reinterpret_cast<V>(_mm256_broadcastsi128_si256(Load<__m128i>(address)));
#else
  return Load<V>(address);
#endif
}

template <class V>
IMX_INLINE bool AnyBitSet(V v) {
#ifdef __AVX2__
  return !_mm256_testz_si256(reinterpret_cast<__m256i>(v), reinterpret_cast<__m256i>(v));
#else
  return _mm_movemask_epi8(reinterpret_cast<__m128i>(v == 0)) != 0xFFFF;
#endif
}

// The absolute values of signed 16-bit numbers.
template <UnsignedWords V>
IMX_INLINE V Magnitude(V v) {
#ifdef __AVX2__
  return As<uint16_t>(_mm256_abs_epi16(reinterpret_cast<__m256i>(v)));
#else
  return As<uint16_t>(Max(As<int16_t>(v), As<int16_t>(-v)));
#endif
}

// (a x b + 2^15) >> 16
template <class V>
IMX_INLINE V MulHighRounded(V a, V b) {
  return MulHigh(a, b) - (MulLow(a, b) >> 15);
}

#ifdef __AVX2__
// (a x b + 2^14) >> 15, in one instruction.
template <class V>
IMX_INLINE V MulQ15(V a, V b) {
  return As<int16_t>(
      _mm256_mulhrs_epi16(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}
#endif

// InterleaveLow and InterleaveHigh, moving lanes in groups as large as a Unit.
template <class Unit, class V>
IMX_INLINE V InterleaveLowAs(V a, V b) {
  return reinterpret_cast<V>(InterleaveLow(As<Unit>(a), As<Unit>(b)));
}

template <class Unit, class V>
IMX_INLINE V InterleaveHighAs(V a, V b) {
  return reinterpret_cast<V>(InterleaveHigh(As<Unit>(a), As<Unit>(b)));
}

// Transposes four rows of four pairs of lanes.
template <class V>
IMX_INLINE std::array<V, 4> TransposePairs(V a, V b, V c, V d) {
  const V abLow = InterleaveLowAs<uint32_t>(a, b);
  const V cdLow = InterleaveLowAs<uint32_t>(c, d);
  const V abHigh = InterleaveHighAs<uint32_t>(a, b);
  const V cdHigh = InterleaveHighAs<uint32_t>(c, d);
  return {InterleaveLowAs<uint64_t>(abLow, cdLow), InterleaveHighAs<uint64_t>(abLow, cdLow),
          InterleaveLowAs<uint64_t>(abHigh, cdHigh), InterleaveHighAs<uint64_t>(abHigh, cdHigh)};
}

template <class V>
IMX_INLINE Line<V> Transpose(const Line<V>& r) {
  const auto left = TransposePairs(InterleaveLow(r[0], r[1]), InterleaveLow(r[2], r[3]),
                                   InterleaveLow(r[4], r[5]), InterleaveLow(r[6], r[7]));
  const auto right = TransposePairs(InterleaveHigh(r[0], r[1]), InterleaveHigh(r[2], r[3]),
                                    InterleaveHigh(r[4], r[5]), InterleaveHigh(r[6], r[7]));
  return {left[0], left[1], left[2], left[3], right[0], right[1], right[2], right[3]};
}

}  // namespace imx::dct
