// The transmogrifiers' shared operations, and what they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "framework/line_mapping/codable_raster.h"
#include "tests/framework/line_mapping/bench.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

using enum CodecOperation_t;
using enum DF_BufferFieldOrder_t;
using enum DF_RasterGeometryType_t;
using enum DF_Resolution_t;
using enum DF_SignalStandard_t;
using Type = DF_ComponentType_t;
using Order = DF_ColorComponentOrder_t;
using Bytes = std::vector<uint8_t>;

RasterFormat_t Raster(const char* pixels = "uyvy", DF_RasterGeometryType_t geometry = kActive,
                      DF_BufferFieldOrder_t order = kInterleaved, DF_Resolution_t size = kFull) {
  RasterFormat_t raster = NamedRaster(pixels, k525);
  raster.rasterGeometry = geometry;
  raster.bufferFieldOrder = order;
  raster.resolution = size;
  return raster;
}

// Works on a copy, so a shared constant can serve as the base. Wrapping the value's type keeps it
// out of deduction: Field comes from the member pointer alone, and a plain 16 converts to it.
template <class Record, class Field>
Record With(Record record, Field Record::*field, std::type_identity_t<Field> value) {
  record.*field = value;
  return record;
}

// Copies the samples in the machine's own byte order, while the initializer list's array is still
// alive.
template <class Sample>
Bytes Samples(std::initializer_list<Sample> samples) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples.begin());
  return {bytes, bytes + samples.size() * sizeof(Sample)};
}

TEST(Transmogrifier, PassesTheHostsBufferThrough) {
  Bench<CTransmogrifier> bench;
  ASSERT_EQ(bench.SetFormats(Raster("v210", kActive, kFirstFieldOnly, kHalf), kImx525), 0u);
  // One byte stands for a buffer stated to hold 99. That works because this class passes the
  // description on without touching the pixels or comparing the size with the raster.
  uint8_t pixel = 7;
  bench.hostBuffer->Put(kAttrBufferPassFlag, _qobBool::kTrue);
  EXPECT_EQ(bench.Describe({&pixel, 99, 0, 12}), CM_ERR_NONE);
  EXPECT_EQ(bench.Transform(), CM_ERR_NONE);

  const FrameBuffer codec = bench.codecBuffer->Described();
  // The host gave no pitch, so the raster's own is filled in: 360 pixels of v210 need 8 groups of
  // 48 at 128 bytes each, which is 1024.
  EXPECT_EQ(std::tuple(codec.data, codec.size, codec.rowBytes, codec.startOffset),
            std::tuple(&pixel, 99u, 1024u, 12u));
  EXPECT_TRUE(HasFlag(*bench.codecBuffer, kAttrBufferPassFlag));
  EXPECT_EQ(pixel, 7);
}

TEST(Transmogrifier, DerivesTheGeometryOfAnExplicitSize) {
  Bench<CTransmogrifier> bench;
  CompInfo_t compressed = CodedFormat(kExplicitSize, 2, 1080, 0, 0);
  compressed.rasterWidth = 1920;
  ASSERT_EQ(bench.SetFormats(Raster("uyvy", kActive, kInterleaved, kHalf), compressed), 0u);
  const RasterInfo_t& info = bench.mapper.RasterInfo();
  EXPECT_EQ(std::tuple(info.numFields, info.activeLines, info.activeWidth, info.firstLineField2),
            std::tuple(2, 540, 960, 540));
  EXPECT_EQ(bench.SetFormats(Raster("uyvy", kActive, kInterleaved, {}), compressed),
            CM_ERR_RASTER_NOT_FOUND);
}

TEST(Transmogrifier, CopiesRowsStraightOrInExchangedPairs) {
  // Three rows of two bytes, each with one byte of padding. The destination's pitch also sets how
  // much of a row is copied, so a pitch of 2 drops the padding, and one of 4, wider than the
  // source's, is refused with nothing written.
  const Bytes source{1, 2, 0, 3, 4, 0, 5, 6, 0};
  const auto copy = [&](int64_t pitch, int32_t swapFields, uint32_t result = CM_ERR_NONE) {
    const GuardedBuffer to(3 * pitch, 0, 9);
    EXPECT_EQ(CTransmogrifier::CopyRows(source.data(), 3, to.Data(), pitch, 3, swapFields), result);
    return to.Copy();
  };
  EXPECT_EQ(copy(3, 0), source);
  EXPECT_EQ(copy(2, 0), (Bytes{1, 2, 3, 4, 5, 6}));
  // Rows 0 and 1 change places, while row 2 has no partner and is copied straight.
  EXPECT_EQ(copy(2, 1), (Bytes{3, 4, 1, 2, 5, 6}));
  // A swap value of 2 succeeds but writes no row, so the fill of nines remains.
  EXPECT_EQ(copy(2, 2), Bytes(6, 9));
  EXPECT_EQ(copy(4, 0, CM_ERR_INVALID_PARAMETER), Bytes(12, 9));
}

