// The arithmetic of the inverse engines: accuracy, rounding, and freedom from overflow.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "tests/engines/dct/inverse_runner.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

// IEEE 1180-1990.

struct Ieee1180Errors {
  // Add divides by this number at once, so sum and squares are true means only after exactly this
  // many errors for each position.
  static constexpr int kBlocks = 10000;
  RealBlock sum{}, squares{};
  int peak = 0;

  void Add(int position, int error) {
    sum[position] += error / double{kBlocks};
    squares[position] += error * error / double{kBlocks};
    peak = std::max(peak, std::abs(error));
  }

  // Checks the limits, and records the figures under `name`.
  void Check(const std::string& name) const {
    double worstSquares = 0, worstMean = 0;
    for (int i = 0; i < kBlockEntries; ++i) {
      worstSquares = std::max(worstSquares, squares[i]);
      worstMean = std::max(worstMean, std::abs(sum[i]));
    }
    const double overallSquares =
        std::accumulate(squares.begin(), squares.end(), 0.0) / kBlockEntries;
    // The signed means are added before the absolute value is taken, so opposite biases at
    // different positions cancel here, while worstMean still catches each of them.
    const double overallMean =
        std::abs(std::accumulate(sum.begin(), sum.end(), 0.0)) / kBlockEntries;
    // The limits of the standard. A position that is off by 1 in 601 of the 10000 blocks has a
    // mean square error of 0.0601 and already fails the second one.
    EXPECT_LE(peak, 1);
    EXPECT_LE(worstSquares, 0.06);
    EXPECT_LE(worstMean, 0.015);
    EXPECT_LE(overallSquares, 0.02);
    EXPECT_LE(overallMean, 0.0015);
    testing::Test::RecordProperty(
        name, testing::PrintToString(
                  std::array{1.0 * peak, worstSquares, overallSquares, worstMean, overallMean}));
  }
};

TEST(InverseDct, FullSizeEnginesMeetIeee1180) {
  Call call;
  call.rowOrderInput = true;
  call.signedOutput = 2;
  // Both sides are limited to the same 9-bit range before they are compared, so an overshoot
  // beyond it doesn't count as an error.
  const auto limited = [](long sample) { return std::clamp<int>(sample, -256, 255); };
  for (const auto& [low, high] : {std::pair{-256, 255}, {-5, 5}, {-300, 300}}) {
    for (int sign : {1, -1}) {
      SCOPED_TRACE(sign * high);
      Random random;
      Ieee1180Errors portable, simd;
      for (int n = 0; n < Ieee1180Errors::kBlocks; ++n) {
        Block samples, whole, sixteenths;
        for (int16_t& sample : samples) sample = sign * random.Between(low, high);
        const RealBlock exact = ReferenceForward(samples);
        for (int i = 0; i < kBlockEntries; ++i) {
          // Rounded and kept to 12 bits before either inverse sees them. The reference starts from
          // the same whole numbers, so this rounding isn't charged to the engines.
          whole[i] = std::clamp<long>(std::lround(exact[i]), -2048, 2047);
          // Without a matrix the SIMD engine takes coefficients in sixteenths: 100 goes in as
          // 1600.
          sixteenths[i] = 16 * whole[i];
        }
        const RealBlock expected = ReferenceInverse(whole);
        const Block a = call.Run(kBaseFull8, whole), b = call.Run(kOptFull8, sixteenths);
        for (int i = 0; i < kBlockEntries; ++i) {
          const int sample = limited(std::lround(expected[i]));
          portable.Add(i, limited(a[i]) - sample);
          // The SIMD entries are 64 times the sample raised by 128, so a sample of 10 arrives as
          // 138 * 64 = 8832 and is turned back into 10.
          simd.Add(i, limited(b[i] / 64 - 128) - sample);
        }
      }
      const std::string range =
          std::to_string(low) + ".." + std::to_string(high) + (sign < 0 ? " negated" : "");
      portable.Check("IEEE 1180 peak, pmse, omse, pme, ome: base, " + range);
      simd.Check("IEEE 1180 peak, pmse, omse, pme, ome: opt, " + range);
    }
  }
}

