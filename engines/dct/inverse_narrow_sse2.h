// The inverse transforms in 16-bit lanes, for either width of vector.
//
// Sums may wrap as long as every value that is multiplied or stored is truly within 16 bits. Each
// step that could break this leaves a mark in `risk`, and marked blocks are not stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engines/dct/block_lanes.h"
#include "engines/dct/inverse_arithmetic.h"
#include "engines/dct/inverse_input.h"
#include "engines/dct/inverse_narrow.h"

namespace imx::dct {

template <size_t kBytes>
class InverseLanes {
 public:
  // Starts a macroblock's blocks before it finishes any: a whole transform is too long a chain for
  // the processor to overlap with the next.
  IMX_INLINE static void FullSize(const InverseCall& call) {
    for (int block = 0; block < call.blockCount;) {
      HalfDone started[kBlocksPerMacroblock];
      int count = 0;
      while (count < kBlocksPerMacroblock && block < call.blockCount) {
        const Batch batch = NextBatch(call, block, kHalves<Words>);
        if (batch.kind != BlockKind::kSkipped) StartFullSize(call, batch, started[count++]);
        block = batch.last + 1;
      }
      for (int i = 0; i < count; ++i) {
        if (!TryFinishFullSize(call, started[i])) RunWide(FullSizeWide, call, started[i].batch);
      }
    }
  }

  // Only four columns reach the vertical pass, so it takes twice as many blocks.
  IMX_INLINE static void ReducedSize(const InverseCall& call) {
    for (int block = 0; block < call.blockCount;) {
      const Batch batch = NextBatch(call, block, 2 * kHalves<Words>);
      if (batch.kind != BlockKind::kSkipped) {
        const bool stored = batch.kind == BlockKind::kLuma
                                ? TryReducedSize<kReducedLumaSimd>(call, batch)
                                : TryReducedSize<kReducedChromaSimd>(call, batch);
        if (!stored) RunWide(ReducedSizeWide, call, batch);
      }
      block = batch.last + 1;
    }
  }

 private:
  using Words = Vector<uint16_t, kBytes>;  // signed values that may wrap
  using Signed = Vector<int16_t, kBytes>;
  using Sums = Vector<int32_t, kBytes>;

  // Consecutive blocks that are all luma, all chroma or all skipped. In a short batch the last
  // block fills the spare lanes.
  struct Batch {
    int first, last;
    BlockKind kind;
    IMX_INLINE int operator[](int i) const { return first + i < last ? first + i : last; }
  };

  IMX_INLINE static Batch NextBatch(const InverseCall& call, int first, int most) {
    Batch batch{first, first, call.Kind(first)};
    for (int i = 1; i < most && first + i < call.blockCount; ++i) {
      const BlockKind next = call.Kind(first + i);
      if (batch.kind > BlockKind::kLuma ? next <= BlockKind::kLuma : next != batch.kind) break;
      batch.last = first + i;
    }
    return batch;
  }

  IMX_INLINE static void RunWide(decltype(FullSizeWide)& wide, const InverseCall& call,
                                 Batch batch) {
    for (int block = batch.first; block <= batch.last; ++block) wide(call, block, batch.kind);
  }

  // Overflow.

  // Every value that EightPoints multiplies or returns is a weighted sum of its inputs, in which
  // inputs 0, 1, 3 and 7 weigh at most 1 and the others less than 2. The margin covers the
  // rounding.
  IMX_INLINE static Words Excess(Words once, Words twice) {
    constexpr uint16_t kLimit = INT16_MAX - 255;
    return SubSaturated(AddSaturated(AddSaturated(once, twice), twice), Broadcast<Words>(kLimit));
  }

  template <class... Rest>
  IMX_INLINE static Words Magnitudes(Words first, Rest... rest) {
    Words sum = Magnitude(first);
    ((sum = AddSaturated(sum, Magnitude(rest))), ...);
    return sum;
  }

  IMX_INLINE static Words EightPointRisk(const Line<Words>& a) {
    return Excess(Magnitudes(a[0], a[1], a[3], a[7]), Magnitudes(a[2], a[4], a[5], a[6]));
  }

  IMX_INLINE static Words LowPassRisk(const Line<Words>& a) {
    return Excess(Magnitudes(a[0], a[2], a[6]), Magnitudes(a[4]));
  }

  // The steps of a transform.

  IMX_INLINE static Words Dequantise(const InverseCall& call, BlockKind kind, int first, int second,
                                     int row, Words& risk) {
    const int offset = row * kBlockSize;
    const auto levels = LoadHalves<Signed>(call.Input(first) + offset, call.Input(second) + offset);
    const auto weights = LoadRepeated<Signed>(call.Matrix(kind) + offset);
#ifdef __AVX2__
    risk |= As<uint16_t>(MulQ15(levels, weights));  // zero if the product fits 15 bits
#else
    risk |= As<uint16_t>(MulHighRounded(levels, weights));  // zero if it fits 16 bits
#endif
    return As<uint16_t>(MulLow(levels, weights));
  }