TEST(Transmogrifier, FillsWholePixelGroupsWithEachRastersBlack) {
  constexpr auto kType = &RasterFormat_t::componentType;
  // Only whole groups are written: 13 pixels hold 6 pairs or 2 v210 groups of six, and the pixels
  // left over stay as they were. The first v210 word packs 512, 64 and 512 as 0x200 + (0x40 << 10)
  // + (0x200 << 20) = 0x20010200.
  const struct {
    RasterFormat_t raster;
    Bytes group;
    int groups;  // in 13 pixels
    // The direction matters for RGB: black in 2.14 is 16 * 64 = 1024 when encoding and 0 when
    // decoding.
    CodecOperation_t mode = kEncode;
    uint32_t result = CM_ERR_NONE;
  } cases[] = {
      {Raster("yuyv"), {16, 128, 16, 128}, 6},
      {Raster("uyvy-8+2"), {128, 16, 128, 16}, 6},
      {With(Raster("uyvy"), kType, Type::kUCharInWord), Samples<uint16_t>({128, 16, 128, 16}), 6},
      {Raster("yuyv-10.6"), Samples<uint16_t>({4096, 32768, 4096, 32768}), 6},
      {Raster("uyvy-2.14"), Bytes(8, 0), 6},
      {Raster("uyvy-float"), Bytes(16, 0), 6},
      {Raster("v210"), Samples<uint32_t>({0x20010200, 0x04080040, 0x20010200, 0x04080040}), 2},
      {Raster("argb"), {255, 16, 16, 16}, 13},
      {With(Raster("bgra"), kType, Type::kUCharInWord), Samples<uint16_t>({16, 16, 16, 0}), 13},
      {Raster("bgra-16"), Samples<uint16_t>({4096, 4096, 4096, 65535}), 13},
      {Raster("argb-10.6"), Samples<uint16_t>({65535, 4096, 4096, 4096}), 13},
      {Raster("argb-2.14"), Samples<uint16_t>({16384, 1024, 1024, 1024}), 13},
      {Raster("argb-2.14"), Samples<uint16_t>({16384, 0, 0, 0}), 13, kDecode},
      {With(Raster(), &RasterFormat_t::colorSpace, DF_ColorSpace_t::kSingleComponent),
       {},
       0,
       kEncode,
       CM_ERR_UNSUPPORTED_COLOR_SPACE},
      {With(Raster("bgra"), &RasterFormat_t::colorComponentOrder, Order::kBgr),
       {},
       0,
       kEncode,
       CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {With(Raster("yuyv"), kType, Type::kV210), {}, 0, kEncode, CM_ERR_UNSUPPORTED_COMPONENT_TYPE},
  };
  // Longer than the widest row that is filled, 13 pixels of 8 bytes or 104, so each row ends in
  // bytes that must survive.
  constexpr size_t kPitch = 111;
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Bench<CTransmogrifier> bench;
    ASSERT_EQ(bench.SetFormats(c.raster, kImx525, c.mode), CM_ERR_NONE);
    const GuardedBuffer rows(3 * kPitch, 1);
    // Starting from the untouched buffer makes the comparison cover the row ends too and, for a
    // refused raster, the whole block.
    Bytes expected = rows.Copy();
    for (size_t row = 0; row < 3; ++row) {
      for (int i = 0; i < c.groups; ++i) {
        std::ranges::copy(c.group, &expected[row * kPitch + i * c.group.size()]);
      }
    }
    // With no rows there is nothing to write, so a null pointer is accepted, and even the rasters
    // that are refused below succeed here.
    EXPECT_EQ(bench.mapper.FillBlack(nullptr, 13, 0, kPitch), CM_ERR_NONE);
    EXPECT_EQ(bench.mapper.FillBlack(rows.Data(), 13, 3, kPitch), c.result);
    EXPECT_EQ(rows.Copy(), expected);
  }
}

