/*
 * Checks how input formatters turn packed YCbCr pixels into 8 by 8 blocks of 16-bit samples. A
 * Reader pairs a component type with the portable or SIMD form and runs ReadMacroblock on a fresh
 * formatter. A Source holds random levels and appends the blocks that its pixels should become, so
 * most layout tests compare what Reader::Read returns with what the Source built from the same
 * FormatterInfo_t. Other tests pin down rounding and limits with constant rasters, compare the two
 * forms with each other, read back what the writers wrote, and check refusals. The last one calls
 * the V210 line unpacker directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "engines/factory/formatter_factory.h"
#include "formatters/yuv_v210/format.h"
#include "tests/support/formatter_info.h"
#include "tests/support/random.h"
#include "tests/support/ycbcr_raster_model.h"

namespace imx {
namespace {

using enum DF_ComponentType_t;
using enum DF_ChromaSubSampling_t;
using test::Component;
using test::YCbCrRasterModel;
using Entries = std::vector<int16_t>;

struct Reader {
  DF_ComponentType_t type;
  bool portable;

  CFormatterFactory Factory() const {
    CFormatterFactory factory;
    factory.SetUsePortable(portable);
    return factory;
  }
  std::unique_ptr<CDCTInputFormatter> Make() const {
    return Factory().CreateInputFormatter(type, DF_ColorSpace_t::kYCbCr601);
  }

  // Into a buffer of exactly `entries`.
  Entries Read(const FormatterInfo_t& info, const MacroblockParams_t& params, uint32_t count,
               size_t entries, int32_t result = status::kOk) const {
    // A new formatter for each call means that no set-up carries over from an earlier read with a
    // different info.
    const auto formatter = Make();
    formatter->Init(info);
    // Two bytes per entry, starting as zeros, so a read that is refused before writing comes back
    // as all zeros.
    const test::GuardedBuffer blocks(2 * entries, 0, 0);
    EXPECT_EQ(formatter->ReadMacroblock(params.position, blocks.Data<int16_t>(), 0, count, &params),
              result);
    return {blocks.Data<int16_t>(), blocks.Data<int16_t>() + entries};
  }
};

void ForEveryReader(const std::function<void(const Reader&)>& check) {
  for (const DF_ComponentType_t type : test::kYCbCrTypes) {
    for (const bool portable : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "type " << static_cast<int>(type) << (portable ? " portable" : " SIMD"));
      check({type, portable});
    }
  }
}

// A raster of random whole levels, and the block samples that its pixels should become.
struct Source : YCbCrRasterModel {
  Source(DF_ComponentType_t componentType, const FormatterInfo_t& format)
      : YCbCrRasterModel(componentType, format), info(format) {
    test::Random random;
    for (size_t i = 0; i < rows * width * 3; ++i) {
      Set(i / 3 / width, i / 3 % width, Component(i % 3), random.Between(0, 255));
    }
  }

  int16_t Sample(size_t line, size_t x, Component component) const {
    const int row = test::StoredRow(
        info, info.framePicture
                  ? line
                  : 2 * line + (LayoutOf(info.fieldOrder) == FieldLayout::kOddThenEven));
    return std::clamp<int>(std::lround(Get(row, x, component)), 1, 254) - 128;
  }

  // Appends a block whose sample (r, c) is `pixel(r, c)`, a line and an x; lines from `endLine`
  // on are padding.
  void AddBlock(Entries& entries, Component component, size_t endLine,
                const std::function<std::pair<size_t, size_t>(size_t, size_t)>& pixel) const {
    // Samples are appended row by row. The padding value 127 can't come from a pixel, since Sample
    // stops at 126, so padded and converted lines can't be confused.
    for (size_t i = 0; i < 64; ++i) {
      const auto [line, x] = pixel(i / 8, i % 8);
      entries.push_back(line < endLine ? Sample(line, x, component) : 127);
    }
  }
  void AddBlock(Entries& entries, Component component, size_t endLine, size_t line,
                size_t x) const {
    // Chroma has half the horizontal resolution, so its eight columns span 16 pixels: with x = 16,
    // column 7 is taken at x 30, where luma would take x 23.
    AddBlock(entries, component, endLine, [&](size_t r, size_t c) {
      return std::pair{line + r, x + (component == test::kLuma ? c : 2 * c)};
    });
  }
  void AddLuma(Entries& entries, size_t x, size_t endLine = 16) const {
    // Block order is top left, top right, bottom left, bottom right.
    for (size_t b = 0; b < 4; ++b) {
      AddBlock(entries, test::kLuma, endLine, b / 2 * 8, x + b % 2 * 8);
    }
  }
  void AddMacroblock(Entries& entries, size_t x, size_t endLine = 16) const {
    AddLuma(entries, x, endLine);
    for (size_t b = 0; b < 4; ++b) {
      AddBlock(entries, b % 2 ? test::kCr : test::kCb, endLine, b / 2 * 8, x);
    }
  }

  FormatterInfo_t info;
};

TEST(YCbCrReaders, TakeEveryLineFromItsRow) {
  ForEveryReader([](const Reader& reader) {
    for (const DF_BufferFieldOrder_t order : test::kEveryFieldOrder) {
      for (const bool framePicture : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << "order " << static_cast<int>(order) << " frame " << framePicture);
        // A field picture uses every other frame line, so it needs 32 lines to fill a macroblock
        // of 16. The width of 48 holds three macroblocks.
        FormatterInfo_t info = test::EngineFormatterInfo(48, framePicture ? 16 : 32);
        info.fieldOrder = order;
        info.framePicture = framePicture;
        if (IsFrameOrder(order)) {
          info.componentOrder = DF_ColorComponentOrder_t::kYuyv;
          // Seven spare bytes per row make a reader fail if it works out the row length from the
          // width instead of using rowBytes.
          info.rowBytes =
              PackedRowBytes(info.colourSpace, info.componentOrder, reader.type, 48) + 7;
          info.startOffset = 21;
        }
        const Source source(reader.type, info);
        if (HasOneField(order)) {
          EXPECT_EQ(reader.Read(info, source.At(0, 0), 1, 512, status::kUnsupportedFieldOrder),
                    Entries(512));
          continue;
        }
        Entries expected, oneByOne;
        for (const size_t x : {0, 16, 32}) {
          source.AddMacroblock(expected, x);
          // Three reads that each start at their own position must give the same entries as one
          // read of three, in which the reader has to advance by itself.
          for (const int16_t sample : reader.Read(info, source.At(x, 0), 1, 512)) {
            oneByOne.push_back(sample);
          }
        }
        ASSERT_EQ(oneByOne, expected);
        ASSERT_EQ(reader.Read(info, source.At(0, 0), 3, 3 * 512), expected);
      }
    }
  });
}

TEST(YCbCrReaders, FillFourAndSixBlockMacroblocks) {
  ForEveryReader([](const Reader& reader) {
    FormatterInfo_t info = test::EngineFormatterInfo(64, 16);
    const Source source(reader.type, info);
    MacroblockParams_t params = source.At(0, 0);

    for (const uint32_t order : {1, 2, 8}) {
      info.blockOrder = BlockOrderCode{order};
      Entries expected;
      for (const size_t x : {0, 16}) {
        source.AddBlock(expected, test::kLuma, 16, 0, x);
        source.AddBlock(expected, test::kLuma, 16, 0, x + 8);
        source.AddBlock(expected, order == 8 ? test::kCb : test::kCr, 16, 0, x);
        source.AddBlock(expected, order == 8 ? test::kCr : test::kCb, 16, 0, x);
      }
      EXPECT_EQ(reader.Read(info, params, 2, 512), expected) << order;
    }
    // The float readers skip the six-block cases; the padding test below expects kNotSupported
    // from them for k411.
    if (reader.type == kFloat) return;

    for (const uint32_t order : {3, 5, 0}) {
      info.blockOrder = BlockOrderCode{order};
      const auto chroma =
          order == 3 ? std::array{test::kCr, test::kCb} : std::array{test::kCb, test::kCr};
      Entries alternating, wide, square;
      for (const size_t k : {0, 1}) {
        source.AddLuma(alternating, 16 * k);
        source.AddLuma(square, 16 * k);
        // The wide arrangement covers 32 by 8 pixels: four luma blocks side by side, and chroma
        // from every fourth pixel.
        for (size_t b = 0; b < 4; ++b) source.AddBlock(wide, test::kLuma, 16, 0, 32 * k + 8 * b);
        for (const Component c : chroma) {
          source.AddBlock(alternating, c, 16, [&](size_t r, size_t i) {
            return std::pair{r / 2 * 4 + r % 2 + (c == test::kCb ? 2 : 0), 16 * k + 2 * i};
          });
          source.AddBlock(wide, c, 16, [&](size_t r, size_t i) {
            return std::pair{r, 32 * k + 4 * i};
          });
          source.AddBlock(square, c, 16, [&](size_t r, size_t i) {
            return std::pair{r + i / 4 * 8, 16 * k + i % 4 * 4};
          });
        }
      }
      // The portable 10.6 reader is given k420 to produce the alternating layout that the others
      // produce for k420Alternating.
      info.sourceFormat = reader.type == kUShort10_6 && reader.portable ? k420 : k420Alternating;
      EXPECT_EQ(reader.Read(info, params, 2, 768), alternating) << order;
      info.sourceFormat = k411;
      // Zero selects the 32 by 8 arrangement and a nonzero byte, 0x80 as well as 1, the 16 by 16
      // one.
      params.wideMacroblock = 0;
      EXPECT_EQ(reader.Read(info, params, 2, 768), wide) << order;
      params.wideMacroblock = 0x80;
      EXPECT_EQ(reader.Read(info, params, 2, 768), square) << order;
      params.wideMacroblock = 1;
      EXPECT_EQ(reader.Read(info, params, 2, 768), square) << order;
      // The 8-bit and 8+2-bit readers take the layout from wideMacroblock alone, the others from
      // the whole word that begins there.
      const bool byteAlone = reader.type == kUChar || reader.type == k10Bit2_8;
      // With the byte itself zero, twoBitPlane alone makes the whole word nonzero, which moves the
      // other readers to the square layout. It is cleared afterwards because params is reused for
      // the next order.
      params.wideMacroblock = 0;
      params.twoBitPlane = true;
      EXPECT_EQ(reader.Read(info, params, 2, 768), byteAlone ? wide : square) << order;
      params.twoBitPlane = false;
    }
  });
}

TEST(YCbCrReaders, PadPartialMacroblocksAndReadNoRowBelowThePicture) {
  ForEveryReader([](const Reader& reader) {
    for (const int lineOffset : {3, 8, 11, 16, 300}) {
      // Lines of the macroblock that still lie in the picture: 13, 8, 5, 0 and 0 for these
      // offsets. The height is kept at 1 or more so that a raster exists even when no line is
      // left.
      const size_t inPicture = std::max(16 - lineOffset, 0);
      FormatterInfo_t info = test::EngineFormatterInfo(16, std::max<int>(inPicture, 1));
      info.lineOffset = lineOffset;
      const Source source(reader.type, info);
      MacroblockParams_t params = source.At(0, 0);
      params.mode = kPartialMacroblock;

      // Of the 13 lines left at offset 3, some readers convert fewer and pad the rest: the SIMD
      // 8-bit reader stops at 12, the portable readers and both V210 readers at 8. The second test
      // must come last, as it overrides the 12 for the portable 8-bit reader.
      size_t converted = inPicture;
      if (lineOffset == 3 && reader.type == kUChar) converted = 12;
      if (lineOffset == 3 && (reader.portable || reader.type == kV210)) converted = 8;
      Entries expected;
      source.AddMacroblock(expected, 0, converted);
      EXPECT_EQ(reader.Read(info, params, 1, 512), expected) << lineOffset;

      // Within one stored field the portable readers convert the lower half too.
      FormatterInfo_t field = info;
      field.framePicture = false;
      field.fieldOrder = DF_BufferFieldOrder_t::kFirstThenSecond;
      // The lines of a first field stored whole lie in consecutive rows, so the frame's raster and
      // source serve here too, now with all lines in the picture converted.
      expected.clear();
      source.AddMacroblock(expected, 0, inPicture);
      if (reader.portable) {
        EXPECT_EQ(reader.Read(field, params, 1, 512), expected) << lineOffset;
      }

      info.sourceFormat = k411;
      params.wideMacroblock = 1;
      // Only the status is checked, with a buffer of exactly six blocks, 6 * 64 = 384 entries.
      reader.Read(info, params, 1, 384,
                  reader.type == kFloat ? status::kNotSupported : status::kOk);
    }
  });
}

// The first luma and Cb sample read from a raster in which every sample is `stored`.
template <class Sample>
std::pair<int, int> Converted(const Reader& reader, Sample stored, uint8_t bitDepth = 8,
                              uint32_t option = 0) {
  FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
  info.bitDepth = bitDepth;
  info.lumaMax = info.chromaMax = (1 << bitDepth) - 2;
  // A 16 by 16 picture has 256 luma and 256 chroma samples, so 1024 elements leave room to spare.
  std::vector<Sample> raster(1024, stored);
  MacroblockParams_t params;
  params.option = option;
  // Both planes share the data, so for the 8+2-bit type the same byte supplies the high and the
  // low bits.
  params.position = params.secondPlane = reinterpret_cast<uint8_t*>(raster.data());
  const Entries blocks = reader.Read(info, params, 1, 512);
  return {blocks[0], blocks[256]};
}

TEST(YCbCrReaders, RoundLimitAndShiftEachInTheirOwnWay) {
  using Samples = std::pair<int, int>;
  for (const bool portable : {true, false}) {
    // 200 becomes 800 at depth 10, less the offset of 512. Option 1 on the next line leaves the
    // offset in, so there only the limit of 254 shows.
    EXPECT_EQ(Converted<uint8_t>({kUChar, portable}, 200, 10), Samples(288, 288));
    EXPECT_EQ(Converted<uint8_t>({kUChar, portable}, 255, 8, 1), Samples(254, 254));
    // 0x62 is also the byte of low bits: Cb takes 2 and Y0 takes 0.
    EXPECT_EQ(Converted<uint8_t>({k10Bit2_8, portable}, 0x62, 8, 1), Samples(0x62, 0x63));
    EXPECT_EQ(Converted<uint8_t>({k10Bit2_8, portable}, 0x62, 10, 1), Samples(0x188, 0x18A));
    // The top ten bits of 0xEB3F are 940, and 940 - 512 = 428: the six low bits are dropped, not
    // rounded. This reader, like the float ones, takes the offset off even with option 1.
    EXPECT_EQ(Converted<uint16_t>({kUShort10_6, portable}, 0xEB3F, 10, 1), Samples(428, 428));
    EXPECT_EQ(Converted<uint16_t>({kUShort10_6, portable}, 0xFFC0), Samples(126, 126));
    // Scaled to studio range, the word 10 is 4 * (16 + 219 * 10 / 16384), about 64.53, which the
    // portable reader rounds and the SIMD one truncates.
    EXPECT_EQ(Converted<int16_t>({kUShort2_14, portable}, 10, 10, 1).first, portable ? 65 : 64);
    // Cb is in the lowest ten bits and luma in the next ten. At depth 8, 402 / 4 = 100.5 rounds up
    // to 101 and 401 / 4 gives 100; the two top bits must have no effect. At depth 9 both come to
    // 201.
    EXPECT_EQ(Converted<uint32_t>({kV210, portable}, 0xC0000000 | 402 << 10 | 401, 8, 1),
              Samples(101, 100));
    EXPECT_EQ(Converted<uint32_t>({kV210, portable}, 402 << 10 | 401, 9, 1), Samples(201, 201));
    // The level is 16 + 219 * 0.00227, about 16.497, close enough to a half for the two forms to
    // part.
    EXPECT_EQ(Converted({kFloat, portable}, 0.00227f, 8, 1).first, (portable ? 16 : 17) - 128);
    for (const float huge : {1e10f, std::numeric_limits<float>::infinity()}) {
      EXPECT_EQ(Converted({kFloat, portable}, huge), Samples(126, 126));
      EXPECT_EQ(Converted({kFloat, portable}, -huge), Samples(-127, -127));
    }
    // NaN has to end at the lower limit, 1 - 128, like a huge negative value.
    EXPECT_EQ(Converted({kFloat, portable}, std::numeric_limits<float>::quiet_NaN()),
              Samples(-127, -127));
  }
}

TEST(YCbCrReaders, TwinsAgreeOnEvery2_14Word) {
  FormatterInfo_t info = test::EngineFormatterInfo(16 * 256, 16);
  std::vector<int16_t> words(2 * 65536);
  // Each 16-bit value appears twice in a row, and since packed chroma and luma alternate, it is
  // read once as each. The 131072 words are exactly 4096 * 16 pixels at two samples each, or 256
  // macroblocks of 512 entries.
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<int16_t>(i / 2);
  MacroblockParams_t params;
  params.position = reinterpret_cast<uint8_t*>(words.data());
  EXPECT_TRUE((Reader{kUShort2_14, true}.Read(info, params, 256, words.size()) ==
               Reader{kUShort2_14, false}.Read(info, params, 256, words.size())));
}

// Raw bytes hold every kind of sample, the extremes, stray low bits and, for float, infinities and
// NaN among them. Float twins round apart; so do those of 2.14 at a depth of 10.
TEST(YCbCrReaders, TwinsAgreeOnAnyBytes) {
  for (const DF_ComponentType_t type : test::kYCbCrTypes) {
    for (const uint8_t bitDepth : {8, 10}) {
      SCOPED_TRACE(testing::Message()
                   << "type " << static_cast<int>(type) << " depth " << static_cast<int>(bitDepth));
      FormatterInfo_t info = test::EngineFormatterInfo(48, 16);
      info.bitDepth = bitDepth;
      info.lumaMax = info.chromaMax = (1 << bitDepth) - 2;
      const YCbCrRasterModel raster(type, info);
      test::Random random(bitDepth);
      test::Random levels(bitDepth);
      for (size_t i = 0; i < raster.buffer.Size(); ++i) {
        raster.buffer.Data()[i] = static_cast<uint8_t>(random.Between(0, 255));
        // Every other float in the studio range, where truncation and rounding meet.
        if (type == kFloat && i % 8 == 7) {
          // i is the last byte of the second float in a group of eight bytes, so its four random
          // bytes are already in place and i - 3 is where it starts. The values run from -0.2 to
          // 1.2, a little past both ends of the range.
          const float value = static_cast<float>(levels.Between(-20000, 120000)) / 100000;
          std::memcpy(raster.buffer.Data() + i - 3, &value, sizeof value);
        }
      }
      const Entries portable = Reader{type, true}.Read(info, raster.At(0, 0), 3, 3 * 512);
      const Entries simd = Reader{type, false}.Read(info, raster.At(0, 0), 3, 3 * 512);
      const int apart = type == kFloat || (type == kUShort2_14 && bitDepth == 10) ? 1 : 0;
      for (size_t i = 0; i < portable.size(); ++i) {
        ASSERT_LE(std::abs(portable[i] - simd[i]), apart) << i;
      }
    }
  }
}

TEST(YCbCrReaders, ReadBackEveryLegalLevelThatTheWritersWrite) {
  ForEveryReader([](const Reader& reader) {
    const FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
    const YCbCrRasterModel raster(reader.type, info);
    DecodedBlockBuffer blocks;
    Entries expected;
    for (size_t i = 0; i < blocks.size(); ++i) {
      // Levels run from 2 to 254 and are given to the writer times 64, so level 2 goes in as 128
      // and should be read back as -126. The 256 luma entries are enough to include all 253
      // levels.
      const int level = 2 + i % 253;
      blocks[i] = level * 64;
      expected.push_back(level - 128);
    }
    // The writer comes from the same factory settings as the reader, so the portable and SIMD
    // forms are each tested against their own counterpart.
    const auto writer = reader.Factory().CreateOutputFormatter(reader.type, info.resolution, false,
                                                               info.colourSpace);
    writer->Init(info);
    MacroblockParams_t params = raster.At(0, 0);
    writer->WriteMacroblock(blocks.data(), params.position, 0, 1, &params);
    EXPECT_EQ(reader.Read(info, raster.At(0, 0), 1, 512), expected);
  });
}

TEST(YCbCrReaders, RefuseWhatTheyCannotServe) {
  ForEveryReader([](const Reader& reader) {
    FormatterInfo_t info = test::EngineFormatterInfo(16, 16);
    const YCbCrRasterModel raster(reader.type, info);
    const MacroblockParams_t params = raster.At(0, 0);
    SourceBlockBuffer blocks;
    const auto formatter = reader.Make();
    EXPECT_EQ(formatter->ReadMacroblock(nullptr, nullptr, 0, 1, nullptr), status::kNotInitialised);
    formatter->Init(info);
    EXPECT_EQ(formatter->ReadMacroblock(params.position, nullptr, 0, 1, &params),
              status::kNullPointer);
    EXPECT_EQ(formatter->ReadMacroblock(params.position, blocks.data(), 0, 1, nullptr),
              status::kNullPointer);

    // The 8+2-bit readers are tested without their second plane and the others without position.
    // The buffer has no entries, so the refusal has to come before anything is written.
    MacroblockParams_t lacking = params;
    (reader.type == k10Bit2_8 ? lacking.secondPlane : lacking.position) = nullptr;
    reader.Read(info, lacking, 1, 0, status::kNullPointer);
    info.bitDepth = 33;
    if (reader.portable) reader.Read(info, params, 1, 0, status::kNotSupported);
    // The depth is made valid again so that the refusal of k444 is due to the format alone.
    info.bitDepth = 8;
    info.sourceFormat = k444;
    reader.Read(info, params, 1, 0, status::kNotSupported);
  });
}

TEST(UnpackV210Line, StartsAndEndsAtAnyPhase) {
  const FormatterInfo_t info = test::EngineFormatterInfo(48, 1);
  const Source source(kV210, info);
  // V210 packs six pixels into four words, so x = 0, 2 and 4 are the three places in a group where
  // a chroma pair can start. The returned phase must be that of the pixel after the last: from x =
  // 4, eight pixels end at 12, the start of a new group.
  for (const size_t x : {0, 2, 4}) {
    for (const uint32_t count : {2, 4, 6, 8}) {
      const MacroblockParams_t at = source.At(x, 0);
      Entries luma(count), cb(count / 2), cr(count / 2);
      EXPECT_EQ(UnpackV210Line(at.position, at.inputBitPhase, luma.data(), cb.data(), cr.data(),
                               count, 128, 8, 1, 254, 1, 254),
                source.At(x + count, 0).inputBitPhase);
      // Each chroma sample is compared for both pixels of its pair, so the model must give the
      // same chroma at the odd x as at the even one.
      for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(luma[i], source.Sample(0, x + i, test::kLuma));
        EXPECT_EQ(cb[i / 2], source.Sample(0, x + i, test::kCb));
        EXPECT_EQ(cr[i / 2], source.Sample(0, x + i, test::kCr));
      }
    }
  }
}

}  // namespace
}  // namespace imx
