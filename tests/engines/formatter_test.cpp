// The formatter bases alone. Placement is tested on real rasters, in tests/formatters/.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <tuple>
#include <vector>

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
  // One formatter takes all the orders in turn, since the rows build on each other. Order 5 puts
  // 48 and 56 at indices 5 and 7; orders 2, 8 and 1 then change indices 4 and 6 and keep those
  // two. Moving a row or using a new formatter per row would change the expected values.
  Formatter formatter;
  FormatterInfo_t info;
  for (const auto& [order, offsets] : cases) {
    info.blockOrder = BlockOrderCode{order};
    formatter.SetFormat(info);
    EXPECT_TRUE(std::equal(offsets.begin(), offsets.end(), formatter.blockOffsets.begin()))
        << order;
  }
  // The RGB offsets have their own place in the array, from kR0 on. They are checked last, so this
  // also shows that none of the orders above has overwritten them.
  const std::array<uint16_t, 12> rgb{0, 8, 48, 56, 16, 24, 64, 72, 32, 40, 80, 88};
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), formatter.blockOffsets.begin() + kR0));
}

TEST(OutputFormatter, GeometryIsInSampleUnits) {
  FormatterInfo_t info = test::EngineFormatterInfo(720, 512);
  info.fieldOrder = DF_BufferFieldOrder_t::kFirstThenSecond;
  CDCTOutputFormatter formatter;
  ASSERT_EQ(formatter.Init(info), status::kOk);
  formatter.samplesPerPixel = 2;

  // No pitch has been set, so it follows from the width: 720 pixels of 2 samples are 1440. Half
  // the height is 256 rows, or 368640 samples, and the 2-bit plane after the first field adds a
  // quarter of that, 92160, which makes 460800.
  formatter.SetupGeometry({.twoBitPlane = 1}, 1);
  EXPECT_EQ(formatter.rowPitch, 1440u);
  EXPECT_EQ(formatter.secondFieldOffset, 460800u);
  formatter.SetupGeometry({.twoBitPlane = 2}, 1);  // a 2-bit plane follows a field only for 1
  EXPECT_EQ(formatter.secondFieldOffset, 368640u);

  // Both setters take bytes, and SetupGeometry divides by the sample size in its second argument:
  // 3072 becomes 1536 and 100 becomes 50. The new values show in the geometry after that call.
  formatter.SetRowPitch(3072);
  formatter.SetStartOffset(100);
  formatter.SetupGeometry({}, 2);
  EXPECT_EQ(formatter.rowPitch, 1536u);
  EXPECT_EQ(formatter.secondFieldOffset, 256u * 1536 + 50);
  // A macroblock is 16 pixels wide, at 2 samples each.
  EXPECT_EQ(formatter.mbStep, 32u);
}

// What one case expects of the walk, where it departs from the per-call defaults.
struct Geometry {
  // The values index the secondField array in the test below, so their order has to match it: no
  // offset, half the height, and half the height plus the start offset.
  enum Field { kNoGap, kHalfHeight, kHalfHeightAndStart } secondField = kHalfHeight;
  uint16_t upperLines = 8, lowerLines = 8, lineStep = 1, sampleStep = 1, parityAddend = 2;
  uint16_t lineDivisor = 2, firstLine = 0, rowMultiplier = 1, blockRowShift = 0;
  uint16_t extraPasses = 0;
  bool lowerFieldBlocks = false, upperFieldSelect = false, lowerFieldSelect = false;

  // The second field is left out, because its offset depends on the pitch and is checked
  // separately.
  static Geometry Of(const LineGeometry& walk) {
    return {.upperLines = walk.upperLines,
            .lowerLines = walk.lowerLines,
            .lineStep = walk.lineStep,
            .sampleStep = walk.sampleStep,
            .parityAddend = walk.parityAddend,
            .lineDivisor = walk.lineDivisor,
            .firstLine = walk.firstLine,
            .rowMultiplier = walk.rowMultiplier,
            .blockRowShift = walk.blockRowShift,
            .extraPasses = walk.extraPasses,
            .lowerFieldBlocks = walk.lowerFieldBlocks,
            .upperFieldSelect = walk.upperFieldSelect,
            .lowerFieldSelect = walk.lowerFieldSelect};
  }
  // A tuple gives comparison of all the listed members at once. A field added to the struct has to
  // be added here and in Of, or a wrong value would go unnoticed.
  auto Members() const {
    return std::tuple(upperLines, lowerLines, lineStep, sampleStep, parityAddend, lineDivisor,
                      firstLine, rowMultiplier, blockRowShift, extraPasses, lowerFieldBlocks,
                      upperFieldSelect, lowerFieldSelect);
  }
};