TEST(LineMapping, RefusesFormatsThatItCannotMap) {
  const auto standard = [](const RasterFormat_t& raster, DF_SignalStandard_t value) {
    return With(raster, &RasterFormat_t::signalStandard, value);
  };
  const CompInfo_t sized = CodedFormat(kExplicitSize, 2, 64, 0, 0);
  const struct {
    RasterFormat_t raster;
    CompInfo_t compressed;
    uint32_t result;
  } cases[] = {
      {Raster("uyvy", kActive, kInterleaved, kHalf), kImx525, CM_ERR_RASTER_NOT_FOUND},
      {Raster(), kImx625, CM_ERR_SIGNAL_STANDARD_MISMATCH},
      {Raster("uyvy", DF_RasterGeometryType_t{3}), kImx525, CM_ERR_INVALID_RASTER_GEOMETRY},
      {standard(Raster("uyvy", kWithOffsetLines), k1080i), CodedFormat(k1080i, 2, 544, 21, 584),
       CM_ERR_INVALID_RASTER_GEOMETRY},
      {Raster("uyvy", kActive, kFrame), kImx525, CM_ERR_INVALID_RASTER_GEOMETRY},
      {Raster("uyvy", kActive, kFrameOddThenEven), kImx525, CM_ERR_INVALID_RASTER_GEOMETRY},
      {Raster("uyvy", kActive, kFrameEvenOnly, kQuarter), kImx525, CM_ERR_INVALID_RASTER_GEOMETRY},
      // One field starts above the picture and the other within it.
      {Raster("uyvy", kActive, kFirstThenSecond), CodedFormat(k525, 2, 256, 7, 285),
       CM_ERR_INVALID_RASTER_GEOMETRY},
      {Raster(), With(kImx525, &CompInfo_t::rasterHeight, 1u << 31), CM_ERR_INVALID_DATA_FORMAT},
      {standard(Raster("uyvy", kActive, kInterleaved, DF_Resolution_t{8}), kExplicitSize), sized,
       CM_ERR_UNSUPPORTED_RESOLUTION},
      {standard(Raster("uyvy", kActive, kInterleaved, kHalf), kExplicitSize), sized,
       CM_ERR_UNSUPPORTED_FIELD_ORDER},
  };
  // Large enough for the raster that is accepted first, so its size cannot be the reason why
  // Describe refuses it.
  Bytes picture(720 * 486 * 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Bench bench;
    // A good format goes in first because a refused one must also cancel it. Otherwise Describe
    // would carry on with the old mapping.
    ASSERT_EQ(bench.SetFormats(Raster(), kImx525), CM_ERR_NONE);
    EXPECT_EQ(bench.SetFormats(c.raster, c.compressed), c.result);
    EXPECT_EQ(bench.Describe(FrameBuffer::Of(picture)), CM_ERR_CODEC_NOT_READY);
  }
}

// Besides its rows, the codec buffer states its size and whether it carries offset lines. A view
// into the host's raster is given what is left of the host's size after the rows that the coded
// frame does not reach. The pass flag is the host's business alone.
TEST(LineMapping, StatesTheSizeAndTheOffsetLinesOfTheCodecBuffer) {
  constexpr uint32_t kPitch = 1500;
  constexpr uint32_t kSize = 1 << 20;
  const auto raster625 = [](DF_BufferFieldOrder_t order, DF_Resolution_t size = kFull) {
    return With(Raster("uyvy", kWithOffsetLines, order, size), &RasterFormat_t::signalStandard,
                k625);
  };
  // The fields' coded lines begin 4 and 5 lines below their first active lines, and there are 16
  // fewer of them. The progressive frame's begin 7 lines below.
  const CompInfo_t fieldsBelow = CodedFormat(k625, 2, 272, 27, 341);
  const CompInfo_t frameBelow = CodedFormat(k625, 1, 544, 52, 0);
  // A field has 8 offset rows and 288 active ones. The first field's coded rows begin after 8 + 4
  // and end 288 - 4 - 272 = 12 rows above its end; for the second field these are 8 + 5 and 11. A
  // single field's view loses the rows on both sides from its size, an interleaved frame's only
  // the 25 above it.
  const struct {
    RasterFormat_t raster;
    CompInfo_t compressed;
    uint32_t firstRow;     // of the view in the host's raster
    uint32_t rowsLeftOut;  // of the host's size
  } views[] = {
      {raster625(kInterleaved), fieldsBelow, 2 * 8 + 4 + 5, 2 * 8 + 4 + 5},
      {raster625(kFirstFieldOnly), fieldsBelow, 8 + 4, 8 + 4 + 12},
      {raster625(kSecondFieldOnly), fieldsBelow, 8 + 5, 8 + 5 + 11},
      {raster625(kFirstFieldOnly, kHalf), fieldsBelow, 8 + 4, 8 + 4 + 12},
      // Of the 7 lines, 3 are the first half's, and 576 - 7 - 544 lie below the frame.
      {raster625(kFrameEvenThenOdd), frameBelow, 16 / 2 + 3, 7 + 16 + 25},
  };
  std::vector<uint8_t> picture(kSize);
  for (const auto& c : views) {
    SCOPED_TRACE(&c - views);
    Bench bench;
    ASSERT_EQ(bench.SetFormats(c.raster, c.compressed), CM_ERR_NONE);
    bench.hostBuffer->Put(kAttrBufferPassFlag, _qobBool::kTrue);
    ASSERT_EQ(bench.Describe({picture.data(), kSize, kPitch}), CM_ERR_NONE);
    const FrameBuffer view = bench.codecBuffer->Described();
    EXPECT_EQ(view.data, &picture[c.firstRow * kPitch]);
    EXPECT_EQ(view.rowBytes, kPitch);
    EXPECT_EQ(view.size, kSize - c.rowsLeftOut * kPitch);
    EXPECT_EQ(view.hasOffsetLines, _qobBool::kFalse);
    EXPECT_EQ(AttributeOf(*bench.codecBuffer, kAttrBufferPassFlag, _qobBool::kUnspecified),
              _qobBool::kUnspecified);
  }

  // The coded frame laid out in a buffer of its own, at its own pitch: the offset lines that it
  // holds are coded lines.
  const struct {
    RasterFormat_t raster;
    uint32_t rowBytes;
    uint32_t rows;
  } padded[] = {
      {Raster("uyvy", kWithOffsetLines), 1440, 2 * 256},
      {Raster("uyvy", kActive, kSecondFieldOnly, kQuarter), 360, 256 / 2},
      // The size stated is that of a whole frame of rows, more than the field needs.
      {Raster("uyvy", kActive, kFirstFieldOnly, kHalf), 720, 2 * 256},
  };
  for (const auto& c : padded) {
    SCOPED_TRACE(&c - padded);
    Bench bench;
    ASSERT_EQ(bench.SetFormats(c.raster, kImx525), CM_ERR_NONE);
    ASSERT_EQ(bench.Describe({picture.data(), kSize, kPitch}), CM_ERR_NONE);
    const FrameBuffer work = bench.codecBuffer->Described();
    EXPECT_NE(work.data, picture.data());
    EXPECT_EQ(std::tuple(work.rowBytes, work.size, work.startOffset, work.hasOffsetLines),
              std::tuple(c.rowBytes, c.rowBytes * c.rows, 0u, _qobBool::kFalse));
    // Whoever trusts the stated size stays inside the block.
    std::memset(work.data, 0, work.size);
  }

  // A raster that passes through says for itself whether it has them.
  for (const _qobBool flag : {_qobBool::kFalse, _qobBool::kTrue}) {
    Bench bench;
    ASSERT_EQ(bench.SetFormats(Raster("uyvy", kCoded), kImx525), CM_ERR_NONE);
    ASSERT_EQ(bench.Describe({picture.data(), kSize, kPitch, 0, flag}), CM_ERR_NONE);
    EXPECT_EQ(bench.codecBuffer->Described().hasOffsetLines, flag);
  }
}