  // `left` in the first two lanes of each half, and `right` in the other six.
  IMX_INLINE static Signed ByColumn(int16_t left, int16_t right) {
    const int16_t lanes[] = {left, left, right, right, right, right, right, right,
                             left, left, right, right, right, right, right, right};
    return Load<Signed>(lanes);
  }

  // What mismatch control toggles in the last row.
  IMX_INLINE static Words MismatchToggle(const Line<Words>& r) {
    const Words columns = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
    Sums sum = MulAddPairs(As<int16_t>(columns), Broadcast<Signed>(1));
    sum += InterleaveLowAs<uint64_t>(sum, sum);
    sum += As<int32_t>(As<uint64_t>(sum) << 32);  // complete in the last lane of each half
    const auto magnitude = As<uint32_t>(sum < 0 ? -sum : sum);
    static constexpr uint16_t kLastLane[] = {0, 0, 0, 0, 0, 0, 0, kMismatchBit};
    return ~As<uint16_t>(magnitude << 16) & LoadRepeated<Words>(kLastLane);
  }

  // The factors of kFullSimd are too large for a lane, but what they take away is not.
  IMX_INLINE static Words FullSizePrescale(Words values, int row) {
    const auto& [left, right] = kFullSimd.prescale.factors[row];
    const Signed removed = ByColumn(65536 - left, 65536 - right);
#ifdef __AVX2__
    if (left % 2 == 0) return values - As<uint16_t>(MulQ15(As<int16_t>(values), removed >> 1));
#endif
    return values - As<uint16_t>(MulHighRounded(As<int16_t>(values), removed));
  }

  // Lifts the range of entries to the top of the lanes, where saturation is the upper clamp.
  IMX_INLINE static Words Entries(Words line, int32_t rounding) {
    constexpr int16_t kLift = 256 * 64;
    const Signed lifted =
        AddSaturated(As<int16_t>(line), Broadcast<Signed>(kLift + 128 * 64 + rounding));
    return As<uint16_t>(Max(lifted, Broadcast<Signed>(kLift))) & (255 * 64);
  }

  struct HalfDone {
    Line<Words> columns;
    Words risk;
    Batch batch;
  };

  IMX_INLINE static void StartFullSize(const InverseCall& call, Batch batch, HalfDone& result) {
    Words risk{};
    Line<Words> rows;
    for (int row = 0; row < kBlockSize; ++row) {
      rows[row] = Dequantise(call, batch.kind, batch.first, batch.last, row, risk);
    }
    if (call.params.mismatchControl == kFlagSet) rows[7] ^= MismatchToggle(rows);
    for (int row = 0; row < kBlockSize; ++row) rows[row] = FullSizePrescale(rows[row], row);
    result = {HorizontalPass<kFullSimd>(rows), risk | EightPointRisk(rows), batch};
  }

  IMX_INLINE static bool TryFinishFullSize(const InverseCall& call, const HalfDone& work) {
    Line<Words> rows = Transpose(work.columns);
    if (AnyBitSet(work.risk | EightPointRisk(rows))) return false;
    rows = EightPoints(kFullSimd.vertical, rows);

    uint16_t* const first = call.Output(work.batch.first);
    uint16_t* const second = call.Output(work.batch.last);
    for (int y = 0; y < kBlockSize; ++y) {
      StoreHalves(first + y * kBlockSize, second + y * kBlockSize,
                  Entries(rows[y], kFullSimd.rounding[y]));
    }
    return true;
  }

  // The four columns of a block in each half.
  template <const Arithmetic& kArithmetic>
  IMX_INLINE static Line<Words> FourColumns(const InverseCall& call, BlockKind kind, int first,
                                            int second, Words& risk) {
    constexpr bool kLowPass = kArithmetic.columns == Columns::kLowPass;
    Line<Words> rows{};
#pragma GCC unroll 8  // makes the factors constants
    for (int row = 0; row < kBlockSize; ++row) {
      if (kLowPass && row % 2) continue;
      const auto& [left, right] = kArithmetic.prescale.factors[row];
      const Signed values = As<int16_t>(Dequantise(call, kind, first, second, row, risk));
      rows[row] = As<uint16_t>(MulHigh(values, ByColumn(left, right)))
                  << kArithmetic.prescale.after;
    }
    risk |= kLowPass ? LowPassRisk(rows) : EightPointRisk(rows);
    return HorizontalPass<kArithmetic>(rows);
  }