// Two-level blocks.

// The engine's greatest distance from the exact samples, for coefficients in whole units.
int WorstError(const Engine& engine, BlockKind kind, const Block& coefficients) {
  // The 8-bit SIMD engines expect sixteenths, so weights of 16 let them take whole units like the
  // others.
  const Block sixteen = Flat(16);
  Call call;
  if (engine.simd && engine.bitDepth == 8) call.Weigh(sixteen);
  call.kinds[0] = kind;
  call.placement.fieldDct = true;  // keeps all eight lines
  // The engines read coefficients at bit-reversed positions here, so the row-order block is
  // rearranged first.
  const Block entries = call.Run(engine, Reordered(coefficients, BitReverse6Table));

  // Reduced engines shrink luma with a four-point transform across the row. For chroma the
  // reference is every second column of the full eight-point result.
  const bool lowPass = engine.reduced && kind == kLuma;
  const RealBlock exact = ReferenceInverse(coefficients, lowPass ? kFourPoints : kEightPoints);
  const int middle = 1 << (engine.bitDepth - 1);
  int worst = 0;
  for (int y = 0; y < kBlockSize; ++y) {
    for (int x = 0; x < (engine.reduced ? 4 : 8); ++x) {
      const double value = exact[8 * y + (engine.reduced && !lowPass ? 2 * x : x)];
      const int entry = entries[engine.reduced ? y % 2 * 16 + y / 2 * 4 + x : 8 * y + x];
      // The exact value gets the same offset and limits as the engine's output: at 8 bits, 130 +
      // 128 = 258 becomes 255.
      const int sample = std::clamp<int>(std::lround(value) + middle, 0, 2 * middle - 1);
      // Entries have 14 bits, so the shift is 6 for 8-bit samples and 4 for 10-bit ones.
      worst = std::max(worst, std::abs((entry >> (14 - engine.bitDepth)) - sample));
    }
  }
  return worst;
}

// As an encoder with the default matrix's range of weights would leave them.
Block Quantised(const RealBlock& exact, int scale) {
  Block block;
  for (int i = 0; i < kBlockEntries; ++i) {
    // DC and scale 0 are only rounded to whole numbers. Elsewhere the step grows with the
    // frequency: at scale 112 it runs from 112 * 18 / 16 = 126 next to DC to 112 * 44 / 16 = 308
    // in the last corner.
    const int step = i == 0 || scale == 0 ? 1 : scale * (16 + 2 * (i / 8 + i % 8)) / 16;
    block[i] = std::lround(exact[i] / step) * step;
  }
  return block;
}

TEST(InverseDct, TwoLevelBlocksDoNotOverflow) {
  std::vector<std::pair<int, int>> masks = {{0x61, 0x1E}, {0x66, 0x66}, {0xAA, 0xAA}, {0xF0, 0xF0}};
  Random random;
  while (masks.size() < 300) masks.emplace_back(random.Between(0, 255), random.Between(0, 255));

  for (const Engine& engine : kEngines) {
    // The levels below are in 8-bit steps, so 10-bit engines get four times as much. With the
    // offset of 128, -112 and 107 are the ends of the video luma range, 16 and 235.
    const int unit = 1 << (engine.bitDepth - 8);
    for (int scale : {0, 16, 112}) {
      int worst = 0;
      for (const auto& [rows, columns] : masks) {
        const Block coefficients = Quantised(
            ReferenceForward(TwoLevelBlock(rows, columns, -112 * unit, 107 * unit)), scale);
        worst = std::max(worst, WorstError(engine, kLuma, coefficients));
        // Reduced engines filter chroma differently across the row, so it is tried as well as
        // luma.
        if (engine.reduced) worst = std::max(worst, WorstError(engine, kCb, coefficients));
      }
      // The bounds are in steps of the engine's own bit depth, so 6 at 10 bits equals 1.5 at 8. A
      // wrapped sum would typically land far outside them.
      EXPECT_LE(worst, !engine.reduced        ? 1
                       : engine.bitDepth == 8 ? 2
                                              : 6)
          << engine.name << ", scale " << scale;
      RecordProperty(
          std::string("two-level worst error: ") + engine.name + ", scale " + std::to_string(scale),
          worst);
    }
  }
}

