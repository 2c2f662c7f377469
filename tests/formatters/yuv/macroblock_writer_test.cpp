/*
 * Checks the formatters that turn decoded 8x8 blocks into packed YCbCr rasters, for several sample
 * types in a portable and a SIMD form. Most tests follow one path: Writer::Make builds and
 * initialises a formatter, Blocks supplies the samples, YCbCrRasterModel supplies the raster and
 * the parameters for a place in it, and WriteMacroblock fills it. The expected levels are worked
 * out separately as a Picture, which ExpectPicture holds against the raster. Other tests pin
 * single stored values, refusals, or what a writer does to the caller's blocks, which it may
 * change in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <span>
#include <tuple>
#include <vector>

#include "engines/factory/formatter_factory.h"
#include "engines/rematrix.h"
#include "formatters/yuv_10bit_2_8/format.h"
#include "tests/support/formatter_info.h"
#include "tests/support/random.h"
#include "tests/support/ycbcr_raster_model.h"

namespace imx {
namespace {

using enum DF_ComponentType_t;
using test::Component;
using test::YCbCrRasterModel;

// Names one writer under test by the choices the factory makes its class from. It is an aggregate,
// so tests write {type, portable} and leave the last two flags false.
struct Writer {
  DF_ComponentType_t type;
  bool portable;
  bool rgbBlocks = false;
  bool tenBitLines = false;  // the class that packs 10-bit lines, with the same macroblocks

  // Returns a formatter that has not been through Init, which the refusal test needs. The portable
  // and RGB settings must be on the factory before CreateOutputFormatter, because that call picks
  // the class.
  std::unique_ptr<CDCTOutputFormatter> Make() const {
    CFormatterFactory factory;
    factory.SetUsePortable(portable);
    factory.rgbBlocks = rgbBlocks;
    return factory.CreateOutputFormatter(type, DF_Resolution_t::kFull, tenBitLines,
                                         DF_ColorSpace_t::kYCbCr601);
  }
  // Initialises as well. A failing Init is recorded without stopping the test, and the formatter
  // is returned all the same.
  std::unique_ptr<CDCTOutputFormatter> Make(const FormatterInfo_t& info) const {
    auto formatter = Make();
    EXPECT_EQ(formatter->Init(info), status::kOk);
    return formatter;
  }

  // In 8-bit levels: the format's own step, and for SIMD float the estimated reciprocal.
  double Tolerance() const {
    // 1.5 / 4096 is the largest relative error of the SSE reciprocal estimate. Scaled to 240
    // levels it allows about 0.088 of a level, where the portable division needs only 1e-4.
    if (type == kFloat) return portable ? 1e-4 : 240 * 1.5 / 4096;
    // In kUShort2_14 the 219 luma levels from 16 to 235 span 16384 steps, so one step is about
    // 0.013 of a level and 0.02 covers it. The remaining types must hold whole-level samples
    // exactly.
    return type == kUShort2_14 ? 0.02 : 0;
  }
  // Tells which writers take half and quarter size. The tests use it to skip the others, and the
  // refusal test uses it to expect kNotSupported from them.
  bool ServesReducedSizes() const {
    return type == kUChar || type == kV210 || portable || (rgbBlocks && type == k10Bit2_8);
  }
};

// Runs the check for both twins of each YCbCr type. The trace names the writer in any failure,
// since the check itself has no message of its own for that.
void ForEveryWriter(bool rgbBlocks, const std::function<void(const Writer&)>& check) {
  for (const DF_ComponentType_t type : test::kYCbCrTypes) {
    for (const bool portable : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "type " << static_cast<int>(type) << (portable ? " portable" : " SIMD"));
      check({type, portable, rgbBlocks});
    }
  }
}

// Levels by stored row, x and component.
using Picture = std::map<std::tuple<size_t, size_t, Component>, double>;

// The raster holds the picture, and every other bit is as it was.
void ExpectPicture(const YCbCrRasterModel& raster, const FormatterInfo_t& info,
                   const Picture& picture, double tolerance) {
  // Starts as a fresh raster of the same shape and receives just the samples that were checked.
  // Comparing whole buffers afterwards therefore catches a stray write in padding, in the other
  // field or around the raster. An empty picture demands that nothing was written at all.
  YCbCrRasterModel expected(raster.type, info);
  for (const auto& [place, level] : picture) {
    const auto [row, x, component] = place;
    // A failed ASSERT leaves this function only, so the byte comparison below is skipped but the
    // calling test carries on with its next case.
    ASSERT_NEAR(raster.Get(row, x, component), level, tolerance)
        << "row " << row << " x " << x << " component " << component;
    expected.CopySample(raster, row, x, component);
  }
  EXPECT_TRUE(raster.buffer.Copy() == expected.buffer.Copy()) << "written outside the picture";
}

// Random decoded samples for a number of macroblocks, each taking `slot` entries of two bytes.
// Samples are 8-bit levels times 64, so six fraction bits lie below the level; here they start at
// zero.
struct Blocks {
  explicit Blocks(size_t macroblocks, size_t slot = kMacroblockEntries)
      : buffer(macroblocks * slot * 2) {
    test::Random random;
    for (size_t i = 0; i < macroblocks * slot; ++i) Entries()[i] = random.Between(2, 254) * 64;
  }
  // Hands out a writable pointer even from a const object, because WriteMacroblock takes its
  // blocks as non-const and some writers widen or convert them in place.
  uint16_t* Entries() const { return buffer.Data<uint16_t>(); }

  // Makes the colours mild enough for no writer's clamp to act after re-matrixing.
  void Soften() const {
    // Halves the level and adds 64, which brings 2 to 254 into 65 to 191. Level 200 is stored as
    // 12800, so 12800 / 128 = 100 and the new level is 164.
    for (size_t i = 0; i < buffer.Size() / 2; ++i) Entries()[i] = (64 + Entries()[i] / 128) * 64;
  }

  // Expects the block row at `entry` of one half of macroblock k, `size` samples wide, at (x, row).
  void Expect(Picture& picture, size_t k, bool lower, size_t entry, size_t size, size_t row,
              size_t x, bool bt709 = false) const {
    // A macroblock here is four luma blocks, then Cb, Cr, Cb, Cr, of 64 entries each. The lower
    // half begins 128 entries on for luma and chroma alike, so one offset serves both: its Cb is
    // at 128 + 256 = 384.
    const uint16_t* half = Entries() + k * kMacroblockEntries + (lower ? 128 : 0) + entry;
    for (size_t i = 0; i < 2 * size; i += 2) {
      // Steps into the right-hand block once i reaches `size`. With size 8, i = 10 gives 64 + 2 =
      // 66, and the pair's chroma is entry 5 of its block.
      const uint16_t* luma = half + i / size * 64 + i % size;
      // Dividing by 16 leaves 10-bit levels, the precision in which Convert<10> re-matrixes. Level
      // 200 is 12800, becomes 800, and the division by 4.0 below returns it to 200.
      PixelPair pair = PixelPair{luma[0], luma[1], half[256 + i / 2], half[320 + i / 2]}.Map(
          [](int v) { return v / 16; });
      if (bt709) pair = Rematrix(DF_ColorSpace_t::kYCbCr709).Convert<10>(pair);
      picture[{row, x + i, test::kLuma}] = pair.y0 / 4.0;
      picture[{row, x + i + 1, test::kLuma}] = pair.y1 / 4.0;
      picture[{row, x + i, test::kCb}] = pair.cb / 4.0;
      picture[{row, x + i, test::kCr}] = pair.cr / 4.0;
    }
  }

  test::GuardedBuffer buffer;
};

// One row of three macroblocks, in a raster with an odd pitch and a gap between its fields.
FormatterInfo_t OddRaster(DF_ComponentType_t type, DF_BufferFieldOrder_t order, int divisor = 1) {
  FormatterInfo_t info = test::EngineFormatterInfo(48, 16);
  info.fieldOrder = order;
  info.resolution = DF_Resolution_t{divisor};
  // Tying the component order to the field order lets a sweep over frame and field orders cover
  // both pair orders without another loop.
  info.componentOrder =
      IsFrameOrder(order) ? DF_ColorComponentOrder_t::kYuyv : DF_ColorComponentOrder_t::kUyvy;
  info.rowBytes = info.outputRowBytes =
      PackedRowBytes(info.colourSpace, info.componentOrder, type, 48) + 7;
  info.startOffset = 21;
  return info;
}

// As the decoder calls: one macroblock at a time, here from right to left.
void WriteEach(CDCTOutputFormatter& formatter, const YCbCrRasterModel& raster, const Blocks& blocks,
               bool fieldDct) {
  // With field DCT at full size, a raster that keeps only the odd field is served by passing a
  // pointer to the lower half, 128 entries on. At reduced sizes the pointer stays at the start and
  // the writer picks the half itself.
  const bool skipsFirstField = fieldDct && formatter.resolution == DF_Resolution_t::kFull &&
                               LayoutOf(formatter.fieldOrder) == FieldLayout::kOddOnly;
  // Writing out of order shows that a macroblock depends only on its own position, not on the one
  // written before it. The raster's width is already the reduced one, so a third of it is one
  // macroblock.
  for (const size_t k : {2, 0, 1}) {
    MacroblockParams_t params = raster.At(k * raster.width / 3, 0);
    params.fieldDct = fieldDct;
    uint16_t* first = blocks.Entries() + k * kMacroblockEntries + (skipsFirstField ? 128 : 0);
    ASSERT_EQ(formatter.WriteMacroblock(first, params.position, 0, 1, &params), status::kOk);
  }
}

// Builds the expected picture for three macroblocks line by line, then writes them one at a time
// and compares. The cases differ only in which half and entry of the blocks a raster line comes
// from.
void ExpectPlacement(const Writer& writer, DF_BufferFieldOrder_t order, int divisor, bool fieldDct,
                     bool bt709) {
  SCOPED_TRACE(testing::Message() << "order " << static_cast<int>(order) << " divisor " << divisor
                                  << " field DCT " << fieldDct << " BT.709 " << bt709);
  FormatterInfo_t info = OddRaster(writer.type, order, divisor);
  info.colourConversion = bt709;
  info.colourSpace = bt709 ? DF_ColorSpace_t::kYCbCr709 : DF_ColorSpace_t::kYCbCr601;
  const Blocks blocks(3);
  // Re-matrixing can push strong colours past a limit, where the twins stop at different values,
  // so the samples are made mild before the picture is derived from them.
  if (bt709) blocks.Soften();

  Picture picture;
  const size_t size = kBlockSize / divisor;
  for (size_t k = 0; k < 3; ++k) {
    for (size_t line = 0; line < 2 * size; ++line) {
      bool lower = fieldDct ? line % 2 : line >= size;
      size_t entry = (fieldDct ? line / 2 : line % size) * size;
      // StoredRow is negative for a line whose field the raster does not keep, and such a line is
      // left out of the picture. A reduced raster has one field, so its rows are simply counted.
      const int row = divisor == 1 ? test::StoredRow(info, line) : line;
      if (divisor > 1 && fieldDct) {
        lower = LayoutOf(order) == FieldLayout::kOddOnly;
        entry += line % 2 * 32 / divisor;
        if (divisor == 4 && !writer.portable) entry = line / 2 * 8 + line % 2 * 2;
      }
      if (row >= 0) blocks.Expect(picture, k, lower, entry, size, row, k * 2 * size, bt709);
    }
  }
  const YCbCrRasterModel raster(writer.type, info);
  WriteEach(*writer.Make(info), raster, blocks, fieldDct);
  // Re-matrixed levels have quarter steps but a byte holds whole levels, so rounding may move a
  // kUChar sample by up to half a level.
  ExpectPicture(raster, info, picture, writer.type == kUChar && bt709 ? 0.5 : writer.Tolerance());
}

TEST(YCbCrWriters, PutEveryLineInItsRowAndTouchNothingElse) {
  ForEveryWriter(false, [](const Writer& writer) {
    for (const DF_BufferFieldOrder_t order : test::kEveryFieldOrder) {
      for (const int divisor : {1, 2, 4}) {
        // Reduced sizes are tried only with one field, since the writers refuse a reduced raster
        // that has two.
        if (divisor > 1 && !(HasOneField(order) && writer.ServesReducedSizes())) continue;
        for (const int variant : {0, 1, 2, 3}) {
          ExpectPlacement(writer, order, divisor, variant & 1, variant & 2);
        }
      }
    }
  });
}

TEST(YCbCrWriters, WriteSeveralMacroblocksOfAFieldPicture) {
  ForEveryWriter(false, [](const Writer& writer) {
    for (const int order : {1, 4, 16}) {
      FormatterInfo_t info = test::EngineFormatterInfo(48, 32);
      info.fieldOrder = DF_BufferFieldOrder_t{order};
      info.framePicture = false;
      const Blocks blocks(3);
      Picture picture;
      for (size_t i = 0; i < 3 * 16; ++i) {
        const size_t k = i / 16, line = i % 16;
        blocks.Expect(picture, k, line >= 8, line % 8 * 8, 8, test::StoredRow(info, 2 * line),
                      16 * k);
      }
      const YCbCrRasterModel raster(writer.type, info);
      MacroblockParams_t params = raster.At(0, 0);
      params.outputBitPhase = 10;  // only for single macroblocks
      ASSERT_EQ(
          writer.Make(info)->WriteMacroblock(blocks.Entries(), params.position, 0, 3, &params),
          status::kOk);
      ExpectPicture(raster, info, picture, writer.Tolerance());

      // Only the portable k10Bit2_8 writer moves the caller's pointers on, past the 48 pixels just
      // written. The others leave both planes' pointers where they were, so a caller cannot rely
      // on either behaviour in general.
      const size_t advanced = writer.portable && writer.type == k10Bit2_8 ? 48 : 0;
      EXPECT_EQ(params.position, raster.At(advanced, 0).position);
      EXPECT_EQ(params.secondPlane, raster.At(advanced, 0).secondPlane);
    }
  });
}

TEST(YCbCrWriters, WriteAndRematrixTheUpperHalfOfFourBlockMacroblocks) {
  ForEveryWriter(false, [](const Writer& writer) {
    FormatterInfo_t info = test::EngineFormatterInfo(32, 8);
    info.blockOrder = BlockOrderCode::kUpperCbCr;
    info.colourConversion = true;
    info.colourSpace = DF_ColorSpace_t::kYCbCr709;
    const Blocks blocks(2);
    blocks.Soften();
    Picture picture;
    for (size_t k = 0; k < 2; ++k) {
      for (size_t line = 0; line < 8; ++line) {
        // Reads the chroma from its usual place at entry 256 and not from the copy made below.
        // That copy overwrites only lower luma, which an eight-line picture does not use.
        blocks.Expect(picture, k, false, 8 * line, 8, line, 16 * k, true);
      }
      // Cb and Cr move up into blocks 2 and 3; a writer's macroblocks stay 512 entries apart.
      uint16_t* macroblock = blocks.Entries() + k * kMacroblockEntries;
      std::copy_n(macroblock + 256, 128, macroblock + 128);
    }
    const YCbCrRasterModel raster(writer.type, info);
    MacroblockParams_t params = raster.At(0, 0);
    ASSERT_EQ(writer.Make(info)->WriteMacroblock(blocks.Entries(), params.position, 0, 2, &params),
              status::kOk);
    ExpectPicture(raster, info, picture, writer.type == kUChar ? 0.5 : writer.Tolerance());
  });
}

TEST(YCbCrWriters, TrimPartialMacroblocksAndFoldWideOnes) {
  // The line counts say how much of each half survives a line offset. With offset 5, 16 - 5 = 11
  // lines remain: 8 + 3 with frame DCT, but 6 + 5 with field DCT, where the halves take turns. An
  // offset of 40 leaves nothing to write.
  const struct {
    uint16_t lineOffset;
    bool fieldDct, wide;
    size_t upperLines, lowerLines;
  } cases[] = {
      {5, false, false, 8, 3}, {12, false, false, 4, 0}, {40, false, false, 0, 0},
      {0, false, true, 8, 8},  {3, false, true, 8, 5},   {5, true, true, 6, 5},
  };
  ForEveryWriter(false, [&](const Writer& writer) {
    for (const auto& c : cases) {
      FormatterInfo_t info = OddRaster(writer.type, DF_BufferFieldOrder_t::kInterleaved);
      info.lineOffset = c.lineOffset;
      // The SIMD float writer takes no notice of the wide flag, so its lines are expected in the
      // ordinary place.
      const bool wide = c.wide && (writer.portable || writer.type != kFloat);
      const Blocks blocks(1);
      Picture picture;
      for (size_t line = 0; line < c.upperLines + c.lowerLines; ++line) {
        const bool lower = line >= c.upperLines;
        const size_t i = lower ? line - c.upperLines : line;
        const bool beside = wide && (c.fieldDct ? !writer.portable && i >= 4 : lower);
        const size_t row = c.fieldDct ? 2 * (beside ? i - 4 : i) + lower : beside ? i : line;
        blocks.Expect(picture, 0, lower, 8 * i, 8, row, beside ? 32 : 16);
      }
      const YCbCrRasterModel raster(writer.type, info);
      // Starts at the second macroblock of three, which leaves room on the right for the folded
      // half and untouched pixels on the left.
      MacroblockParams_t params = raster.At(16, 0);
      params.mode = kPartialMacroblock;
      params.fieldDct = c.fieldDct;
      params.wideMacroblock = c.wide;
      ASSERT_EQ(
          writer.Make(info)->WriteMacroblock(blocks.Entries(), params.position, 0, 1, &params),
          status::kOk);
      ExpectPicture(raster, info, picture, writer.Tolerance());
    }
  });
}

// The first luma and chroma sample that a flat macroblock gives, as stored.
template <class Sample>
std::array<Sample, 2> StoredSamples(const Writer& writer, uint16_t blockSample) {
  FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
  info.componentOrder = DF_ColorComponentOrder_t::kYuyv;
  const YCbCrRasterModel raster(writer.type, info);
  DecodedBlockBuffer blocks;
  blocks.fill(blockSample);
  MacroblockParams_t params = raster.At(0, 0);
  writer.Make(info)->WriteMacroblock(blocks.data(), params.position, 0, 1, &params);
  return Load<std::array<Sample, 2>>(params.position);
}

TEST(YCbCrWriters, RoundAndLimitEachInTheirOwnWay) {
  // kUChar rounds to the nearest level: 95 / 64 = 1.48 gives 1 and 96 / 64 = 1.5 gives 2. The high
  // byte of k10Bit2_8 is cut instead, so 127 gives 1. In both, the SIMD writers keep within 1 to
  // 254 and the portable ones use 0 to 255.
  const struct {
    DF_ComponentType_t type;
    uint16_t sample;
    int portable, simd;
  } bytes[] = {{kUChar, 0, 0, 1},           {kUChar, 95, 1, 1},   {kUChar, 96, 2, 2},
               {kUChar, 16368, 255, 254},   {k10Bit2_8, 0, 0, 1}, {k10Bit2_8, 127, 1, 1},
               {k10Bit2_8, 16320, 255, 254}},
    words[] = {{kUShort10_6, 0, 0, 0x100},
               {kUShort10_6, 16320, 0xFF00, 0xFEFF},
               {kUShort2_14, 0, 65536 - 1197, 65536 - 1047},
               {kUShort2_14, 16 * 64, 0, 0},
               {kUShort2_14, 235 * 64, 16384, 16384},
               {kUShort2_14, 16320, 17880, 17880}};
  for (const auto& c : bytes) {
    EXPECT_EQ(StoredSamples<uint8_t>({c.type, true}, c.sample)[0], c.portable) << c.sample;
    EXPECT_EQ(StoredSamples<uint8_t>({c.type, false}, c.sample)[0], c.simd) << c.sample;
  }
  for (const auto& c : words) {
    EXPECT_EQ(StoredSamples<uint16_t>({c.type, true}, c.sample)[0], c.portable) << c.sample;
    EXPECT_EQ(StoredSamples<uint16_t>({c.type, false}, c.sample)[0], c.simd) << c.sample;
  }
  // White comes out as the float just below 1, not as 1 itself. On the next line chroma level 16
  // gives (16 - 128) / 224 = -0.5.
  EXPECT_EQ(StoredSamples<float>({kFloat, true}, 235 * 64)[0], 0.99999994f);
  EXPECT_EQ(StoredSamples<float>({kFloat, true}, 16 * 64), (std::array{0.0f, -0.5f}));
  for (const bool portable : {true, false}) {
    EXPECT_EQ(StoredSamples<uint32_t>({kV210, portable}, 0)[0], 0u);
    // A v210 word holds three 10-bit samples below two zero bits, so full samples of 1023 give
    // 0x3FFFFFFF. Neither twin limits them.
    EXPECT_EQ(StoredSamples<uint32_t>({kV210, portable}, 16383)[0], 0x3FFFFFFFu);
  }
  // Begins at 128, which is level 2, because below it the SIMD writer's limit acts and the twins
  // part. A step of 16 is one 10-bit level.
  for (uint16_t sample = 128; sample < 16384; sample += 16) {
    ASSERT_EQ(StoredSamples<int16_t>({kUShort2_14, true}, sample),
              StoredSamples<int16_t>({kUShort2_14, false}, sample))
        << sample;
  }
}

// Samples with fraction bits, from levels 2 to 253 where no clamp of either twin acts; mild ones
// where they are re-matrixed first. Float twins differ by the reciprocal's estimate alone.
TEST(YCbCrWriters, TwinsAgreeOnSamplesBetweenLevels) {
  for (const DF_ComponentType_t type : test::kYCbCrTypes) {
    for (const int variant : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message()
                   << "type " << static_cast<int>(type) << " variant " << variant);
      FormatterInfo_t info = test::EngineFormatterInfo(48, 16);
      info.colourConversion = variant & 2;
      info.colourSpace = variant & 2 ? DF_ColorSpace_t::kYCbCr709 : DF_ColorSpace_t::kYCbCr601;
      test::Random random(variant + 1);
      std::vector<uint16_t> samples(3 * kMacroblockEntries);
      random.Fill(samples, variant & 2 ? 64 * 64 : 2 * 64,
                  variant & 2 ? 192 * 64 - 1 : 254 * 64 - 1);

      std::array<std::vector<uint8_t>, 2> rasters;
      for (const bool portable : {true, false}) {
        const YCbCrRasterModel raster(type, info);
        // Each twin gets a fresh copy, because a writer may re-matrix the blocks in place and the
        // second would then start from altered samples.
        std::vector<uint16_t> blocks = samples;
        MacroblockParams_t params = raster.At(0, 0);
        params.fieldDct = variant & 1;
        const Writer writer{type, portable};
        ASSERT_EQ(writer.Make(info)->WriteMacroblock(blocks.data(), params.position, 0, 3, &params),
                  status::kOk);
        // The flag serves as the index: 0 holds the SIMD raster and 1 the portable one.
        rasters[portable] = raster.buffer.Copy();
      }
      if (type != kFloat) {
        EXPECT_TRUE(rasters[0] == rasters[1]);
        continue;
      }
      for (size_t i = 0; i + sizeof(float) <= rasters[0].size(); i += sizeof(float)) {
        float estimated, nearest;
        std::memcpy(&estimated, rasters[0].data() + i, sizeof estimated);
        std::memcpy(&nearest, rasters[1].data() + i, sizeof nearest);
        // The bound is relative because the reciprocal's error scales with the result. The extra
        // 0x1p-22 leaves room for ordinary float rounding on top of the estimate.
        ASSERT_LE(std::abs(estimated - nearest), (1.5 / 4096 + 0x1p-22) * std::abs(nearest)) << i;
      }
    }
  }
}

TEST(YCbCrWriters, PackOnePairOfTwoPlanes) {
  // The fractions become the two low bits: 16 / 64 is a quarter and gives 1, while 32 / 64 is a
  // half and gives 2.
  const uint16_t luma[] = {200 * 64 + 16, 100 * 64}, cb = 50 * 64 + 32, cr = 60 * 64 + 32;
  std::array<uint8_t, 4> high;
  uint8_t low;
  Pack10Bit2_8Pair(high.data(), &low, {0, 1, 2, 3}, luma, &cb, &cr);
  EXPECT_EQ(high, (std::array<uint8_t, 4>{200, 50, 100, 60}));
  // The four positions are those of Y0, Cb, Y1 and Cr, and each pair of low bits sits at twice its
  // position. Here 1 + (2 << 2) + (0 << 4) + (2 << 6) = 0x89.
  EXPECT_EQ(low, 0x89);

  // The same levels on a 16-bit scale, four times as large. With chroma first, Cb's 2 takes the
  // lowest bits and Y0's 1 the next: 2 + (1 << 2) + (2 << 4) = 0x26.
  const uint16_t luma16[] = {200 * 256 + 64, 100 * 256}, cb16 = 4 * cb, cr16 = 4 * cr;
  Pack10Bit2_8Pair16(high.data(), &low, {1, 0, 3, 2}, luma16, &cb16, &cr16);
  EXPECT_EQ(high, (std::array<uint8_t, 4>{50, 200, 60, 100}));
  EXPECT_EQ(low, 0x26);
}

TEST(YCbCrWriters, RefuseWhatTheyCannotServeAndWriteNothing) {
  for (const bool rgbBlocks : {false, true}) {
    ForEveryWriter(rgbBlocks, [&](const Writer& writer) {
      FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
      info.blockOrder = rgbBlocks ? BlockOrderCode::kRgb : BlockOrderCode::kMpeg2;
      const YCbCrRasterModel raster(writer.type, info);
      const Blocks blocks(1, kRgbMacroblockEntries);
      MacroblockParams_t params = raster.At(0, 0);
      const auto write = [&](const FormatterInfo_t& changed) {
        return writer.Make(changed)->WriteMacroblock(blocks.Entries(), params.position, 0, 1,
                                                     &params);
      };

      // Without Init the answer is kNotInitialised even though the pointers are null too, so that
      // check has to come before the pointer checks.
      EXPECT_EQ(writer.Make()->WriteMacroblock(nullptr, nullptr, 0, 1, nullptr),
                status::kNotInitialised);
      const auto formatter = writer.Make(info);
      EXPECT_EQ(formatter->WriteMacroblock(nullptr, params.position, 0, 1, &params),
                status::kNullPointer);
      EXPECT_EQ(formatter->WriteMacroblock(blocks.Entries(), nullptr, 0, 1, &params),
                status::kNullPointer);
      EXPECT_EQ(formatter->WriteMacroblock(blocks.Entries(), params.position, 0, 1, nullptr),
                status::kNullPointer);
      // A count of zero macroblocks is a success that writes nothing, not an error.
      EXPECT_EQ(formatter->WriteMacroblock(blocks.Entries(), params.position, 0, 0, &params),
                status::kOk);
      EXPECT_EQ(formatter->ReservedOp(), status::kOk);

      FormatterInfo_t reduced = info;
      reduced.resolution = DF_Resolution_t::kHalf;
      EXPECT_EQ(write(reduced), status::kNotSupported) << "two fields";
      reduced.fieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly;
      // Writers that do serve one reduced field are not called here, since they would succeed and
      // spoil the final check of an untouched raster.
      if (!writer.ServesReducedSizes()) {
        EXPECT_EQ(write(reduced), status::kNotSupported);
      }
      FormatterInfo_t misfit = info;
      misfit.blockOrder = BlockOrderCode::kMpeg2;
      misfit.sourceFormat = DF_ChromaSubSampling_t::k411;
      if (rgbBlocks || (writer.type != kUShort10_6 && writer.type != kFloat)) {
        EXPECT_EQ(write(misfit), status::kNotSupported) << "block order";
      }
      if (writer.type == k10Bit2_8) {
        // Must stay the last write, because `write` uses these same params and the second plane
        // remains null from here on.
        params.secondPlane = nullptr;
        EXPECT_EQ(write(info), status::kNullPointer);
      }
      // One raster served all the calls above, so this single check covers each refusal.
      ExpectPicture(raster, info, {}, 0);
    });
  }
}

// The SIMD 16-bit and float writers, of YCbCr and of RGB blocks, store the two pair orders alone;
// their portable twins write every other order as kYuyv.
TEST(YCbCrWriters, WriteOtherComponentOrdersAsYuyvOrNotAtAll) {
  using enum DF_ColorComponentOrder_t;
  const struct {
    bool rgbBlocks, tenBitLines;
  } kinds[] = {{false, false}, {false, true}, {true, false}};
  for (const DF_ComponentType_t type : {kUShort10_6, kUShort2_14, kFloat}) {
    for (const bool portable : {true, false}) {
      for (const auto& kind : kinds) {
        const bool rgbBlocks = kind.rgbBlocks, tenBitLines = kind.tenBitLines;
        SCOPED_TRACE(testing::Message()
                     << "type " << static_cast<int>(type) << (portable ? " portable" : " SIMD")
                     << (rgbBlocks ? " RGB blocks" : "") << (tenBitLines ? " 10-bit lines" : ""));
        FormatterInfo_t info = test::EngineFormatterInfo(32, 16);
        info.colourConversion = true;
        info.colourSpace = DF_ColorSpace_t::kYCbCr709;
        if (rgbBlocks) info.blockOrder = BlockOrderCode::kRgb;
        const size_t slot = rgbBlocks ? kRgbMacroblockEntries : kMacroblockEntries;
        const Blocks blocks(2, slot);
        const std::vector<uint16_t> samples(blocks.Entries(), blocks.Entries() + 2 * slot);
        // Returns the status, the raster and the blocks as the writer left them. Comparing all
        // three shows that a refusal comes before any in-place colour conversion, and that the
        // portable writers treat the blocks alike for each of these orders.
        const auto write = [&](DF_ColorComponentOrder_t order) {
          std::vector<uint16_t> copy = samples;
          const YCbCrRasterModel raster(type, info);
          MacroblockParams_t params = raster.At(0, 0);
          FormatterInfo_t ordered = info;
          ordered.componentOrder = order;
          const Writer writer{type, portable, rgbBlocks, tenBitLines};
          const int32_t result =
              writer.Make(ordered)->WriteMacroblock(copy.data(), params.position, 0, 2, &params);
          return std::tuple{result, raster.buffer.Copy(), copy};
        };
        const auto yuyv = write(kYuyv);
        ASSERT_EQ(std::get<0>(yuyv), status::kOk);
        const auto untouched =
            std::tuple{status::kNotSupported, YCbCrRasterModel(type, info).buffer.Copy(), samples};
        for (const auto order : {DF_ColorComponentOrder_t{0}, DF_ColorComponentOrder_t{3}, kArgb,
                                 kYCbCrFourSamplesA}) {
          EXPECT_TRUE(write(order) == (portable ? yuyv : untouched)) << static_cast<int>(order);
        }
      }
    }
  }
}

// A ramp of whole levels, four to a step, shows which samples each output was made from.
TEST(YCbCrWriters, WidenSubsampledChroma) {
  using Levels = std::vector<int>;
  using enum DF_ChromaSubSampling_t;
  // At full size 4:2:0 widens each field apart. Source rows 0, 2, 4, 6 hold 0, 8, 16, 24 and give
  // the even Cr rows 0, 4, 8, 12, 16, 20, 24, 24, with the last repeated. Cb means fall one line
  // later, so its first is repeated: 0, 0, 4, 8 and on to 24.
  const struct {
    DF_ChromaSubSampling_t source;
    int divisor;
    // Option 0 takes the last 4:1:1 mean of row 0 across into column 4, which belongs to row 8:
    // (12 + 16) / 2 = 14. Option 1 stops at column 3 and repeats its 12.
    uint32_t option;
    Levels cr, cb;  // 4:2:0: down the first column. 4:1:1: along rows 0 and 8, or as 4:2:0.
  } cases[] = {
      {k420Alternating,
       1,
       0,
       {0, 4, 4, 8, 8, 12, 12, 16, 16, 20, 20, 24, 24, 28, 24, 28},
       {0, 4, 0, 4, 4, 8, 8, 12, 12, 16, 16, 20, 20, 24, 24, 28}},
      {k420Alternating, 2, 0, {0, 2, 4, 6, 8, 10, 12, 12}, {0, 0, 2, 4, 6, 8, 10, 12}},
      {k420Alternating, 4, 0, {0, 4, 8, 12}, {0, 2, 6, 10}},
      {k411, 1, 0, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 28}, {}},
      {k411, 1, 1, {0, 2, 4, 6, 8, 10, 12, 12, 16, 18, 20, 22, 24, 26, 28, 28}, {}},
      {k411, 2, 0, {0, 8, 16, 24, 4, 12, 20, 28}, {}},
      {k411, 4, 0, {0, 8, 4, 12}, {}},
  };
  ForEveryWriter(false, [&](const Writer& writer) {
    if (writer.type == kUShort10_6 || writer.type == kFloat) return;
    for (const auto& c : cases) {
      if (c.divisor > 1 && !writer.ServesReducedSizes()) continue;
      const bool sixBlocks =
          writer.type == kV210 && !writer.portable && c.source == k420Alternating;
      if (c.divisor > 1 && sixBlocks) continue;  // WidenReducedChromaInV210FromTheSixBlockLayout
      // Order 16 keeps one field, which the reduced sizes require.
      FormatterInfo_t info =
          OddRaster(writer.type, DF_BufferFieldOrder_t{c.divisor > 1 ? 16 : 1}, c.divisor);
      info.sourceFormat = c.source;
      info.blockOrder = BlockOrderCode::kCrThenCb;
      const bool alongRows = c.source == k411 && c.divisor == 1;
      const bool folded = writer.type == kV210 && !writer.portable && c.divisor == 1;
      const Blocks blocks(1);
      for (int i = 0; i < 64; ++i) {
        const int row = i / (8 / c.divisor), column = i % 8;
        // At full size the SIMD v210 writer expects chroma folded: rows 4 to 7 are mirrored into
        // the right half, and columns 4 to 7 move down four rows. Row 5, column 6 goes to (2 + 4)
        // * 8 + 4 + 2 = 54.
        const int entry =
            folded ? (std::min(row, 7 - row) + column / 4 * 4) * 8 + row / 4 * 4 + column % 4 : i;
        blocks.Entries()[256 + entry] = (20 + 4 * (alongRows ? column : row)) * 64;
        // Cb is Cr plus 100, so a sample taken from the wrong component is far outside the
        // tolerance.
        blocks.Entries()[384 + entry] = blocks.Entries()[256 + entry] + 100 * 64;
      }
      const std::vector<uint16_t> before(blocks.Entries(), blocks.Entries() + kMacroblockEntries);
      const YCbCrRasterModel raster(writer.type, info);
      MacroblockParams_t params = raster.At(0, 0);
      params.option = c.option;
      ASSERT_EQ(
          writer.Make(info)->WriteMacroblock(blocks.Entries(), params.position, 0, 1, &params),
          status::kOk);
      // The SIMD v210 writer widens 4:1:1 chroma at full size alone.
      if (writer.type == kV210 && !writer.portable && c.source == k411 && c.divisor > 1) {
        EXPECT_TRUE(std::equal(before.begin(), before.end(), blocks.Entries())) << c.divisor;
        continue;
      }
      for (size_t i = 0; i < c.cr.size(); ++i) {
        const size_t row = alongRows ? i / 8 * 8 : i, x = alongRows ? i % 8 * 2 : 0;
        EXPECT_NEAR(raster.Get(row, x, test::kCr), 20 + c.cr[i], 0.02) << i;
        EXPECT_NEAR(raster.Get(row, x, test::kCb), 120 + (c.cb.empty() ? c.cr : c.cb)[i], 0.02)
            << i;
      }
    }
  });
}

// The writers' means differ only where the samples have fraction bits.
TEST(YCbCrWriters, RoundTheMeansOfSubsampledChromaEachInTheirOwnWay) {
  using enum DF_ChromaSubSampling_t;
  // The true mean is about 100.99. Cut to whole levels first, the samples are 100 and 101, and
  // their mean of 100.5 becomes 100 when rounded down and 101 when rounded up.
  const struct {
    Writer writer;
    DF_ChromaSubSampling_t source;
    double mean;  // of 100 and 100 + 127 / 64
  } cases[] = {
      {{kUShort2_14, true}, k411, 100},
      {{kUShort2_14, false}, k411, 101},
      {{kUShort2_14, false}, k420Alternating, 101},
      {{k10Bit2_8, false}, k420Alternating, 100},
  };
  for (const auto& c : cases) {
    FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
    info.sourceFormat = c.source;
    info.blockOrder = BlockOrderCode::kCrThenCb;
    DecodedBlockBuffer blocks;
    blocks.fill(100 * 64 + 127);
    blocks[256] = 100 * 64;
    const YCbCrRasterModel raster(c.writer.type, info);
    MacroblockParams_t params = raster.At(0, 0);
    c.writer.Make(info)->WriteMacroblock(blocks.data(), params.position, 0, 1, &params);
    const bool alongRow = c.source == k411;
    // Looks at the first sample made as a mean: the second chroma sample along a 4:1:1 row, or the
    // second line of the first field for 4:2:0, which is row 2.
    EXPECT_NEAR(raster.Get(alongRow ? 0 : 2, alongRow ? 2 : 0, test::kCr), c.mean, 0.02);
  }
}

// A v210 raster of one field at half or quarter size, whose macroblocks carry 4:2:0 chroma.
FormatterInfo_t Reduced420V210Raster(int divisor) {
  FormatterInfo_t info = OddRaster(kV210, DF_BufferFieldOrder_t::kFirstFieldOnly, divisor);
  info.sourceFormat = DF_ChromaSubSampling_t::k420Alternating;
  info.blockOrder = BlockOrderCode::kCrThenCb;
  return info;
}

// At half and quarter size the portable v210 writer widens Cb from its own block, whatever the Cr1
// slot holds, and rounds its means down.
TEST(YCbCrWriters, WidenReducedChromaInPortableV210FromEachComponentsOwnBlock) {
  for (const int divisor : {2, 4}) {
    SCOPED_TRACE(testing::Message() << "divisor " << divisor);
    const FormatterInfo_t info = Reduced420V210Raster(divisor);
    const Blocks blocks(1);  // random, in the stale blocks too
    const int width = 8 / divisor;
    for (int i = 0; i < 4 * width; ++i) {
      blocks.Entries()[4 * 64 + i] = (100 + i / width) * 64;  // Cr rows 100, 101, 102, 103
      blocks.Entries()[6 * 64 + i] = (150 + i / width) * 64;  // Cb rows 150, 151, 152, 153
    }
    const YCbCrRasterModel raster(kV210, info);
    MacroblockParams_t params = raster.At(0, 0);
    const auto formatter = Writer{kV210, true}.Make(info);
    ASSERT_EQ(formatter->WriteMacroblock(blocks.Entries(), params.position, 0, 1, &params),
              status::kOk);
    if (divisor == 2) {
      // Cr row 1 is the mean of 100 and 101, cut to 100. Cb runs a line later, so its first mean
      // is row 2, from 150 and 151, and its row 7 is a plain copy of 153.
      EXPECT_NEAR(raster.Get(1, 0, test::kCr), 100, 0.02);
      EXPECT_NEAR(raster.Get(2, 0, test::kCb), 150, 0.02);
      EXPECT_NEAR(raster.Get(7, 0, test::kCb), 153, 0.02);
    } else {
      // At quarter size Cr rows are copied unchanged, while Cb rows 1 to 3 are means: 150 and 151
      // give 150, and 152 and 153 give 152.
      EXPECT_NEAR(raster.Get(1, 0, test::kCr), 101, 0.02);
      EXPECT_NEAR(raster.Get(1, 0, test::kCb), 150, 0.02);
      EXPECT_NEAR(raster.Get(3, 0, test::kCb), 152, 0.02);
    }
  }
}

// The SIMD v210 writer's reduced 4:2:0 chroma, as its rule reads line by line: samples become 8-bit
// levels, a mean of two rounds up, and each result is stored as level x 64. At half size the source
// lines a to d lie in the Cr0 block and a' to d' in the Cr1 block, as a six-block macroblock holds
// them; at quarter size each Cb block is mixed from its own lines. Every other sample stays.
std::vector<uint16_t> SixBlockChromaModel(const Formatter& format, int divisor,
                                          const std::vector<uint16_t>& before) {
  using Lines = std::vector<std::pair<int, int>>;  // means of two source lines; a copy is (i, i)
  struct Rule {
    BlockRole block, source;
    Lines lines;
  };
  const Rule half[] = {
      {kCr0, kCr0, {{0, 0}, {0, 1}, {1, 1}, {1, 2}}},  // a, avg(a, b), b, avg(b, c)
      {kCr1, kCr0, {{2, 2}, {2, 3}, {3, 3}, {3, 3}}},  // c, avg(c, d), d, d
      {kCb0, kCr1, {{0, 0}, {0, 0}, {0, 1}, {1, 1}}},  // a', a', avg(a', b'), b'
      {kCb1, kCr1, {{1, 2}, {2, 2}, {2, 3}, {3, 3}}},  // avg(b', c'), c', avg(c', d'), d'
  };
  const Rule quarter[] = {
      {kCb0, kCb0, {{0, 1}, {1, 1}}},  // avg(line 0, line 1), line 1
      {kCb1, kCb1, {{0, 1}, {0, 1}}},  // avg(line 0, line 1) twice
  };
  const size_t width = kBlockSize / divisor;
  // Results go into a copy while sources are read from `before`, so no rule sees another's output.
  // Entries that no rule names keep their fraction bits.
  std::vector<uint16_t> after = before;
  const auto rules = divisor == 2 ? std::span<const Rule>(half) : std::span<const Rule>(quarter);
  for (const Rule& rule : rules) {
    for (size_t i = 0; i < rule.lines.size(); ++i) {
      for (size_t x = 0; x < width; ++x) {
        const auto sample = [&](int line) {
          return before[format.BlockEntry(rule.source) + line * width + x] >> 6;
        };
        const auto [first, second] = rule.lines[i];
        // Adding 1 rounds a mean up: 100 and 101 give 202 >> 1 = 101. When both lines are the same
        // the level is unchanged, so a copy loses only its fraction bits.
        after[format.BlockEntry(rule.block) + i * width + x] =
            (sample(first) + sample(second) + 1) >> 1 << 6;
      }
    }
  }
  return after;
}

TEST(YCbCrWriters, WidenReducedChromaInV210FromTheSixBlockLayout) {
  for (const int divisor : {2, 4}) {
    SCOPED_TRACE(testing::Message() << "divisor " << divisor);
    const FormatterInfo_t info = Reduced420V210Raster(divisor);
    test::Random random(divisor);
    std::vector<uint16_t> blocks(kMacroblockEntries);
    random.Fill(blocks, 0, 0xFFFF);  // fraction bits and out-of-range levels in every slot
    const YCbCrRasterModel raster(kV210, info);
    MacroblockParams_t params = raster.At(0, 0);
    const auto formatter = Writer{kV210, false}.Make(info);
    // The model must run before the write, because WriteMacroblock widens the chroma inside these
    // same blocks and they are what the test compares.
    const std::vector<uint16_t> expected = SixBlockChromaModel(*formatter, divisor, blocks);
    ASSERT_EQ(formatter->WriteMacroblock(blocks.data(), params.position, 0, 1, &params),
              status::kOk);
    EXPECT_EQ(blocks, expected);
  }
}

void ExpectRgbBlocksConverted(const Writer& writer, int order, int divisor, bool fieldDct) {
  SCOPED_TRACE(testing::Message() << "order " << order << " divisor " << divisor << " field DCT "
                                  << fieldDct);
  FormatterInfo_t info = OddRaster(writer.type, DF_BufferFieldOrder_t{order}, divisor);
  info.blockOrder = BlockOrderCode::kRgb;
  // Coupling the matrix to the DCT type covers both matrices without another loop.
  info.rgbMatrix601 = !fieldDct;
  const double kr = info.rgbMatrix601 ? 0.299 : 0.2126, kb = info.rgbMatrix601 ? 0.114 : 0.0722;
  const Blocks blocks(2, kRgbMacroblockEntries);
  for (size_t i = 0; i < 2 * kRgbMacroblockEntries; ++i) {
    // Brings the levels into about 31 to 233. Chroma then stays within roughly 25 to 231, so no
    // limit acts and the formula below holds as it stands.
    blocks.Entries()[i] = (30 + blocks.Entries()[i] / 80) * 64;
  }

  Picture picture;
  const size_t size = kBlockSize / divisor;
  for (size_t line = 0; line < 2 * size; ++line) {
    const size_t row = divisor == 1 ? test::StoredRow(info, line) : line;
    const size_t entry =
        fieldDct ? line % 2 * 384 + line / 2 * 8 : line / size * 384 + line % size * size;
    for (size_t x = 0; x < 4 * size; ++x) {
      const uint16_t* red =
          blocks.Entries() + x / (2 * size) * 768 + x / size % 2 * 64 + entry + x % size;
      const double r = red[0] / 64.0, g = red[128] / 64.0, b = red[256] / 64.0;
      const double y = kr * r + (1 - kr - kb) * g + kb * b;
      // The portable writers average the chroma of both pixels in a pair. The SIMD writers take it
      // from the even pixel alone, so the odd one adds nothing.
      const double share = writer.portable ? 0.5 : x % 2 == 0;
      picture[{row, x, test::kLuma}] = y;
      picture[{row, x & ~1u, test::kCb}] += share * (128 + (b - y) * 112 / 219 / (1 - kb));
      picture[{row, x & ~1u, test::kCr}] += share * (128 + (r - y) * 112 / 219 / (1 - kr));
    }
  }
  const YCbCrRasterModel raster(writer.type, info);
  MacroblockParams_t params = raster.At(0, 0);
  params.fieldDct = fieldDct;
  ASSERT_EQ(writer.Make(info)->WriteMacroblock(blocks.Entries(), params.position, 0, 2, &params),
            status::kOk);
  // Allows one whole step of the stored format, since some writers cut and others round. The 0.02
  // added below covers the arithmetic.
  const double step = writer.type == kUChar                              ? 1
                      : writer.type == k10Bit2_8 || writer.type == kV210 ? 0.25
                                                                         : writer.Tolerance();
  ExpectPicture(raster, info, picture, step + 0.02);
}

TEST(RgbBlockWriters, FollowTheMatrixOfKrAndKb) {
  ForEveryWriter(true, [](const Writer& writer) {
    for (const int order : {1, 256}) {
      for (const bool fieldDct : {false, true}) {
        ExpectRgbBlocksConverted(writer, order, 1, fieldDct);
      }
    }
    for (const int divisor : {2, 4}) {
      if (writer.ServesReducedSizes()) ExpectRgbBlocksConverted(writer, 16, divisor, false);
    }
  });
}

TEST(RgbBlockWriters, WorkedColoursPinRoundingAndLimits) {
  // Yellow has luma 225.93, stored as 226 by the portable byte writer and 225 by the SIMD one. Its
  // Cb falls below zero and stops at 0 or 1. In v210 a Cr or Cb of about 1033 stops at 1019 in
  // SIMD and at 1023 in the portable writer.
  const struct {
    Writer writer;
    std::array<int, 3> first, second;
    std::array<double, 4> levels;  // Y0 Y1 Cb Cr
  } cases[] = {
      {{kUChar, true, true}, {231, 53, 231}, {238, 55, 164}, {127, 122, 170, 208}},
      {{kUChar, true, true}, {255, 255, 0}, {255, 255, 0}, {226, 226, 0, 149}},
      {{kUChar, false, true}, {255, 255, 0}, {255, 0, 0}, {225, 76, 1, 149}},
      {{kV210, false, true},
       {255, 0, 0},
       {0, 255, 0},
       {304 / 4.0, 598 / 4.0, 335 / 4.0, 1019 / 4.0}},
      {{kV210, true, true},
       {0, 0, 255},
       {0, 0, 255},
       {116 / 4.0, 116 / 4.0, 1023 / 4.0, 427 / 4.0}},
  };
  for (const auto& c : cases) {
    FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
    info.blockOrder = BlockOrderCode::kRgb;
    const Blocks blocks(1, kRgbMacroblockEntries);
    for (size_t i = 0; i < 3; ++i) {
      // Sets the first two pixels of the red, green and blue blocks, which lie 128 entries apart.
      // Only this first pair is read back, so the random rest does not matter.
      blocks.Entries()[128 * i] = c.first[i] * 64;
      blocks.Entries()[128 * i + 1] = c.second[i] * 64;
    }
    const YCbCrRasterModel raster(c.writer.type, info);
    MacroblockParams_t params = raster.At(0, 0);
    c.writer.Make(info)->WriteMacroblock(blocks.Entries(), params.position, 0, 1, &params);
    EXPECT_EQ((std::array{raster.Get(0, 0, test::kLuma), raster.Get(0, 1, test::kLuma),
                          raster.Get(0, 0, test::kCb), raster.Get(0, 0, test::kCr)}),
              c.levels);
  }
}

// Two rows of twelve macroblocks, wider than one group of 48 pixels at every size, as the engine
// writes them: the raster ends at its last row's last byte.
TEST(V210Writers, PlaceTheRowsOfAReducedRasterByItsOwnWidth) {
  for (const bool rgbBlocks : {false, true}) {
    for (const bool portable : {true, false}) {
      for (const int divisor : {2, 4}) {
        for (const bool padded : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << (rgbBlocks ? "RGB blocks, " : "") << (portable ? "portable" : "SIMD")
                       << " divisor " << divisor << " padded " << padded);
          FormatterInfo_t info = test::EngineFormatterInfo(192, 32);
          info.fieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly;
          info.resolution = DF_Resolution_t{divisor};
          if (rgbBlocks) info.blockOrder = BlockOrderCode::kRgb;
          // Zero names no row length, so the writer must derive the pitch from the reduced width.
          // The padded case gives a pitch of its own, 20 bytes longer than the packed row.
          info.rowBytes = info.outputRowBytes = padded ? V210RowBytes(192 / divisor) + 20 : 0;
          const YCbCrRasterModel raster(kV210, info);
          const size_t slot = rgbBlocks ? kRgbMacroblockEntries : kMacroblockEntries;
          const Blocks blocks(1, slot);
          const auto formatter = Writer{kV210, portable, rgbBlocks}.Make(info);
          for (size_t row = 0; row < raster.rows; row += kMacroblockSize / divisor) {
            for (size_t x = 0; x < raster.width; x += kMacroblockSize / divisor) {
              // One set of blocks serves the whole raster, so each call gets a copy that the
              // writer is free to change.
              std::vector<uint16_t> samples(blocks.Entries(), blocks.Entries() + slot);
              MacroblockParams_t params = raster.At(x, row);
              ASSERT_EQ(formatter->WriteMacroblock(samples.data(), params.position, 0, 1, &params),
                        status::kOk);
            }
          }
          // Every row is written, and the padding after it is not.
          const size_t packed = V210RowBytes(raster.width);
          const auto untouched = [](const uint8_t* from, const uint8_t* to) {
            // An empty range counts as untouched, so the padding check also passes where rows have
            // no padding.
            return std::count(from, to, test::GuardedBuffer::kUntouched) == to - from;
          };
          for (size_t row = 0; row < raster.rows; ++row) {
            const uint8_t* first = raster.buffer.Data() + row * raster.pitch;
            EXPECT_FALSE(untouched(first, first + packed)) << "row " << row;
            EXPECT_TRUE(untouched(first + packed, first + raster.pitch)) << "row " << row;
          }
        }
      }
    }
  }
}

// They pack lines of words straight from the caller's lines, and write macroblocks as their bases
// do.
TEST(YCbCrWriters, EightBitPackersOfWordsNeedNoLineBuffers) {
  for (const bool portable : {true, false}) {
    SCOPED_TRACE(portable ? "portable" : "SIMD");
    CFormatterFactory factory;
    factory.SetUsePortable(portable);
    const FormatterInfo_t info = OddRaster(kUChar, DF_BufferFieldOrder_t::kFirstThenSecond);
    // The third argument selects the class that packs 10-bit lines, the same choice as
    // Writer::tenBitLines.
    const auto words = factory.CreateOutputFormatter(kUChar, DF_Resolution_t::kFull, true,
                                                     DF_ColorSpace_t::kYCbCr601);
    const auto bytes = Writer{kUChar, portable}.Make(info);
    ASSERT_EQ(words->Init(info), status::kOk);
    // Checked after Init, so a null here means that Init allocated no line buffer.
    EXPECT_EQ(words->lumaLine.Data(), nullptr);
    EXPECT_EQ(words->cbLine.Data(), nullptr);
    EXPECT_EQ(words->crLine.Data(), nullptr);

    const Blocks blocks(3);
    const YCbCrRasterModel expected(kUChar, info), raster(kUChar, info);
    // Both rasters keep the first pass's output when the second begins, so they go through the
    // same sequence of writes and must match after each.
    for (const bool fieldDct : {false, true}) {
      WriteEach(*bytes, expected, blocks, fieldDct);
      WriteEach(*words, raster, blocks, fieldDct);
      EXPECT_TRUE(raster.buffer.Copy() == expected.buffer.Copy()) << "field DCT " << fieldDct;
    }
  }
}

}  // namespace
}  // namespace imx
