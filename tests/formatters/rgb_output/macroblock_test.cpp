/*
 * Checks the writers that turn decoded macroblocks into RGB pixels: the values they give, where
 * they place them and what they refuse, for each sample format (`Family`) and for the portable and
 * the SIMD writer (`Twin`). Typically a test fills a Macroblock or RgbMacroblocks, gets a
 * formatter from Make, has it write into a Raster and compares the samples with separate
 * arithmetic such as ExactRgb, PlainSimdColour or RgbBlockSample. Input samples carry six fraction
 * bits, so the 8-bit level n is stored as n * 64. Write passes on copies; tests that look at what
 * a writer does to its blocks or parameters call WriteMacroblock themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formatters/rgb_output/colour_matrices.h"
#include "tests/formatters/rgb_output/rgb_output_support.h"
#include "tests/support/instruction_sets.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

using Order = DF_ColorComponentOrder_t;
using Source = DF_ChromaSubSampling_t;

// Y0 Y1 Y2 Y3 Cb0 Cr0 Cb1 Cr1, by the line and the place along it.
struct Macroblock : DecodedBlockBuffer {
  uint16_t& Y(int line, int x) { return at((line / 8 * 2 + x / 8) * 64 + line % 8 * 8 + x % 8); }
  uint16_t& Cb(int line, int pair) { return at((4 + line / 8 * 2) * 64 + line % 8 * 8 + pair); }
  uint16_t& Cr(int line, int pair) { return at((5 + line / 8 * 2) * 64 + line % 8 * 8 + pair); }

  // Twice the chroma of a pixel.
  int CbSum(int line, int x) { return Cb(line, x / 2) + Cb(line, std::min(x + 1, 15) / 2); }
  // As in CbSum, an even x counts its own pair twice and an odd x adds the next pair, so x = 5
  // takes pairs 2 and 3. The limit of 15 keeps x = 15 on pair 7; pair 8 would be the first sample
  // of the next block row.
  int CrSum(int line, int x) { return Cr(line, x / 2) + Cr(line, std::min(x + 1, 15) / 2); }
};

// Samples are multiples of `scale`. With 255 and 64 they are whole 8-bit levels, up to 16320; with
// 16383 and 1 they use all fourteen bits.
Macroblock RandomMacroblock(Random& random, int largest, int scale) {
  Macroblock macroblock;
  for (uint16_t& sample : macroblock) sample = random.Between(0, largest) * scale;
  return macroblock;
}

// Writes one macroblock and returns the writer's status. `params` is taken by value, so whatever
// the writer changes in it does not reach the caller.
int32_t Write(CDCTOutputFormatter& formatter, const Macroblock& macroblock, void* destination,
              MacroblockParams_t params = {}) {
  Macroblock copy = macroblock;  // a writer may change its blocks
  return formatter.WriteMacroblock(copy.data(), destination, 0, 1, &params);
}

TEST(RgbMatrices, HoldTheirPublishedValues) {
  using Row = std::array<int, 4>;
  // Puts the four factors in a fixed order, so that one comparison covers a whole matrix.
  const auto row = [](const YCbCrToRgbMatrix& m) {
    return Row{m.crToRed, m.cbToGreen, m.crToGreen, m.cbToBlue};
  };
  // The index is the `bt601` flag. These factors have 14 fraction bits, as the shift in
  // PlainSimdColour shows: 22458 / 16384 is about 1.371.
  EXPECT_EQ(row(YCbCrToRgbMatrixTable[true]), (Row{22458, 5512, 11439, 28384}));
  EXPECT_EQ(row(YCbCrToRgbMatrixTable[false]), (Row{25226, 3001, 7499, 29724}));

  const Row bt601{104597, 25675, 53279, 132201};
  const Row sets[] = {{117504, 13954, 34903, 138453},
                      {100904, 12004, 29996, 118896},
                      bt601,
                      bt601,
                      {104448, 24759, 53109, 132798},
                      bt601,
                      bt601,
                      {117579, 16907, 35559, 136230},
                      {89832, 22048, 45756, 113536}};
  for (size_t i = 0; i < std::size(sets); ++i) EXPECT_EQ(row(YCbCrToRgbSetTableQ16[i]), sets[i]);
  // The Q13 factors are the Q16 ones divided by 8 and cut off, not rounded: 53279 / 8 = 6659.9
  // gives 6659.
  EXPECT_EQ(row(YCbCrToRgbSetTableQ13[3]), (Row{13074, 3209, 6659, 16525}));
  EXPECT_EQ(row(YCbCrToRgbSetTableQ13[4]), (Row{13056, 3094, 6638, 16599}));
}

// Compares pixels with a floating-point conversion and keeps only the largest error of the 40
// rounds for each family and twin. The rounds alternate between the two matrices.
TEST(RgbMacroblock, AgreesWithTheConversionByLumaWeights) {
  Random random;
  for (const Family family : kFamilies) {
    for (const Twin twin : kTwins) {
      double worst = 0;
      for (int round = 0; round < 40; ++round) {
        const bool bt601 = round % 2 != 0;
        Macroblock in = RandomMacroblock(random, 255, 64);
        const Raster raster(family, 4 * 256);
        ASSERT_EQ(Write(*Make(family, twin, kPlain, ArgbInfo(16, 16, bt601)), in, raster.Data()),
                  0);

        for (int pixel = 0; pixel < 256; ++pixel) {
          const int line = pixel / 16;
          const int x = pixel % 16;
          // Dividing by 64 removes the fraction bits. The chroma sums hold two samples, so they
          // are divided by 128, which also takes their mean.
          const auto exact = ExactRgb(in.Y(line, x) / 64.0, in.CbSum(line, x) / 128.0,
                                      in.CrSum(line, x) / 128.0, bt601);
          // The SIMD writers store an opaque alpha, the portable ones store 0.
          ASSERT_EQ(raster.Alpha(pixel), twin == kSimd ? Opaque(family) : 0);
          for (int c = 0; c < 3; ++c) {
            // The SIMD writer of kShort spreads 255 over the full 16 bits, so a level is worth 257
            // there (255 * 257 = 65535). Elsewhere a level is worth 256.
            const double scale = family == kShort && twin == kSimd ? 257 : 256;
            const double level = InSteps(family, raster.ColourAt(pixel)[c], scale);
            worst = std::max(worst, ErrorInSteps(level, exact[c]));
          }
        }
      }
      // Rounding to a whole step can already cost half a step, so the SIMD bound leaves only 0.01
      // for the arithmetic. The portable writers are allowed more.
      EXPECT_LE(worst, twin == kSimd ? 0.51 : 0.65) << family << ' ' << twin;
    }
  }
}

// The SIMD arithmetic, step by step and without its shortcuts.
Colour PlainSimdColour(Family family, Macroblock& in, int line, int x, const YCbCrToRgbMatrix& k) {
  // Chroma share of one colour at 14 more fraction bits than a 16-bit level. Multiplying a sample
  // by 4 makes it 16 bits wide, and subtracting 32768 centres it: the neutral sample 128 * 64 =
  // 8192 gives 0.
  const auto term = [&](int cbFactor, int crFactor) {
    const auto of = [&](int pair) {
      return int64_t{cbFactor} * (4 * in.Cb(line, pair) - 32768) +
             int64_t{crFactor} * (4 * in.Cr(line, pair) - 32768);
    };
    // Mean of the same two pairs that CbSum and CrSum use. Each product is a multiple of 4, so the
    // shift loses nothing, even from a negative sum.
    return (of(x / 2) + of(std::min(x + 1, 15) / 2)) >> 1;
  };
  // Adds luma, rounds and limits to a 16-bit level, then converts to the family. With bt601, red
  // of YCbCr 81, 90, 240 has luma 5184 * 65536 and chroma 28672 * 22458; the sum plus 8192,
  // shifted by 14, is 60038. That becomes 235 in kUchar, 60038 + 234 = 60272 in kShort and 60032
  // in k10_6.
  const auto finish = [&](int64_t chroma) {
    const int level = std::clamp<int64_t>((in.Y(line, x) * 65536 + chroma + 8192) >> 14, 0, 65535);
    // The entries must stand in the order of the Family values that index them. The cap of 65407
    // stops the rounding at 255: 65535 + 128 would give 256. In the last entry, level 0 gives
    // -4900743 >> 12 = -1197, because the shift rounds down.
    return std::array{(std::min(level, 65407) + 128) >> 8, std::min(level + (level >> 8), 65535),
                      level & 0xFFC0, ((level >> 1) * 1197 * 2 - 4900743) >> 12}[family];
  };
  // Red takes only Cr and blue only Cb; green takes both, and loses what they add.
  return {finish(term(0, k.crToRed)), finish(-term(k.cbToGreen, k.crToGreen)),
          finish(term(k.cbToBlue, 0))};
}

// Demands equality rather than a small error, so a change in rounding or in the order of the SIMD
// steps shows here even where the error bounds would still hold.
TEST(RgbMacroblock, SimdWritersAreExactForEverySampleOfFourteenBits) {
  Random random;
  for (const Family family : kFamilies) {
    for (int round = 0; round < 200; ++round) {
      const bool bt601 = round % 2 != 0;
      // The first eight rounds use only multiples of 16383, the ends of the range, which drives
      // sums past both limits of the clamp. Later rounds spread over the values between.
      Macroblock in =
          round < 8 ? RandomMacroblock(random, 1, 16383) : RandomMacroblock(random, 16383, 1);
      const Raster raster(family, 4 * 256);
      ASSERT_EQ(Write(*Make(family, kSimd, kPlain, ArgbInfo(16, 16, bt601)), in, raster.Data()), 0);
      for (int pixel = 0; pixel < 256; ++pixel) {
        ASSERT_EQ(raster.ColourAt(pixel),
                  PlainSimdColour(family, in, pixel / 16, pixel % 16, YCbCrToRgbMatrixTable[bt601]))
            << family << ' ' << pixel;
      }
    }
  }
}

TEST(RgbMacroblock, BothInstructionSetsWriteTheSamePixels) {
  Random random;
  for (const Family family : kFamilies) {
    for (int round = 0; round < 40; ++round) {
      // The two conditions on `round` give all four pairs of matrix and component order in every
      // four rounds.
      FormatterInfo_t info = ArgbInfo(16, 16, round % 2 != 0);
      if (round % 4 < 2) info.componentOrder = Order::kBgra;
      const Macroblock in = RandomMacroblock(random, 16383, 1);
      const auto written = [&](InstructionSet set) {
        // Declared before the formatter is made and alive until the lambda returns, so the limit
        // covers both the making of the formatter and its call.
        const InstructionSetLimit limit(set);
        const GuardedBuffer raster(4 * 256 * SampleBytes(family), 1);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_EQ(Write(*Make(family, kSimd, kPlain, info), in, raster.Data()), 0);
        return raster.Copy();
      };
      ASSERT_EQ(written(InstructionSet::kSse2), written(InstructionSet::kAvx2)) << family;
    }
  }
}

TEST(RgbMacroblock, GivesTheWorkedColours) {
  // The last three fields may be left out: the case then looks at pixel 0 of flat chroma, as no
  // pair has the number -1. Otherwise pair `oddPair` has a different Cb. With Cb 100 in pair 0 and
  // 101 elsewhere, pixel 1 sees 100.5 and the SIMD writer gives blue 80, while pixel 2 sees 101
  // and gives 81. Pixel 15 uses pair 7 alone, while pixel 13 is the mean of pairs 6 and 7.
  const struct {
    Family family;
    Twin twin;
    bool bt601;
    Colour ycbcr;  // of line 0, flat
    Colour rgb;
    int x = 0;
    int oddPair = -1;  // whose Cb is oddCb
    int oddCb = 0;
  } cases[] = {
      {kUchar, kPortable, true, {0, 128, 128}, {1, 1, 1}},
      {kUchar, kPortable, true, {255, 128, 128}, {255, 255, 255}},
      {kUchar, kPortable, true, {81, 90, 240}, {235, 16, 15}},
      {kUchar, kPortable, false, {81, 90, 240}, {254, 37, 12}},
      {kUchar, kPortable, true, {128, 100, 128}, {128, 138, 80}},
      {kUchar, kPortable, true, {128, 101, 128}, {128, 137, 80}, 1, 0, 100},
      {kUchar, kPortable, true, {128, 100, 128}, {128, 154, 1}, 15, 7, 50},
      {kUchar, kSimd, true, {128, 101, 128}, {128, 137, 80}, 1, 0, 100},
      {kUchar, kSimd, true, {128, 101, 128}, {128, 137, 81}, 2, 0, 100},
      {kUchar, kSimd, true, {128, 100, 128}, {128, 146, 36}, 13, 7, 50},
      {kUchar, kSimd, true, {128, 100, 128}, {128, 154, 0}, 15, 7, 50},
      {kUchar, kSimd, true, {0, 128, 128}, {0, 0, 0}},
      {kUchar, kSimd, true, {81, 90, 240}, {235, 16, 15}},
      {kUchar, kSimd, false, {81, 90, 240}, {253, 37, 12}},
      {kUchar, kSimd, true, {128, 100, 128}, {128, 137, 79}},
      {kShort, kPortable, true, {235, 128, 128}, {60160, 60160, 60160}},
      {kShort, kPortable, true, {16, 128, 128}, {4096, 4096, 4096}},
      {kShort, kPortable, true, {255, 128, 128}, {65280, 65280, 65280}},
      {kShort, kSimd, true, {16, 128, 128}, {4112, 4112, 4112}},
      {kShort, kSimd, true, {235, 128, 128}, {60395, 60395, 60395}},
      {kShort, kSimd, true, {128, 128, 128}, {32896, 32896, 32896}},
      {kShort, kSimd, true, {0, 128, 128}, {0, 0, 0}},
      {k10_6, kPortable, true, {16, 128, 128}, {4096, 4096, 4096}},
      {k10_6, kPortable, true, {235, 128, 128}, {60160, 60160, 60160}},
      {k10_6, kSimd, true, {128, 128, 128}, {32768, 32768, 32768}},
      {k10_6, kSimd, true, {255, 128, 128}, {65280, 65280, 65280}},
      {k2_14, kPortable, true, {16, 128, 128}, {0, 0, 0}},
      {k2_14, kPortable, true, {0, 128, 128}, {-1197, -1197, -1197}},
      {k2_14, kPortable, false, {255, 128, 128}, {17880, 17880, 17880}},
      {k2_14, kSimd, true, {235, 128, 128}, {16384, 16384, 16384}},
      {k2_14, kSimd, true, {0, 128, 128}, {-1197, -1197, -1197}},
      {kShort, kSimd, true, {255, 128, 128}, {65535, 65535, 65535}},
      {kShort, kSimd, true, {81, 90, 240}, {60272, 4006, 3898}},
      {kShort, kSimd, false, {145, 54, 34}, {69, 51805, 2762}},
      {k10_6, kPortable, true, {255, 128, 128}, {65280, 65280, 65280}},
      {k10_6, kSimd, true, {81, 90, 240}, {60032, 3968, 3840}},
      {k2_14, kPortable, true, {16, 128, 240}, {11484, -1197, 0}},
      {k2_14, kPortable, false, {16, 128, 240}, {12905, -1197, 0}},
      {k2_14, kPortable, true, {235, 16, 128}, {16384, 17936, 1870}},
      {k2_14, kSimd, true, {128, 128, 128}, {8379, 8379, 8379}},
      {k2_14, kSimd, false, {255, 128, 255}, {17954, 13531, 17880}},
  };
  for (const auto& c : cases) {
    Macroblock in{};
    for (int x = 0; x < 16; ++x) {
      in.Y(0, x) = c.ycbcr[0] * 64;
      // Two values of x share a pair, so each chroma sample is stored twice with the same value.
      in.Cb(0, x / 2) = (x / 2 == c.oddPair ? c.oddCb : c.ycbcr[1]) * 64;
      in.Cr(0, x / 2) = c.ycbcr[2] * 64;
    }
    // Both kinds of formatter must give the same colours from these blocks.
    for (const Kind kind : {kPlain, kTenBitIn}) {
      const Raster raster(c.family, 4 * 256);
      Write(*Make(c.family, c.twin, kind, ArgbInfo(16, 16, c.bt601)), in, raster.Data());
      // `c` refers to the array element itself, so the subtraction gives the number of the case.
      EXPECT_EQ(raster.ColourAt(c.x), c.rgb) << "case " << &c - cases;
    }
  }
}

// The raster row of a frame line, or -1.
int RowOf(DF_BufferFieldOrder_t order, int line) {
  const bool odd = line % 2 != 0;
  switch (LayoutOf(order)) {
    case FieldLayout::kEvenThenOdd: return line / 2 + (odd ? 8 : 0);
    case FieldLayout::kOddThenEven: return line / 2 + (odd ? 0 : 8);
    case FieldLayout::kEvenOnly: return odd ? -1 : line / 2;
    case FieldLayout::kOddOnly: return odd ? line / 2 : -1;
    default: return line;
  }
}

// Two macroblocks in one call, as BGRA with a padded pitch, against each one's packed ARGB frame.
void ExpectPlacement(Family family, Twin twin, DF_BufferFieldOrder_t order, bool fieldDct) {
  Random random;
  // The third macroblock stays zero and leaves room behind the second for the pointer that
  // `skipped` moves on.
  std::array<Macroblock, 3> in{RandomMacroblock(random, 255, 64),
                               RandomMacroblock(random, 255, 64)};
  // Reference pixels: each macroblock written alone, without field DCT and without padding, at
  // 1024 samples apiece.
  const Raster frames(family, 2 * 4 * 256);
  for (int m = 0; m < 2; ++m) {
    Write(*Make(family, twin, kPlain, ArgbInfo(16, 16)), in[m], frames.Data(m * 4 * 256));
  }

  // In samples: 32 pixels of four samples and 3 of padding. The formatter takes bytes, hence the
  // factors of SampleBytes below.
  constexpr int kPitch = 4 * 32 + 3;
  // Separated fields leave a gap between the two.
  const FieldLayout layout = LayoutOf(order);
  const bool separated = layout == FieldLayout::kEvenThenOdd || layout == FieldLayout::kOddThenEven;
  const int gap = separated ? 7 : 0;
  FormatterInfo_t info = ArgbInfo(32, 16);
  info.componentOrder = Order::kBgra;
  info.fieldOrder = order;
  info.outputRowBytes = kPitch * SampleBytes(family);
  info.startOffset = gap * SampleBytes(family);
  // One field fills 8 rows, a frame 16. The gap is counted once, as it lies only between the two
  // fields.
  const Raster raster(family, (HasOneField(order) ? 8 : 16) * kPitch + gap);
  MacroblockParams_t params{.fieldDct = fieldDct};
  // As the decoder does, point at the second field of a field-DCT macroblock. Its chroma is then
  // two blocks further on as well.
  const int skipped = fieldDct && LayoutOf(order) == FieldLayout::kOddOnly ? 128 : 0;
  ASSERT_EQ(Make(family, twin, kPlain, info)
                ->WriteMacroblock(in[0].data() + skipped, raster.Data(), 0, 2, &params),
            0);

  for (int line = 0; line < 16; ++line) {
    const int row = RowOf(order, line);
    if (row < 0) continue;
    const int blockLine = fieldDct ? line / 2 + line % 2 * 8 : line;
    const int start = row * kPitch + (row >= 8 ? gap : 0);
    for (int i = 0; i < 4 * 32; ++i) {
      // i / 64 picks the macroblock and i % 64 the sample in its line. Flipping the low two bits
      // reverses the four samples of a pixel, so blue, sample 0 of BGRA, is compared with sample 3
      // of ARGB.
      ASSERT_EQ(raster[start + i], frames[i / 64 * 1024 + blockLine * 64 + (i % 64 ^ 3)]);
    }
    // The padding must be left alone, so a writer may not store whole vectors past the end of a
    // row.
    EXPECT_TRUE(raster.IsUntouched(start + 4 * 32, 3));
  }
}

TEST(RgbMacroblock, PlacesLinesByFieldOrderAndReversesArgbForBgra) {
  for (const Family family : kFamilies) {
    for (const Twin twin : kTwins) {
      for (const auto order : kEveryFieldOrder) {
        // The helper's own failure message does not name the combination, so the trace adds it.
        SCOPED_TRACE(testing::Message() << family << ' ' << twin << ' ' << int(order));
        ExpectPlacement(family, twin, order, false);
        ExpectPlacement(family, twin, order, true);
      }
    }
  }
}

TEST(RgbMacroblock, OnlySimdWritersFoldTheFieldsOfAWideMacroblock) {
  Macroblock in;
  // Grey everywhere, with neutral chroma, so that the one brighter luma sample can be found by its
  // colour.
  in.fill(128 * 64);
  in.Y(4, 0) = 200 * 64;
  for (const Twin twin : kTwins) {
    const Raster raster(kUchar, 4 * 32 * 16);
    Write(*Make(kUchar, twin, kPlain, ArgbInfo(32, 16)), in, raster.Data(),
          {.fieldDct = true, .wideMacroblock = 1});
    EXPECT_EQ(raster.ColourAt(twin == kSimd ? 16 : 8 * 32), (Colour{200, 200, 200}));
  }
}

// A partial macroblock writes its first lines as a whole one would, and nothing below them.
TEST(RgbMacroblock, TrimsAPartialMacroblock) {
  Random random;
  const Macroblock in = RandomMacroblock(random, 255, 64);
  constexpr size_t kRow = 4 * 16;
  for (const Family family : kFamilies) {
    for (const Twin twin : kTwins) {
      const Raster whole(family, 16 * kRow);
      Write(*Make(family, twin, kPlain, ArgbInfo(16, 16)), in, whole.Data());
      // The number of lines written is 16 less the offset, and 0 once the offset reaches 16 or
      // passes it. The call still returns 0 then.
      for (const auto& [lineOffset, lines] : {std::pair{4, 12}, {10, 6}, {16, 0}, {40, 0}}) {
        FormatterInfo_t info = ArgbInfo(16, 16);
        info.lineOffset = lineOffset;
        // A new raster for every offset, so that the check for untouched samples sees this call
        // alone.
        const Raster raster(family, 16 * kRow);
        ASSERT_EQ(Write(*Make(family, twin, kPlain, info), in, raster.Data(),
                        {.mode = kPartialMacroblock}),
                  0);
        for (size_t i = 0; i < lines * kRow; ++i) ASSERT_EQ(raster[i], whole[i]) << i;
        EXPECT_TRUE(raster.IsUntouched(lines * kRow, (16 - lines) * kRow))
            << family << ' ' << twin << ' ' << lineOffset;
      }
    }
  }
}

TEST(RgbMacroblock, PortableWritersServeReducedSizes) {
  Random random;
  Macroblock in = RandomMacroblock(random, 255, 64);
  for (const int width : {8, 4}) {
    FormatterInfo_t info = ArgbInfo(16, 16);
    info.fieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly;
    // The enumerator's value is the divisor: 2 for a width of 8, 4 for a width of 4.
    info.resolution = DF_Resolution_t{16 / width};
    const Raster raster(k10_6, 4 * width * width);
    ASSERT_EQ(Write(*Make(k10_6, kPortable, kPlain, info), in, raster.Data()), 0);

    const int half = width / 2;
    for (int pixel = 0; pixel < width * width; ++pixel) {
      const int x = pixel % width;
      const int lower = pixel / width / half;
      const int start = pixel / width % half * half;
      const auto chroma = [&](int block) {
        // Chroma blocks hold one component across the whole width, so only `lower` chooses between
        // the upper and the lower one. The last pixel repeats its own pair, as at full size.
        const uint16_t* row = &in[(block + 2 * lower) * 64 + start];
        return (row[x / 2] + row[std::min(x + 1, width - 1) / 2]) / 128.0;
      };
      const double y = in[(2 * lower + x / half) * 64 + start + x % half] / 64.0;
      const auto exact = ExactRgb(y, chroma(4), chroma(5), true);
      for (int c = 0; c < 3; ++c) {
        ASSERT_LE(ErrorInSteps(raster.ColourAt(pixel)[c] / 256.0, exact[c]), 0.14) << pixel;
      }
    }
  }
}

TEST(RgbMacroblock, UpsamplesChromaInEveryFamilyButOne) {
  for (const Family family : kFamilies) {
    for (const Twin twin : kTwins) {
      // Flat 4:2:2 chroma, Cr 200 and Cb 60, under the block order that leaves room for the rest.
      Macroblock flat{};
      // Under kCrThenCb, blocks 4 and 5 hold Cr and 6 and 7 hold Cb, unlike the order that
      // Macroblock's accessors assume.
      std::fill_n(&flat[0], 4 * 64, 128 * 64);
      std::fill_n(&flat[4 * 64], 2 * 64, 200 * 64);
      std::fill_n(&flat[6 * 64], 2 * 64, 60 * 64);
      FormatterInfo_t info = ArgbInfo(16, 16);
      info.blockOrder = BlockOrderCode::kCrThenCb;
      const Raster expected(family, 4 * 256);
      ASSERT_EQ(Write(*Make(family, twin, kPlain, info), flat, expected.Data()), 0);

      // 4:1:1 or 4:2:0 chroma fills the first block of each component; the second one is stale.
      Macroblock in = flat;
      // Zero is far from the flat levels, so a writer that reads the second blocks without filling
      // them first gives a different colour in the lower lines.
      std::fill_n(&in[5 * 64], 64, 0);
      std::fill_n(&in[7 * 64], 64, 0);
      for (const Source source : {Source::k411, Source::k420Alternating}) {
        info.sourceFormat = source;
        info.blockOrder = BlockOrderCode::kCrThenCb;
        const Raster raster(family, 4 * 256);
        ASSERT_EQ(Write(*Make(family, twin, kPlain, info), in, raster.Data()), 0);
        // Pixel 0 draws on the first chroma blocks and pixel 255 on the second. k10_6 does not
        // spread the chroma, so it matches only at pixel 0.
        for (const int pixel : {0, 255}) {
          EXPECT_EQ(raster.ColourAt(pixel) == expected.ColourAt(pixel),
                    family != k10_6 || pixel == 0)
              << family << ' ' << twin << ' ' << int(source) << ' ' << pixel;
        }

        info.blockOrder = BlockOrderCode::kMpeg2;  // has no room to spread the chroma
        EXPECT_EQ(Write(*Make(family, twin, kPlain, info), in, raster.Data()),
                  family == k10_6 ? 0 : 3);
      }
    }
  }
}

// Where sample `column` of 4:2:0 source row `row` lies in a chroma block that holds the rows
// folded: block rows i and i + 4 carry the left and the right half of row i, then of row 7 - i.
int FoldedEntry(int row, int column) {
  // Row 5, column 6 mirrors to 7 - 5 = 2; the right half moves it to block row 6, and the mirrored
  // rows use the right four places, so the entry is 6 * 8 + 4 + 2 = 54.
  return (std::min(row, 7 - row) + column / 4 * 4) * 8 + row / 4 * 4 + column % 4;
}

// A widened chroma row at `position` among four source rows: the row there, or the mean of the two
// about it when it falls half-way. The ends repeat.
int WidenedLevel(const std::array<int, 4>& rows, double position) {
  // Positions of -0.5 and 3.5 occur at the ends and become rows 0 and 3. At a whole position floor
  // and ceil agree and the row comes back unchanged. A mean is cut off: 10 and 21 give 15.
  position = std::clamp(position, 0.0, 3.0);
  return (rows[static_cast<int>(std::floor(position))] +
          rows[static_cast<int>(std::ceil(position))]) /
         2;
}

// Random 4:2:0 chroma, a new level in every sample, in the first block of each component; the
// second blocks are stale. At full size the rows alternate between the fields, and each field's
// four rows become eight. At half size four rows of four become eight, at quarter size four rows of
// two become four. Cr's rows keep their place; Cb's lie half a source row lower, but in RGB_SHORT
// at full size, where they lie as Cr's.
TEST(RgbMacroblock, WidensChromaThatChangesFromRowToRowAsEachFamilyDoes) {
  Random random;
  for (const Family family : kFamilies) {
    for (const Twin twin : kTwins) {
      for (const int divisor : {1, 2, 4}) {
        if (twin == kSimd && divisor > 1) continue;  // refused, tested above
        // With a count of 0 no pixel is written, yet the chroma is still widened in the blocks, so
        // the checks on `in` run for both counts.
        for (const uint32_t count : {1u, 0u}) {
          SCOPED_TRACE(testing::Message()
                       << family << ' ' << twin << " divisor " << divisor << " count " << count);
          FormatterInfo_t info = ArgbInfo(16, 16);
          info.sourceFormat = Source::k420Alternating;
          info.blockOrder = BlockOrderCode::kCrThenCb;
          if (divisor > 1) {
            info.fieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly;
            info.resolution = DF_Resolution_t{divisor};
          }
          // Samples are packed by `columns`: 8 rows of 8 at full size, 4 of 4 at half and 4 of 2
          // at quarter size.
          const int rows = divisor == 1 ? 8 : 4, columns = 8 / divisor;
          // Only this writer expects its 4:2:0 source rows folded. What it leaves behind is in
          // plain row order, like the others.
          const bool folded = family == k2_14 && twin == kSimd && divisor == 1;
          constexpr std::array kFirstBlocks{4, 6};  // Cr0, Cb0 under this block order

          Macroblock in = RandomMacroblock(random, 255, 64);
          std::array<std::array<std::array<int, 8>, 8>, 2> source{};  // levels by component, row
          for (size_t c = 0; c < 2; ++c) {
            for (int row = 0; row < rows; ++row) {
              for (int column = 0; column < columns; ++column) {
                const int entry = folded ? FoldedEntry(row, column) : row * columns + column;
                source[c][row][column] = random.Between(1, 254);
                in[kFirstBlocks[c] * 64 + entry] = source[c][row][column] * 64;
              }
            }
          }
          const Macroblock before = in;
          const Raster raster(family, 4 * 256);
          MacroblockParams_t params{};
          // Called directly and not through Write, because the widened chroma is read back from
          // `in`.
          ASSERT_EQ(Make(family, twin, kPlain, info)
                        ->WriteMacroblock(in.data(), raster.Data(), 0, count, &params),
                    0);
          if (count == 0) {
            EXPECT_TRUE(raster.IsUntouched());
          }
          EXPECT_TRUE(std::equal(in.begin(), in.begin() + 4 * 64, before.begin())) << "luma";
          if (family == k10_6) {
            EXPECT_EQ(in, before) << "taken as 4:2:2";
            continue;
          }

          // Each block holds `perBlock` widened rows of `columns` samples.
          const int perBlock = 8 / divisor;
          for (size_t c = 0; c < 2; ++c) {
            const bool lower = c == 1 && !(family == kShort && divisor == 1);
            for (int out = 0; out < 2 * perBlock; ++out) {
              // At full size, output rows alternate between the fields, and k counts within one
              // field. Output row 5 is k = 2 of field 1, at position 1: Cr repeats source row 3,
              // while a lower Cb at 0.5 is the mean of source rows 1 and 3.
              const int field = divisor == 1 ? out % 2 : 0, k = divisor == 1 ? out / 2 : out;
              // Four rows become eight in half steps. At quarter size four rows become four, so
              // the step is a whole row.
              const double step = divisor == 4 ? 1 : 0.5;
              for (int column = 0; column < columns; ++column) {
                std::array<int, 4> fieldRows;
                for (int j = 0; j < 4; ++j) {
                  fieldRows[j] = source[c][divisor == 1 ? field + 2 * j : j][column];
                }
                const int expected = WidenedLevel(fieldRows, k * step - (lower ? 0.5 : 0));
                // The first `perBlock` rows go to the component's first block, the rest to the
                // second. At half size, row 5, column 3 is entry 1 * 4 + 3 = 7 of the second
                // block.
                const int entry =
                    (kFirstBlocks[c] + out / perBlock) * 64 + out % perBlock * columns + column;
                // The mean is cut to a whole level before the fraction bits are added, so levels
                // 15 and 16 must give 15 * 64.
                ASSERT_EQ(in[entry], expected * 64)
                    << "component " << c << " row " << out << " column " << column;
              }
            }
          }
        }
      }
    }
  }
}

TEST(RgbMacroblock, RefusesWhatItCannotWrite) {
  for (const Family family : kFamilies) {
    const Raster raster(family, 4 * 256);
    for (const Twin twin : kTwins) {
      for (const Kind kind : {kPlain, kRgbBlocks}) {
        // Make without an info leaves the formatter uninitialised, and that must be reported
        // before anything else is looked at.
        EXPECT_EQ(Write(*Make(family, twin, kind), {}, raster.Data()), status::kNotInitialised);
        EXPECT_EQ(Write(*Make(family, twin, kind, ArgbInfo(16, 16)), {}, nullptr),
                  status::kNullPointer);
      }
    }
    FormatterInfo_t info = ArgbInfo(16, 16);
    info.fieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly;
    info.resolution = DF_Resolution_t::kHalf;
    EXPECT_EQ(Write(*Make(family, kSimd, kPlain, info), {}, raster.Data()), status::kNotSupported);
    // Starts again from a valid info, so that the component order is the only reason left for the
    // refusal.
    info = ArgbInfo(16, 16);
    info.componentOrder = Order::kRgb;
    EXPECT_EQ(Write(*Make(family, kSimd, kPlain, info), {}, raster.Data()), status::kNotSupported);
    // Covers all the refused calls above, and has to come before the portable call that does
    // write.
    EXPECT_TRUE(raster.IsUntouched());

    // The portable writer takes every other order as BGRA.
    EXPECT_EQ(Write(*Make(family, kPortable, kPlain, info), {}, raster.Data()), 0);
    // Place 3 holds the portable writer's alpha of 0. Zero chroma lifts green and lowers blue, so
    // green at place 1 above blue at place 0 shows the order to be BGRA.
    EXPECT_EQ(raster[3], 0);
    EXPECT_GT(raster[1], raster[0]);
  }
}

// Two macroblocks side by side as RGB blocks, 32 pixels by 16 lines. The alignment suits SIMD
// loads of 16 bytes.
struct alignas(16) RgbMacroblocks : std::array<uint16_t, 2 * kRgbMacroblockEntries> {
  // Components 0, 1 and 2 are R, G and B. Each has two blocks side by side, so six blocks cover
  // the upper eight lines and six the lower. At(1, 9, 20) is in the second macroblock, block 6 + 2
  // + 0 = 8, at entry 512 + 8 + 4 = 524.
  uint16_t& At(int component, int line, int x) {
    const int block = line / 8 * 6 + 2 * component + x % 16 / 8;
    return at(x / 16 * kRgbMacroblockEntries + block * 64 + line % 8 * 8 + x % 8);
  }
};

FormatterInfo_t RgbBlockInfo(Order order) {
  FormatterInfo_t info = ArgbInfo(32, 16);
  info.blockOrder = BlockOrderCode::kRgb;
  info.componentOrder = order;
  // The source format has to agree with the samples per pixel: three for kRgb and kBgr, four for
  // the orders with alpha. RefuseWhatDoesNotFit shows what a mismatch does.
  info.sourceFormat = order == Order::kRgb || order == Order::kBgr ? Source::k444 : Source::k4444;
  return info;
}

// Expected output for a sample of 0 to 16320. In kUchar, adding 40 rounds up from a fraction of
// 24/64: 23 gives 0 and 24 gives 1, but the portable writer never goes below 1. In kShort, 16320
// gives 65280 + 255 = 65535. The last two formats first round to a multiple of 16, so 16320 gives
// a word of 65280.
int RgbBlockSample(Family family, Twin twin, int sample) {
  const int word = (sample + 8) / 16 * 64;
  return std::array{std::clamp((sample + 40) / 64, twin == kPortable ? 1 : 0, 255),
                    4 * sample + sample / 64, word, (word * 1197 - 4900743) >> 12}[family];
}

TEST(RgbBlocks, BecomePixelsOfThreeOrFourSamples) {
  constexpr int kAlpha = 3;
  const std::pair<Order, std::vector<int>> layouts[] = {{Order::kArgb, {kAlpha, 0, 1, 2}},
                                                        {Order::kBgra, {2, 1, 0, kAlpha}},
                                                        {Order::kRgb, {0, 1, 2}},
                                                        {Order::kBgr, {2, 1, 0}}};
  RgbMacroblocks in;
  Random().Fill(in, 0, 16320);
  // Puts the ends of the range and both sides of rounding steps in the first red row: 87 gives 1
  // and 88 gives 2 in kUchar, 16279 gives 254 and 16280 gives 255.
  std::ranges::copy(std::array{0, 23, 24, 87, 88, 16279, 16280, 16320}, in.begin());

  for (const Family family : kFamilies) {
    for (const Twin twin : kTwins) {
      for (const auto& [order, components] : layouts) {
        const Raster raster(family, 32 * 16 * components.size());
        MacroblockParams_t params;
        // The same blocks go to every writer and are read again for the expected values, so the
        // test relies on the writers leaving RGB blocks unchanged.
        ASSERT_EQ(Make(family, twin, kRgbBlocks, RgbBlockInfo(order))
                      ->WriteMacroblock(in.data(), raster.Data(), 0, 2, &params),
                  0);
        for (size_t i = 0; i < raster.Size(); ++i) {
          const int pixel = i / components.size();
          const int c = components[i % components.size()];
          // Alpha must be sorted out first, since At has no component 3 and would point into
          // another block.
          ASSERT_EQ(raster[i], c == kAlpha
                                   ? Opaque(family)
                                   : RgbBlockSample(family, twin, in.At(c, pixel / 32, pixel % 32)))
              << family << ' ' << twin << ' ' << int(order) << ' ' << i;
        }
      }
    }
  }
}

// In a field-DCT macroblock the upper blocks hold the first field and the lower ones the second.
TEST(RgbBlocks, FieldDctInterleavesTheUpperAndLowerBlocks) {
  RgbMacroblocks in;
  Random().Fill(in, 0, 16320);
  constexpr size_t kRow = 32 * 4;
  for (const Family family : kFamilies) {
    for (const Twin twin : kTwins) {
      const auto written = [&](bool fieldDct) {
        const Raster raster(family, 16 * kRow);
        MacroblockParams_t params{.fieldDct = fieldDct};
        EXPECT_EQ(Make(family, twin, kRgbBlocks, RgbBlockInfo(Order::kArgb))
                      ->WriteMacroblock(in.data(), raster.Data(), 0, 2, &params),
                  0);
        std::vector<int> samples(raster.Size());
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = raster[i];
        return samples;
      };
      const std::vector<int> frame = written(false);
      const std::vector<int> fields = written(true);
      for (size_t row = 0; row < 16; ++row) {
        const size_t line = row % 2 == 0 ? row / 2 : 8 + row / 2;
        const auto start = fields.begin() + row * kRow;
        ASSERT_TRUE(std::equal(start, start + kRow, frame.begin() + line * kRow))
            << family << ' ' << twin << ' ' << row;
      }
    }
  }
}

// The reduced inverse DCT leaves each block's samples as packed rows at the start of its storage.
TEST(RgbBlocks, PortableWritersServeReducedSizes) {
  RgbMacroblocks in;
  Random().Fill(in, 0, 16320);
  for (const Family family : kFamilies) {
    for (const int width : {8, 4}) {
      FormatterInfo_t info = RgbBlockInfo(Order::kBgr);
      info.fieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly;
      info.resolution = DF_Resolution_t{16 / width};
      const Raster raster(family, 2 * 3 * width * width);
      MacroblockParams_t params;
      ASSERT_EQ(Make(family, kPortable, kRgbBlocks, info)
                    ->WriteMacroblock(in.data(), raster.Data(), 0, 2, &params),
                0);

      const int half = width / 2;
      for (size_t i = 0; i < raster.Size(); ++i) {
        // A row is two macroblocks of `width` pixels with three samples each, hence 6 * width.
        const int row = i / (6 * width);
        const int x = i / 3 % (2 * width);
        // The order is kBgr, so the first sample of a pixel is component 2, blue.
        const int component = 2 - i % 3;
        const int block = row / half * 6 + 2 * component + x % width / half;
        const int sample =
            in[x / width * kRgbMacroblockEntries + block * 64 + row % half * half + x % half];
        ASSERT_EQ(raster[i], RgbBlockSample(family, kPortable, sample))
            << family << ' ' << width << ' ' << i;
      }
    }
  }
}

TEST(RgbBlocks, WideMacroblocksStepByWholePixels) {
  RgbMacroblocks in;
  Random().Fill(in, 0, 16320);
  for (const Twin twin : kTwins) {
    const Raster raster(kShort, 32 * 8 * 3);
    MacroblockParams_t params{.wideMacroblock = 1};
    Make(kShort, twin, kRgbBlocks, RgbBlockInfo(Order::kRgb))
        ->WriteMacroblock(in.data(), raster.Data(), 0, 1, &params);
    // The right half must begin 16 pixels on, which is 48 samples at three per pixel. A step
    // counted for four samples would miss it.
    EXPECT_EQ(raster[16 * 3], RgbBlockSample(kShort, twin, in.At(0, 8, 0)));
    EXPECT_EQ(raster[raster.Size() - 1], RgbBlockSample(kShort, twin, in.At(2, 15, 15)));
  }
}

TEST(RgbBlocks, OnlyTenBitBlocksAreLimitedByTheSimdWordWriter) {
  // A sample of 40000 is far above the usual 16320. At 8 bits the result simply wraps: 4 * 40000 +
  // 40000 / 64 = 160625, less 2 * 65536, is 29553. At 10 bits the writer must give 0.
  for (const auto& [bitDepth, word] : {std::pair{10, 0}, {8, 29553}}) {
    RgbMacroblocks in{};
    in[0] = 40000;
    FormatterInfo_t info = RgbBlockInfo(Order::kRgb);
    info.bitDepth = bitDepth;
    const Raster raster(kShort, 32 * 16 * 3);
    MacroblockParams_t params;
    Make(kShort, kSimd, kRgbBlocks, info)->WriteMacroblock(in.data(), raster.Data(), 0, 1, &params);
    EXPECT_EQ(raster[0], word);
  }
}

// The portable writer refuses an order before it changes anything, and the pixel size that
// sourceFormat gives once it has cleared twoBitPlane; the SIMD writer clears it in every call.
TEST(RgbBlocks, RefuseWhatDoesNotFit) {
  const struct {
    Twin twin;
    // Changes one field of an info that is valid before it, so each case has a single reason to be
    // refused.
    void (*spoil)(FormatterInfo_t&);
    bool clears;
  } cases[] = {
      {kPortable, [](auto& info) { info.sourceFormat = Source::k422; }, true},
      {kPortable, [](auto& info) { info.sourceFormat = Source::k444; }, true},
      {kPortable, [](auto& info) { info.componentOrder = Order::kBgr; }, true},
      {kPortable, [](auto& info) { info.componentOrder = Order::kUyvy; }, false},
      {kPortable, [](auto& info) { info.blockOrder = BlockOrderCode::kMpeg2; }, false},
      {kPortable, [](auto& info) { info.resolution = DF_Resolution_t::kHalf; }, false},
      {kSimd, [](auto& info) { info.componentOrder = Order::kUyvy; }, true},
      {kSimd, [](auto& info) { info.blockOrder = BlockOrderCode::kMpeg2; }, true},
      {kSimd, [](auto& info) { info.resolution = DF_Resolution_t::kHalf; }, true},
  };
  RgbMacroblocks in{};
  for (const Family family : kFamilies) {
    for (const auto& c : cases) {
      FormatterInfo_t info = RgbBlockInfo(Order::kArgb);
      c.spoil(info);
      const Raster raster(family, 32 * 16 * 4);
      // Set anew for every case, because a writer may clear the flag before it refuses.
      MacroblockParams_t params{.twoBitPlane = true};
      EXPECT_EQ(Make(family, c.twin, kRgbBlocks, info)
                    ->WriteMacroblock(in.data(), raster.Data(), 0, 1, &params),
                status::kNotSupported)
          << "case " << &c - cases;
      EXPECT_EQ(params.twoBitPlane, !c.clears) << "case " << &c - cases;
      EXPECT_TRUE(raster.IsUntouched());
    }
  }
}

// Each of R, G and B lies where the portable writers say it does.
TEST(RgbOutput, PortableWritersLeaveThePlacesOfTheirComponents) {
  using Places = std::array<uint16_t, 4>;  // of A, R, G, B
  const struct {
    Order order;
    Kind kind;
    Places places;
  } cases[] = {
      {Order::kArgb, kPlain, {0, 1, 2, 3}},     {Order::kBgra, kPlain, {3, 2, 1, 0}},
      {Order::kRgb, kPlain, {3, 2, 1, 0}},      {Order::kArgb, kRgbBlocks, {0, 1, 2, 3}},
      {Order::kBgra, kRgbBlocks, {3, 2, 1, 0}}, {Order::kRgb, kRgbBlocks, {9, 0, 1, 2}},
      {Order::kBgr, kRgbBlocks, {9, 2, 1, 0}},
  };
  for (const Family family : kFamilies) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << family << ", case " << &c - cases);
      const bool blocks = c.kind == kRgbBlocks;
      FormatterInfo_t info = blocks ? RgbBlockInfo(c.order) : ArgbInfo(16, 16);
      info.componentOrder = c.order;
      const FormatterPointer formatter = Make(family, kPortable, c.kind, info);
      constexpr uint16_t kUnset = 9;
      // Filled after Make and before the write, so the places compared below must come from
      // WriteMacroblock. The value 9 is no place in a pixel, so an entry left alone stays visible
      // and stands for a missing alpha.
      formatter->componentPositions.fill(kUnset);
      formatter->argbPositions.fill(kUnset);

      // Red above green above blue tells the components apart: levels 200, 100 and 50, or the
      // YCbCr of about 200, 85 and 57.
      RgbMacroblocks rgb{};
      for (int component = 0; component < 3; ++component) {
        for (int line = 0; line < 16; ++line) {
          for (int x = 0; x < 32; ++x) {
            rgb.At(component, line, x) = std::array{200, 100, 50}[component] * 64;
          }
        }
      }
      Macroblock ycbcr;
      std::fill(ycbcr.begin(), ycbcr.begin() + 4 * 64, 116 * 64);
      for (int line = 0; line < 16; ++line) {
        for (int pair = 0; pair < 8; ++pair) {
          ycbcr.Cb(line, pair) = 94 * 64;
          ycbcr.Cr(line, pair) = 189 * 64;
        }
      }
      const Raster raster(family, 32 * 16 * 4);
      MacroblockParams_t params;
      ASSERT_EQ(blocks ? formatter->WriteMacroblock(rgb.data(), raster.Data(), 0, 1, &params)
                       : Write(*formatter, ycbcr, raster.Data()),
                0);

      const bool alpha = c.places[0] != kUnset;
      Places left{kUnset, kUnset, kUnset, kUnset};
      // RGB blocks with alpha leave all four places in argbPositions. Without alpha, the first
      // three entries of componentPositions are R, G and B. The plain writers use
      // componentPositions for all four.
      if (blocks && alpha) left = formatter->argbPositions;
      if (blocks && !alpha) std::copy_n(formatter->componentPositions.begin(), 3, left.begin() + 1);
      if (!blocks) left = formatter->componentPositions;
      EXPECT_EQ(left, c.places);
      // The first pixel starts at sample 0, so a place within a pixel is also an index into the
      // raster.
      const int red = raster[left[1]], green = raster[left[2]], blue = raster[left[3]];
      EXPECT_GT(red, green);
      EXPECT_GT(green, blue);
      if (alpha) {
        EXPECT_EQ(raster[left[0]], blocks ? Opaque(family) : 0);
      }
    }
  }
}

TEST(RgbOutput, OperationsThatAClassLacksGiveFixedResults) {
  const auto lineResults = [](CDCTOutputFormatter& formatter) {
    // Every pointer is null, so these calls can only test results that do not depend on any data.
    return std::pair{formatter.PackLines(nullptr, nullptr, nullptr, nullptr, 0, 1, nullptr),
                     formatter.PackSemiPlanarLines(nullptr, nullptr, nullptr, 0, 1, nullptr)};
  };
  for (const Family family : kFamilies) {
    // A result of 0 comes from the base class's empty body.
    const std::pair refused{3, family == k10_6 || family == k2_14 ? 3 : 0};
    for (const Twin twin : kTwins) {
      // Made without an info and initialised by hand below, so that the same object is seen in
      // both states: PackLines must report the missing Init first and refuse only afterwards.
      const FormatterPointer blocks = Make(family, twin, kRgbBlocks);
      EXPECT_EQ(lineResults(*blocks).first, status::kNotInitialised);
      blocks->Init(RgbBlockInfo(Order::kArgb));
      EXPECT_EQ(lineResults(*blocks), refused);
      EXPECT_EQ(blocks->ReservedOp(), 3);
      EXPECT_EQ(Make(family, twin, kPlain)->ReservedOp(), 0);
    }
    if (family == kShort || family == k10_6) {
      EXPECT_EQ(lineResults(*Make(family, kPortable, kPlain, ArgbInfo(16, 16))), refused);
    }
  }
}

}  // namespace
}  // namespace imx::test