// The 16-bit kernels.

// From harmless to far beyond 16 bits, with most blocks near the edge.
void FillNearOverflow(Random& random, Block& levels, const Block& weights) {
  levels = {};
  // About one block in four gets 64 draws, the others 1 to 6. Two draws can hit the same entry, in
  // which case the later one wins.
  const int count = random.Between(0, 3) ? random.Between(1, 6) : 64;
  // A rough ceiling for the sum of the weighted magnitudes; about one block in sixteen gets the
  // huge one.
  const int budget = random.Between(0, 15) ? random.Between(4000, 70000) : 8'000'000;
  const int column = random.Between(-8, 7);  // in one column, they add up in the first pass
  for (int n = 0; n < count; ++n) {
    const int i = column < 0 ? random.Between(0, 63) : 8 * random.Between(0, 7) + column;
    // Shares the budget between the draws: 60000 over 3 draws at weight 20 allows levels up to
    // 60000 / 3 / 20 + 1 = 1001. Their products of up to 20020 can add up to 60060, beyond a
    // signed 16-bit sum. The absolute value is there for the negative chroma weights.
    const int most = std::min(budget / count / std::abs(weights[i]) + 1, INT16_MAX);
    levels[i] = random.Between(most / 2, most) * (random.Between(0, 1) ? 1 : -1);
  }
}

TEST(InverseDct, NarrowKernelsGiveTheResultsOfTheWideForm) {
  Random random;
  for (int trial = 0; trial < 6000; ++trial) {
    const bool reduced = trial % 2;
    Block luma, chroma;
    // Neither range of weights includes 0, because FillNearOverflow divides by them.
    random.Fill(luma, 1, 40);
    random.Fill(chroma, -300, -1);
    Call call;
    call.Weigh(luma).chromaMatrix = chroma.data();
    call.mismatchControl = random.Between(0, 3) != 0;
    call.placement.fieldDct = random.Between(0, 1);
    if (random.Between(0, 1)) call.resolution = DF_Resolution_t::kQuarter;
    if (random.Between(0, 1)) call.fieldOrder = DF_BufferFieldOrder_t::kFrameOddOnly;
    if (trial % 3 == 0) {
      for (BlockKind& kind : call.kinds) kind = static_cast<BlockKind>(random.Between(0, 3));
    }

    // The output lies one block before the input, and so over most of it.
    const int count = random.Between(1, 11);
    // One block more than count: input starts at index 1 and output at index 0, so the result of
    // each block after the first lands where the block before it was read.
    std::vector<Block> input(count + 1);
    for (int n = 0; n < count; ++n) {
      FillNearOverflow(random, input[n + 1], call.kinds[n % 8] == kLuma ? luma : chroma);
    }

    // Only the wide form takes zig-zag order.
    const auto toScan = [](const Block& block) {
      // The table that takes a row-order block to the engines' order also takes it back, since
      // reversing the bits of an index twice restores it. The second step then gives zig-zag
      // order.
      return Reordered(Reordered(block, BitReverse6Table), InverseZigZagTable);
    };
    const Block scanLuma = toScan(luma), scanChroma = toScan(chroma);
    // Levels and weights have to be in the same order, so the wide call gets rearranged copies of
    // both matrices.
    Call wide = call;
    wide.Weigh(scanLuma).chromaMatrix = scanChroma.data();
    wide.permuteInput = true;
    // Starts as a copy of the input, so that entries an engine leaves alone hold the same values
    // in both results.
    std::vector<Block> scan(count), expected = input;
    std::transform(input.begin() + 1, input.end(), scan.begin(), toScan);
    const Engine& engine = reduced ? kOptSmall8 : kOptFull8;
    wide.Run(engine, scan.data(), expected.data(), count);

    for (InstructionSet set : kInstructionSets) {
      const InstructionSetLimit limit(set);
      // A run overwrites its input, so each instruction set starts from a fresh copy.
      std::vector<Block> actual = input;
      call.Run(engine, &actual[1], &actual[0], count);
      if (reduced && call.resolution == DF_Resolution_t::kQuarter) {
        for (int n = 0; n < count; ++n) {  // these entries carry no result
          // Entries 4 to 7 and 12 to 15 are taken from the expected block, so the comparison below
          // can't fail on them.
          for (int entry : {4, 12}) std::copy_n(&expected[n][entry], 4, &actual[n][entry]);
        }
      }
      ASSERT_TRUE(actual == expected) << trial;
    }
  }
}

