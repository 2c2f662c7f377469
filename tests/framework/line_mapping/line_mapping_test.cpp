// Numbered rows go through the line mapping and must keep their numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "tests/framework/line_mapping/bench.h"
#include "tests/support/guarded_buffer.h"

namespace imx::test {
namespace {

using enum DF_BufferFieldOrder_t;
using enum DF_RasterGeometryType_t;
using enum DF_Resolution_t;
using enum DF_SignalStandard_t;

using Lines = std::vector<int>;     // the number of the line in each row of a block
using Blocks = std::vector<Lines>;  // in the order they are stored

Lines Numbered(int first, int count, int step = 1) {
  Lines lines;
  for (int i = 0; i < count; ++i) lines.push_back(first + i * step);
  return lines;
}

// What is repeated along a row: the line's number if it is `shown`, else black.
struct Content {
  uint32_t pixelPair;
  uint8_t lowBits;
};

Content ContentOf(int line, const std::set<int>& shown, bool withLowBits) {
  if (!shown.contains(line)) return {0x10801080, 0};
  return {0xAB000000 + line, static_cast<uint8_t>(withLowBits ? line % 251 | 1 : 0)};
}

// Once the first value matches, comparing the block with itself shifted by one value proves that
// each later value equals the one before it. The type of `value` sets the period, and `size` must
// be at least that large or the subtraction wraps.
bool Repeats(const uint8_t* bytes, auto value, size_t size) {
  return std::memcmp(bytes, &value, sizeof value) == 0 &&
         std::memcmp(bytes, bytes + sizeof value, size - sizeof value) == 0;
}

struct Mapping {
  RasterFormat_t raster;
  CompInfo_t compressed;
  // A block is one field, or a whole frame if the rows are interleaved. A number that appears in
  // both lists marks rows that must carry the same picture line.
  Blocks host;
  Blocks coded;
  size_t offsetRows = 0;  // of each host block
  // Whether the coded frame reaches up to the topmost offset row.
  bool offsetRowsCoded = false;
  // Whether the coded frame begins below the first active line.
  bool cropped = false;

  bool TwoPlanes() const { return raster.componentType == DF_ComponentType_t::k10Bit2_8; }
  uint32_t RowBytes() const { return 1440 / static_cast<int>(raster.resolution); }

  // Calls visit(line, offset of its samples, offset of its low bits), and gives the buffer's size.
  size_t ForEachRow(const Blocks& blocks, const FrameBuffer& buffer, auto visit) const {
    const size_t lowBitPitch = TwoPlanes() ? RowBytes() / 4 : 0;
    size_t start = 0;
    size_t end = 0;
    // A block holds the low bits of all its rows, tightly packed, and then its samples at the
    // buffer's pitch. The next block starts after the full pitch of the last row plus the gap. Two
    // fields of 243 rows at a pitch of 1461 with a gap of 77 put the second at 243 * 1461 + 77 =
    // 355100, and the size, 710102, leaves out the padding of the very last row.
    for (const Lines& lines : blocks) {
      const size_t samples = start + lines.size() * lowBitPitch;
      for (size_t row = 0; row < lines.size(); ++row) {
        visit(lines[row], samples + row * buffer.rowBytes, start + row * lowBitPitch);
        end = samples + row * buffer.rowBytes + RowBytes();
      }
      start = samples + lines.size() * buffer.rowBytes + buffer.startOffset;
    }
    return end;
  }

  void Paint(const Blocks& blocks, const FrameBuffer& buffer, const std::set<int>& shown,
             bool withLowBits) const {
    auto* bytes = static_cast<uint8_t*>(buffer.data);
    ForEachRow(blocks, buffer, [&](int line, size_t samples, size_t lowBits) {
      const auto [pair, bits] = ContentOf(line, shown, withLowBits);
      std::memcpy(bytes + samples, &pair, sizeof pair);
      // Doubles the painted part each time, so source and target never overlap. For 1440 bytes the
      // copies grow from 4 to 512, and the last one is cut to the 416 bytes left after 1024.
      for (uint32_t done = sizeof pair; done < RowBytes(); done *= 2) {
        std::memcpy(bytes + samples + done, bytes + samples, std::min(done, RowBytes() - done));
      }
      if (TwoPlanes()) std::memset(bytes + lowBits, bits, RowBytes() / 4);
    });
  }

  // Whether the rows are as Paint would leave them, whatever lies between them.
  bool Shows(const Blocks& blocks, const FrameBuffer& buffer, const std::set<int>& shown,
             bool withLowBits) const {
    const auto* bytes = static_cast<const uint8_t*>(buffer.data);
    bool same = true;
    ForEachRow(blocks, buffer, [&](int line, size_t samples, size_t lowBits) {
      const Content content = ContentOf(line, shown, withLowBits);
      same &= Repeats(bytes + samples, content.pixelPair, RowBytes());
      same &= !TwoPlanes() || Repeats(bytes + lowBits, content.lowBits, RowBytes() / 4);
    });
    return same;
  }