  template <const Arithmetic& kArithmetic>
  IMX_INLINE static bool TryReducedSize(const InverseCall& call, Batch batch) {
    Words risk{};
    const auto a = FourColumns<kArithmetic>(call, batch.kind, batch[0], batch[2], risk);
    const auto b = FourColumns<kArithmetic>(call, batch.kind, batch[1], batch[3], risk);
    Line<Words> z = Transpose<Words>({a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]});
    risk |= EightPointRisk(z);
    if (AnyBitSet(risk)) return false;
    z = EightPoints(kArithmetic.vertical, z);

    constexpr bool kLuma = kArithmetic.columns == Columns::kLowPass;
    if (call.placement.fieldDct) {
      StoreFieldBlocks<kLuma>(call, batch, z);
    } else if (call.FieldParity()) {
      StoreOneField<kLuma>(call, batch, z[1], z[3], z[5], z[7]);
    } else {
      StoreOneField<kLuma>(call, batch, z[0], z[2], z[4], z[6]);
    }
    return true;
  }

  // Reduced-size output. A line holds four samples of each block of the batch.

  IMX_INLINE static Words ReducedEntries(Words line) { return Entries(line, 32); }

  // Stores two lines of each block, from `entry` on.
  IMX_INLINE static void StoreLines(const InverseCall& call, Batch batch, int entry, Words upper,
                                    Words lower) {
    StoreHalves(call.Output(batch[0]) + entry, call.Output(batch[2]) + entry,
                InterleaveLowAs<uint64_t>(upper, lower));
    StoreHalves(call.Output(batch[1]) + entry, call.Output(batch[3]) + entry,
                InterleaveHighAs<uint64_t>(upper, lower));
  }

  IMX_INLINE static void StoreHalfSize(const InverseCall& call, Batch batch, int entry, Words a,
                                       Words b, Words c, Words d) {
    StoreLines(call, batch, entry, ReducedEntries(a), ReducedEntries(b));
    StoreLines(call, batch, entry + 8, ReducedEntries(c), ReducedEntries(d));
  }

  // Stores two lines of two samples of each block, and four zeros after them.
  IMX_INLINE static void StoreQuarterSize(const InverseCall& call, Batch batch, int entry,
                                          Sums upper, Sums lower) {
    const Signed samples = PackSigned(InterleaveLowAs<uint64_t>(upper, lower),
                                      InterleaveHighAs<uint64_t>(upper, lower));
    StoreLines(call, batch, entry, As<uint16_t>(samples), Words{});
  }

  IMX_INLINE static Sums EvenColumns(Words line) {
    return As<int32_t>(ReducedEntries(line)) & 0xFFFF;
  }

  IMX_INLINE static Sums SumsOfNeighbours(Words v) {
    return MulAddPairs(As<int16_t>(v), Broadcast<Signed>(1));
  }

  IMX_INLINE static Sums ExactMean(Words a, Words b) {
    return SumsOfNeighbours(ReducedEntries(a) + ReducedEntries(b)) >> 2;
  }

  IMX_INLINE static Sums RoundedMean(Words a, Words b) {
    const Words columns = Average(ReducedEntries(a) >> 6, ReducedEntries(b) >> 6);
    return RoundShift<1>(SumsOfNeighbours(columns)) << 6;
  }

  template <bool kLuma>
  IMX_INLINE static void StoreOneField(const InverseCall& call, Batch batch, Words a, Words b,
                                       Words c, Words d) {
    if (call.params.resolution == DF_Resolution_t::kHalf) {
      StoreHalfSize(call, batch, 0, a, b, c, d);
    } else if (kLuma) {
      StoreQuarterSize(call, batch, 0, ExactMean(a, b), ExactMean(c, d));
    } else {
      StoreQuarterSize(call, batch, 0, EvenColumns(a), EvenColumns(c));
    }
  }

  template <bool kLuma>
  IMX_INLINE static void StoreFieldBlocks(const InverseCall& call, Batch batch,
                                          const Line<Words>& z) {
    if (call.params.resolution == DF_Resolution_t::kHalf) {
      StoreHalfSize(call, batch, 0, z[0], z[2], z[4], z[6]);
      StoreHalfSize(call, batch, 16, z[1], z[3], z[5], z[7]);
    } else if (kLuma) {
      StoreQuarterSize(call, batch, 0, RoundedMean(z[0], z[1]), RoundedMean(z[2], z[3]));
      StoreQuarterSize(call, batch, 8, RoundedMean(z[4], z[5]), RoundedMean(z[6], z[7]));
    } else {
      StoreQuarterSize(call, batch, 0, EvenColumns(z[0]), EvenColumns(z[2]));
      StoreQuarterSize(call, batch, 8, EvenColumns(z[4]), EvenColumns(z[6]));
    }
  }
};

}  // namespace imx::dct
