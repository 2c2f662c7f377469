/*
 * Measures the colour conversions against Reference, a floating-point calculation through RGB.
 * Whole lines and single worked pairs go through ConvertLine10 and ConvertLine8, decoded
 * macroblocks through ConvertBlocks10. A conversion object gets its FormatterInfo_t from SetFormat
 * before it converts. Reference works on sample codes, while block entries are sixteen times as
 * large, so the block tests scale between the two.
 */
#include "engines/colour_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/formatter_info.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/random.h"

namespace imx {
namespace {

using enum DF_ColorSpace_t;
using Colour = std::array<double, 3>;  // Y, Cb, Cr

// Through RGB, from each standard's Kr and Kb.
Colour Reference(Colour in, DF_ColorSpace_t target, int bits) {
  // The source is taken to be the matrix that is not the target. At 10 bits, {512, 612, 462} into
  // kYCbCr709 gives r 443.5, b 685.2 and g 513.3, hence Y 510.8, Cb 608.1 and Cr 468.2.
  const std::pair bt601{0.299, 0.114}, bt709{0.2126, 0.0722};
  const auto [fromR, fromB] = target == kYCbCr709 ? bt601 : bt709;
  const auto [toR, toB] = target == kYCbCr709 ? bt709 : bt601;
  // Chroma spans 224 steps where luma spans 219, so a colour difference is divided by the gain on
  // the way in and multiplied by it on the way out.
  const double centre = 1 << (bits - 1), gain = 224.0 / 219;

  const double r = in[0] + (in[2] - centre) / gain * 2 * (1 - fromR);
  const double b = in[0] + (in[1] - centre) / gain * 2 * (1 - fromB);
  // Luma is a weighted sum of r, g and b whose weights add up to 1, so g follows from the other
  // two.
  const double g = (in[0] - fromR * r - fromB * b) / (1 - fromR - fromB);
  const double y = toR * r + toB * b + (1 - toR - toB) * g;
  Colour out{y, centre + (b - y) * gain / (2 * (1 - toB)),
             centre + (r - y) * gain / (2 * (1 - toR))};
  // Only the result is limited, at 10 bits to 0 to 1023; r, g and b may leave that range on the
  // way.
  for (double& v : out) v = std::clamp(v, 0.0, 2 * centre - 1);
  return out;
}

// Converts random full-range lines and holds each sample to Reference. The operation is a member
// pointer, so that the 8-bit and 10-bit line methods can share this body.
template <class Conversion, class Sample, class Operation>
void ExpectLineFollowsTheMatrices(Operation operation, int bits) {
  test::Random random;
  for (const DF_ColorSpace_t target : {kYCbCr709, kYCbCr601}) {
    // Even, because two luma samples share a chroma pair, but no multiple of 16: 730 is 45 * 16 +
    // 10, so code that works in such steps has a remainder to handle.
    constexpr uint16_t kWidth = 730;
    FormatterInfo_t info = test::EngineFormatterInfo(kWidth, 16);
    info.colourSpace = target;
    Conversion conversion;
    conversion.SetFormat(info);

    std::vector<Sample> y(kWidth), cb(kWidth / 2), cr(kWidth / 2);
    for (auto* plane : {&y, &cb, &cr}) random.Fill(*plane, 0, (1 << bits) - 1);
    const test::GuardedBuffer yOut(kWidth * sizeof(Sample), 2), cbOut(yOut.Size() / 2),
        crOut(yOut.Size() / 2);
    (conversion.*operation)(y.data(), cb.data(), cr.data(), yOut.Data<Sample>(),
                            cbOut.Data<Sample>(), crOut.Data<Sample>());
    double worst = 0;
    for (size_t x = 0; x < kWidth; ++x) {
      // The expected chroma doesn't depend on luma, which shifts r, g and b alike, so both pixels
      // of a pair ask for the same Cb and Cr.
      const Colour expected =
          Reference({1.0 * y[x], 1.0 * cb[x / 2], 1.0 * cr[x / 2]}, target, bits);
      const Colour actual = {1.0 * yOut.Data<Sample>()[x], 1.0 * cbOut.Data<Sample>()[x / 2],
                             1.0 * crOut.Data<Sample>()[x / 2]};
      for (int component = 0; component < 3; ++component) {
        // Half a code for rounding, plus a hundredth for the arithmetic.
        ASSERT_NEAR(actual[component], expected[component], 0.51) << x << ' ' << component;
        worst = std::max(worst, std::abs(actual[component] - expected[component]));
      }
    }
    testing::Test::RecordProperty(testing::PrintToString(bits) + "-bit lines into colour space " +
                                      testing::PrintToString(static_cast<int>(target)) +
                                      ", worst error",
                                  testing::PrintToString(worst));
  }
}

TEST(ColourConversion, LinesFollowTheMatricesOfKrAndKb) {
  ExpectLineFollowsTheMatrices<BaseColorConversion, uint16_t>(&BaseColorConversion::ConvertLine10,
                                                              10);
  ExpectLineFollowsTheMatrices<OptColorConversion, uint16_t>(&OptColorConversion::ConvertLine10,
                                                             10);
  ExpectLineFollowsTheMatrices<OptColorConversion, uint8_t>(&OptColorConversion::ConvertLine8, 8);
}

TEST(ColourConversion, WorkedPairsPinTheRounding) {
  using Pair = std::array<uint16_t, 4>;  // Y0 Y1 Cb Cr
  // The third and fourth pairs pass the limits, so luma stops at 1023 and at 0. Under kRgb chroma
  // is unchanged, but 0xF123 loses its top four bits and 2000 is limited to 1023.
  const std::tuple<DF_ColorSpace_t, Pair, Pair> cases[] = {
      {kYCbCr709, {512, 512, 612, 462}, {511, 511, 608, 468}},
      {kYCbCr601, {512, 512, 612, 462}, {512, 512, 617, 456}},
      {kYCbCr709, {1020, 1000, 64, 64}, {1023, 1023, 4, 19}},
      {kYCbCr709, {64, 70, 960, 960}, {0, 0, 1020, 1005}},
      {kRgb, {0xF123, 2000, 612, 462}, {0x123, 1023, 612, 462}},
  };
  for (auto [target, p, expected] : cases) {
    FormatterInfo_t info = test::EngineFormatterInfo(2, 16);
    info.colourSpace = target;
    BaseColorConversion conversion;
    conversion.SetFormat(info);
    conversion.ReservedOp();
    // A null output has to be refused without a partial write: p is both input and output, so the
    // next conversion would start from spoilt values.
    EXPECT_EQ(conversion.ConvertLine10(&p[0], &p[2], &p[3], &p[0], &p[2], nullptr),
              status::kFailed);
    EXPECT_EQ(conversion.ConvertLine10(&p[0], &p[2], &p[3], &p[0], &p[2], &p[3]), status::kOk);
    EXPECT_EQ(p, expected);
  }
}

// Rows hold 8, 4 or 2 samples; a chroma row serves the left luma block and then the right.
TEST(ColourConversion, BlocksPairEachLumaSampleWithItsOwnChroma) {
  test::Random random;
  for (const int divisor : {1, 2, 4}) {
    FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
    info.colourSpace = kYCbCr709;
    info.resolution = DF_Resolution_t{divisor};
    OptColorConversion conversion;
    conversion.SetFormat(info);

    std::array<DecodedBlockBuffer, 2> in, out;
    // Entries have 14 bits, a 10-bit code times 16 plus a fraction. The reference drops the
    // fraction, so 16383 counts as code 1023.
    for (auto& macroblock : in) random.Fill(macroblock, 0, 16383);
    const MacroblockParams_t params;
    conversion.ConvertBlocks10(in[0].data(), out[0].data(), 2, &params);

    const int size = kBlockSize / divisor;
    for (int i = 0; i < 2 * 2 * size * 2 * size; ++i) {
      const int x = i % (2 * size), y = i / (2 * size) % (2 * size), k = i / (4 * size * size);
      // Blocks start 64 entries apart, but their rows are packed. With size 4, x 5 and y 6 fall in
      // block 3, row 2, column 1: entry 3 * 64 + 2 * 4 + 1 = 201. The Cb entry is 6 * 64 + 2 * 4 +
      // 2 = 394, and Cr lies 64 further on.
      const int luma = (y / size * 2 + x / size) * 64 + y % size * size + x % size;
      const int cb = (4 + y / size * 2) * 64 + y % size * size + x / 2;
      const auto code = [&](int entry) { return static_cast<double>(in[k][entry] >> 4); };
      const Colour expected = Reference({code(luma), code(cb), code(cb + 64)}, kYCbCr709, 10);
      ASSERT_NEAR(out[k][luma] / 16.0, expected[0], 0.51) << divisor << ' ' << x << ' ' << y;
      ASSERT_NEAR(out[k][cb] / 16.0, expected[1], 0.51);
      ASSERT_NEAR(out[k][cb + 64] / 16.0, expected[2], 0.51);
    }
  }
}

// Every entry that an inverse engine writes, and so every one that a writer reads, takes the same
// colour: at each size, with either type of DCT, for the field that the raster holds.
TEST(ColourConversion, FlatBlocksStayFlatAtEverySizeAndDctType) {
  const Colour colour{500, 700, 350};
  const Colour expected = Reference(colour, kYCbCr709, 10);
  for (const int divisor : {1, 2, 4}) {
    const std::vector<int> orders =
        divisor == 1 ? std::vector{1, 64} : std::vector{16, 32, 512, 1024};
    for (const int order : orders) {
      for (const bool fieldDct : {false, true}) {
        SCOPED_TRACE(testing::Message() << "divisor " << divisor << ", field order " << order
                                        << ", field DCT " << fieldDct);
        FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
        info.colourSpace = kYCbCr709;
        info.resolution = DF_Resolution_t{divisor};
        info.fieldOrder = DF_BufferFieldOrder_t{order};
        OptColorConversion conversion;
        conversion.SetFormat(info);

        // Y0 Y1 Y2 Y3 Cb0 Cr0 Cb1 Cr1, as the engine orders them.
        std::array<DecodedBlockBuffer, 2> blocks;
        for (DecodedBlockBuffer& macroblock : blocks) {
          for (int i = 0; i < kMacroblockEntries; ++i) {
            const int block = i / kBlockEntries;
            macroblock[i] = 16 * colour[block < 4 ? 0 : block % 2 ? 2 : 1];
          }
        }
        MacroblockParams_t params;
        params.fieldDct = fieldDct;
        conversion.ConvertBlocks10(blocks[0].data(), blocks[0].data(), 2, &params);

        // The engines' results: rows of 8, 4 or 2 samples; two fields where field DCT keeps both.
        std::vector<int> entries;
        // At half size this picks entries 0 to 15, or 0 to 31 with field DCT; at quarter size 0 to
        // 3, joined by 8 to 11 with field DCT.
        for (int i = 0; i < kBlockEntries; ++i) {
          const bool half = i < (fieldDct ? 32 : 16);
          const bool quarter = i % 8 < 4 && i < (fieldDct ? 12 : 4);
          if (divisor == 1 || (divisor == 2 && half) || (divisor == 4 && quarter)) {
            entries.push_back(i);
          }
        }
        // A one-field raster takes its field of a field-DCT macroblock from one half.
        const bool oddField = order == 32 || order == 1024;
        std::array<int, 3> first{};
        for (const DecodedBlockBuffer& macroblock : blocks) {
          for (int block = 0; block < kBlocksPerMacroblock; ++block) {
            // Blocks 2, 3, 6 and 7 are looked at for the odd field, and blocks 0, 1, 4 and 5
            // otherwise.
            if (divisor > 1 && fieldDct && (block / 2 % 2 == 1) != oddField) continue;
            const int component = block < 4 ? 0 : block % 2 ? 2 : 1;
            for (const int entry : entries) {
              const uint16_t value = macroblock[block * kBlockEntries + entry];
              // Zero means not seen yet, which works because none of the expected components is
              // near zero.
              if (first[component] == 0) first[component] = value;
              ASSERT_EQ(value, first[component]) << "block " << block << ", entry " << entry;
            }
          }
        }
        for (int component = 0; component < 3; ++component) {
          // A multiple of 16 shows that the result was rounded to a whole 10-bit code.
          EXPECT_EQ(first[component] % 16, 0);
          EXPECT_NEAR(first[component] / 16, expected[component], 1);
        }
      }
    }
  }
}

}  // namespace
}  // namespace imx
