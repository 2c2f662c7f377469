/*
 * Checks the readers that deliver RGB blocks without converting to YCbCr: where each component
 * lands, how partial macroblocks are padded, and what is refused in which order. EntryOf gives a
 * sample's place and ExactSample its value, and together they predict whole outputs. The refusal
 * tests instead look for the buffer's fill, since a refused call must leave it alone, except where
 * the portable readers pad first. Portable and SIMD readers share the cases but often differ in
 * the expected result, hence the many choices on reader.portable.
 */
#include <algorithm>

#include "tests/formatters/rgb_input/rgb_raster.h"

namespace imx::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kBufferBytes = 16 * 1024;

FormatterInfo_t BlockInfo(Order order, uint16_t width = 16) {
  FormatterInfo_t info = EngineFormatterInfo(width, 16);
  info.componentOrder = order;
  // The source code has to follow the number of components: the portable readers refuse k4444 with
  // a three-component order.
  info.sourceFormat = order == Order::kRgb || order == Order::kBgr ? DF_ChromaSubSampling_t::k444
                                                                   : DF_ChromaSubSampling_t::k4444;
  info.blockOrder = BlockOrderCode::kRgb;
  return info;
}

// A macroblock has 768 entries: an upper and a lower half of 384, each with two 8 by 8 blocks per
// component. Component 2 at x 15, y 15 is 384 + 256 + 64 + 56 + 7 = 767, the last entry. y must be
// below 16; x may run on into the next macroblock.
size_t EntryOf(size_t component, size_t x, size_t y) {
  return x / 16 * 768 + y / 8 * 384 + component * 128 + x % 16 / 8 * 64 + y % 8 * 8 + x % 8;
}

int32_t ExactSample(const RgbReader& reader, const FormatterInfo_t& info, int32_t v) {
  // The SIMD readers give ten-bit levels whatever bitDepth says.
  const int n = reader.portable ? info.bitDepth : 10;
  int32_t rounding = 1 << (15 - n);
  if (reader.type == Type::kUShort2_14) {
    // Puts 2.14 on the 16-bit scale, where 16384 (1.0) becomes 65535 and anything outside 0 to 1.0
    // is cut off. The product fits in 32 bits even at the ends: 32767 * 65535 = 2147385345.
    v = std::clamp((v * 65535 + 8192) >> 14, 0, 65535);
    if (!reader.portable) rounding = 0;
  }
  // Multiplying by 255 maps a full 16-bit component to the level of a full byte: at ten bits 65535
  // gives 1020, the same as 255 << 2. The last form can round up to 1024, which the limits below
  // must catch.
  const int32_t level = reader.type == Type::kUChar   ? v << (n - 8)
                        : reader.type == Type::kShort ? (v * 255 + (1 << (23 - n))) >> (24 - n)
                                                      : (v + rounding) >> (16 - n);
  if (!reader.portable) return std::min(level, 1023) - 512;
  // The luma limits hold for all three components here, and only in the portable readers.
  return std::clamp<int32_t>(level, info.lumaMin, info.lumaMax) - (1 << (n - 1));
}

TEST(RgbBlocks, HoldEveryComponentInEveryOrder) {
  Random random;
  ForEachReader(true, [&](const RgbReader& reader) {
    for (const Order order : {Order::kArgb, Order::kBgra, Order::kRgb, Order::kBgr}) {
      for (const uint8_t depth : {8, 10}) {
        FormatterInfo_t info = BlockInfo(order, 32);
        info.fieldOrder = DF_BufferFieldOrder_t::kFirstThenSecond;
        info.bitDepth = depth;
        // One below the level of a full byte, 254 or 1019, so the portable limit takes effect on
        // bright pixels while the SIMD readers have to ignore it.
        info.lumaMax = (255 << (depth - 8)) - 1;
        const auto pixels = RandomPixels(reader.type, 32 * 16, random);
        Samples expected(2 * 768);
        for (size_t i = 0; i < expected.size(); ++i) {
          const size_t component = i % 3, x = i / 3 % 32, y = i / 3 / 32;
          // The raster holds the even rows first and the odd rows from row 8 on, so picture row 5
          // is raster row 8 + 2 = 10. The prediction takes no account of option, which must
          // therefore change nothing.
          expected[EntryOf(component, x, y)] =
              ExactSample(reader, info, pixels[(y % 2 * 8 + y / 2) * 32 + x][component]);
        }
        EXPECT_EQ(reader.Read(info, pixels, expected.size(), {.option = 1}, 2), expected);
      }
    }
  });
}