// Only a frame laid out in the work buffer, or a view of a whole interleaved frame, says that the
// codec buffer holds no offset lines. Every other mapping leaves the flag as the codec buffer last
// stated it: here, as a raster that passed through stated it for itself.
TEST(LineMapping, SaysWhetherTheCodecBufferHoldsOffsetLinesOnlyWhereItKnows) {
  constexpr uint32_t kPitch = 1500;
  // The two-plane raster with offset lines has 592 rows of 1500 bytes plus at least 360 bytes of
  // low bits for each, about 1.1 million bytes, which would not fit in 1 << 20.
  constexpr uint32_t kSize = 1 << 21;
  const auto raster625 = [](const char* pixels, DF_BufferFieldOrder_t order,
                            DF_Resolution_t size = kFull) {
    return With(Raster(pixels, kWithOffsetLines, order, size), &RasterFormat_t::signalStandard,
                k625);
  };
  // Coded lines that begin within the picture, and those that begin above it.
  const CompInfo_t fieldsBelow = CodedFormat(k625, 2, 272, 27, 341);
  const CompInfo_t frameBelow = CodedFormat(k625, 1, 544, 52, 0);
  const CompInfo_t frameAbove = CodedFormat(k625, 1, 608, 13, 0);
  const struct {
    RasterFormat_t raster;
    CompInfo_t compressed;
    bool view;
    bool statesNone;
  } cases[] = {
      // Views into the host's raster.
      {raster625("uyvy", kInterleaved), fieldsBelow, true, true},
      {raster625("uyvy", kFrame), frameBelow, true, true},
      {raster625("uyvy", kFirstThenSecond), fieldsBelow, true, false},
      {raster625("uyvy", kSecondThenFirst), fieldsBelow, true, false},
      {raster625("uyvy", kFrameEvenThenOdd), frameBelow, true, false},
      {raster625("uyvy", kFirstFieldOnly), fieldsBelow, true, false},
      {raster625("uyvy", kSecondFieldOnly, kHalf), fieldsBelow, true, false},
      {raster625("uyvy", kFrameOddOnly, kHalf), frameBelow, true, false},
      // The coded frame in the work buffer.
      {raster625("uyvy-8+2", kInterleaved), fieldsBelow, false, true},
      {raster625("uyvy-8+2", kFirstThenSecond), fieldsBelow, false, true},
      {raster625("uyvy-8+2", kFrameEvenThenOdd), frameBelow, false, true},
      {raster625("uyvy", kFirstFieldOnly, kQuarter), fieldsBelow, false, false},
      {raster625("uyvy", kFrameEvenOnly, kQuarter), frameBelow, false, false},
      {Raster("uyvy", kWithOffsetLines), kImx525, false, true},
      {Raster("uyvy", kActive, kSecondThenFirst), kImx525, false, true},
      {Raster("uyvy", kActive, kFirstFieldOnly, kHalf), kImx525, false, true},
      {Raster("uyvy", kActive, kSecondFieldOnly, kQuarter), kImx525, false, false},
      {raster625("uyvy", kFrameOddOnly, kQuarter), frameAbove, false, false},
  };
  std::vector<uint8_t> picture(kSize);
  for (const auto& c : cases) {
    // Both values are needed: if the codec buffer already said kFalse, a mapping that states
    // kFalse could not be told from one that leaves the flag alone.
    for (const _qobBool earlier : {_qobBool::kFalse, _qobBool::kTrue}) {
      SCOPED_TRACE(testing::Message() << &c - cases << ", earlier " << static_cast<int>(earlier));
      Bench bench;
      // The same formats with the geometry set to kCoded pass through, which plants `earlier` in
      // the codec buffer. The bench is kept for the second format so that the planted flag is
      // still there.
      ASSERT_EQ(
          bench.SetFormats(With(c.raster, &RasterFormat_t::rasterGeometry, kCoded), c.compressed),
          CM_ERR_NONE);
      ASSERT_EQ(bench.Describe({picture.data(), kSize, kPitch, 0, earlier}), CM_ERR_NONE);
      ASSERT_EQ(bench.codecBuffer->Described().hasOffsetLines, earlier);

      ASSERT_EQ(bench.SetFormats(c.raster, c.compressed), CM_ERR_NONE);
      // The host now states the opposite, so where the flag should be left alone, a copy of the
      // host's would be noticed.
      const _qobBool host = earlier == _qobBool::kTrue ? _qobBool::kFalse : _qobBool::kTrue;
      ASSERT_EQ(bench.Describe({picture.data(), kSize, kPitch, 0, host}), CM_ERR_NONE);
      const FrameBuffer codec = bench.codecBuffer->Described();
      const auto* data = static_cast<const uint8_t*>(codec.data);
      // An address inside the picture means a view of the host's raster; the work buffer lies
      // elsewhere.
      EXPECT_EQ(data >= picture.data() && data < picture.data() + kSize, c.view);
      EXPECT_EQ(codec.hasOffsetLines, c.statesNone ? _qobBool::kFalse : earlier);
    }
  }
}

