// The forward DCT engines against the definition, and against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engines/dct/forward_engines.h"
#include "tests/engines/dct/reference_dct.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

using Base8 = CBaseFDCT_8Bit_FullRes_IEEE;
using Opt8 = COptFDCT_8Bit_FullRes_IEEE;
using Base10 = CBaseFDCT_10Bit_FullRes_IEEE;
using Opt10 = COptFDCT_10Bit_FullRes_IEEE;
using Blocks = std::vector<Block>;

// Modes of the 8-bit engines, whose two kernels differ in their results and in their order without
// zig-zag.
constexpr int32_t kQ14 = 0;
constexpr int32_t kQ15 = CForwardDCT::kQ15Mode;

DctParams_t Params(uint8_t zigZag, uint32_t blocksPerCall) {
  DctParams_t params;
  params.zigZagOutput = zigZag;
  params.blocksPerCall = blocksPerCall;
  return params;
}

// In place, in one call.
Blocks Forward(CForwardDCT&& engine, int32_t mode, Blocks blocks, uint8_t zigZag = 1) {
  // With one block per group, the count passed to Transform is simply the number of blocks.
  EXPECT_EQ(engine.Init(Params(zigZag, 1)), 0);
  EXPECT_EQ(engine.SetMode(mode), 0);
  EXPECT_EQ(engine.Transform(blocks[0].data(), blocks[0].data(), blocks.size(), nullptr, nullptr),
            0);
  return blocks;
}

// An odd number of them: noise, noise of the two extremes, and every sign pattern of a cosine.
Blocks HardBlocks(int16_t low, int16_t high) {
  Random random;
  Blocks blocks(1001);
  for (size_t i = 0; i < blocks.size(); ++i) {
    for (int16_t& sample : blocks[i]) {
      // Odd blocks hold values from the whole range, even ones just low or high at each sample.
      sample = i % 2 ? random.Between(low, high) : random.Between(0, 1) ? low : high;
    }
  }
  constexpr int kSigns[] = {0x00, 0xF0, 0x3C, 0x8E, 0x66, 0xB2, 0x5A, 0xAA, 0xFF, 0x0F, 0xC3, 0x71};
  for (int rows : kSigns) {
    for (int columns : kSigns) {
      // Both polarities are needed because the limits aren't symmetric: swapping -128 and 127 is
      // not the same as negating the block. These 288 blocks make 1289 in all, still an odd
      // number.
      blocks.push_back(TwoLevelBlock(rows, columns, low, high));
      blocks.push_back(TwoLevelBlock(rows, columns, high, low));
    }
  }
  return blocks;
}

// The exact coefficients are in row order and the engine's in zig-zag order, so the table turns a
// row-order index into a scan position before the two are compared.
double WorstError(const Blocks& samples, const Blocks& zigZag) {
  double worst = 0;
  for (size_t block = 0; block < samples.size(); ++block) {
    const RealBlock exact = ReferenceForward(samples[block]);
    for (int i = 0; i < kBlockEntries; ++i) {
      worst = std::max(worst, std::abs(zigZag[block][InverseZigZagTable[i]] - exact[i]));
    }
  }
  return worst;
}

TEST(ForwardDct, EightBitKernelsAreAccurateAndTwinsIdentical) {
  const Blocks samples = HardBlocks(-128, 127);
  // Rounding alone costs up to 0.5, which leaves 0.15 for the kernel's own arithmetic.
  for (const auto& [mode, tolerance] : {std::pair{kQ15, 0.65}, {kQ14, 0.65}}) {
    const Blocks portable = Forward(Base8(), mode, samples);
    const double worst = WorstError(samples, portable);
    EXPECT_LE(worst, tolerance) << mode;
    RecordProperty(mode == kQ15 ? "worst error, Q15" : "worst error, Q14", std::to_string(worst));
    // Opt8 has to match Base8 bit for bit under each instruction set, so the error measured above
    // holds for both.
    for (InstructionSet set : kInstructionSets) {
      const InstructionSetLimit limit(set);
      EXPECT_TRUE(Forward(Opt8(), mode, samples) == portable) << mode;
    }
  }
  // Shows that the mode changes the arithmetic at all: -5 is accepted and must not give the Q15
  // result.
  EXPECT_FALSE(Forward(Base8(), kQ15, samples) == Forward(Base8(), -5, samples));
}

TEST(ForwardDct, TenBitEnginesAreAccurateAndIdentical) {
  const Blocks samples = HardBlocks(-512, 511);
  const Blocks portable = Forward(Base10(), 0, samples);
  const double worst = WorstError(samples, portable);
  EXPECT_LE(worst, 0.75);
  RecordProperty("worst error, 10-bit", std::to_string(worst));
  // One run uses mode 0 and the other mode 1, so the results must not depend on which of the two
  // is set.
  EXPECT_TRUE(Forward(Opt10(), 1, samples) == portable);
}

