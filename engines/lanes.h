// Vectors of lanes, and names for the SSE2 operations that C++ has no operator for.
//
// The vectors are the compiler's own, so + - * & | ^ << >> and comparisons work lane by lane, with
// a scalar standing for itself in every lane. Signed lanes must not overflow, just like scalars.
//
// In a file built for AVX2 every operation also takes 32-byte vectors, and treats them as two
// independent 16-byte halves: a kernel written for one width serves both. Such a file must emit no
// function that another file emits too, or the linker may hand the AVX2 copy to everyone; what it
// shares with other files is IMX_INLINE.
#pragma once

#ifdef __AVX2__
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <type_traits>

#define IMX_INLINE [[gnu::always_inline]] inline

namespace imx {

template <class Lane, size_t kBytes>
struct VectorType {
  using Type [[gnu::vector_size(kBytes)]] = Lane;
};
template <class Lane, size_t kBytes = 16>
using Vector = typename VectorType<Lane, kBytes>::Type;

using I8x16 = Vector<int8_t>;
using U8x16 = Vector<uint8_t>;
using I16x8 = Vector<int16_t>;
using U16x8 = Vector<uint16_t>;
using I32x4 = Vector<int32_t>;
using U32x4 = Vector<uint32_t>;
using U64x2 = Vector<uint64_t>;
using F32x4 = Vector<float>;

template <class V>
using LaneOf = std::remove_cvref_t<decltype(V{}[0])>;

// The same bits, divided into other lanes.
template <class Lane, class V>
IMX_INLINE Vector<Lane, sizeof(V)> As(V v) {
  return reinterpret_cast<Vector<Lane, sizeof(V)>>(v);
}

template <class V>
IMX_INLINE V Broadcast(LaneOf<V> value) {
  return value - V{};
}

// Loads and stores ask for no alignment. They serve scalars too.
template <class V>
IMX_INLINE V Load(const void* address) {
  V v;
  __builtin_memcpy(&v, address, sizeof v);
  return v;
}

template <class V>
IMX_INLINE void Store(void* address, V v) {
  __builtin_memcpy(address, &v, sizeof v);
}

// The low eight bytes of a 16-byte vector; the rest is zero.
template <class V>
IMX_INLINE V LoadLow(const void* address) {
  return reinterpret_cast<V>(U64x2{Load<uint64_t>(address), 0});
}

template <class V>
IMX_INLINE void StoreLow(void* address, V v) {
  Store(address, As<uint64_t>(v)[0]);
}

template <class V>
inline constexpr int kHalves = sizeof(V) / 16;

// Each half to an address of its own; a 16-byte vector has only the first.
template <class V>
IMX_INLINE void StoreHalves(void* first, [[maybe_unused]] void* second, V v) {
#ifdef __AVX2__
  _mm256_storeu2_m128i(static_cast<__m128i_u*>(second), static_cast<__m128i_u*>(first),
                       reinterpret_cast<__m256i>(v));
#else
  Store(first, v);
#endif
}

// Two 16-byte vectors as the halves of a 32-byte V.
template <class V, class Half>
IMX_INLINE V JoinHalves(Half first, Half second) {
  return reinterpret_cast<V>(
      __builtin_shufflevector(As<uint64_t>(first), As<uint64_t>(second), 0, 1, 2, 3));
}

#ifdef __AVX2__
#define IMX_AVX2_ONLY(...) __VA_ARGS__
#else
#define IMX_AVX2_ONLY(...)
#endif

// clang-format off
#define IMX_LANE_FORM(Name, Result, Operand, bytes, Native, intrinsic)                         \
  IMX_INLINE Vector<Result, bytes> Name(Vector<Operand, bytes> a, Vector<Operand, bytes> b) { \
    return As<Result>(intrinsic(reinterpret_cast<Native>(a), reinterpret_cast<Native>(b)));    \
  }
#define IMX_LANE_OPERATION(Name, Result, Operand, suffix)        \
  IMX_LANE_FORM(Name, Result, Operand, 16, __m128i, _mm_##suffix) \
  IMX_AVX2_ONLY(IMX_LANE_FORM(Name, Result, Operand, 32, __m256i, _mm256_##suffix))

//                 name              result    operands  instruction
IMX_LANE_OPERATION(Min,              uint8_t,  uint8_t,  min_epu8)
IMX_LANE_OPERATION(Max,              uint8_t,  uint8_t,  max_epu8)
IMX_LANE_OPERATION(Min,              int16_t,  int16_t,  min_epi16)
IMX_LANE_OPERATION(Max,              int16_t,  int16_t,  max_epi16)
IMX_LANE_OPERATION(AddSaturated,     uint8_t,  uint8_t,  adds_epu8)
IMX_LANE_OPERATION(AddSaturated,     int16_t,  int16_t,  adds_epi16)
IMX_LANE_OPERATION(AddSaturated,     uint16_t, uint16_t, adds_epu16)
IMX_LANE_OPERATION(SubSaturated,     uint8_t,  uint8_t,  subs_epu8)
IMX_LANE_OPERATION(SubSaturated,     int16_t,  int16_t,  subs_epi16)
IMX_LANE_OPERATION(SubSaturated,     uint16_t, uint16_t, subs_epu16)
// (a + b + 1) >> 1, without overflow.
IMX_LANE_OPERATION(Average,          uint8_t,  uint8_t,  avg_epu8)
IMX_LANE_OPERATION(Average,          uint16_t, uint16_t, avg_epu16)
// The low and the high 16 bits of a x b.
IMX_LANE_OPERATION(MulLow,           int16_t,  int16_t,  mullo_epi16)
IMX_LANE_OPERATION(MulHigh,          int16_t,  int16_t,  mulhi_epi16)
IMX_LANE_OPERATION(MulHigh,          uint16_t, uint16_t, mulhi_epu16)
// a[2i] x b[2i] + a[2i + 1] x b[2i + 1].
IMX_LANE_OPERATION(MulAddPairs,      int32_t,  int16_t,  madd_epi16)
// The lanes of a, then those of b, saturated to half their width.
IMX_LANE_OPERATION(PackSigned,       int16_t,  int32_t,  packs_epi32)
IMX_LANE_OPERATION(PackSigned,       int8_t,   int16_t,  packs_epi16)
IMX_LANE_OPERATION(PackUnsigned,     uint8_t,  int16_t,  packus_epi16)
// a[0] b[0] a[1] b[1] ... from the low halves of a and b, and the same from their high halves.
#define IMX_INTERLEAVE(Lane, bits)                                  \
  IMX_LANE_OPERATION(InterleaveLow, Lane, Lane, unpacklo_epi##bits) \
  IMX_LANE_OPERATION(InterleaveHigh, Lane, Lane, unpackhi_epi##bits)
IMX_INTERLEAVE(uint8_t, 8)
IMX_INTERLEAVE(int16_t, 16)
IMX_INTERLEAVE(uint16_t, 16)
IMX_INTERLEAVE(int32_t, 32)
IMX_INTERLEAVE(uint32_t, 32)
IMX_INTERLEAVE(uint64_t, 64)
// clang-format on

#undef IMX_INTERLEAVE
#undef IMX_LANE_OPERATION
#undef IMX_LANE_FORM
#undef IMX_AVX2_ONLY

template <class V>
concept UnsignedWords = std::is_same_v<LaneOf<V>, uint16_t>;

// SSE2 has no unsigned 16-bit minimum or maximum.
template <UnsignedWords V>
IMX_INLINE V Min(V a, V b) {
  return a - SubSaturated(a, b);
}

template <UnsignedWords V>
IMX_INLINE V Max(V a, V b) {
  return b + SubSaturated(a, b);
}

// Where the limits cross, the upper one wins.
template <class V>
IMX_INLINE V Clamp(V v, LaneOf<V> low, LaneOf<V> high) {
  return Min(Max(v, Broadcast<V>(low)), Broadcast<V>(high));
}

// The factors for MulAddPairs: `even` in every even lane and `odd` in every odd one.
template <class V = I16x8>
IMX_INLINE V BroadcastPair(int16_t even, int16_t odd) {
  const uint32_t pair = static_cast<uint16_t>(even) | uint32_t{static_cast<uint16_t>(odd)} << 16;
  return As<int16_t>(Broadcast<Vector<uint32_t, sizeof(V)>>(pair));
}

// The even 16-bit lanes of a, then those of b; and the same for the odd lanes.
template <class V>
IMX_INLINE V EvenLanes(V a, V b) {
  return As<LaneOf<V>>(PackSigned(As<int32_t>(As<uint32_t>(a) << 16) >> 16,
                                  As<int32_t>(As<uint32_t>(b) << 16) >> 16));
}

template <class V>
IMX_INLINE V OddLanes(V a, V b) {
  return As<LaneOf<V>>(PackSigned(As<int32_t>(a) >> 16, As<int32_t>(b) >> 16));
}

// One instruction, from memory too; the compiler's own ways to fill a vector take about three.
template <int kLane>
IMX_INLINE U16x8 WithLane(U16x8 v, uint16_t value) {
  return As<uint16_t>(_mm_insert_epi16(reinterpret_cast<__m128i>(v), value, kLane));
}

// The top bit of each byte, lane 0 lowest: the result of a comparison as a set.
IMX_INLINE uint32_t SignBits(I8x16 v) { return _mm_movemask_epi8(reinterpret_cast<__m128i>(v)); }

// Moves the lanes of a 16-byte vector towards lane 0, or away from it; zeros come in.
template <int kLanes, class V>
IMX_INLINE V ShiftLanesDown(V v) {
  return reinterpret_cast<V>(
      _mm_srli_si128(reinterpret_cast<__m128i>(v), kLanes * sizeof(LaneOf<V>)));
}

template <int kLanes, class V>
IMX_INLINE V ShiftLanesUp(V v) {
  return reinterpret_cast<V>(
      _mm_slli_si128(reinterpret_cast<__m128i>(v), kLanes * sizeof(LaneOf<V>)));
}

}  // namespace imx
