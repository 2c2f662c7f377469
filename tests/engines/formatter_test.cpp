// The formatter bases alone. Placement is tested on real rasters, in tests/formatters/.
#include <gtest/gtest.h>

#include "engines/input_formatter.h"
#include "engines/output_formatter.h"
#include "tests/support/formatter_info.h"

namespace imx {
namespace {

TEST(Formatter, BlockOffsetsFollowTheBlockOrder) {
  // In sequence: the four-block orders leave the lower blocks where the order before had them.
  const std::pair<uint32_t, std::array<uint16_t, 8>> cases[] = {
      {5, {0, 8, 16, 24, 32, 48, 40, 56}}, {2, {0, 8, 16, 24, 24, 48, 16, 56}},
      {8, {0, 8, 16, 24, 16, 48, 24, 56}}, {1, {0, 8, 16, 24, 24, 48, 16, 56}},
      {3, {0, 8, 16, 24, 48, 56, 32, 40}}, {9, {0, 8, 16, 24, 32, 40, 48, 56}},
      {7, {0, 8, 16, 24, 32, 40, 48, 56}},
  };
  Formatter formatter;
  FormatterInfo_t info;
  for (const auto& [order, offsets] : cases) {
    info.blockOrder = BlockOrderCode{order};
    formatter.SetFormat(info);
    EXPECT_TRUE(std::equal(offsets.begin(), offsets.end(), formatter.blockOffsets.begin()))
        << order;
  }
  const std::array<uint16_t, 12> rgb{0, 8, 48, 56, 16, 24, 64, 72, 32, 40, 80, 88};
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), formatter.blockOffsets.begin() + kR0));
}

TEST(OutputFormatter, GeometryIsInSampleUnits) {
  FormatterInfo_t info = test::EngineFormatterInfo(720, 512);
  info.fieldOrder = DF_BufferFieldOrder_t::kFirstThenSecond;
  CDCTOutputFormatter formatter;
  ASSERT_EQ(formatter.Init(info), status::kOk);
  formatter.samplesPerPixel = 2;

  formatter.SetupGeometry({.twoBitPlane = true}, 1);
  EXPECT_EQ(formatter.rowPitch, 1440u);
  EXPECT_EQ(formatter.secondFieldOffset, 460800u);

  formatter.SetRowPitch(3072);
  formatter.SetStartOffset(100);
  formatter.SetupGeometry({}, 2);
  EXPECT_EQ(formatter.rowPitch, 1536u);
  EXPECT_EQ(formatter.secondFieldOffset, 256u * 1536 + 50);
  EXPECT_EQ(formatter.mbStep, 32u);
}

TEST(OutputFormatter, KeptPlansFollowPitchOffsetAndInit) {
  FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
  info.fieldOrder = DF_BufferFieldOrder_t::kFirstThenSecond;
  CDCTOutputFormatter formatter;
  MacroblockParams_t params;
  const auto secondLine = [&] { return formatter.PlanLines(params, {2, 1}).Lines()[1].offset; };

  formatter.Init(info);
  EXPECT_EQ(secondLine(), 8u * 32);
  formatter.SetRowPitch(40);
  EXPECT_EQ(secondLine(), 8u * 40);
  formatter.SetStartOffset(3);
  EXPECT_EQ(secondLine(), 8u * 40 + 3);
  formatter.Init(info);
  EXPECT_EQ(secondLine(), 8u * 32);
  info.codedHeight = 32;
  formatter.Init(info);
  EXPECT_EQ(secondLine(), 16u * 32);
}

TEST(OutputFormatter, LineBuffersFollowTheWidthAndKeepTheirContents) {
  CDCTOutputFormatter formatter;
  formatter.Init(test::EngineFormatterInfo(32, 16));
  formatter.lumaLine.Data()[31] = formatter.crLine.Data()[15] = 77;
  for (const uint16_t width : {720, 720, 16}) {
    ASSERT_EQ(formatter.Init(test::EngineFormatterInfo(width, 16)), status::kOk);
    EXPECT_EQ(formatter.lumaLine.Size(), width + 80u);
    EXPECT_EQ(formatter.cbLine.Size(), width / 2 + 80u);
    EXPECT_EQ(formatter.lumaLine.Data()[31], 77);
    EXPECT_EQ(formatter.crLine.Data()[15], 77);
  }
}

TEST(FormatterBases, DoNothingAndSucceed) {
  CDCTInputFormatter input;
  EXPECT_EQ(input.ReadMacroblock(nullptr, nullptr, 0, 1, nullptr), status::kOk);
  EXPECT_EQ(input.UnpackLines(nullptr, nullptr, 0, 2, nullptr), status::kOk);
  CDCTOutputFormatter output;
  EXPECT_EQ(output.WriteMacroblock(nullptr, nullptr, 0, 1, nullptr), status::kOk);
  EXPECT_EQ(output.ReservedOp(), status::kOk);
  EXPECT_EQ(output.PackLines(nullptr, nullptr, nullptr, nullptr, 0, 1, nullptr), status::kOk);
  EXPECT_EQ(output.PackSemiPlanarLines(nullptr, nullptr, nullptr, 0, 1, nullptr), status::kOk);
}

}  // namespace
}  // namespace imx