TEST(ForwardDct, SamplesBeyondTheBitDepthCountAsItsLimits) {
  // Samples of -32768 and 32767 have to be limited before the transform, to -128 and 127 or to
  // -512 and 511. The wild block then gives the same coefficients as the limited one.
  const Blocks wild = {TwoLevelBlock(0x3C, 0x8E, INT16_MIN, INT16_MAX)};
  const Blocks eight = {TwoLevelBlock(0x3C, 0x8E, -128, 127)};
  const Blocks ten = {TwoLevelBlock(0x3C, 0x8E, -512, 511)};
  EXPECT_EQ(Forward(Opt8(), kQ15, wild), Forward(Base8(), kQ15, eight));
  EXPECT_EQ(Forward(Base8(), kQ14, wild), Forward(Base8(), kQ14, eight));
  EXPECT_EQ(Forward(Base10(), 0, wild), Forward(Base10(), 0, ten));
}

TEST(ForwardDct, WorkedValues) {
  for (int32_t mode : {kQ14, kQ15}) {
    // The values follow from the definition. A flat block has a DC of 8 times its level, so -128
    // gives -1024. An impulse of 127 gives 127 / 8 = 15.9 at DC and 22.45 * cos(k pi / 16) along
    // the first row and column, so 22.0 at k = 1. The checkerboard of -128 and 127 averages -0.5,
    // hence a DC of -4.
    const Blocks f = Forward(Opt8(), mode,
                             {TwoLevelBlock(0, 0, -128, 0), TwoLevelBlock(0, 0, 127, 0), Block{127},
                              TwoLevelBlock(0xAA, 0xAA, -128, 127)});
    EXPECT_EQ(f[0], Block{-1024});
    EXPECT_EQ(f[1], Block{1016});
    constexpr int kImpulse[] = {16, 22, 21, 19, 16, 12, 9, 4};
    for (int k = 0; k < kBlockSize; ++k) {
      EXPECT_EQ(f[2][InverseZigZagTable[k]], kImpulse[k]);
      EXPECT_EQ(f[2][InverseZigZagTable[8 * k]], kImpulse[k]);
    }
    EXPECT_EQ(f[3].front(), -4);
    EXPECT_EQ(f[3].back(), -837);
  }

  Block ramp;
  // Each row rises from -256 to 192 with a mean of -32, so DC is -256. Without zig-zag order Opt10
  // leaves its coefficients 8 times as large as Base10 does: -9328 against -1166.
  for (int i = 0; i < kBlockEntries; ++i) ramp[i] = 64 * (i % 8) - 256;
  EXPECT_EQ(Forward(Base10(), 0, {ramp}, false)[0], (Block{-256, -1166, 0, -122, 0, -36, 0, -9}));
  EXPECT_EQ(Forward(Opt10(), 0, {ramp}, false)[0], (Block{-2048, -9328, 0, -976, 0, -288, 0, -72}));
}

TEST(ForwardDct, EachKernelHasItsOwnOrderWithoutZigZag) {
  // Block 1 is noise over the whole range, so a coefficient in the wrong place is likely to show.
  const Blocks samples = {HardBlocks(-128, 127)[1]};
  const Block q15 = Forward(Base8(), kQ15, samples)[0], q14 = Forward(Base8(), kQ14, samples)[0];
  // Base8 in Q15 leaves row order, which the table turns into the zig-zag result. Opt8 in Q15
  // gives zig-zag order whatever the flag says.
  EXPECT_EQ(Reordered(Forward(Base8(), kQ15, samples, false)[0], InverseZigZagTable), q15);
  EXPECT_EQ(Forward(Opt8(), kQ15, samples, false)[0], q15);

  // Base8 in Q14 leaves the block transposed, with the vertical frequencies in bit-reversed order:
  // row 1, column 2, which is i = 10, lies at 2 * 8 + 4 = 20.
  const Block transposed = Forward(Base8(), kQ14, samples, false)[0];
  constexpr int kReversed[] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < kBlockEntries; ++i) {
    EXPECT_EQ(transposed[i % 8 * 8 + kReversed[i / 8]], q14[InverseZigZagTable[i]]);
  }
}

TEST(ForwardDct, Q14Sse2DividesByTheTableOfEachKind) {
  std::array<float, kBlockEntries> luma{}, chroma{};  // 0 / 0 everywhere but at DC
  luma[0] = 16;
  chroma[0] = 1e-4f;
  const float* tables[] = {luma.data(), chroma.data()};
  const BlockKind kinds[] = {BlockKind::kLuma, BlockKind::kLuma, BlockKind::kCr};
  Blocks samples;
  for (int16_t level : {3, 5, 1, -5, 7, -1}) samples.push_back(TwoLevelBlock(0, 0, level, 0));

  Opt8 engine;  // Q14 until told otherwise
  engine.Init(Params(false, 3));
  Blocks output(samples.size(), Block{99});
  // With kinds but no tables, or tables but no kinds, nothing is written and the 99 stays. When
  // both are null, as in Forward, the coefficients come out undivided.
  engine.Transform(samples[0].data(), output[0].data(), 2, kinds, nullptr);
  engine.Transform(samples[0].data(), output[0].data(), 2, nullptr, tables);
  EXPECT_EQ(output, Blocks(samples.size(), Block{99}));
  engine.Transform(samples[0].data(), output[0].data(), 2, kinds, tables);
  // DC is 8 times the level. For luma, 24 / 16 = 1.5 gives 2, 40 / 16 = 2.5 gives 2 and 56 / 16 =
  // 3.5 gives 4, so halves go to the even number. For Cr, 8 / 0.0001 = 80000 is limited to 32767.
  // The three kinds start over with the second group of three blocks.
  EXPECT_EQ(output, (Blocks{{2}, {2}, {INT16_MAX}, {-2}, {4}, {INT16_MIN}}));
}