TEST(OutputFormatter, GeometryFollowsFieldOrderDctTypeAndSize) {
  using enum Geometry::Field;
  // Zero is free for this, as the sizes tested are 1, 2 and 4.
  constexpr int kAnySize = 0;
  // A row stands for many checks: each of its orders at each size that its divisor admits, all
  // with the same expected walk.
  struct Row {
    std::vector<int32_t> orders;
    bool fieldDct;
    bool framePicture;
    int divisor;  // or kAnySize
    Geometry expected;
  };
  // The order codes, grouped by the layout they stand for. The codes are not combined as bits: 3
  // is the sum of two interleaved codes and still counts as unknown.
  const std::vector<int32_t> interleaved{1, 2, 64}, evenFirst{4, 128}, oddFirst{8, 256};
  const std::vector<int32_t> evenOnly{16, 512}, oddOnly{32, 1024}, unknown{0, 3, 2048};
  std::vector<Row> rows;
  for (const bool frame : {true, false}) {
    // Field DCT, in either kind of picture.
    rows.push_back({interleaved,
                    true,
                    frame,
                    kAnySize,
                    {.secondField = kNoGap, .lineDivisor = 1, .rowMultiplier = 2}});
    rows.push_back({evenFirst,
                    true,
                    frame,
                    kAnySize,
                    {.secondField = kHalfHeightAndStart, .lineDivisor = 1, .lowerFieldSelect = 1}});
    // Field DCT keeps the even lines in the upper blocks. With the odd field stored first, these
    // belong to the second field, so the select flag moves from the lower to the upper blocks.
    rows.push_back({oddFirst,
                    true,
                    frame,
                    kAnySize,
                    {.secondField = kHalfHeightAndStart, .lineDivisor = 1, .upperFieldSelect = 1}});
    for (const bool odd : {false, true}) {
      const std::vector<int32_t>& orders = odd ? oddOnly : evenOnly;
      // At full size the even and the odd field expect the same walk: eight lines from one set of
      // blocks and none from the lower. The odd field needs no lowerFieldBlocks here, since its
      // macroblock is handed over from the lower blocks on; at reduced size it does.
      rows.push_back(
          {orders,
           true,
           frame,
           1,
           {.secondField = kNoGap, .lowerLines = 0, .parityAddend = 1, .lineDivisor = 1}});
      for (const uint16_t divisor : {2, 4}) {
        // Eight lines in steps of 2 give four rows, and the extra pass brings them to eight, which
        // is 16 / divisor. At quarter size it is two rows, then four.
        rows.push_back({orders,
                        true,
                        frame,
                        divisor,
                        {.secondField = kNoGap,
                         .lowerLines = 0,
                         .lineStep = divisor,
                         .sampleStep = divisor,
                         .lineDivisor = uint16_t(divisor / 2),
                         .blockRowShift = divisor,
                         .extraPasses = 1,
                         .lowerFieldBlocks = odd}});
      }
    }
    // An unknown order leaves the defaults as they are, whatever the DCT type or picture. The
    // second field is then half the height down, without the start offset.
    rows.push_back({unknown, true, frame, kAnySize, {}});
    rows.push_back({unknown, false, frame, kAnySize, {}});
  }
  // Frame DCT in a frame picture.
  rows.push_back({interleaved, false, true, kAnySize, {.secondField = kNoGap, .lineDivisor = 1}});
  // Neighbouring lines of a frame-DCT block belong to different fields, so the divisor stays 2.
  // The two field orders differ in parityAddend alone, which decides the field that a line goes
  // to.
  rows.push_back({evenFirst, false, true, kAnySize, {.secondField = kHalfHeightAndStart}});
  rows.push_back(
      {oddFirst, false, true, kAnySize, {.secondField = kHalfHeightAndStart, .parityAddend = 1}});
  rows.push_back({evenOnly, false, true, 1, {.secondField = kNoGap, .lineStep = 2}});
  rows.push_back({oddOnly, false, true, 1, {.secondField = kNoGap, .lineStep = 2, .firstLine = 1}});
  // Frame DCT in a field picture.
  rows.push_back({interleaved,
                  false,
                  false,
                  kAnySize,
                  {.secondField = kNoGap, .lineDivisor = 1, .rowMultiplier = 2}});
  // In a field picture these orders all write their lines one after the other. Orders with one
  // field are limited to full size here, as their reduced sizes have rows of their own below; the
  // others hold at any size.
  for (const auto& orders : {evenFirst, oddFirst, evenOnly, oddOnly}) {
    rows.push_back({orders,
                    false,
                    false,
                    HasOneField(DF_BufferFieldOrder_t{orders[0]}) ? 1 : 0,
                    {.secondField = kNoGap, .parityAddend = 1, .lineDivisor = 1}});
  }
  // Even and odd expect the same walk at reduced size, with no firstLine for the odd field,
  // because the inverse DCT has already left the rows of a block next to each other. A field
  // picture halves the line divisor, from 2 to 1 at half size.
  for (const bool frame : {true, false}) {
    for (const auto& orders : {evenOnly, oddOnly}) {
      for (const uint16_t divisor : {2, 4}) {
        rows.push_back({orders,
                        false,
                        frame,
                        divisor,
                        {.secondField = kNoGap,
                         .lineStep = divisor,
                         .sampleStep = divisor,
                         .lineDivisor = uint16_t(frame ? divisor : divisor / 2),
                         .blockRowShift = divisor,
                         .extraPasses = !frame}});
      }
    }
  }

  // 720 x 512, packed 16-bit samples, 2 per pixel: rows of 1440 samples at full size.
  FormatterInfo_t info = test::EngineFormatterInfo(720, 512);
  info.startOffset = 100;
  for (const Row& row : rows) {
    for (const int32_t order : row.orders) {
      for (const int divisor : {1, 2, 4}) {
        if (row.divisor != kAnySize && row.divisor != divisor) continue;
        SCOPED_TRACE(testing::Message() << "order " << order << " field DCT " << row.fieldDct
                                        << " frame " << row.framePicture << " size 1/" << divisor);
        info.fieldOrder = DF_BufferFieldOrder_t{order};
        info.framePicture = row.framePicture;
        info.resolution = DF_Resolution_t{divisor};
        // A new formatter per combination keeps one geometry from leaking into the next. The
        // samples per pixel have to be set before SetupGeometry, which derives the pitch from
        // them.
        CDCTOutputFormatter formatter;
        formatter.Init(info);
        formatter.samplesPerPixel = 2;
        ASSERT_EQ(formatter.SetupGeometry({.fieldDct = row.fieldDct}, 2), status::kOk);

        const Geometry& expected = row.expected;
        EXPECT_EQ(Geometry::Of(formatter).Members(), expected.Members());
        // Only the width shrinks with the size. At quarter size a row is 360 samples, but the
        // second field still begins 256 rows down, at 92160. The 50 is the start offset of 100
        // bytes in 16-bit samples.
        const size_t pitch = 1440 / divisor;
        const size_t secondField[] = {0, 256 * pitch, 256 * pitch + 50};
        EXPECT_EQ(formatter.rowPitch, pitch);
        EXPECT_EQ(formatter.secondFieldOffset, secondField[expected.secondField]);
        EXPECT_EQ(formatter.mbStep, 32u / divisor);
      }
    }
  }
}