// A new format forgets the layout of the last one's buffers, but not whether they carry offset
// lines: a buffer that does not say keeps what was last said.
TEST(LineMapping, KeepsTheHostsOffsetLinesFlagAcrossFormats) {
  uint8_t pixel = 0;
  for (const _qobBool flag : {_qobBool::kFalse, _qobBool::kTrue}) {
    Bench bench;
    ASSERT_EQ(bench.SetFormats(Raster("uyvy", kCoded), kImx525), CM_ERR_NONE);
    // A size of 0 counts as not stated and is not checked, which lets one byte stand for the whole
    // raster.
    ASSERT_EQ(bench.Describe({&pixel, 0, 0, 0, flag}), CM_ERR_NONE);
    ASSERT_EQ(bench.SetFormats(Raster("bgra", kCoded), kImx525), CM_ERR_NONE);
    // Describe() now finds a host buffer without the flag, so the value expected below can only
    // come from the earlier frame.
    bench.hostBuffer->Remove(kAttrBufferHasOffsetLines);
    ASSERT_EQ(bench.Describe(), CM_ERR_NONE);
    EXPECT_EQ(bench.codecBuffer->Described().hasOffsetLines, flag);
  }
}

// Runs the transform of the pair that it chose, and then throws.
class ThrowingTransmogrifier : public CLMTransmogrifier {
 public:
  // Needs a pair to have been chosen already, since it reads through the pointer. It may be called
  // once only for a chosen pair: a second call would make `chosen` point at `throwing`, whose
  // transform would then call itself without end.
  void ThrowAfterEachTransform() {
    chosen = pair;
    throwing = {chosen->plan, chosen->lineMapSetup, [](CLMTransmogrifier& self) {
                  chosen->lineMapTransform(self);
                  throw std::runtime_error("transform");
                }};
    // The mapper now points into itself, so it must stay where it is.
    pair = &throwing;
  }

 private:
  // Static because the lambda captures nothing and so cannot reach a member of the object. All
  // instances share it.
  static inline const Pair* chosen = nullptr;
  Pair throwing{};
};

TEST(LineMapping, GivesTransformFailedForAnExceptionAndKeepsWhatWasWritten) {
  const RasterFormat_t raster = Raster("uyvy", kWithOffsetLines);
  // The exact size of the packed raster: two fields of 5 offset and 243 active lines at 1440
  // bytes.
  constexpr size_t kSize = 1440 * 2 * (5 + 243);
  Bench plain;
  Bench<ThrowingTransmogrifier> throwing;
  const GuardedBuffer expected(kSize);
  const GuardedBuffer written(kSize);
  ASSERT_EQ(plain.SetFormats(raster, kImx525), CM_ERR_NONE);
  ASSERT_EQ(plain.Describe({expected.Data(), kSize}), CM_ERR_NONE);
  ASSERT_EQ(plain.Transform(), CM_ERR_NONE);

  ASSERT_EQ(throwing.SetFormats(raster, kImx525), CM_ERR_NONE);
  ASSERT_EQ(throwing.Describe({written.Data(), kSize}), CM_ERR_NONE);
  // Installed after Describe, so the formats and the buffer have been accepted in the usual way
  // and only Transform meets the exception.
  throwing.mapper.ThrowAfterEachTransform();
  EXPECT_EQ(throwing.Transform(), CM_ERR_TRANSFORM_FAILED);
  // Rules out that both buffers are equal merely because neither was written.
  EXPECT_NE(written.Copy(), Bytes(kSize, GuardedBuffer::kUntouched));
  EXPECT_EQ(written.Copy(), expected.Copy());
}