// A flag of 2 or more acts as 0 where an engine looks for 1, and as 1 where it looks for not 0.
TEST(ForwardDct, EachEngineReadsTheZigZagFlagAsItsOwnRuleSays) {
  enum Reading { kNotZero, kExactlyOne, kNotRead };
  struct Case {
    const char* name;
    std::unique_ptr<CForwardDCT> engine;
    int32_t mode;
    Reading reading;
  };
  const Case cases[] = {{"portable Q15", std::make_unique<Base8>(), kQ15, kNotZero},
                        {"portable Q14", std::make_unique<Base8>(), kQ14, kNotZero},
                        {"SSE2 Q15", std::make_unique<Opt8>(), kQ15, kNotRead},
                        {"SSE2 Q14", std::make_unique<Opt8>(), kQ14, kExactlyOne},
                        {"portable 10-bit", std::make_unique<Base10>(), 0, kNotZero},
                        {"SIMD 10-bit", std::make_unique<Opt10>(), 0, kExactlyOne}};
  const Blocks hard = HardBlocks(-128, 127), samples(hard.begin(), hard.begin() + 8);
  // SSE2 Q14 writes nothing when just one of kinds and tables is there, so the runs below pass
  // both.
  std::array<float, kBlockEntries> divisors;
  divisors.fill(3);
  const float* tables[] = {divisors.data(), divisors.data()};
  const BlockKind kinds[] = {BlockKind::kLuma};
  for (const auto& [name, engine, mode, reading] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(engine->SetMode(mode), 0);
    const auto run = [&, &engine = engine](uint8_t flag) {
      EXPECT_EQ(engine->Init(Params(flag, 1)), 0);
      Blocks output(samples.size());
      EXPECT_EQ(
          engine->Transform(samples[0].data(), output[0].data(), samples.size(), kinds, tables), 0);
      return output;
    };
    const Blocks off = run(0), on = run(1);
    // Where the flag is read, 0 and 1 must give different results, or the loop below couldn't tell
    // the two readings apart.
    EXPECT_EQ(off == on, reading == kNotRead);
    for (const uint8_t value : {2, 3, 0x80, 0xFF}) {
      EXPECT_EQ(run(value), reading == kExactlyOne ? off : on) << int{value};
    }
  }
}

TEST(ForwardDct, RefusedCallsWriteNothing) {
  struct Case {
    std::unique_ptr<CForwardDCT> engine;
    int32_t beforeInit, nullBuffer;
  };
  // The 8-bit engines report 0 even when they do nothing; the 10-bit ones give -1 before Init and
  // -2 for a null buffer.
  const Case cases[] = {{std::make_unique<Base8>(), 0, 0},
                        {std::make_unique<Opt8>(), 0, 0},
                        {std::make_unique<Base10>(), -1, -2},
                        {std::make_unique<Opt10>(), -1, -2}};
  for (const auto& [engine, beforeInit, nullBuffer] : cases) {
    Block block{100};
    EXPECT_EQ(engine->Transform(block.data(), block.data(), 1, nullptr, nullptr), beforeInit);
    engine->Init(Params(true, 1));
    EXPECT_EQ(engine->Transform(nullptr, block.data(), 1, nullptr, nullptr), nullBuffer);
    EXPECT_EQ(engine->Transform(block.data(), nullptr, 1, nullptr, nullptr), nullBuffer);
    EXPECT_EQ(engine->Transform(block.data(), block.data(), 0, nullptr, nullptr), 0);
    // The qualified name calls the base class's own Transform, which reports 0 and leaves the
    // block alone.
    EXPECT_EQ(engine->CForwardDCT::Transform(block.data(), block.data(), 1, nullptr, nullptr), 0);
    for (const uint32_t emptyGroup : {0U, UINT32_MAX}) {
      engine->Init(Params(true, emptyGroup));
      EXPECT_EQ(engine->Transform(block.data(), block.data(), 1, nullptr, nullptr), 0);
    }
    // Input and output are the same block, so one check at the end covers all the calls: a
    // transform would have replaced the 100.
    EXPECT_EQ(block, Block{100});
  }
}

}  // namespace
}  // namespace imx::test