// Worked values.

enum Setting {
  // Bits to be combined in WorkedCase::settings, which the test turns into fields of a Call.
  kChroma = 1,
  kFieldDct = 2,
  kQuarter = 4,
  kSecondField = 8,
  kMismatch = 16,
  kSaturate = 32,
  kSigned = 64,
};

// One input and the output that each listed engine has to give. The results are a short pattern
// spread over the block: with unit 64 and repeat 8, {145, 143, ...} makes entry 9 equal to 143 *
// 64 = 9152.
struct WorkedCase {
  std::vector<Engine> engines;
  int settings;
  int16_t weight;                               // 0: no dequantisation
  std::vector<std::pair<int, int16_t>> values;  // by entry of the input
  // Expected entry i is unit x results[i / repeat], over and over for `entries` entries.
  int unit, repeat, entries;
  std::vector<int> results;
};

// Marks an entry whose value isn't checked.
constexpr int kAny = INT16_MIN;
// Input positions of single frequencies: 1 across, 1 down, 4 down, and 4 in both directions.
constexpr int kU1 = BitReverse6Table[1], kV1 = BitReverse6Table[8], kV4 = BitReverse6Table[32];
constexpr int kV4U4 = BitReverse6Table[36];

// The four rows with which F[4][4] = 1024 repeats: 128 plus or minus 128, by the signs of
// cos((2n + 1) pi / 4). Wrapped 16-bit sums turn it into its negative.
std::vector<int> CheckeredRows() {
  constexpr int kSign[] = {1, -1, -1, 1};
  std::vector<int> rows;
  // 128 + 128 = 256 is limited to 255, and the difference is 0. The signs repeat after four rows,
  // so these 32 entries serve for both halves of a block.
  for (int i = 0; i < 32; ++i) rows.push_back(kSign[i / 8] * kSign[i % 8 % 4] > 0 ? 255 : 0);
  return rows;
}

