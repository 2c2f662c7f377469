/*
 * Holds the RGB to YCbCr macroblock readers to three standards: the integer model bit for bit, the
 * floating-point formula within a tolerance, and a table of known colours. Most tests draw random
 * pixels, call RgbReader::Read and compare each sample with ExactSample for the pixel it should
 * come from, so the index arithmetic in a test states the raster or block layout being checked.
 * Further tests cover partial macroblocks, where the portable and SIMD readers keep different
 * rows, and the order in which bad calls are refused.
 */
#include <algorithm>
#include <cmath>

#include "formatters/rgb_input/pair_conversion.h"
#include "tests/formatters/rgb_input/ycbcr_model.h"

namespace imx::test {
namespace {

// One macroblock, either 16 by 16 or, in the wide 4:1:1 layout, 32 by 8.
constexpr size_t kPixels = 256;

// Component 0 is luma; chroma is that of an even x.
int16_t SampleAt(const Samples& blocks, size_t component, size_t x, size_t y) {
  // The 4:2:2 layout: four luma blocks, then Cb and Cr for the upper half (4, 5) and for the lower
  // half (6, 7). Component 2 at x 6, y 9 is in block 3 + 2 + 2 = 7, at entry 448 + 8 + 3 = 459.
  const size_t block = component == 0 ? y / 8 * 2 + x / 8 : 3 + y / 8 * 2 + component;
  return blocks[64 * block + y % 8 * 8 + (component == 0 ? x % 8 : x / 2)];
}

template <class Check>
void ForEachSample(Check check) {
  for (size_t component = 0; component < 3; ++component) {
    // Chroma steps over odd pixels, so the visits number 256 + 128 + 128 = 512, one for each entry
    // of a 4:2:2 macroblock.
    for (size_t i = 0; i < kPixels; i += component == 0 ? 1 : 2) check(component, i % 16, i / 16);
  }
}

TEST(RgbToYCbCr, IsExactInEverySetting) {
  Random random;
  ForEachReader(false, [&](const RgbReader& reader) {
    // The six bits of setting switch filter, matrix, component order, depth, chroma limits and
    // luma limit independently, so the number in a failure message identifies the combination.
    for (unsigned setting = 0; setting < 64; ++setting) {
      FormatterInfo_t info = RgbInfo();
      info.tentFilter = setting & 1;
      info.rgbMatrix601 = setting & 2;
      info.componentOrder = setting & 4 ? Order::kArgb : Order::kBgra;
      info.bitDepth = setting & 8 ? 10 : 8;
      info.chromaMin = setting & 16 ? 16 : 0;
      // 2000 lies above any level the conversion can reach at ten bits, so it amounts to no upper
      // limit.
      info.chromaMax = setting & 16 ? 240 << (info.bitDepth - 8) : 2000;
      if (setting & 32) info.lumaMax = 2000;

      const auto pixels = RandomPixels(reader.type, kPixels, random);
      const Samples blocks = reader.Read(info, pixels, 512);
      ForEachSample([&](size_t component, size_t x, size_t y) {
        ASSERT_EQ(SampleAt(blocks, component, x, y),
                  ExactSample(reader, info, &pixels[16 * y], component, x))
            << "setting " << setting << ", component " << component << " at " << x << ", " << y;
      });
    }
  });
}

// The component in 8-bit steps, on the scale that the reader takes it to have.
double Steps(const RgbReader& reader, int32_t v) {
  if (reader.type == Type::kUChar) return v;
  if (reader.type == Type::kUShort2_14) return std::clamp(v, 0, 16384) / 64.0;
  // The SIMD kShort reader takes 65535 as 255 steps, hence 257; the other readers of 16-bit words
  // take a step as 256, which puts 65535 just below 256.
  return v / (reader.type == Type::kShort && !reader.portable ? 257.0 : 256.0);
}

TEST(RgbToYCbCr, StaysNearTheStandardsFormula) {
  Random random;
  ForEachReader(false, [&](const RgbReader& reader) {
    double worst = 0;
    for (int round = 0; round < 40; ++round) {
      FormatterInfo_t info = RgbInfo();
      info.rgbMatrix601 = round % 2;
      const double kr = info.rgbMatrix601 ? 0.299 : 0.2126, kb = info.rgbMatrix601 ? 0.114 : 0.0722;
      const auto pixels = RandomPixels(reader.type, kPixels, random);
      const Samples blocks = reader.Read(info, pixels, 512);
      ForEachSample([&](size_t component, size_t x, size_t y) {
        const Rgb& pixel = pixels[16 * y + x];
        const double r = Steps(reader, pixel[0]), b = Steps(reader, pixel[2]);
        const double luma = kr * r + (1 - kr - kb) * Steps(reader, pixel[1]) + kb * b;
        // Chroma can leave the byte range: full blue gives (255 - 29.07) / 0.886 = 255, and 128 +
        // 255 * 112 / 219 is about 258.4. One pixel is used for each sample, so the formula holds
        // only with the filter off.
        const std::array ideal{luma, 128 + (b - luma) / (1 - kb) * 112 / 219,
                               128 + (r - luma) / (1 - kr) * 112 / 219};
        // Adding 128 undoes the shift of the blocks. The ideal is clamped because the readers
        // limit their samples, and an excursion such as 258.4 would otherwise count as an error.
        worst = std::max(worst, std::abs(SampleAt(blocks, component, x, y) + 128 -
                                         std::clamp(ideal[component], 1.0, 254.0)));
      });
    }
    // The portable readers round each component to the sample depth before the matrix and round
    // again after it, so two halves of a step can add up. The SIMD readers keep 16-bit components
    // and round to the depth once, at the end.
    EXPECT_LE(worst, reader.portable ? 1.05 : 0.65);
  });
}

TEST(RgbToYCbCr, GivesKnownColours) {
  const struct {
    RgbReader reader;
    Rgb pixel;
    // Levels before the shift. For portable red with the 601 weights, luma is (8192 + 4899 * 255)
    // >> 14 = 76, and the last component is (8192 + (128 << 14) + 8379 * 255) >> 14 = 258.
    Rgb expected;
    bool matrix601 = true;
    uint8_t depth = 8;
  } cases[] = {
      {{Type::kUChar, true}, {255, 255, 255}, {255, 128, 128}},
      {{Type::kUChar, true}, {255, 255, 0}, {226, 0, 149}},
      {{Type::kUChar, true}, {255, 0, 0}, {76, 84, 258}},
      {{Type::kUChar, true}, {255, 255, 0}, {237, 0, 140}, false},
      {{Type::kUChar, true}, {255, 0, 0}, {54, 98, 258}, false},
      {{Type::kUChar, false}, {0, 0, 255}, {29, 258, 107}},
      {{Type::kShort, true}, {65535, 65535, 65535}, {256, 128, 128}},
      {{Type::kShort, true}, {0xFF7F, 0xFF7F, 0xFF7F}, {255, 128, 128}},
      {{Type::kShort, true}, {0x0080, 0x0080, 0x0080}, {1, 128, 128}},
      {{Type::kShort, true}, {0x007F, 0x007F, 0x007F}, {0, 128, 128}},
      {{Type::kShort, false}, {0x1010, 0x1010, 0x1010}, {64, 512, 512}, true, 10},
      {{Type::kShort, true}, {0xEBEB, 0xEBEB, 0xEBEB}, {236, 128, 128}},
      {{Type::kShort, true}, {0x8080, 0x8080, 0x8080}, {514, 512, 512}, true, 10},
      {{Type::kShort, false}, {0x8080, 0x8080, 0x8080}, {512, 512, 512}, true, 10},
      {{Type::kShort, false}, {0xEBEB, 0xEBEB, 0xEBEB}, {235, 128, 128}},
      {{Type::kShort, false}, {65535, 65535, 65535}, {1020, 512, 512}, true, 10},
      {{Type::kShort, false}, {65535, 0, 0}, {76, 84, 258}},
      {{Type::kUShort2_14, true}, {8192, 8192, 8192}, {128, 128, 128}},
      {{Type::kUShort2_14, false}, {32767, 16384, 20000}, {256, 128, 128}},
      {{Type::kUShort2_14, false}, {-32768, -1, 16384}, {29, 259, 107}},
      {{Type::kUShort2_14, false}, {16384, 0, 0}, {77, 84, 259}},
      {{Type::kUShort2_14, false}, {16384, 16384, 0}, {227, 0, 149}},
      {{Type::kUShort10_6, false}, {0xFFC0, 0, 0}, {76, 84, 259}},
      {{Type::kUShort10_6, false}, {0xFFC0, 0xFFC0, 0xFFC0}, {1023, 512, 512}, true, 10},
      {{Type::kUShort10_6, false}, {63, 63, 63}, {1, 512, 512}, true, 10},
      {{Type::kUShort10_6, false}, {65535, 65535, 65535}, {1024, 512, 512}, true, 10},
      {{Type::kUShort10_6, false}, {0xFFC0, 0xFFC0, 0}, {227, 0, 149}},
      {{Type::kUShort10_6, false}, {0, 0, 0xFFC0}, {29, 259, 107}},
      {{Type::kUShort10_6, true}, {940 * 64, 940 * 64, 940 * 64}, {940, 512, 512}, true, 10},
  };
  for (const auto& c : cases) {
    FormatterInfo_t info = RgbInfo();
    // The upper limit is out of reach, so 258 or 1024 shows as it is. The lower one still acts:
    // yellow's Cb comes to -2 and is expected as 0.
    info.lumaMin = info.chromaMin = 0;
    info.lumaMax = info.chromaMax = 2000;
    info.rgbMatrix601 = c.matrix601;
    info.bitDepth = c.depth;
    const Samples blocks = c.reader.Read(info, std::vector(kPixels, c.pixel), 512);
    const int level = 1 << (c.depth - 1);
    // Entries 0, 256 and 320 are the first samples of the first luma, Cb and Cr blocks; one pixel
    // of each is enough, since the whole macroblock has one colour.
    EXPECT_EQ((Rgb{blocks[0] + level, blocks[256] + level, blocks[320] + level}), c.expected)
        << "case " << &c - cases;
  }
}

TEST(RgbToYCbCr, PairConvertersNeitherLimitNorTouchUnaskedChroma) {
  const uint8_t yellowRed[] = {0, 255, 255, 0, 0, 0, 255, 0};
  // 7 marks chroma that was not written: the first call asks for the first pixel's chroma alone,
  // so the second entries of cb and cr must still hold it.
  std::array<int16_t, 2> y{}, cb{7, 7}, cr{7, 7};
  const auto results = [&] { return Samples{y[0], y[1], cb[0], cb[1], cr[0], cr[1]}; };
  RgbPairToYCbCr8(yellowRed, kBgraOffsets, y.data(), cb.data(), cr.data(), true, 8, false);
  // Yellow's Cb is (8192 + (128 << 14) - 8379 * 255) >> 14 = -2, which a block reader would have
  // raised to its lower limit.
  EXPECT_EQ(results(), (Samples{226, 76, -2, 7, 149, 7}));
  RgbPairToYCbCr8(yellowRed, kBgraOffsets, y.data(), cb.data(), cr.data(), true, 8, true);
  EXPECT_EQ(results(), (Samples{226, 76, -2, 84, 149, 258}));
}

TEST(RgbToYCbCr, TheSameLevelsReadAlikeInEveryRasterAndOrder) {
  Random random;
  FormatterInfo_t info = RgbInfo();
  info.tentFilter = true;
  const auto levels = RandomPixels(Type::kUChar, kPixels, random);
  // Captures info by reference, so the change of component order below applies to the later reads,
  // which are compared with results taken in BGRA.
  const auto read = [&](Type type, bool portable, int32_t factor) {
    auto pixels = levels;
    for (Rgb& pixel : pixels) pixel = {pixel[0] * factor, pixel[1] * factor, pixel[2] * factor};
    return RgbReader{type, portable}.Read(info, pixels, 512);
  };
  const Samples simd = read(Type::kUChar, false, 1), portable = read(Type::kUChar, true, 1);
  info.componentOrder = Order::kArgb;
  EXPECT_EQ(read(Type::kUChar, false, 1), simd);
  // 257 spreads a byte over the full word, 255 * 257 = 65535, and the SIMD reader's subtraction of
  // v >> 8 brings it back to level * 256, the value a byte gets. The 10.6 rasters have no such
  // step and take 256 directly.
  EXPECT_EQ(read(Type::kShort, false, 257), simd);
  EXPECT_EQ(read(Type::kUShort10_6, false, 256), simd);
  EXPECT_EQ(read(Type::kUShort10_6, true, 256), portable);
}

TEST(RgbToYCbCr, FollowsPitchFieldsAndCount) {
  Random random;
  ForEachReader(false, [&](const RgbReader& reader) {
    // Rows of 32 pixels lie 35 apart; the odd field comes first, and 3 pixels follow it.
    const uint32_t pixelBytes = reader.type == Type::kUChar ? 4 : 8;
    FormatterInfo_t info = RgbInfo(32, 16);
    info.fieldOrder = DF_BufferFieldOrder_t::kSecondThenFirst;
    info.rowBytes = 35 * pixelBytes;
    info.startOffset = 3 * pixelBytes;
    info.tentFilter = true;
    const auto pixels = RandomPixels(reader.type, 16 * 35, random);
    const Samples both = reader.Read(info, pixels, 1024, {}, 2);
    for (size_t k = 0; k < 2; ++k) {
      // Runs on to the end of both macroblocks; SampleAt looks only at the first 512 entries from
      // here.
      const Samples blocks(both.begin() + 512 * k, both.end());
      ForEachSample([&](size_t component, size_t x, size_t y) {
        // Odd lines start at pixel 0 and even lines at 8 * 35 + 3 = 283. The last pixel used is
        // 283 + 7 * 35 + 31 = 559, the end of the raster. The row begins at the macroblock, so the
        // model's filter restarts there too.
        const Rgb* row = &pixels[(y % 2 ? 0 : 8 * 35 + 3) + y / 2 * 35 + 16 * k];
        ASSERT_EQ(SampleAt(blocks, component, x, y), ExactSample(reader, info, row, component, x));
      });
    }
  });
}

// Cr comes from lines 0 1, 4 5, ... and Cb from lines 2 3, 6 7, ...; each goes to block 4 or 5 as
// the block order ranks it.
TEST(RgbToYCbCr, TakesAlternateChromaLinesInTheOrderOfTheBlocks) {
  Random random;
  ForEachReader(false, [&](const RgbReader& reader) {
    for (const BlockOrderCode order : {BlockOrderCode::kMpeg2, BlockOrderCode::kCrThenCb}) {
      FormatterInfo_t info = RgbInfo(32, 16);
      info.sourceFormat = DF_ChromaSubSampling_t::k420Alternating;
      info.blockOrder = order;
      info.tentFilter = true;
      const auto pixels = RandomPixels(reader.type, 32 * 16, random);
      const Samples blocks = reader.Read(info, pixels, 2 * 384, {}, 2);
      for (size_t k = 0; k < 2; ++k) {
        for (size_t i = 0; i < 2 * 64; ++i) {
          const size_t y = i % 64 / 8, x = i % 8;
          // The first 64 chroma samples are Cb in kMpeg2 order and Cr in kCrThenCb order; the
          // other 64 are the reverse.
          const bool cb = (i < 64) == (order == BlockOrderCode::kMpeg2);
          const size_t line = y / 2 * 4 + y % 2 + (cb ? 2 : 0);
          ASSERT_EQ(blocks[384 * k + 256 + i],
                    ExactSample(reader, info, &pixels[32 * line + 16 * k], cb ? 1 : 2, 2 * x))
              << "order " << int(order) << ", macroblock " << k << ", sample " << i;
        }
      }
    }
  });
}

TEST(RgbToYCbCr, OnlyThePortableFilterCrossesTheMiddleOfA411Row) {
  Random random;
  ForEachReader(false, [&](const RgbReader& reader) {
    FormatterInfo_t info = RgbInfo(32, 8);
    info.sourceFormat = DF_ChromaSubSampling_t::k411;
    info.tentFilter = true;
    const auto pixels = RandomPixels(reader.type, kPixels, random);
    const Samples blocks = reader.Read(info, pixels, 384);
    for (size_t i = 0; i < 64; ++i) {
      // The fifth sample of a row, at pixel 16, shows the difference: the portable filter takes
      // pixels 15, 16 and 17, while the SIMD one restarts and uses 16 in place of 15.
      ASSERT_EQ(blocks[256 + i], ExactSample(reader, info, &pixels[i / 8 * 32], 1, i % 8 * 4));
    }
  });
}

// The layout is the whole word that begins at wideMacroblock: its second byte alone sets it too.
TEST(RgbToYCbCr, TakeA411MacroblockSquareByEitherByteOfItsLayoutWord) {
  Random random;
  ForEachReader(false, [&](const RgbReader& reader) {
    FormatterInfo_t info = RgbInfo(32, 16);
    info.sourceFormat = DF_ChromaSubSampling_t::k411;
    const auto pixels = RandomPixels(reader.type, 32 * 16, random);
    MacroblockParams_t params;
    const Samples wide = reader.Read(info, pixels, 384, params);
    params.wideMacroblock = 1;
    const Samples square = reader.Read(info, pixels, 384, params);
    params.wideMacroblock = 0;
    params.twoBitPlane = true;
    EXPECT_EQ(reader.Read(info, pixels, 384, params), square);
    // Without this the equality above would also hold for a reader that ignored the layout word.
    EXPECT_NE(square, wide);
  });
}

TEST(RgbToYCbCr, PadsAndShiftsByItsOwnRules) {
  ForEachReader(false, [&](const RgbReader& reader) {
    FormatterInfo_t info = RgbInfo();
    info.lineOffset = 3;
    const Samples blocks = reader.Read(info, std::vector(13 * 16, Rgb{}), 512,
                                       {.mode = kPartialMacroblock, .option = 2});
    // With option 2 black stays at its unshifted level 1, except in the 10.6 readers, which still
    // subtract 128. The pad value is 127 in either case.
    const int black = reader.type == Type::kUShort10_6 ? -127 : 1;
    for (size_t y = 0; y < 16; ++y) {
      EXPECT_EQ(SampleAt(blocks, 0, 15, y), y < (reader.portable ? 8 : 13) ? black : 127) << y;
    }
  });
}

TEST(RgbToYCbCr, PadsA411MacroblockByItsOwnRules) {
  ForEachReader(false, [&](const RgbReader& reader) {
    FormatterInfo_t info = RgbInfo(32, 8);
    info.sourceFormat = DF_ChromaSubSampling_t::k411;
    info.lineOffset = 3;
    const Samples blocks =
        reader.Read(info, std::vector(kPixels, Rgb{}), 384, {.mode = kPartialMacroblock});
    const auto rowsRead = [&](size_t block) -> int {
      // Black converts to -127 and padding is 127, so counting the black samples and dividing by
      // the 8 in a row gives the rows converted in that block.
      return std::count(&blocks[64 * block], &blocks[64 * block + 64], -127) / 8;
    };
    // Blocks 1 and 2 lie on either side of the middle of the 32-pixel row, so the pair shows how
    // many rows got their first and their second sixteen pixels.
    const std::pair simdRows = reader.type == Type::kUChar ? std::pair{6, 6} : std::pair{8, 5};
    EXPECT_EQ(std::pair(rowsRead(1), rowsRead(2)), reader.portable ? std::pair(8, 8) : simdRows);
  });
}

// A whole 4:1:1 row keeps the chroma of every fourth pixel of its 32; under the pad fill the SIMD
// readers of words give the second sixteen pixels to fewer rows, and a row without them keeps the
// chroma of every second pixel of its first sixteen.
TEST(RgbToYCbCr, PadsA411MacroblockKeepingTheChromaOfTheRowsItReads) {
  Random random;
  ForEachReader(false, [&](const RgbReader& reader) {
    const bool words = reader.type != Type::kUChar;
    // Rows from wholeRows up to readRows got only their first sixteen pixels: rows 5 to 7 for SIMD
    // words, and none for the other readers.
    const size_t wholeRows = reader.portable ? 8 : words ? 5 : 6;
    const size_t readRows = reader.portable || words ? 8 : 6;
    for (const bool tentFilter : {false, true}) {
      FormatterInfo_t info = RgbInfo(32, 8);
      info.sourceFormat = DF_ChromaSubSampling_t::k411;
      info.lineOffset = 3;
      info.tentFilter = tentFilter;
      const auto pixels = RandomPixels(reader.type, kPixels, random);
      const Samples blocks = reader.Read(info, pixels, 384, {.mode = kPartialMacroblock});
      for (const size_t component : {1, 2}) {
        for (size_t i = 0; i < 64; ++i) {
          // In a SIMD word reader, sample 3 of row 4 comes from pixel 12, but sample 3 of row 5
          // from pixel 6.
          const size_t y = i / 8, pixel = (y < wholeRows ? 4 : 2) * (i % 8);
          ASSERT_EQ(
              blocks[192 + 64 * component + i],
              y < readRows ? ExactSample(reader, info, &pixels[32 * y], component, pixel) : 127)
              << "filter " << tentFilter << ", component " << component << ", sample " << i;
        }
      }
    }
  });
}

// The last lineOffset lines of a partial macroblock lie outside the raster, which here ends with
// the picture's last row; its blocks are exactly the macroblock's slot. Whatever lineOffset says,
// no reader takes a pixel from below the picture or writes past the slot: the same picture above
// other rows gives the same blocks. In 4:2:2 every row of the picture that the reader's rule keeps
// is converted, and the rest keeps the pad value.
TEST(RgbToYCbCr, PadsPartialMacroblocksReadingNoRowBelowThePicture) {
  using enum DF_ChromaSubSampling_t;
  const struct {
    DF_ChromaSubSampling_t source;
    BlockOrderCode order;
    uint8_t square;
    size_t entries;
  } layouts[] = {{k422, BlockOrderCode::kMpeg2, 0, 512},
                 {k422, BlockOrderCode::kUpperCbCr, 0, 256},
                 {k420Alternating, BlockOrderCode::kMpeg2, 0, 384},
                 {k411, BlockOrderCode::kMpeg2, 0, 384},
                 {k411, BlockOrderCode::kMpeg2, 1, 384}};
  Random random;
  ForEachReader(false, [&](const RgbReader& reader) {
    for (const auto& layout : layouts) {
      for (const uint16_t lineOffset : {1, 2, 3, 7, 8, 9, 11, 14, 15, 16, 17, 24, 31, 32}) {
        const size_t inPicture = std::max(16 - lineOffset, 0);
        FormatterInfo_t info = RgbInfo(32, 16);
        info.sourceFormat = layout.source;
        info.blockOrder = layout.order;
        info.lineOffset = lineOffset;
        info.tentFilter = lineOffset % 2;
        const MacroblockParams_t pad{.mode = kPartialMacroblock, .wideMacroblock = layout.square};
        SCOPED_TRACE(testing::Message()
                     << "source " << static_cast<int>(layout.source) << ", block order "
                     << static_cast<int>(layout.order) << ", square " << int(layout.square)
                     << ", lineOffset " << lineOffset);

        const auto picture = RandomPixels(reader.type, 32 * inPicture, random);
        // An empty picture is replaced by a single pixel so that the raster has some content; from
        // lineOffset 16 on, no row is in the picture.
        const Samples blocks =
            reader.Read(info, picture.empty() ? std::vector{Rgb{}} : picture, layout.entries, pad);
        auto withRowsBelow = picture;
        for (const Rgb& pixel : RandomPixels(reader.type, 32 * 16, random)) {
          withRowsBelow.push_back(pixel);
        }
        // The rows added below are random, so equal blocks mean that none of them had any
        // influence.
        EXPECT_EQ(reader.Read(info, withRowsBelow, layout.entries, pad), blocks);

        for (size_t x = 0; x < 8 && inPicture > 0; ++x) {
          // The first eight entries are the start of the top luma row in each of these layouts, so
          // this check needs no knowledge of the rest.
          ASSERT_EQ(blocks[x], ExactSample(reader, info, picture.data(), 0, x)) << x;
        }
        // SampleAt knows only the 512-entry arrangement, so the row-by-row check is limited to it.
        if (layout.entries != 512) continue;
        const size_t converted = reader.portable ? std::min<size_t>(inPicture, 8) : inPicture;
        for (size_t y = 0; y < 16; ++y) {
          for (size_t x = 0; x < 16; ++x) {
            ASSERT_EQ(SampleAt(blocks, 0, x, y),
                      y < converted ? ExactSample(reader, info, &picture[32 * y], 0, x) : 127)
                << x << ", " << y;
          }
        }
      }
    }
  });
}

TEST(RgbToYCbCr, RefusesWithoutWriting) {
  ForEachReader(false, [&](const RgbReader& reader) {
    const MacroblockParams_t params;
    EXPECT_EQ(reader.Make()->ReadMacroblock(nullptr, nullptr, 0, 1, &params),
              status::kNotInitialised);

    // The SIMD readers keep the size of a pixel first of all, the portable ones once they have a
    // formatter that is set up and the call's pointers.
    const auto formatter = reader.Make();
    Samples blocks(512);
    // The same buffer can serve as source and destination, because the call has to be refused
    // before it reads or writes.
    EXPECT_EQ(formatter->ReadMacroblock(blocks.data(), blocks.data(), 0, 1, &params),
              status::kNotInitialised);
    EXPECT_EQ(formatter->samplesPerPixel, reader.portable ? 0 : 4);
    FormatterInfo_t oneField = RgbInfo();
    oneField.fieldOrder = DF_BufferFieldOrder_t::kSecondFieldOnly;
    formatter->Init(oneField);
    // Cleared again because the SIMD readers have already stored 4; otherwise the next check could
    // not tell a new store from the old one.
    formatter->samplesPerPixel = 0;
    // Both the null source and the field order are wrong here, and the null pointer has to be
    // reported first.
    EXPECT_EQ(formatter->ReadMacroblock(nullptr, blocks.data(), 0, 1, &params),
              status::kNullPointer);
    EXPECT_EQ(formatter->samplesPerPixel, reader.portable ? 0 : 4);
    EXPECT_EQ(formatter->ReadMacroblock(blocks.data(), blocks.data(), 0, 1, &params),
              status::kUnsupportedFieldOrder);
    EXPECT_EQ(formatter->samplesPerPixel, 4);

    FormatterInfo_t info = RgbInfo();
    info.sourceFormat = DF_ChromaSubSampling_t{16};
    EXPECT_EQ(reader.Read(info, {Rgb{}}, 1, {}, 1, status::kNotSupported), Samples{kUnwritten});
    // Now the source code and the field order are both wrong, and the field order has to win.
    info.fieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly;
    EXPECT_EQ(reader.Read(info, {Rgb{}}, 1, {}, 1, status::kUnsupportedFieldOrder),
              Samples{kUnwritten});
  });
}

}  // namespace
}  // namespace imx::test