TEST(LineMapping, TrustsTheEnginesFrameSizeOverTheHosts) {
  const CompInfo_t shrunk = With(kImx525, &CompInfo_t::rasterHeight, 16);
  Bench bench;
  bench.mapper.SetEngineFormats(Raster(), kImx525);
  // With the engine's formats set, a mapped raster must agree with them. A compressed height of 16
  // differs from the engine's 256, and v210 differs from its pixel format.
  EXPECT_EQ(bench.SetFormats(Raster(), shrunk), CM_ERR_INVALID_DATA_FORMAT);
  EXPECT_EQ(bench.SetFormats(Raster("v210"), kImx525), CM_ERR_INVALID_DATA_FORMAT);

  ASSERT_EQ(bench.SetFormats(Raster("uyvy", kCoded), shrunk), CM_ERR_NONE);
  uint8_t pixel = 0;
  // By the host's 16 lines a field, 32 * 1440 = 46080 bytes would do. The engine's 256 lines a
  // field require 512 * 1440, so one byte less than that is too small.
  EXPECT_EQ(bench.Describe({&pixel, 1440 * 512 - 1}), CM_ERR_BUFFER_TOO_SMALL);
}

TEST(LineMapping, MeasuresARasterThatPassesThrough) {
  // A pitch of 0 means packed rows. The last row counts only up to its last pixel: 511 * 3000 +
  // 2880 for bgra. The low bits have a quarter of the pitch, so 1600 gives 400 for each row. The
  // gap is added once, and only where both fields are stored apart.
  const struct {
    RasterFormat_t raster;
    uint32_t pitch;
    uint32_t extent;  // with a gap of 100 bytes between separate fields
  } cases[] = {
      {Raster("uyvy", kCoded), 0, 512 * 1440},
      {Raster("bgra", kCoded, kSecondThenFirst), 3000, 511 * 3000 + 2880 + 100},
      {Raster("uyvy-8+2", kCoded), 1600, 512 * 400 + 511 * 1600 + 1440},
      {Raster("uyvy-8+2", kCoded, kFirstThenSecond), 0, 512 * 1800 + 100},
      {Raster("v210", kCoded, kSecondFieldOnly), 0, 256 * 1920},
      {Raster("uyvy", kCoded, kFirstFieldOnly, kQuarter), 0, 128 * 360},
  };
  // The stated sizes are far larger than this one byte, so neither Describe nor Transform may
  // touch the pixels of a raster that passes through.
  uint8_t pixel = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Bench bench;
    ASSERT_EQ(bench.SetFormats(c.raster, kImx525), CM_ERR_NONE);
    EXPECT_EQ(bench.Describe({&pixel, c.extent - 1, c.pitch, 100}), CM_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(bench.Describe({&pixel, c.extent, c.pitch, 100}), CM_ERR_NONE);
    EXPECT_EQ(bench.codecBuffer->Described().data, &pixel);
    EXPECT_EQ(bench.Transform(), CM_ERR_NONE);
  }
}

TEST(LineMapping, RemembersALayoutWithinAFormatButNeverAPointer) {
  Bench bench;
  uint8_t pixel = 0;
  ASSERT_EQ(bench.SetFormats(Raster("uyvy", kCoded), kImx525), CM_ERR_NONE);
  // No buffer has been described yet, so there is nothing to transform.
  EXPECT_EQ(bench.Transform(), CM_ERR_TRANSFORM_FAILED);
  // One byte less than a row of 720 pixels at 2 bytes. The size of 0 keeps the size check out of
  // these cases.
  EXPECT_EQ(bench.Describe({&pixel, 0, 1439}), CM_ERR_INVALID_PARAMETER);
  EXPECT_EQ(bench.Describe({&pixel, 0, 1u << 31}), CM_ERR_INVALID_PARAMETER);
  ASSERT_EQ(bench.Describe({&pixel, 0, 2000, 48}), CM_ERR_NONE);

  // Removing the attributes differs from stating zeros: the mapper has to fall back on the 2000
  // and 48 it accepted last.
  bench.hostBuffer->Remove(kAttrBufferRowBytes);
  bench.hostBuffer->Remove(kAttrBufferStartOffset);
  const auto layout = [&] {
    EXPECT_EQ(bench.Describe(), CM_ERR_NONE);
    const FrameBuffer codec = bench.codecBuffer->Described();
    return std::pair(codec.rowBytes, codec.startOffset);
  };
  EXPECT_EQ(layout(), std::pair(2000u, 48u));
  ASSERT_EQ(bench.SetFormats(Raster("bgra", kCoded), kImx525), CM_ERR_NONE);
  // The new format drops the remembered pitch, and the default is now 720 * 4 = 2880 with no gap.
  EXPECT_EQ(layout(), std::pair(2880u, 0u));

  // Pitch and gap may be left out, but the pixel pointer must come with each description, or a
  // stale one would be used.
  bench.hostBuffer->Remove(kAttrBufferData);
  EXPECT_EQ(bench.Describe(), CM_ERR_INVALID_PARAMETER);
}