TEST(RgbBlocks, ReadNoRowBelowThePicture) {
  ForEachReader(true, [&](const RgbReader& reader) {
    for (const uint16_t lineOffset : {3, 8, 11, 15, 16, 40}) {
      // The subtraction is done in int, so an offset of 40 gives -24 and then 0 rows instead of
      // wrapping round.
      const size_t inPicture = std::max(16 - lineOffset, 0);
      FormatterInfo_t info = BlockInfo(Order::kBgr);
      info.lineOffset = lineOffset;
      const Samples blocks =
          reader.Read(info, std::vector(std::max<size_t>(16 * inPicture, 1), Rgb{}), 768,
                      {.mode = kPartialMacroblock});
      // Under the pad fill the portable readers stop after 8 rows: with lineOffset 3 they convert
      // 8 of the 13 rows in the picture and the SIMD readers all 13. With 11, both convert 5.
      const size_t rows = std::min<size_t>(inPicture, reader.portable ? 8 : 16);
      for (size_t y = 0; y < 16; ++y) {
        EXPECT_EQ(blocks[EntryOf(2, 15, y)], y < rows ? ExactSample(reader, info, 0) : 127)
            << lineOffset << ", " << y;
      }
    }
  });
}

TEST(RgbBlocks, RefuseWhatDoesNotFitWithoutWriting) {
  ForEachReader(true, [&](const RgbReader& reader) {
    const auto expectRefusal = [&](int32_t result, auto spoil) {
      FormatterInfo_t info = BlockInfo(Order::kRgb);
      spoil(info);
      // A raster of one pixel and room for one entry will do, as the refusal must come before any
      // pixel is read or written.
      EXPECT_EQ(reader.Read(info, {Rgb{}}, 1, {}, 1, result), Samples{kUnwritten});
    };
    const int32_t unsupported = reader.portable && reader.type != Type::kUShort2_14
                                    ? status::kCannotConvert
                                    : status::kNotSupported;
    expectRefusal(status::kNotSupported, [](auto& info) { info.componentOrder = Order::kUyvy; });
    expectRefusal(status::kUnsupportedFieldOrder, [](auto& info) { info.fieldOrder = {}; });
    expectRefusal(unsupported, [](auto& info) { info.blockOrder = BlockOrderCode::kMpeg2; });
    if (reader.portable) {
      expectRefusal(unsupported,
                    [](auto& info) { info.sourceFormat = DF_ChromaSubSampling_t::k4444; });
    }
    const auto formatter = reader.Make();
    formatter->Init(BlockInfo(Order::kRgb));
    EXPECT_EQ(formatter->UnpackLines(nullptr, nullptr, 0, 2, nullptr), status::kNotSupported);
  });
}

// The SIMD readers refuse an unknown component order before all else; the portable ones first
// refuse a formatter that is not set up and a null pointer. An order that either takes leaves its
// pixel size behind, whatever is refused after it.
TEST(RgbBlocks, RefuseInTheOrderOfTheirForm) {
  using enum DF_BufferFieldOrder_t;
  const struct {
    const char* name;
    bool initialised;
    bool source;
    Order order;
    DF_BufferFieldOrder_t fieldOrder;
    std::pair<int32_t, int32_t> results;  // portable, SIMD
    std::pair<uint8_t, uint8_t> pixelSizes;
  } cases[] = {
      {"not set up", false, true, Order::kRgb, kInterleaved, {-1, -1}, {0, 3}},
      {"null", true, false, Order::kBgra, kInterleaved, {-2, -2}, {0, 4}},
      {"order", true, true, Order::kUyvy, kInterleaved, {3, 3}, {0, 0}},
      {"field order", true, true, Order::kRgb, kFirstFieldOnly, {-3, -3}, {3, 3}},
      {"not set up, order", false, true, Order::kUyvy, kInterleaved, {-1, 3}, {0, 0}},
      {"null, order", true, false, Order::kUyvy, kInterleaved, {-2, 3}, {0, 0}},
      {"order, field order", true, true, Order::kUyvy, kFirstFieldOnly, {3, 3}, {0, 0}},
      {"null, field order", true, false, Order::kRgb, kFirstFieldOnly, {-2, -2}, {0, 3}},
  };
  ForEachReader(true, [&](const RgbReader& reader) {
    for (const auto& c : cases) {
      FormatterInfo_t info = BlockInfo(Order::kRgb);
      info.componentOrder = c.order;
      info.fieldOrder = c.fieldOrder;
      const auto formatter = reader.Make();
      formatter->Init(info);
      // The flag is cleared after a complete Init, so that a refusal can come only from the flag
      // and not from settings that were never given.
      formatter->initialised = c.initialised;
      // Zeroed so that a 0 afterwards shows that the call was refused before it took the component
      // order.
      formatter->samplesPerPixel = 0;
      const GuardedBuffer raster(kBufferBytes);
      const GuardedBuffer blocks(768 * sizeof(int16_t));
      const MacroblockParams_t params;
      EXPECT_EQ(formatter->ReadMacroblock(c.source ? raster.Data() : nullptr,
                                          blocks.Data<int16_t>(), 0, 1, &params),
                reader.portable ? c.results.first : c.results.second)
          << c.name;
      EXPECT_EQ(formatter->samplesPerPixel,
                reader.portable ? c.pixelSizes.first : c.pixelSizes.second)
          << c.name;
      EXPECT_EQ(blocks.Copy(), Bytes(blocks.Size(), GuardedBuffer::kUntouched)) << c.name;
    }
  });
}

