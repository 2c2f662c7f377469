// The formatter bases alone. Placement is tested on real rasters, in tests/formatters/.
#include <gtest/gtest.h>

#include <map>
#include <optional>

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

// A naive model of a raster that holds one macroblock row: where frame line `line` of a macroblock
// is stored, in bytes from the macroblock, or nothing where the raster does not hold that line.
std::optional<size_t> StoredOffset(const FormatterInfo_t& info, size_t line) {
  const size_t pitch = info.outputRowBytes;
  const bool odd = line % 2 != 0;
  const size_t secondField = info.codedHeight / 2 * pitch + info.startOffset;
  switch (LayoutOf(info.fieldOrder)) {
    case FieldLayout::kInterleaved: return line * pitch;
    case FieldLayout::kEvenThenOdd: return (odd ? secondField : 0) + line / 2 * pitch;
    case FieldLayout::kOddThenEven: return (odd ? 0 : secondField) + line / 2 * pitch;
    case FieldLayout::kEvenOnly: return odd ? std::nullopt : std::optional(line / 2 * pitch);
    case FieldLayout::kOddOnly: return odd ? std::optional(line / 2 * pitch) : std::nullopt;
    case FieldLayout::kUnknown: break;
  }
  return std::nullopt;
}

// Where a line's samples are: which half of the macroblock, and the entry in each of its blocks.
using Source = std::pair<bool, size_t>;

// Full size. A field-DCT macroblock of a raster that holds the odd field alone is handed over from
// its lower blocks on.
std::map<size_t, Source> FullSizeModel(const FormatterInfo_t& info, bool fieldDct) {
  std::map<size_t, Source> rows;
  const bool handedFromLower = fieldDct && LayoutOf(info.fieldOrder) == FieldLayout::kOddOnly;
  for (size_t line = 0; line < kMacroblockSize; ++line) {
    const bool lower = fieldDct ? line % 2 != 0 : line >= kBlockSize;
    const size_t blockRow = fieldDct ? line / 2 : line % kBlockSize;
    if (const auto offset = StoredOffset(info, line)) {
      rows[*offset] = {lower && !handedFromLower, blockRow * kBlockSize};
    }
  }
  return rows;
}

// Half and quarter size, where rasters hold one field: 16 / divisor rows of the macroblock. The
// inverse DCT has left a frame-DCT block's rows one after the other, and a field-DCT block's even
// rows from entry 0 and its odd rows 32 / divisor entries on, in the blocks of the field held.
std::map<size_t, Source> ReducedModel(const FormatterInfo_t& info, bool fieldDct, size_t divisor,
                                      bool quarterRowsInPairs) {
  std::map<size_t, Source> rows;
  const size_t size = kBlockSize / divisor;
  for (size_t row = 0; row < 2 * size; ++row) {
    Source source{row >= size, row % size * size};
    if (fieldDct) {
      source = {LayoutOf(info.fieldOrder) == FieldLayout::kOddOnly,
                row % 2 * 32 / divisor + row / 2 * size};
      if (divisor == 4 && quarterRowsInPairs) source.second = row / 2 * 8 + row % 2 * 2;
    }
    rows[row * info.outputRowBytes] = source;
  }
  return rows;
}

TEST(OutputFormatter, WalkWritesEachLineOfTheModelOnceAndNothingElse) {
  for (const DF_BufferFieldOrder_t order : test::kEveryFieldOrder) {
    for (const size_t divisor : {1, 2, 4}) {
      if (divisor > 1 && !HasOneField(order)) continue;
      for (const int variant : {0, 1, 2, 3}) {
        const bool fieldDct = variant & 1, quarterRowsInPairs = variant & 2;
        SCOPED_TRACE(testing::Message() << "order " << static_cast<int>(order) << " divisor "
                                        << divisor << " field DCT " << fieldDct);
        FormatterInfo_t info = test::EngineFormatterInfo(48, 32);
        info.fieldOrder = order;
        info.resolution = DF_Resolution_t{static_cast<int32_t>(divisor)};
        info.outputRowBytes = 48 * 2 / divisor + 7;
        info.startOffset = 21;
        CDCTOutputFormatter formatter;
        formatter.Init(info);

        MacroblockParams_t params{.fieldDct = fieldDct};
        const LinePlan& plan = formatter.PlanLines(
            params,
            {.samplesPerPixel = 2, .sampleBytes = 1, .quarterRowsInPairs = quarterRowsInPairs});
        std::map<size_t, Source> written;
        for (const PlannedLine& line : plan.Lines()) {
          EXPECT_FALSE(line.beside);
          EXPECT_TRUE(written.emplace(line.offset, Source{line.lowerBlocks, line.entry}).second)
              << "row at " << line.offset << " written twice";
        }
        EXPECT_EQ(plan.width, kMacroblockSize / divisor);
        EXPECT_EQ(written, divisor == 1
                               ? FullSizeModel(info, fieldDct)
                               : ReducedModel(info, fieldDct, divisor, quarterRowsInPairs));
      }
    }
  }
}

TEST(InputFormatter, FieldWalkFindsEachLineOfTheModel) {
  for (const DF_BufferFieldOrder_t order : test::kEveryFieldOrder) {
    if (HasOneField(order)) continue;  // nothing to encode from
    FormatterInfo_t info = test::EngineFormatterInfo(48, 32);
    info.fieldOrder = order;
    info.outputRowBytes = 48 * 2 + 7;
    info.startOffset = 21;
    CDCTInputFormatter formatter;
    formatter.Init(info);
    const FieldWalk walk = formatter.WalkFields(info.outputRowBytes);
    for (size_t line = 0; line < kMacroblockSize; ++line) {
      EXPECT_EQ(walk.Offset(line), StoredOffset(info, line)) << static_cast<int>(order);
    }
  }
}

}  // namespace
}  // namespace imx