// The results can be worked out by hand. For kOptFull8 a DC of 1280 is 80 in whole units, which
// lifts the block by 80 / 8 = 10 to 138. A value of 1600 at kU1 is 100, and adds 100 / (4 *
// sqrt(2)) * cos(pi / 16) = 17.3 to the first sample, hence 145.
TEST(InverseDct, WorkedValues) {
  const std::vector full10 = {kBaseFull10, kOptFull10};
  const std::vector small8 = {kBaseSmall8, kOptSmall8}, small10 = {kBaseSmall10, kOptSmall10};
  // clang-format off
  const WorkedCase cases[] = {
    {{kOptFull8}, kMismatch, 1, {}, 64, 1, 64, {128}},
    {{kOptFull8}, kMismatch, 1, {{0, 1280}}, 64, 1, 64, {138}},
    {{kOptFull8}, kMismatch, 1, {{0, 1296}}, 64, 1, 64, {138}},
    {{kOptFull8}, 0, 0, {{kU1, 1600}}, 64, 1, 64, {145, 143, 138, 131, 125, 118, 113, 111}},
    {{kOptFull8}, 0, 1, {{kV1, 1600}}, 64, 8, 64, {145, 143, 138, 131, 125, 118, 113, 111}},
    {{kOptFull8}, 0, 1, {{0, 16384}}, 64, 1, 64, {255}},
    {{kOptFull8}, 0, 1, {{0, -16385}}, 64, 1, 64, {0}},
    {{kOptFull8}, kSaturate, 0, {{0, 2047}}, 64, 1, 64, {255}},
    {{kOptFull8}, kSaturate | kSigned, 0, {{0, -2000}}, 1, 1, 64, {-128}},
    {{kOptFull8}, kSigned, 0, {{0, 32}}, 1, 8, 64, {1, 0}},
    {{kBaseFull8}, kSigned, 0, {{0, -4}}, 1, 8, 64, {0, -1}},
    {{kBaseFull8}, 0, 0, {{0, 2047}}, 64, 1, 64, {255}},
    {{kBaseFull8, kOptFull8}, 0, 255, {{0, 2047}}, 64, 1, 64, {255}},
    {{kOptFull8}, 0, 32 * 16, {{kV4U4, 32}}, 64, 1, 64, CheckeredRows()},
    {{kBaseFull8}, 0, 0, {{kV4U4, 1024}}, 64, 1, 64, CheckeredRows()},

    {{kOptSmall8}, 0, 16, {{0, 256}}, 64, 1, 16, {160}},
    {{kBaseSmall8}, 0, 1, {{0, 256}}, 64, 1, 16, {160}},
    {{kOptSmall8}, 0, 1, {{0, 3200}}, 64, 1, 16, {153}},
    {{kOptSmall8}, kSaturate, 2, {{0, 100}}, 64, 1, 16, {153}},
    {small8, 0, 0, {{kV1, 100}}, 64, 4, 16, {145, 138, 125, 113}},
    {{kOptSmall8}, kSecondField, 0, {{kV1, 100}}, 64, 4, 16, {143, 132, 118, 111}},
    {{kBaseSmall8}, kSecondField, 0, {{kV1, 100}}, 64, 4, 16, {143, 131, 118, 111}},
    {{kOptSmall8}, kFieldDct, 0, {{kV1, 100}}, 64, 4, 32, {145, 138, 125, 113, 143, 132, 118, 111}},
    {small8, 0, 0, {{kU1, 100}}, 64, 1, 16, {144, 135, 121, 112}},
    {{kOptSmall8}, kChroma, 0, {{kU1, 100}}, 64, 1, 16, {145, 138, 125, 113}},
    {{kBaseSmall8}, kChroma, 0, {{kU1, 100}}, 64, 1, 16, {145, 138, 124, 113}},  // o3 is 226, not 224
    {small8, kQuarter, 0, {{kU1, 100}}, 1, 1, 4, {8928, 7456}},
    {{kOptSmall8}, kQuarter | kChroma, 0, {{kU1, 100}}, 64, 1, 4, {145, 125}},
    {{kOptSmall8}, kQuarter | kFieldDct, 0, {{kV1, 100}}, 1, 2, 12, {9216, 8640, kAny, kAny, 7808, 7168}},
    {{kBaseSmall8}, kQuarter | kFieldDct, 0, {{kV1, 100}}, 1, 2, 12, {9216, 7776, kAny, kAny, 8608, 7168}},
    {small8, kChroma, 0, {{0, 2048}}, 64, 1, 16, {255}},
    {small8, 0, 0, {{0, -1024}}, 64, 1, 16, {0}},
    {{kOptSmall8}, kSigned | kChroma, 0, {{kU1, 100}}, 64, 2, 64, {145, 138, 125, 113}},

    {full10, 0, 0, {{0, 4}}, 16, 8, 64, {512, 513, 512, 512, 513, 512, 512, 512}},
    {full10, 0, 0, {{0, 32767}}, 16, 1, 64, {1023}},
    {full10, 0, 0, {{0, -4096}}, 16, 1, 64, {0}},
    {full10, 0, 0, {{kU1, 100}}, 16, 1, 64, {529, 527, 522, 515, 509, 502, 497, 495}},
    {full10, 0, 0, {{kV4, 100}}, 16, 8, 64, {524, 500, 499, 524, 525, 499, 499, 524}},
    {{kBaseFull10}, 0, 5, {{0, 7}}, 16, 1, 64, {513}},
    {{kOptFull10}, 0, 5, {{0, 7}}, 16, 8, 64, {512, 513, 512, 512, 513, 512, 512, 512}},
    {full10, kSigned, 0, {{0, 128}}, 1, 1, 64, {16}},

    {small10, 0, 16, {{0, 800}}, 16, 1, 16, {712}},
    {small10, kChroma | kQuarter, 16, {{0, 800}}, 16, 1, 4, {712}},
    {small10, 0, 255, {{0, 2047}}, 16, 1, 16, {1023}},
    {small10, 0, 16, {{0, 800}, {2, 100}}, 16, 4, 16, {746, 732, 705, 683}},
    {small10, kSecondField, 16, {{0, 800}, {2, 100}}, 16, 4, 16, {741, 719, 693, 678}},
    {small10, 0, 16, {{0, 800}, {1, 60}, {2, -40}}, 1, 1, 16,
     {11472, 11296, 11040, 10848, 11568, 11392, 11136, 10960,
      11728, 11552, 11296, 11120, 11888, 11712, 11456, 11280}},
    {{kOptSmall10}, kQuarter, 16, {{0, 800}, {1, 60}, {2, -40}}, 1, 1, 4, {11392, 11008, 11712, 11264}},
    {{kBaseSmall10}, kQuarter, 16, {{0, 800}, {1, 60}, {2, -40}}, 1, 1, 4, {11432, 10996, 11720, 11288}},
    // The means of lines 746 741, 732 719, 705 693 and 683 678.
    {{kOptSmall10}, kQuarter | kFieldDct, 16, {{0, 800}, {2, 100}}, 64, 2, 12, {186, 181, kAny, kAny, 174, 170}},
    {{kBaseSmall10}, kQuarter | kFieldDct, 16, {{0, 800}, {2, 100}}, 8, 2, 12, {1487, 1398, kAny, kAny, 1451, 1361}},
    {small10, kChroma, 16, {{4, 1500}, {13, 1500}}, 16, 1, 4, {1023, 199, 777, 44}},
    {small10, kChroma, 16, {{4, 1000}, {13, 1000}}, 16, 1, 4, {1023, 303, 689, 200}},
    {{kOptSmall10}, kSigned, 16, {{0, 1200}}, 1, 8, 64, {301, kUnwritten}},
    {{kBaseSmall10}, kSigned | kSecondField, 16, {{0, 1200}}, 1, 8, 64, {kUnwritten, 255}},
    {{kOptSmall10}, kSigned | kQuarter, 16, {{0, -1200}}, 1, 8, 64, {-256, kUnwritten, kUnwritten, kUnwritten}},
  };
  // clang-format on

  for (const WorkedCase& c : cases) {
    const Block matrix = Flat(c.weight);
    Call call;
    if (c.weight != 0) call.Weigh(matrix);
    // Each case runs a single block, so setting the first kind is enough.
    if (c.settings & kChroma) call.kinds[0] = kCr;
    if (c.settings & kQuarter) call.resolution = DF_Resolution_t::kQuarter;
    if (c.settings & kSecondField) call.fieldOrder = DF_BufferFieldOrder_t::kSecondFieldOnly;
    call.placement.fieldDct = c.settings & kFieldDct;
    call.mismatchControl = (c.settings & kMismatch) != 0;
    call.saturate = (c.settings & kSaturate) != 0;
    call.signedOutput = c.settings & kSigned ? 1 : 0;
    Block input{};
    for (const auto& [entry, value] : c.values) input[entry] = value;

    for (const Engine& engine : c.engines) {
      const Block output = call.Run(engine, input);
      // Entries that the pattern doesn't reach are expected to stay untouched by the engine.
      Block expected = Flat(kUnwritten);
      for (int i = 0; i < c.entries; ++i) {
        const int result = c.results[i / c.repeat % c.results.size()];
        // An unchecked entry is taken from the output itself, so it always compares equal.
        expected[i] = result == kAny ? output[i] : result * c.unit;
      }
      // At quarter size, and for patterns of four entries, the rest of the block isn't compared.
      // Otherwise all 64 entries are, including those that must stay untouched.
      const int compared = c.settings & kQuarter || c.entries == 4 ? c.entries : kBlockEntries;
      EXPECT_EQ(std::vector(output.begin(), output.begin() + compared),
                std::vector(expected.begin(), expected.begin() + compared))
          << "case " << &c - cases << ", " << engine.name;
    }
  }
}

}  // namespace
}  // namespace imx::test