// PlanLines may reuse an earlier plan, so each step below changes one thing that a plan depends on
// and asks again. A plan that outlived the change would return the previous offset.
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
  // Init drops the pitch and the offset set by hand, which brings back the 32 bytes of 16 pixels
  // at 2 samples.
  formatter.Init(info);
  EXPECT_EQ(secondLine(), 8u * 32);
  // The second field moves to half the new height, 16 rows down.
  info.codedHeight = 32;
  formatter.Init(info);
  EXPECT_EQ(secondLine(), 16u * 32);

  // Without Init too: the description is the formatter's own, and SetFormat may run alone.
  info.fieldOrder = DF_BufferFieldOrder_t::kInterleaved;
  formatter.SetFormat(info);
  EXPECT_EQ(secondLine(), 32u);
  // Written straight to the member, with no setter that could discard a kept plan. Of the 16
  // lines, a partial macroblock with an offset of 15 has one left.
  formatter.lineOffset = 15;
  params.mode = kPartialMacroblock;
  EXPECT_EQ(formatter.PlanLines(params, {2, 1}).Lines().size(), 1u);
}

// A macroblock is of field DCT for any word but 0.
TEST(OutputFormatter, EveryFieldDctValueButZeroPlansTheFieldWalk) {
  FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
  info.fieldOrder = DF_BufferFieldOrder_t::kFirstThenSecond;
  CDCTOutputFormatter formatter;
  formatter.Init(info);
  // The same formatter serves all the calls, so plans for both DCT types are asked for in turn and
  // must not be mistaken for each other.
  const auto linesOf = [&](uint32_t fieldDct) {
    MacroblockParams_t params{.fieldDct = fieldDct};
    std::vector<std::tuple<size_t, uint8_t, bool>> lines;
    for (const PlannedLine& line : formatter.PlanLines(params, {2, 1}).Lines()) {
      lines.emplace_back(line.offset, line.entry, line.lowerBlocks);
    }
    return lines;
  };
  const auto frame = linesOf(0), field = linesOf(1);
  // If the two walks were equal, the loop could not tell which one a value had chosen.
  ASSERT_NE(frame, field);
  for (const uint32_t value : {2u, 3u, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(linesOf(value), field) << value;
  }
  // Asked for again after the field plans, to show that they have not replaced the frame walk.
  EXPECT_EQ(linesOf(0), frame);
}

TEST(OutputFormatter, LineBuffersFollowTheWidthAndKeepTheirContents) {
  CDCTOutputFormatter formatter;
  formatter.Init(test::EngineFormatterInfo(32, 16));
  // The last pixel of a 32-pixel line, and the last of its 16 chroma samples.
  formatter.lumaLine.Data()[31] = formatter.crLine.Data()[15] = 77;
  // The buffers grow, stay and shrink. At width 16, index 31 is past the picture but still inside
  // the 96 entries, and index 15 inside the 88 of chroma, so the old values can still be read.
  for (const uint16_t width : {720, 720, 16}) {
    ASSERT_EQ(formatter.Init(test::EngineFormatterInfo(width, 16)), status::kOk);
    EXPECT_EQ(formatter.lumaLine.Size(), width + 80u);
    EXPECT_EQ(formatter.cbLine.Size(), width / 2 + 80u);
    EXPECT_EQ(formatter.lumaLine.Data()[31], 77);
    EXPECT_EQ(formatter.crLine.Data()[15], 77);
  }
}

// The null pointers show that the base operations return before they touch a buffer or the record.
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
  // The model uses the pitch as given, so callers have to fill in outputRowBytes.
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
    // For frame DCT at half size, blocks have rows of four entries: row 5 is the second row of the
    // lower blocks, at entry 4.
    Source source{row >= size, row % size * size};
    if (fieldDct) {
      source = {LayoutOf(info.fieldOrder) == FieldLayout::kOddOnly,
                row % 2 * 32 / divisor + row / 2 * size};
      // Pairing swaps the middle two of the four rows: their entries run 0, 2, 8, 10 instead of 0,
      // 8, 2, 10.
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
      // Bit 0 selects field DCT and bit 1 the paired rows. Pairing is also tried where it must
      // change nothing, at the larger sizes and with frame DCT.
      for (const int variant : {0, 1, 2, 3}) {
        const bool fieldDct = variant & 1, quarterRowsInPairs = variant & 2;
        SCOPED_TRACE(testing::Message() << "order " << static_cast<int>(order) << " divisor "
                                        << divisor << " field DCT " << fieldDct);
        FormatterInfo_t info = test::EngineFormatterInfo(48, 32);
        info.fieldOrder = order;
        info.resolution = DF_Resolution_t{static_cast<int32_t>(divisor)};
        // Seven bytes more than the samples of a row take, 103 at full size and 31 at quarter
        // size, so a walk that used the width as its pitch would miss the rows of the model.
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
          // The insertion fails for an offset already present, which catches a row written twice.
          // Comparing the whole maps afterwards catches a row that is missing, extra or taken from
          // the wrong entry.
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
    // The walk gets the pitch in bytes, so its offsets compare directly with those of
    // StoredOffset. An empty optional equals no offset, so a line absent from the model would fail
    // the check.
    const FieldWalk walk =
        formatter.WalkFields(info.outputRowBytes, formatter.HasFrameMacroblocks());
    for (size_t line = 0; line < kMacroblockSize; ++line) {
      EXPECT_EQ(walk.Offset(line), StoredOffset(info, line)) << static_cast<int>(order);
    }
  }
}

}  // namespace
}  // namespace imx