// A size stated once holds for the frames that leave it out, until a new format.
TEST(LineMapping, RemembersTheSizeOfTheHostsBuffer) {
  constexpr uint32_t kExtent = 512 * 1440;
  Bench bench;
  uint8_t pixel = 0;
  ASSERT_EQ(bench.SetFormats(Raster("uyvy", kCoded), kImx525), CM_ERR_NONE);
  ASSERT_EQ(bench.Describe({&pixel, kExtent}), CM_ERR_NONE);
  // The refused size must not replace the accepted one, which the next description, without a
  // size, relies on.
  ASSERT_EQ(bench.Describe({&pixel, kExtent - 1}), CM_ERR_BUFFER_TOO_SMALL);
  bench.hostBuffer->Remove(kAttrBufferSize);
  EXPECT_EQ(bench.Describe(), CM_ERR_NONE);
  EXPECT_EQ(bench.codecBuffer->Described().size, kExtent);

  // Refused again just before the format is set anew. After that no size is remembered at all, so
  // the description passes unchecked and the codec buffer states 0.
  ASSERT_EQ(bench.Describe({&pixel, kExtent - 1}), CM_ERR_BUFFER_TOO_SMALL);
  ASSERT_EQ(bench.SetFormats(Raster("uyvy", kCoded), kImx525), CM_ERR_NONE);
  bench.hostBuffer->Remove(kAttrBufferSize);
  EXPECT_EQ(bench.Describe(), CM_ERR_NONE);
  EXPECT_EQ(bench.codecBuffer->Described().size, 0u);
}

// A refused buffer states nothing for the frames after it: they go on from what the earlier ones
// stated. Here the offset lines stay black, and the rows are read at the earlier pitch.
TEST(LineMapping, ForgetsWhatARefusedBufferStated) {
  constexpr uint32_t kPitch = 1500;
  constexpr uint32_t kSize = kPitch * 2 * (5 + 243);
  Bytes picture(kSize);
  // Each host row holds a single value, 30 plus its row number modulo 200, so rows read at a wrong
  // pitch would show. The values stay between 30 and 229 and thus never equal black's luma of 16.
  for (size_t i = 0; i < kSize; ++i) picture[i] = 30 + i / kPitch % 200;
  const FrameBuffer stated{picture.data(), kSize, kPitch, 0, _qobBool::kFalse};
  // Copies the bytes out, because the codec buffer's block must not be relied on once its bench is
  // gone.
  const auto coded = [](Bench<>& bench) {
    const FrameBuffer codec = bench.codecBuffer->Described();
    const auto* bytes = static_cast<const uint8_t*>(codec.data);
    return Bytes(bytes, bytes + codec.size);
  };
  const auto encoded = [&](const FrameBuffer& frame) {
    Bench bench;
    EXPECT_EQ(bench.SetFormats(Raster("uyvy", kWithOffsetLines), kImx525, kEncode), CM_ERR_NONE);
    EXPECT_EQ(bench.Describe(frame), CM_ERR_NONE);
    return coded(bench);
  };
  const Bytes blackened = encoded(stated);
  // Makes sure that the flag matters for this picture. If both encodings were equal, the
  // comparisons below could not tell which flag had been used.
  ASSERT_NE(blackened, encoded({picture.data(), kSize, kPitch, 0, _qobBool::kTrue}));

  // Each frame states a new pitch and the opposite flag, either of which would change the encoding
  // if it were kept. The last one is refused for its size: 495 * 1600 + 1440 = 793440 bytes
  // against the 744000 stated.
  const struct {
    FrameBuffer frame;
    uint32_t result;
  } refused[] = {
      {{nullptr, kSize, 1600, 0, _qobBool::kTrue}, CM_ERR_INVALID_PARAMETER},
      {{picture.data(), kSize, 1439, 0, _qobBool::kTrue}, CM_ERR_INVALID_PARAMETER},
      {{picture.data(), kSize, 1600, 0, _qobBool::kTrue}, CM_ERR_BUFFER_TOO_SMALL},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(&c - refused);
    Bench bench;
    ASSERT_EQ(bench.SetFormats(Raster("uyvy", kWithOffsetLines), kImx525, kEncode), CM_ERR_NONE);
    ASSERT_EQ(bench.Describe(stated), CM_ERR_NONE);
    ASSERT_EQ(bench.Describe(c.frame), c.result);
    // Only the pointer is left on the host buffer after the loop, so size, pitch and flag have to
    // come from what the mapper remembers.
    bench.hostBuffer->Describe({picture.data()});
    for (const Guid& key : std::initializer_list<Guid>{kAttrBufferSize, kAttrBufferRowBytes,
                                                       kAttrBufferHasOffsetLines}) {
      bench.hostBuffer->Remove(key);
    }
    ASSERT_EQ(bench.Describe(), CM_ERR_NONE);
    EXPECT_EQ(coded(bench), blackened);
  }
}