// They offer no lines, and refuse them before Init as after it, whatever they are given.
TEST(RgbBlocks, RefuseEveryCallForLinesWithoutLookingAtIt) {
  const struct {
    const char* name;
    bool initialised;
    bool pointers;
    uint32_t firstLine;
    uint32_t endLine;
  } cases[] = {
      {"not set up, null", false, false, 0, 2},
      {"not set up", false, true, 0, 2},
      {"null", true, false, 0, 2},
      {"lines", true, true, 0, 16},
      {"no lines", true, true, 4, 4},
      {"lines backwards", true, true, 9, 3},
      {"lines beyond the raster", true, true, 0, UINT32_MAX},
  };
  ForEachReader(true, [&](const RgbReader& reader) {
    for (const auto& c : cases) {
      const auto formatter = reader.Make();
      if (c.initialised) formatter->Init(BlockInfo(Order::kRgb));
      const GuardedBuffer raster(kBufferBytes);
      const GuardedBuffer planes(kBufferBytes);
      const MacroblockParams_t params;
      EXPECT_EQ(formatter->UnpackLines(c.pointers ? raster.Data() : nullptr,
                                       c.pointers ? planes.Data() : nullptr, c.firstLine, c.endLine,
                                       c.pointers ? &params : nullptr),
                status::kNotSupported)
          << c.name;
      EXPECT_EQ(planes.Copy(), Bytes(planes.Size(), GuardedBuffer::kUntouched)) << c.name;
      EXPECT_EQ(raster.Copy(), Bytes(raster.Size(), GuardedBuffer::kUntouched)) << c.name;
    }
  });
}

// The portable readers pad the blocks before they look at the source code; a block order that
// does not fit is refused before anything is written.
TEST(RgbBlocks, PortableReadersPadBeforeTheyRefuseASourceCode) {
  for (const Type type : kRgbTypes) {
    SCOPED_TRACE(static_cast<int>(type));
    const RgbReader reader{type, true, true};
    const int32_t unsupported =
        type == Type::kUShort2_14 ? status::kNotSupported : status::kCannotConvert;
    for (const uint8_t depth : {8, 10}) {
      for (const auto source : {DF_ChromaSubSampling_t::k422, DF_ChromaSubSampling_t{16},
                                DF_ChromaSubSampling_t::k4444}) {
        FormatterInfo_t info = BlockInfo(Order::kRgb);
        info.bitDepth = depth;
        info.lineOffset = 3;
        info.sourceFormat = source;
        const MacroblockParams_t pad{.mode = kPartialMacroblock};
        // Nothing is converted, so all 1536 entries hold the pad value, 127 or 511 by depth,
        // although lineOffset leaves out only 3 rows.
        EXPECT_EQ(reader.Read(info, {Rgb{}}, 2 * 768, pad, 2, unsupported),
                  Samples(2 * 768, (1 << (depth - 1)) - 1))
            << "source " << static_cast<int>(source) << ", depth " << int(depth);
        info.blockOrder = BlockOrderCode::kMpeg2;
        EXPECT_EQ(reader.Read(info, {Rgb{}}, 2 * 768, pad, 2, unsupported),
                  Samples(2 * 768, kUnwritten));
      }
    }
  }
}

}  // namespace
}  // namespace imx::test
