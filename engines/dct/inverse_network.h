// The eight-point inverse DCT of B. G. Lee (1984), which all inverse engines share. They differ in
// how its eleven multiplications round, and in the lanes on which it runs.
#pragma once

#include <array>
#include <cstdint>

#include "engines/dct/block_lanes.h"
#include "engines/lanes.h"

namespace imx::dct {

// Takes x to (((x >> before) x factor + rounding) >> 16) << after, without overflow.
struct Multiplier {
  int32_t factor = 0;
  int32_t rounding = 0;
  int before = 0;
  int after = 0;
};

inline constexpr int32_t kToNearest = 1 << 15;

// For a multiplier of 16 bits: factor = Whole x 2^16 + Fraction, with a signed Fraction.
IMX_INLINE constexpr int16_t Whole(Multiplier m) { return (m.factor + (1 << 15)) >> 16; }
IMX_INLINE constexpr int16_t Fraction(Multiplier m) { return static_cast<int16_t>(m.factor); }

IMX_INLINE int32_t Multiply(int32_t x, Multiplier m) {
  return static_cast<int32_t>((int64_t{x >> m.before} * m.factor + m.rounding) >> 16) << m.after;
}

// Splits x as the factor is split, which leaves only products of 16 bits by 16.
IMX_INLINE I32x4 Multiply(I32x4 x, Multiplier m) {
  x >>= m.before;
  const I32x4 high = MulAddPairs(As<int16_t>(x + (1 << 15)), BroadcastPair(0, Fraction(m)));
  const I32x4 low = MulAddPairs(As<int16_t>(x), BroadcastPair(Fraction(m), 0));
  return (x * Whole(m) + high + ((low + m.rounding) >> 16)) << m.after;
}

// The lanes hold signed values, and are unsigned only so that sums may wrap. The result is right
// modulo 2^16. The multiplier shifts nothing before; it truncates, or has an even factor and
// rounds to nearest.
template <UnsignedWords V>
IMX_INLINE V Multiply(V x, Multiplier m) {
  using Signed = Vector<int16_t, sizeof(V)>;
  const Signed value = As<int16_t>(x);
  uint16_t whole = Whole(m);
  Signed part = MulHigh(value, Broadcast<Signed>(Fraction(m)));
  if (m.rounding == kToNearest) {
#ifdef __AVX2__
    whole = m.factor >> 16;
    part = MulQ15(value, Broadcast<Signed>(m.factor % (1 << 16) / 2));
#else
    part = MulHighRounded(value, Broadcast<Signed>(Fraction(m)));
#endif
  }
  return (x * whole + As<uint16_t>(part)) << m.after;
}

// Each multiplier is 1 / (2 cos(k pi / 16)).
struct Network {
  Multiplier q, t0, t1;       // the even half: k = 4, 2, 6
  Multiplier p, r, g0, g1;    // the odd half: k = 4, 4, 2, 6
  Multiplier o0, o1, o2, o3;  // and its last stage: k = 1, 3, 5, 7
};

// The four-point transform of frequencies 0, 2, 1, 3, which is the even half of the eight-point.
template <class V>
IMX_INLINE std::array<V, 4> FourPoints(const Network& n, V a0, V a1, V a2, V a3) {
  const V q = Multiply(a3 + a2, n.q);
  const V t0 = Multiply(a2 + q, n.t0), t1 = Multiply(a2 - q, n.t1);
  const V s = a0 + a1, d = a0 - a1;
  return {s + t0, d + t1, d - t1, s - t0};
}

// From frequencies 0, 4, 2, 6, 1, 5, 3, 7 to positions 0 to 7, at twice the orthonormal scale.
// The first two inputs must have been divided by the square root of 2.
template <class V>
IMX_INLINE Line<V> EightPoints(const Network& n, const Line<V>& a) {
  const auto [e0, e1, e2, e3] = FourPoints(n, a[0], a[1], a[2], a[3]);

  const V b6 = a[6] + a[4];
  const V p = Multiply(a[5] + a[6], n.p), r = Multiply(a[7] + a[5] + b6, n.r);
  const V u0 = a[4] + p, u1 = a[4] - p;
  const V g0 = Multiply(b6 + r, n.g0), g1 = Multiply(b6 - r, n.g1);
  const V o0 = Multiply(u0 + g0, n.o0), o1 = Multiply(u1 + g1, n.o1);
  const V o2 = Multiply(u1 - g1, n.o2), o3 = Multiply(u0 - g0, n.o3);

  return {e0 + o0, e1 + o1, e2 + o2, e3 + o3, e3 - o3, e2 - o2, e1 - o1, e0 - o0};
}

}  // namespace imx::dct
