// Finding macroblocks in a source raster, and the two routines that read one without a formatter.

#include "Source/MPEG2IMX/encoder/source_raster.h"

#include <gtest/gtest.h>

#include <vector>

namespace imx {
namespace {

using enum DF_BufferFieldOrder_t;
using Type = DF_ComponentType_t;
using Order = DF_ColorComponentOrder_t;
constexpr auto kYCbCr = DF_ColorSpace_t::kYCbCr601;
constexpr auto kRgb = DF_ColorSpace_t::kRgb;

TEST(SourceRaster, LocatesMacroblocks) {
  // Row 5 starts 80 lines down, or 40 lines into a field when the fields are stored apart. A
  // rowBytes of 0 means the packed width, such as 1440 for 8-bit 4:2:2. In v210 a 32-bit word
  // holds three samples: column 1 starts at sample 32, which is 10 words and 2 samples, hence byte
  // 40 and bit 20. In 10Bit2_8 the plane of low bits comes first with a quarter of the row bytes,
  // and with separate fields each field has both planes.
  const struct {
    DF_ColorSpace_t space;
    Type type;
    DF_BufferFieldOrder_t fieldOrder;
    uint32_t rowBytes;
    int column;
    ptrdiff_t position;  // of that macroblock in row 5
    uint32_t bitPhase = 0;
    ptrdiff_t secondPlane = 0;
  } cases[] = {
      {kYCbCr, Type::kUChar, kFirstThenSecond, 0, 1, 57'600 + 32},
      {kYCbCr, Type::kUShort10_6, kInterleaved, 0, 1, 80 * 2880 + 64},
      {kYCbCr, Type::kFloat, kInterleaved, 6000, 1, 80 * 6000 + 128},
      {kRgb, Type::kShort, kInterleaved, 0, 2, 80 * 5760 + 256},
      {kYCbCr, Type::kV210, kInterleaved, 0, 1, 80 * 1920 + 40, 20},
      {kYCbCr, Type::kV210, kInterleaved, 0, 2, 80 * 1920 + 84, 10},
      {kYCbCr, Type::kV210, kInterleaved, 0, 3, 80 * 1920 + 128, 0},
      {kYCbCr, Type::k10Bit2_8, kInterleaved, 0, 1, 184'320 + 80 * 1440 + 32, 0, 80 * 360 + 8},
      {kYCbCr, Type::k10Bit2_8, kSecondThenFirst, 1600, 1, (64 + 40) * 1600 + 32, 0, 40 * 400 + 8},
  };
  // Only addresses are compared, so the contents don't matter, but they must lie within the
  // buffer. The farthest is 480,128, in the float case.
  const std::vector<uint8_t> buffer(500'000);
  for (const auto& c : cases) {
    const RasterFormat_t format{
        .colorSpace = c.space, .componentType = c.type, .bufferFieldOrder = c.fieldOrder};
    const auto [source, params] =
        SetupSourceRasterSimd(buffer.data(), format, kStandard525, c.rowBytes).Locate(5, c.column);
    EXPECT_EQ(params.position - buffer.data(), c.position);
    EXPECT_EQ(params.inputBitPhase, c.bitPhase);
    if (c.type == Type::k10Bit2_8) {
      EXPECT_EQ(params.secondPlane - buffer.data(), c.secondPlane);
    } else {
      EXPECT_EQ(source, params.position);
    }
  }
}

TEST(SourceRaster, ConvertsAMacroblockWithoutAFormatter) {
  // Pixels 10 and 11 of line 9 of the macroblock in row 1, column 2.
  const struct {
    DF_ColorSpace_t space;
    Order order;
    DF_BufferFieldOrder_t fieldOrder;
    size_t offset;
    std::vector<uint8_t> pair;
    // 255 is clipped to 254. For RGB, the pair takes its chroma from the first pixel alone: red
    // followed by green gives the Cb and Cr of red, not a mean.
    std::array<int, 4> yCbYCr;
  } cases[] = {
      {kYCbCr, Order::kYuyv, kInterleaved, 25 * 1440 + 84, {255, 20, 30, 40}, {254, 20, 30, 40}},
      {kYCbCr, Order::kUyvy, kFirstThenSecond, 268 * 1440 + 84, {10, 20, 30, 40}, {20, 10, 40, 30}},
      {kRgb,
       Order::kArgb,
       kSecondThenFirst,
       12 * 2880 + 168,
       {9, 200, 0, 0, 9, 0, 200, 0},
       {60, 93, 117, 230}},
      {kRgb,
       Order::kBgra,
       kInterleaved,
       25 * 2880 + 168,
       {200, 0, 0, 9, 0, 0, 200, 9},
       {23, 230, 60, 111}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> buffer(2880 * 512);
    std::ranges::copy(c.pair, &buffer[c.offset]);
    const RasterFormat_t format{.colorSpace = c.space,
                                .colorComponentOrder = c.order,
                                .componentType = Type::kUChar,
                                .bufferFieldOrder = c.fieldOrder};
    SourceBlockBuffer blocks;
    ConvertRgbMacroblock(SetupSourceRaster(buffer.data(), format, kStandard525, 0), c.space, 1, 2,
                         blocks);

    SourceBlockBuffer expected;
    // The rest of the raster is 0, which is clipped to 1 and then centred to -127. Black RGB has
    // neutral chroma instead, so blocks 4 to 7 are 0 there.
    expected.fill(-127);
    if (c.space == kRgb) std::fill(expected.begin() + 4 * 64, expected.end(), 0);
    int sample = 0;
    for (const int entry : {3 * 64 + 8 + 2, 6 * 64 + 8 + 5, 3 * 64 + 8 + 3, 7 * 64 + 8 + 5}) {
      expected[entry] = c.yCbYCr[sample++] - 128;
    }
    EXPECT_EQ(blocks, expected);
  }
}

TEST(SourceRaster, PrefersFieldDctWhenTheFieldsDifferEnough) {
  // Under a ramp with a variance of 85, fields that differ by 4 give 4 / 89, and by 5, 6.25 / 91.
  const auto prefers = [](int slope, int fieldStep) {
    std::array<int16_t, 256> luma;
    for (int i = 0; i < 256; ++i) {
      // The sample is in the low byte, and the high byte holds unrelated bits that the decision
      // must ignore. Odd lines are raised by fieldStep, which adds a variance of (fieldStep / 2)
      // squared.
      luma[i] = (i << 8 & 0x7F00) + i % 16 * slope + i / 16 % 2 * fieldStep;
    }
    return PreferFieldDct(luma);
  };
  // A flat block has no variance at all, so the ratio would be 0 / 0, and the answer must be frame
  // DCT.
  EXPECT_FALSE(prefers(0, 0));
  EXPECT_FALSE(prefers(2, 4));
  EXPECT_TRUE(prefers(2, 5));
  EXPECT_TRUE(prefers(0, 255));
}

}  // namespace
}  // namespace imx