// Whatever is accepted stays inside the smallest buffer that is accepted for it.
TEST(LineMapping, ArbitraryFormatsStayInsideTheirBuffers) {
  Random random;
  int accepted = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    RasterFormat_t raster =
        NamedRaster(PixelFormatTable[random.Between(0, 12)].name, kExplicitSize);
    raster.bufferFieldOrder = DF_BufferFieldOrder_t{1 << random.Between(0, 10)};
    // The negative draws are raised to 0, so full size is more frequent than half or quarter size.
    raster.resolution = DF_Resolution_t{1 << std::max(random.Between(-2, 2), 0)};
    const uint32_t lines = random.Between(1, 20);
    // The start lines may lie before or after the picture. Negative ones wrap to large unsigned
    // numbers, which the mapper must either handle or refuse.
    CompInfo_t compressed = CodedFormat(kExplicitSize, random.Between(1, 2), lines,
                                        random.Between(-6, 3), random.Between(-3, lines + 3));
    compressed.rasterWidth = random.Between(1, 50);

    Bench bench;
    const auto mode = random.Between(0, 1) ? kEncode : kDecode;
    // Many random combinations make no sense, and a refusal is a proper answer to them. Only the
    // accepted ones are tested further.
    if (bench.SetFormats(raster, compressed, mode) != CM_ERR_NONE) continue;
    ++accepted;
    FrameBuffer buffer{.rowBytes = random.Between(0, 1) * 403u, .startOffset = 5};
    Bytes ample(1 << 16);
    buffer.data = ample.data();
    // A binary search for the largest refused size, with steps from 32768 down to 1. `tooSmall`
    // grows only by sizes that were refused: if 1000 bytes are needed it ends at 999. It never
    // tries 0, which would count as no size, nor more than 65535, which `ample` can hold.
    uint32_t tooSmall = 0;
    for (uint32_t step = 1 << 15; step > 0; step /= 2) {
      buffer.size = tooSmall + step;
      if (bench.Describe(buffer) == CM_ERR_BUFFER_TOO_SMALL) tooSmall = buffer.size;
    }
    buffer.size = tooSmall + 1;

    // Encoding reads the raster during Describe and decoding writes it during Transform, so both
    // directions run on a block of exactly the smallest accepted size.
    const GuardedBuffer exact(buffer.size);
    buffer.data = exact.Data();
    ASSERT_EQ(bench.Describe(buffer), CM_ERR_NONE);
    ASSERT_EQ(mode == kDecode ? bench.Transform() : CM_ERR_NONE, CM_ERR_NONE);
  }
  // Guards against a test that passes because nearly all formats were refused.
  EXPECT_GT(accepted, 100);
}

TEST(CodableRaster, RefusesWhatTheEngineWouldGetWrong) {
  constexpr auto kOrder = &RasterFormat_t::colorComponentOrder;
  // Encoding refuses the single fields and the progressive frame listed here, while decoding
  // allows most of them. An order of 0 passes both ways for plain uyvy, but decoding refuses it
  // for yuyv-10.6. A single field of uyvy-8+2 is refused both ways for different reasons: the
  // field order when encoding, the component type when decoding.
  const struct {
    RasterFormat_t raster;
    uint32_t encoding;
    uint32_t decoding;
  } cases[] = {
      {Raster("yuyv-float", kActive, kSecondThenFirst), CM_ERR_NONE, CM_ERR_NONE},
      {Raster("bgra", kCoded, kFirstFieldOnly), CM_ERR_UNSUPPORTED_FIELD_ORDER, CM_ERR_NONE},
      {Raster("uyvy", kCoded, kFrame), CM_ERR_UNSUPPORTED_FIELD_ORDER, CM_ERR_NONE},
      {Raster("uyvy", kActive, kFirstFieldOnly, kHalf), CM_ERR_UNSUPPORTED_RESOLUTION, CM_ERR_NONE},
      {Raster("argb", kActive, kFirstFieldOnly, kQuarter), CM_ERR_UNSUPPORTED_RESOLUTION,
       CM_ERR_UNSUPPORTED_RESOLUTION},
      {With(Raster("bgra"), kOrder, Order::kRgb), CM_ERR_UNSUPPORTED_COMPONENT_ORDER,
       CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {With(Raster("uyvy"), kOrder, Order::kYCbCrFourSamplesA), CM_ERR_UNSUPPORTED_COMPONENT_ORDER,
       CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {With(Raster("uyvy"), kOrder, Order{0}), CM_ERR_NONE, CM_ERR_NONE},
      {With(Raster("yuyv-10.6"), kOrder, Order{0}), CM_ERR_NONE,
       CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {With(Raster("uyvy-2.14"), kOrder, Order::kArgb), CM_ERR_NONE,
       CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {With(Raster("yuyv-float"), kOrder, Order{3}), CM_ERR_NONE,
       CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {Raster("uyvy-8+2", kCoded, kSecondFieldOnly), CM_ERR_UNSUPPORTED_FIELD_ORDER,
       CM_ERR_UNSUPPORTED_COMPONENT_TYPE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckCodableRaster(c.raster, kEncode), c.encoding) << &c - cases;
    EXPECT_EQ(CheckCodableRaster(c.raster, kDecode), c.decoding) << &c - cases;
  }
}

}  // namespace
}  // namespace imx::test
