/*
 * Checks the YCbCr line packers against the rows and levels of the model. A PackerCase describes
 * one call, and a Bench builds from it the source planes, a guarded raster and an initialised
 * formatter. Pack makes the call; ExpectRows then compares the samples with levels computed from
 * the planes' original values, and the whole buffer with one holding just those rows, while
 * ExpectRefusal wants a status and an unwritten raster. ForEveryPacker hands a test one fresh case
 * per type, kind of lines and implementation. Tests that alter the formatter or pointers do so
 * between building the Bench and packing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engines/factory/formatter_factory.h"
#include "formatters/yuv_16bit/format.h"
#include "tests/formatters/yuv/line_packer_model.h"
#include "tests/support/formatter_info.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

using enum DF_ComponentType_t;
using enum DF_ChromaSubSampling_t;
using enum DF_BufferFieldOrder_t;
using enum DF_Resolution_t;

// Exactly the lines that some row should read, and any between them and the pointer.
class Plane {
 public:
  Plane(int firstLine, int lastLine, int lineSamples, bool wordSamples, Random& random)
      : first(firstLine),
        width(lineSamples),
        words(wordSamples),
        buffer((lastLine - first + 1) * width * (words ? 2 : 1), 2) {
    const int top = words ? 1023 : 255;
    for (int i = 0; i < (lastLine - first + 1) * width; ++i) {
      // A third of the samples lie at the ends of the range, where the clamps act.
      const int sample = std::clamp(random.Between(-top / 4, top + top / 4), 0, top);
      words ? buffer.Data<uint16_t>()[i] = sample : buffer.Data()[i] = sample;
      // A second copy is kept because some packers change the planes in place; expected levels
      // must come from the samples as they were.
      given.push_back(sample);
    }
  }

  void* Pointer() const { return buffer.Data() - first * width * (words ? 2 : 1); }
  int Given(int line, int x) const { return given[(line - first) * width + x]; }
  int Now(int line, int x) const {
    const int i = (line - first) * width + x;
    return words ? buffer.Data<uint16_t>()[i] : buffer.Data()[i];
  }

 private:
  // The constructor sizes the buffer from these three members, so they must stay declared before
  // it.
  int first;
  int width;
  bool words;
  GuardedBuffer buffer;
  std::vector<int> given;
};

// The factory is asked for full size in every case; a smaller size reaches the formatter through
// the info given to Init.
std::unique_ptr<CDCTOutputFormatter> MakeFormatter(const PackerCase& c) {
  CFormatterFactory factory;
  factory.SetUsePortable(c.portable);
  return factory.CreateOutputFormatter(c.type, kFull, c.lines == Lines::kWords,
                                       DF_ColorSpace_t::kYCbCr601);
}

// A formatter, its source planes and its raster, ready for one call.
class Bench {
 public:
  explicit Bench(const PackerCase& packerCase)
      : c(packerCase),
        rows(ModelRows(c)),
        formatter(MakeFormatter(c)),
        luma(MakePlane(&ModelRow::luma, &ModelRow::luma, c.info.codedWidth)),
        cb(MakePlane(&ModelRow::chromaA, &ModelRow::chromaB, c.info.codedWidth / (Semi() ? 1 : 2))),
        cr(MakePlane(&ModelRow::chromaA, &ModelRow::chromaB, c.info.codedWidth / 2)),
        raster(c.FillsHighPlaneAlone() ? kUChar : c.type, RasterInfo()),
        params(c.params),
        pointers{luma.Pointer(), cb.Pointer(), cr.Pointer(), raster.At(0, 0).position} {
    EXPECT_EQ(formatter->Init(c.info), status::kOk);
    // A raster of 8+2 bits has two planes, and the packer finds both through the record, so their
    // addresses in this raster have to go there.
    if (raster.type != k10Bit2_8) return;
    params.position = raster.At(0, 0).position;
    params.secondPlane = raster.At(0, 0).secondPlane;
  }

  int32_t Pack() const {
    const MacroblockParams_t* record = c.hasRecord ? &params : nullptr;
    const auto [y, u, v, destination] = pointers;
    return Semi() ? formatter->PackSemiPlanarLines(y, u, destination, c.first, c.count, record)
                  : formatter->PackLines(y, u, v, destination, c.first, c.count, record);
  }

  void ExpectRefusal(int32_t result) const {
    EXPECT_EQ(Pack(), result);
    // A new guarded buffer of the same size holds the untouched pattern throughout, so a single
    // changed byte shows.
    EXPECT_EQ(raster.buffer.Copy(), GuardedBuffer(raster.buffer.Size()).Copy());
  }

  // The model's rows are in the raster, and every other bit is as it was.
  void ExpectRows() const {
    ASSERT_EQ(Pack(), status::kOk);
    // Starts untouched and receives only samples that have passed the check. Whatever else the
    // packer wrote then makes the final comparison fail.
    YCbCrRasterModel expected(raster.type, RasterInfo());
    for (const ModelRow& row : rows) {
      // A v210 packer also writes zeros to the bits and words of a row that hold no sample. The
      // expected row is cleared before its samples are copied in, or those zeros would count as
      // stray writes.
      if (c.Is(kV210)) std::memset(expected.At(0, row.stored).position, 0, ClearedBytes());
      for (int x = 0; x < static_cast<int>(raster.width) / 2 * 2; ++x) {
        // A pair of pixels shares its chroma, so Cb is checked at the even pixel and Cr at the odd
        // one, and the last pixel of an odd width is left out.
        for (const Component component : {kLuma, x % 2 == 0 ? kCb : kCr}) {
          ASSERT_NEAR(raster.Get(row.stored, x, component), Level(row, x, component), Tolerance())
              << "row " << row.stored << " x " << x << " component " << component;
          expected.CopySample(raster, row.stored, x, component);
        }
      }
    }
    ASSERT_TRUE(raster.buffer.Copy() == expected.buffer.Copy()) << "wrote outside its rows";
  }

  Pixel Source(const ModelRow& row, int chromaLine, int lumaX, int chromaX) const {
    const int y = luma.Given(row.luma, lumaX);
    if (Semi()) {
      return {y, cb.Given(chromaLine, 2 * chromaX), cb.Given(chromaLine, 2 * chromaX + 1)};
    }
    return {y, cb.Given(chromaLine, chromaX), cr.Given(chromaLine, chromaX)};
  }

  double Level(const ModelRow& row, int x, Component component) const {
    // Chroma belongs to a pair of pixels, but when luma is re-matrixed it can use the chroma at
    // its own place. At half size, x = 3 takes chroma sample 3 for luma and sample 2 for Cb or Cr.
    // The one exception, quarter-size 4:2:0 with the phase set, shares it for luma too.
    const bool shared = component != kLuma || (c.Divisor() == 4 && c.Reads420() &&
                                               c.params.chromaPhase && c.lines != Lines::kWords);
    const int chromaX = (shared ? x / 2 * 2 : x) * c.Divisor() / 2;
    const Pixel a = Source(row, row.chromaA, x * c.Divisor(), chromaX);
    const Pixel b = Source(row, row.chromaB, x * c.Divisor(), chromaX);
    return c.lines == Lines::kWords ? WordLevel(c, a, b, component)
                                    : ByteLevel(c, a, b, component, x);
  }

  // Members are built in this order, and it matters: the planes take their extent from `rows` and
  // their samples from `random`, the raster takes its height from `rows`, and `pointers` needs all
  // of them.
  const PackerCase c;
  const std::vector<ModelRow> rows;
  std::unique_ptr<CDCTOutputFormatter> formatter;
  Random random;
  const Plane luma, cb, cr;
  const YCbCrRasterModel raster;
  MacroblockParams_t params;
  std::array<void*, 4> pointers;  // luma, Cb, Cr and destination

 private:
  bool Semi() const { return c.lines == Lines::kSemiPlanar; }

  Plane MakePlane(int ModelRow::*above, int ModelRow::*below, int width) {
    int first = 0, last = 0;
    for (const ModelRow& row : rows) {
      first = std::min(first, row.*above), last = std::max(last, row.*below);
    }
    return {first, last, width, c.lines == Lines::kWords, random};
  }

  // Unless it has two fields, the raster ends with the last row written.
  FormatterInfo_t RasterInfo() const {
    FormatterInfo_t info = c.info;
    // The raster model takes its pitch from rowBytes, the formatter from outputRowBytes; copying
    // one to the other keeps them on the same layout.
    info.rowBytes = info.outputRowBytes;
    if (!HasSeparateFields(info.fieldOrder) || c.count < 2) {
      info.fieldOrder = kInterleaved;
      // With no more height than this, a row written too far down lands in the guard instead of in
      // spare raster. A call that writes no row still gets a raster of one.
      info.codedHeight = rows.empty() ? 1 : rows.back().stored + 1;
    }
    return info;
  }

  double Tolerance() const {
    if (c.Is(kFloat)) return c.portable ? 1e-4 : 240 * 1.5 / 4096;
    // One step of 2.14 is 219 / 16384 of a luma level, about 0.013, so 0.02 lets a word be off by
    // one but not by two. Types not named here must match exactly.
    return c.Is(kUShort2_14) ? 0.02 : 0;
  }

  size_t ClearedBytes() const {
    if (!c.portable || (c.lines == Lines::kWords && c.info.outputRowBytes != 0)) {
      return raster.pitch;
    }
    // Three 10-bit samples fill a 4-byte word, and this count stops at the last word with a sample
    // in it: width 40 has 80 samples, so 27 words or 108 bytes. The semi-planar packer clears the
    // padded row instead.
    return Semi() ? V210RowBytes(raster.width) : (raster.width * 2 + 2) / 3 * 4;
  }
};

// Calls `check` with a plain case of every operation that packs.
void ForEveryPacker(const std::function<void(PackerCase)>& check) {
  for (const DF_ComponentType_t type : kYCbCrTypes) {
    for (const Lines lines : {Lines::kBytes, Lines::kWords, Lines::kSemiPlanar}) {
      for (const bool portable : {true, false}) {
        // Packers of byte planes refuse to make floats; RefuseWhatTheyCannotServe covers that pair
        // by itself.
        if (type == kFloat && lines == Lines::kBytes) continue;
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(type) << " lines "
                                        << static_cast<int>(lines) << " portable " << portable);
        check({.type = type,
               .portable = portable,
               .lines = lines,
               .info = EngineFormatterInfo(40, 48),
               .count = 4});
      }
    }
  }
}

void ConvertTo709(PackerCase& c) {
  c.info.colourConversion = true;
  c.info.colourSpace = DF_ColorSpace_t::kYCbCr709;
}

// Adds 20 bytes to the packed row, so pitch and row size differ. Width, size, order and colour
// space are read here and have to be set before the call.
void Pad(PackerCase& c) {
  c.info.outputRowBytes = 20 + PackedRowBytes(c.info.colourSpace, c.info.componentOrder, c.type,
                                              c.info.codedWidth / c.Divisor());
}

// Every siting of 4:2:0 chroma with every edge, from no line at all to an odd count. The flags are
// given as 0 and 1, and again as words that a reader of a byte would take for others.
void ExpectEveryChromaMode(PackerCase c) {
  c.info.sourceFormat = k420;
  for (int flags = 0; flags < 32; ++flags) {
    const bool wide = (flags & 16) != 0;
    // 256 is a set flag whose low byte is zero. A packer that tested just that byte would take it
    // as clear and choose other chroma lines.
    const auto flag = [&](int bit) { return (flags & bit) == 0 ? 0u : wide ? 256u : 1u; };
    c.params.chromaPhase = flag(1), c.params.topEdge = flag(4), c.params.bottomEdge = flag(8);
    // 257 is the opposite trap: its low byte is 1, yet the word is not 1, so the rows must come
    // out as for interlaced chroma.
    c.params.progressiveChroma = (flags & 2) != 0 ? 1 : wide ? 257 : 0;  // 1 alone counts
    for (const int count : {0, 1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << " count " << count);
      c.count = count;
      Bench(c).ExpectRows();
    }
  }
}

TEST(YCbCrLinePackers, PackWholeRowsOfEveryWidthPitchOrderAndColourSpace) {
  ForEveryPacker([](PackerCase c) {
    for (int variant = 0; variant < 16; ++variant) {
      SCOPED_TRACE(variant);
      // The width goes by the variant modulo 5 and the options by its bits, so over 16 variants
      // the widths meet differing options. Width 2 is too short for a block of 32 pixels, while 38
      // and 40 leave a remainder after one.
      c.info = EngineFormatterInfo(std::array{720, 38, 2, 40, 720}[variant % 5], 48);
      if (variant & 1) c.info.sourceFormat = k420;
      if (variant & 2) ConvertTo709(c);
      if (variant & 4) c.info.componentOrder = DF_ColorComponentOrder_t::kYuyv;
      if (variant & 8) Pad(c);
      // Variant 10 has the conversion bit set, so this is the case that asks for conversion with
      // 601 as the colour space.
      if (variant == 10) c.info.colourSpace = DF_ColorSpace_t::kYCbCr601;
      Bench(c).ExpectRows();
    }
  });
}

TEST(YCbCrLinePackers, ChooseTheChromaLinesOf420) { ForEveryPacker(ExpectEveryChromaMode); }

TEST(YCbCrLinePackers, ReduceEightBitRastersToHalfAndQuarterSize) {
  ForEveryPacker([](PackerCase c) {
    if (!c.Is(kUChar) || (c.portable && c.lines == Lines::kBytes)) return;
    ConvertTo709(c);
    c.params.lineStep = 2;
    for (const DF_Resolution_t size : {kHalf, kQuarter}) {
      SCOPED_TRACE(static_cast<int>(size));
      c.info.resolution = size;
      // Pad, called below at count 6, leaves row bytes that fit half size; they have to go before
      // quarter size starts.
      c.info.outputRowBytes = 0;
      ExpectEveryChromaMode(c);
      // ExpectEveryChromaMode changed its own copy, so these counts run with the source format of
      // the plain case. The row step alternates with the count, and from 6 on the rows are padded.
      for (c.count = 3; c.lines != Lines::kBytes && c.count < 10; ++c.count) {
        c.info.semiPlanarRowStep = c.count % 2;
        if (c.count == 6) Pad(c);
        Bench(c).ExpectRows();
      }
    }
  });
}

TEST(YCbCrLinePackers, PlaceRowsByFirstLineStepAndFieldOrder) {
  ForEveryPacker([](PackerCase c) {
    c.info.startOffset = 100;
    c.params.topEdge = true;
    for (const DF_BufferFieldOrder_t order :
         {kFrame, kFirstThenSecond, kFrameOddThenEven, kSecondFieldOnly}) {
      c.info.fieldOrder = order;
      for (int variant = 0; variant < 12; ++variant) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(order) << " variant " << variant);
        // Remainder 0 is 4:2:2, 1 is 4:2:0 without the phase and 2 is 4:2:0 with it. Meanwhile the
        // line step goes from 1 to 3, the first line is 2 or 3, and the count alternates between 5
        // and 1.
        c.info.sourceFormat = variant % 3 == 0 ? k422 : k420;
        c.params.chromaPhase = variant % 3 == 2;
        c.params.lineStep = 1 + variant / 4;
        c.first = 2 + variant / 6;
        c.count = variant % 2 == 0 ? 5 : 1;
        const Bench bench(c);
        bench.ExpectRows();
        // A single line is placed as if the raster had no fields, but the formatter must still
        // hold its own order afterwards, or the next call would place its rows wrongly.
        EXPECT_EQ(bench.formatter->fieldOrder, order);
      }
    }
  });
}

// As a draft resampler calls: one line, its number in the picture, and no record.
TEST(YCbCrLinePackers, ReadAtThePointersWithoutARecord) {
  ForEveryPacker([](PackerCase c) {
    c.hasRecord = false;
    // The number must not move the place the source is read from, which stays at the pointers.
    // Packers of 10-bit lines do use it for the destination and write row 37 of the raster.
    c.first = 37;
    c.count = 1;
    // Without a record there is nowhere to find the two planes of an 8+2-bit raster, so only the
    // cases that fill the high plane alone can go on.
    if (c.Is(k10Bit2_8) && !c.FillsHighPlaneAlone()) {
      Bench(c).ExpectRefusal(status::kNullPointer);
    } else {
      Bench(c).ExpectRows();
    }
    c.info.sourceFormat = k420;
    c.count = 2;
    // The phase and edges of 4:2:0 chroma come from the record, so a packer that reads such lines
    // cannot choose them without one.
    if (c.Reads420()) Bench(c).ExpectRefusal(status::kNullPointer);
  });
}

TEST(YCbCrLinePackers, RefuseWhatIsMissing) {
  ForEveryPacker([](const PackerCase& c) {
    Bench unready(c);
    // A new formatter that has not been through Init; the planes and the raster stay valid, so
    // nothing else can cause the refusal.
    unready.formatter = MakeFormatter(c);
    unready.ExpectRefusal(status::kNotInitialised);

    for (size_t i = 0; i < 4; ++i) {
      Bench bench(c);
      bench.pointers[i] = nullptr;
      // Here the destination argument is not used: both planes come from the record, so a null one
      // changes nothing.
      if (i == 3 && c.Is(k10Bit2_8) && c.lines == Lines::kBytes) {
        bench.ExpectRows();
      } else if (i != 2 || c.lines != Lines::kSemiPlanar) {
        bench.ExpectRefusal(status::kNullPointer);
      }
    }
    for (const auto plane : {&MacroblockParams_t::position, &MacroblockParams_t::secondPlane}) {
      Bench bench(c);
      bench.params.*plane = nullptr;
      // The plane pointers in the record matter to rasters with two planes; for the others there
      // is nothing to check here.
      if (bench.raster.type == k10Bit2_8) bench.ExpectRefusal(status::kNullPointer);
    }
    Bench bare(c);
    bare.formatter->FreeLineBuffers();
    // The SIMD packers of byte planes go through the line buffers, so they must report the loss
    // before they write.
    if (c.lines == Lines::kBytes && !c.portable) bare.ExpectRefusal(status::kOutOfMemory);
  });
}

TEST(YCbCrLinePackers, RefuseWhatTheyCannotServe) {
  ForEveryPacker([](PackerCase c) {
    const bool anyLines = c.portable && c.lines == Lines::kBytes;
    Bench otherLines(c);
    // The member is changed after Init, so the Bench still models the original case while the
    // formatter sees 4:1:1.
    otherLines.formatter->sourceFormat = k411;
    if (!anyLines && !(c.Is(kV210) && c.lines == Lines::kWords)) {
      otherLines.ExpectRefusal(c.Is16Bit() ? status::kUnsupportedSourceFormat
                                           : status::kNotSupported);
    }
    for (const DF_ChromaSubSampling_t source : {k422, k420}) {
      c.info.sourceFormat = source;
      Bench otherOrder(c);
      otherOrder.formatter->fieldOrder = DF_BufferFieldOrder_t{3};
      const bool unchecked = source == k420 && !c.portable && (c.Is(kUChar) || c.Is(kFloat));
      // Rows are placed by field order in the packers of 10-bit lines. The others never look at
      // it, so an unknown value must leave their rows as usual.
      c.lines == Lines::kWords && !unchecked
          ? otherOrder.ExpectRefusal(status::kUnsupportedFieldOrder)
          : otherOrder.ExpectRows();

      Bench otherSize(c);
      otherSize.formatter->resolution = DF_Resolution_t{3};
      // Packers that can reduce a picture check the size; the rest ignore it and must write
      // full-size rows even with an unknown value in the member.
      const bool heeded =
          c.Is(kUChar) ? c.lines != Lines::kBytes || c.Reads420()
                       : c.Is(kV210) && (c.portable ? c.lines == Lines::kSemiPlanar
                                                    : c.lines == Lines::kBytes && c.Reads420());
      heeded ? otherSize.ExpectRefusal(status::kNotSupported) : otherSize.ExpectRows();
    }
  });
  for (const bool portable : {true, false}) {
    Bench floats({.type = kFloat,
                  .portable = portable,
                  .lines = Lines::kBytes,
                  .info = EngineFormatterInfo(16, 16),
                  .count = 2});
    floats.ExpectRefusal(status::kNotSupported);
    floats.formatter = MakeFormatter(floats.c);
    // The same call on a formatter without Init gives the other status, so readiness is tested
    // before support.
    floats.ExpectRefusal(status::kNotInitialised);
  }
}

// The v210 packers of 10-bit lines set the packed row size before they know the field order, and
// the row bytes given only once they do.
TEST(YCbCrLinePackers, LeaveThePackedV210PitchWhenTheyRefuseAFieldOrder) {
  ForEveryPacker([](PackerCase c) {
    if (!c.Is(kV210) || c.lines != Lines::kWords) return;
    Pad(c);
    const size_t packed =
        PackedRowBytes(c.info.colourSpace, c.info.componentOrder, c.type, c.info.codedWidth);
    for (const auto order : {DF_BufferFieldOrder_t{3}, DF_BufferFieldOrder_t::kFrame}) {
      const Bench bench(c);
      bench.formatter->fieldOrder = order;
      const bool known = order == DF_BufferFieldOrder_t::kFrame;
      EXPECT_EQ(bench.Pack(), known ? status::kOk : status::kUnsupportedFieldOrder);
      // Pad made the given row bytes 20 more than the packed row, so the two outcomes cannot be
      // confused.
      EXPECT_EQ(bench.formatter->rowPitch, known ? c.info.outputRowBytes : packed);
    }
  });
}

TEST(YCbCrLinePackers, NeverReadPastAnOddWidth) {
  ForEveryPacker([](PackerCase c) {
    c.info.codedWidth = 35;
    ConvertTo709(c);
    const Bench bench(c);
    // The SIMD v210 packers of byte lines accept the width; their 34 paired pixels are compared
    // and the last one is not.
    if (c.Is(kV210) && !c.portable && c.lines != Lines::kWords) return bench.ExpectRows();
    if (c.portable || c.lines != Lines::kBytes) return bench.ExpectRefusal(status::kOddCount);

    // The SIMD packers of byte planes write the first 32 of 35 pixels as a block and then stop at
    // the odd remainder. The status is a refusal, but part of row 0 has been written.
    EXPECT_EQ(bench.Pack(), status::kOddCount);
    // From pixel 32 of the first row to the end of the buffer, so it also shows that no later row
    // was begun.
    const std::vector<uint8_t> rest(bench.raster.At(32, 0).position,
                                    bench.raster.buffer.Data() + bench.raster.buffer.Size());
    for (int x = 0; x < 32; ++x) {
      EXPECT_NEAR(bench.raster.Get(0, x, kLuma), bench.Level(bench.rows[0], x, kLuma), 0.02) << x;
    }
    EXPECT_EQ(rest, std::vector(rest.size(), GuardedBuffer::kUntouched));
  });
}

TEST(YCbCrLinePackers, TenBitV210PackersFillOneFieldFromLinesOfAnyOtherKind) {
  for (const bool portable : {true, false}) {
    PackerCase c{.type = kV210,
                 .portable = portable,
                 .lines = Lines::kWords,
                 .info = EngineFormatterInfo(48, 16),
                 .count = 4};
    c.info.sourceFormat = portable ? k420 : k422;
    // The SIMD one reads them as 4:2:2, and a field's rows are those of a frame at twice the pitch.
    if (!portable) c.info.outputRowBytes = 2 * V210RowBytes(48);
    const Bench bench(c);
    // Set after Init, so the model keeps treating the lines as 4:2:0 or 4:2:2 while the formatter
    // meets a kind it has no case for.
    bench.formatter->sourceFormat = k411;
    bench.formatter->outputRowBytes = V210RowBytes(48);
    ASSERT_EQ(bench.Pack(), status::kOk);
    for (const ModelRow& row : bench.rows) {
      // Pixel 46 is the even one of the last pair in a row of 48, and its chroma is sample 46 / 2
      // = 23.
      const Pixel pixel = RoundedMean(bench.Source(row, row.chromaA, 46, 23),
                                      bench.Source(row, row.chromaB, 46, 23));
      EXPECT_EQ(bench.raster.Get(row.stored, 46, kLuma), pixel[kLuma] / 4.0);
      EXPECT_EQ(bench.raster.Get(row.stored, 46, kCr), pixel[kCr] / 4.0);
    }
  }
}

TEST(YCbCrLinePackers, RaiseAPitchThatIsShorterThanAV210OrTenBitRow) {
  ForEveryPacker([](PackerCase c) {
    if (!c.Is(kV210) && !(c.Is(k10Bit2_8) && c.lines == Lines::kWords)) return;
    c.info.codedWidth = 48;
    const Bench bench(c);
    // Four bytes are less than a row needs. The expected raster keeps its normal pitch, so the
    // rows match only if the packer has raised its own.
    bench.formatter->SetRowPitch(4);
    bench.ExpectRows();
  });
}

TEST(YCbCrLinePackers, PackNothingWhenTheLineNumbersWrap) {
  ForEveryPacker([](PackerCase c) {
    if (c.lines != Lines::kBytes) return;
    c.count = 0;
    const Bench bench(c);
    const auto [y, cb, cr, destination] = bench.pointers;
    // In 32 bits 0xFFFFFFFE + 3 is 1, so the end lies before the start. The call has to succeed
    // without writing.
    EXPECT_EQ(bench.formatter->PackLines(y, cb, cr, destination, 0xFFFFFFFE, 3, &bench.params),
              status::kOk);
    // With a count of 0 the model has no rows, so the buffer must still be untouched; anything the
    // call above wrote would show.
    bench.ExpectRows();
  });
}

// Only packers of words change them: they re-matrix 4:2:2 lines in place, the v210 ones also the
// luma of 4:2:0, and the SIMD 2.14 one clamps what it reads from there.
TEST(YCbCrLinePackers, LeaveConvertedSamplesInTheCallersPlanes) {
  ForEveryPacker([](PackerCase c) {
    if (c.lines == Lines::kSemiPlanar) return;
    for (int variant = 0; variant < 4; ++variant) {
      c.info.sourceFormat = variant % 2 == 0 ? k422 : k420;
      // The change stays in `c`, so variant 3 converts as well: the four variants are 4:2:2 and
      // 4:2:0, first without and then with conversion.
      if (variant == 2) ConvertTo709(c);
      const Bench bench(c);
      ASSERT_EQ(bench.Pack(), status::kOk);
      const ModelRow& row = bench.rows[2];
      const bool words = c.lines == Lines::kWords,
                 inPlace = words && !(c.Reads420() && c.Rematrixes());
      for (int x = 0; x < c.info.codedWidth; ++x) {
        const Pixel given = bench.Source(row, row.chromaA, x, x / 2);
        const Pixel now{bench.luma.Now(row.luma, x), bench.cb.Now(row.chromaA, x / 2),
                        bench.cr.Now(row.chromaA, x / 2)};
        for (const Component i : {kLuma, kCb, kCr}) {
          int sample =
              inPlace || (words && c.Is(kV210) && i == kLuma) ? Rematrixed(c, given, i) : given[i];
          if (inPlace && c.Is(kUShort2_14) && !c.portable) sample = std::clamp(sample, 4, 1019);
          ASSERT_EQ(now[i], sample) << "variant " << variant << " x " << x << " component " << i;
        }
      }
    }
  });
}

// The first words of a row of equal pixels, in the order Y0 Cb Y1 Cr.
template <class Word>
std::array<Word, 4> PackFlatRow(PackerCase c, int y, int cb, int cr) {
  // The next line replaces the info, so the wish to convert is saved first; nothing else in the
  // caller's info survives.
  const bool convert = c.info.colourConversion;
  c.info = EngineFormatterInfo(32, 16);
  c.info.componentOrder = DF_ColorComponentOrder_t::kYuyv;
  if (convert) ConvertTo709(c);
  c.count = 1;
  const Bench bench(c);
  for (size_t plane = 0; plane < 3; ++plane) {
    const int sample = std::array{y, cb, cr}[plane];
    if (c.lines == Lines::kWords) {
      // Overwrites the start of each random plane through the pointers the packer will use.
      // Sixteen samples are enough for the words that are returned.
      std::fill_n(static_cast<uint16_t*>(bench.pointers[plane]), 16, sample);
    } else {
      std::fill_n(static_cast<uint8_t*>(bench.pointers[plane]), 16, sample);
    }
  }
  EXPECT_EQ(bench.Pack(), status::kOk);
  return Load<std::array<Word, 4>>(bench.pointers[3]);
}

TEST(YCbCrLinePackers, GiveKnownWords) {
  using Bytes = std::array<uint8_t, 4>;
  using Words = std::array<int16_t, 4>;
  PackerCase converting{kUChar, false, Lines::kBytes};
  ConvertTo709(converting);
  EXPECT_EQ(PackFlatRow<uint8_t>(converting, 100, 90, 200), (Bytes{89, 98, 89, 199}));
  // 1024 + 2 over 4 is 256, limited to 255. 65535 gives 0, as a 16-bit sum would: adding 2 wraps
  // to 1, and 1 / 4 is 0.
  EXPECT_EQ(PackFlatRow<uint8_t>({kUChar, true, Lines::kWords}, 65535, 2, 1024),
            (Bytes{0, 1, 0, 255}));
  // Luma 255 is (255 - 16) * 16384 / 219 = 17880, above 1.0 and not limited. Chroma 16 and 240 are
  // 112 either side of 128, which makes 8192.
  EXPECT_EQ(PackFlatRow<int16_t>({kUShort2_14, true, Lines::kBytes}, 255, 16, 240),
            (Words{17880, -8192, 17880, 8192}));
  // The SIMD packer raises luma 0 to 1 first: -15 * 16384 / 219 is -1122, where 0 itself would
  // give -1197.
  EXPECT_EQ(PackFlatRow<int16_t>({kUShort2_14, false, Lines::kBytes}, 0, 128, 128),
            (Words{-1122, 0, -1122, 0}));
  // 1023 is limited to 1019, or 254.75 in 8-bit levels, and 238.75 * 16384 / 219 rounds to 17862.
  EXPECT_EQ(PackFlatRow<int16_t>({kUShort2_14, false, Lines::kWords}, 1023, 512, 64),
            (Words{17862, 0, 17862, -8192}));
  // 0x440 does not fit in ten bits and counts as its low ten, 0x040 or 64, which is the chroma
  // minimum of -0.5.
  EXPECT_EQ(PackFlatRow<float>({kFloat, true, Lines::kWords}, 940, 0x440, 960),
            (std::array{0.99999994f, -0.5f, 0.99999994f, 0.5f}));
  // Luma 0x440 is again cut to 0x040. The first word holds Cb in its low ten bits, then luma, then
  // Cr: 0x200, 0x040 << 10 and 0x200 << 20 make 0x20010200.
  EXPECT_EQ(PackFlatRow<uint32_t>({kV210, false, Lines::kWords}, 0x440, 512, 512),
            (std::array{0x20010200u, 0x04080040u, 0x20010200u, 0x04080040u}));

  int16_t word = 0;
  Luma10_6To2_14(0xEB00, &word);
  // 0xEB00 is level 235 with eight fraction bits, the luma that maps to 1.0; 0x1000 below is level
  // 16, the lowest nominal chroma.
  EXPECT_EQ(word, 16384);
  Chroma10_6To2_14(0x1000, &word);
  EXPECT_EQ(word, -8192);
}

TEST(Words2_14, LanesAgreeWithTheFormulaForEveryCode) {
  for (const CodeToWord& toWord : {kLumaWord, kChromaWord}) {
    for (int code = 0; code <= 0xFFFF; ++code) {
      // The lanes ignore the lowest bit of a code, so the formula is given the code with that bit
      // cleared: 4 and 5 must give the same word.
      ASSERT_EQ(static_cast<int16_t>(toWord(Broadcast<U16x8>(code))[0]), toWord(code & ~1)) << code;
    }
  }
}

}  // namespace
}  // namespace imx::test