  // Whether the bytes between the host's rows are untouched. Wipes the rows.
  bool LeavesPadding(const FrameBuffer& buffer) const {
    constexpr uint8_t kUntouched = GuardedBuffer::kUntouched;
    auto* bytes = static_cast<uint8_t*>(buffer.data);
    ForEachRow(host, buffer, [&](int, size_t samples, size_t lowBits) {
      std::memset(bytes + samples, kUntouched, RowBytes());
      if (TwoPlanes()) std::memset(bytes + lowBits, kUntouched, RowBytes() / 4);
    });
    // With the rows wiped, an untouched buffer holds a single value from end to end, so one
    // comparison covers row padding and the gap between fields. It destroys the picture, so it has
    // to be the last check.
    return Repeats(bytes, kUntouched, buffer.size);
  }
};

// Each block must have at least `skippedRows` rows, since the iterator is advanced without a
// check.
std::set<int> LinesOf(const Blocks& blocks, size_t skippedRows = 0) {
  std::set<int> lines;
  for (const Lines& block : blocks) lines.insert(block.begin() + skippedRows, block.end());
  return lines;
}

// In an exact-size buffer, laid out as `layout` says.
void Check(const Mapping& mapping, CodecOperation_t mode, FrameBuffer layout) {
  // An empty visitor turns the walk into a measurement: the size is the end of the last row's
  // pixels.
  layout.size = mapping.ForEachRow(mapping.host, layout, [](int, size_t, size_t) {});
  const GuardedBuffer raster(layout.size, 3);
  layout.data = raster.Data();

  // Offset lines carry picture only if the host says that it has them and the coded frame reaches
  // all of them. Otherwise they are expected to be black.
  const bool offsetLinesTravel =
      layout.hasOffsetLines == _qobBool::kTrue && mapping.offsetRowsCoded;
  const std::set<int> wanted = LinesOf(mapping.host, offsetLinesTravel ? 0 : mapping.offsetRows);
  std::set<int> travelling;
  // Both sides are sets and therefore sorted, as the intersection requires. A line known to one
  // side only is expected to be black there.
  std::ranges::set_intersection(wanted, LinesOf(mapping.coded),
                                std::inserter(travelling, travelling.end()));

  Bench bench;
  ASSERT_EQ(bench.SetFormats(mapping.raster, mapping.compressed, mode), CM_ERR_NONE);
  // One byte below the measured size must be refused. The accepted description that follows
  // replaces this one.
  FrameBuffer tooSmall = layout;
  --tooSmall.size;
  EXPECT_EQ(bench.Describe(tooSmall), CM_ERR_BUFFER_TOO_SMALL);

  if (mode == CodecOperation_t::kEncode) {
    // The raster is painted first because encoding moves the rows inside Describe; there is no
    // Transform step in this direction.
    mapping.Paint(mapping.host, layout, LinesOf(mapping.host), true);
    ASSERT_EQ(bench.Describe(layout), CM_ERR_NONE);
    EXPECT_TRUE(mapping.Shows(mapping.coded, bench.codecBuffer->Described(), travelling, true));
    return;
  }

  ASSERT_EQ(bench.Describe(layout), CM_ERR_NONE);
  // The coded rows are painted only now because Describe decides where they lie, which may be
  // inside the host's own raster.
  mapping.Paint(mapping.coded, bench.codecBuffer->Described(), LinesOf(mapping.coded), true);
  ASSERT_EQ(bench.Transform(), CM_ERR_NONE);
  // When decoding, low bits are expected to arrive only for a single field whose coded lines begin
  // below the first active line. In the other cases the host's low bits must be zero, even on
  // shown lines.
  const bool lowBitsTravel = mapping.cropped && HasOneField(mapping.raster.bufferFieldOrder);
  EXPECT_TRUE(mapping.Shows(mapping.host, layout, travelling, lowBitsTravel));
  EXPECT_TRUE(mapping.LeavesPadding(layout));
}

// Packed, with offset lines; and with padded rows, a gap between the fields and no offset lines.
void CheckEveryWay(Mapping mapping) {
  const DF_BufferFieldOrder_t order = mapping.raster.bufferFieldOrder;
  for (const auto type : {DF_ComponentType_t::kUChar, DF_ComponentType_t::k10Bit2_8}) {
    mapping.raster.componentType = type;
    // The two-plane layout is tried at full size only, and single fields are tried only when
    // decoding.
    if (mapping.TwoPlanes() && mapping.raster.resolution != kFull) continue;
    for (const auto mode : {CodecOperation_t::kDecode, CodecOperation_t::kEncode}) {
      if (mode == CodecOperation_t::kEncode && HasOneField(order)) continue;
      SCOPED_TRACE(testing::Message()
                   << "order " << static_cast<int>(order) << ", size "
                   << static_cast<int>(mapping.raster.resolution) << ", type "
                   << static_cast<int>(type) << ", mode " << static_cast<int>(mode) << ", "
                   << mapping.offsetRows << " offset rows, " << mapping.compressed.rasterHeight
                   << " coded lines");
      Check(mapping, mode, {.rowBytes = mapping.RowBytes()});
      Check(mapping, mode,
            {.rowBytes = mapping.RowBytes() + 21,
             .startOffset = 77,
             .hasOffsetLines = _qobBool::kFalse});
    }
  }
}

RasterFormat_t Raster(DF_SignalStandard_t standard, DF_BufferFieldOrder_t order,
                      DF_Resolution_t size, bool withOffsetLines) {
  RasterFormat_t raster = NamedRaster("uyvy", standard);
  raster.bufferFieldOrder = order;
  raster.resolution = size;
  raster.rasterGeometry = withOffsetLines ? kWithOffsetLines : kActive;
  return raster;
}

Blocks Stored(DF_BufferFieldOrder_t order, const Lines& first, const Lines& second) {
  if (order == kFirstThenSecond) return {first, second};
  if (order == kSecondThenFirst) return {second, first};
  if (order == kFirstFieldOnly) return {first};
  if (order == kSecondFieldOnly) return {second};
  // The remaining orders hold one frame. Merging two ascending lists puts each row where its line
  // number belongs, whichever field is on top.
  Lines frame;
  std::ranges::merge(first, second, std::back_inserter(frame));
  return {frame};
}

// A video line is numbered here by its row in the coded frame, whether the frame reaches it or not.
Mapping ByVideoLines(const CompInfo_t& compressed, DF_BufferFieldOrder_t order,
                     DF_Resolution_t size, bool withOffsetLines) {
  const bool is525 = compressed.signalStandard == k525;
  // The offset lines are counted per field, so a field has 5 + 243 or 8 + 288 rows with them.
  const int offset = withOffsetLines ? (is525 ? 5 : 8) : 0;
  const int lines = offset + (is525 ? 243 : 288);
  const int first = (is525 ? 21 : 23) - offset - compressed.firstLineField1;
  const int second = (is525 ? 283 : 336) - offset - compressed.firstLineField2;
  const int coded = compressed.rasterHeight;

  Mapping mapping{Raster(compressed.signalStandard, order, size, withOffsetLines), compressed,
                  Stored(order, Numbered(2 * first, lines, 2), Numbered(2 * second + 1, lines, 2)),
                  Stored(order, Numbered(0, coded, 2), Numbered(1, coded, 2))};
  // An interleaved block contains the offset rows of both fields.
  mapping.offsetRows = LayoutOf(order) == FieldLayout::kInterleaved ? 2 * offset : offset;
  mapping.offsetRowsCoded = first >= 0;
  mapping.cropped = first + offset < 0;
  return mapping;
}

TEST(LineMapping, InterlacedRowsKeepTheirVideoLines) {
  for (const CompInfo_t& compressed : {kImx525, kImx625, CodedFormat(k625, 2, 272, 27, 341)}) {
    for (const bool offset : {false, true}) {
      for (const auto order : {offset ? kInterleaved : kInterleavedMapped, kFirstThenSecond,
                               kSecondThenFirst, kFirstFieldOnly, kSecondFieldOnly}) {
        CheckEveryWay(ByVideoLines(compressed, order, kFull, offset));
        if (HasOneField(order)) CheckEveryWay(ByVideoLines(compressed, order, kHalf, offset));
      }
    }
  }
}

// Where a line number does not say it all, the rounding is spelt out. All with 625 lines.
TEST(LineMapping, QuarterSizeAndFrameOrdersShiftByRoundedShares) {
  struct Case {
    DF_BufferFieldOrder_t order;
    DF_Resolution_t size;
    int fullSizeAbove;  // coded lines above the first active line
    uint32_t height;    // of the compressed format
    int codedRows;      // in each block, like the rest
    int offsetRows;
    int activeRows;
    // How many coded rows precede the first active row, one entry for each stored block. Negative
    // entries mean that the block's coding begins that many rows further down.
    Lines rowsAbove;
  };
  // In the two-block orders, 35 lines above split into 17 for the even block and 18 for the odd
  // one, whichever is stored first. A quarter-size half of a frame takes 34 / 4 = 8.5 up to 9 if
  // even and down to 8 if odd. At quarter size, coded lines that begin below the first active line
  // are not shifted at all, so the entry is 0.
  const Case cases[] = {
      {kFirstFieldOnly, kQuarter, 17, 304, 152, 8, 144, {9}},
      {kSecondFieldOnly, kQuarter, 16, 304, 152, 8, 144, {8}},
      {kFirstFieldOnly, kQuarter, -4, 272, 136, 8, 144, {0}},
      {kSecondFieldOnly, kQuarter, -4, 304, 152, 8, 144, {0}},
      {kFrame, kFull, 19, 608, 608, 16, 576, {19}},
      {kFrame, kFull, -7, 544, 544, 16, 576, {-7}},
      {kFrameEvenThenOdd, kFull, 35, 608, 304, 8, 288, {17, 18}},
      {kFrameOddThenEven, kFull, 35, 608, 304, 8, 288, {18, 17}},
      {kFrameEvenThenOdd, kFull, -7, 544, 272, 8, 288, {-3, -4}},
      {kFrameOddThenEven, kFull, -7, 544, 272, 8, 288, {-4, -3}},
      {kFrameOddOnly, kFull, 19, 608, 304, 8, 288, {10}},
      {kFrameEvenOnly, kFull, -7, 544, 272, 8, 288, {-4}},
      {kFrameOddOnly, kFull, -7, 544, 272, 8, 288, {-3}},
      {kFrameEvenOnly, kHalf, 19, 608, 304, 8, 288, {10}},
      {kFrameOddOnly, kHalf, 19, 608, 304, 8, 288, {9}},
      {kFrameEvenOnly, kHalf, -7, 544, 272, 8, 288, {-3}},
      {kFrameEvenOnly, kQuarter, 34, 608, 152, 8, 144, {9}},
      {kFrameOddOnly, kQuarter, 34, 608, 152, 8, 144, {8}},
      {kFrameOddOnly, kQuarter, -7, 544, 136, 8, 144, {0}},
  };
  for (const Case& c : cases) {
    const CompInfo_t compressed =
        IsFrameOrder(c.order)
            ? CodedFormat(k625, 1, c.height, 45 - c.fullSizeAbove, 0)
            : CodedFormat(k625, 2, c.height, 23 - c.fullSizeAbove, 336 - c.fullSizeAbove);
    Mapping mapping{Raster(k625, c.order, c.size, true), compressed, {}, {}};
    mapping.offsetRows = c.offsetRows;
    mapping.cropped = c.fullSizeAbove < 0;
    mapping.offsetRowsCoded = !mapping.cropped;
    for (const int above : c.rowsAbove) {
      // Blocks are numbered from 1000 and 2000 so that their lines cannot be confused. With 9 rows
      // above, the host's 152 rows are 992 to 1143 and the coded ones 991 to 1142, so the host's
      // last row is expected to be black.
      const int firstActive = 1000 * static_cast<int>(mapping.host.size() + 1);
      mapping.host.push_back(Numbered(firstActive - c.offsetRows, c.offsetRows + c.activeRows));
      mapping.coded.push_back(Numbered(firstActive - above, c.codedRows));
    }
    CheckEveryWay(mapping);
  }
}

TEST(LineMapping, OffsetLinesThatTheFrameCannotAllHoldAreBlack) {
  // Coding starts 3 lines above the first active line, so just 3 of the 8 offset lines would fit.
  // All 8 are expected to be black, not only the missing 5.
  CheckEveryWay(ByVideoLines(CodedFormat(k625, 2, 304, 20, 333), kFirstThenSecond, kFull, true));
}

TEST(LineMapping, CroppedFieldsAreCodedInPlace) {
  Bench bench;
  ASSERT_EQ(bench.SetFormats(Raster(k625, kFirstThenSecond, kFull, true),
                             CodedFormat(k625, 2, 272, 27, 341)),
            CM_ERR_NONE);
  std::vector<uint8_t> raster(1 << 20);
  ASSERT_EQ(bench.Describe({raster.data(), 1 << 20, 1500, 64}), CM_ERR_NONE);

  const FrameBuffer view = bench.codecBuffer->Described();
  // A field has 8 + 288 rows and its 272 coded ones follow the first 12, which leaves 12 below
  // them. The start offset grows by these 25 rows because it is measured from the end of one coded
  // field to the start of the next.
  constexpr uint32_t kRowsBetween = 12 + 8 + 5;  // the rest of field 1, offset lines, skipped lines
  EXPECT_EQ(view.data, &raster[(8 + 4) * 1500]);
  EXPECT_EQ(view.rowBytes, 1500u);
  EXPECT_EQ(view.startOffset, 64 + kRowsBetween * 1500);
  EXPECT_EQ(view.size, (1 << 20) - kRowsBetween * 1500);
}

}  // namespace
}  // namespace imx::test
