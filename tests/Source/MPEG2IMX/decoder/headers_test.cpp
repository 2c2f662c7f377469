// The bit readers, the header parser and the stream probe.
#include <gtest/gtest.h>

#include <cstdio>

#include "Source/MPEG2IMX/core.h"
#include "Source/MPEG2IMX/decoder/slice_syntax.h"
#include "tests/Source/MPEG2IMX/decoder/stream_builder.h"
#include "tests/Source/MPEG2IMX/recording_sink.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

// Both passes over a stream.
struct Parsed {
  // Goes on to the full pass only if the leading one returned 0, so result holds the first
  // failure. Both passes share the one parser and reader.
  explicit Parsed(const StreamBuilder& stream) : frame(stream.bytes) {
    result = headers.ParseLeadingHeaders();
    if (result == 0) result = headers.ParseHeaders();
  }

  // Members are initialised in the order of declaration. The reader takes the frame's bytes, and
  // the parser takes the reader and the sink, so each must stay below what it uses.
  GuardedBuffer frame;
  BitReader reader{frame.Bytes()};
  RecordingSink sink;
  HeaderParser headers{reader, &sink};
  int32_t result;
};

// The expected value is built one bit at a time, highest bit of each byte first, with zeros past
// the end. The loop runs at least 100 bits beyond the frame, and size 0 tests a frame with no bits
// at all.
TEST(BitReader, BothReadersGiveTheFramesBitsAndThenZeros) {
  Random random;
  for (size_t size = 0; size < 40; ++size) {
    const GuardedBuffer frame(size, size % 8);
    random.Fill(frame.Bytes(), 0, 255);
    BitReader reader(frame.Bytes());
    WideBitReader wide(0);
    for (size_t bit = 0; bit < 8 * size + 100;) {
      const int count = random.Between(1, 32);
      uint32_t expected = 0;
      for (int i = 0; i < count; ++i, ++bit) {
        expected =
            expected << 1 | (bit / 8 < size ? frame.Data()[bit / 8] >> (7 - bit % 8) & 1 : 0);
      }
      ASSERT_EQ(reader.Read(count), expected);
      // A read that ends exactly on the last bit has not run out; one that takes a single bit more
      // has.
      ASSERT_EQ(reader.RanOut(), bit > 8 * size);

      // Refilling before each look makes sure that up to 32 bits are there. The next bit is at the
      // top of the 64-bit window, so a shift by 64 - count leaves the wanted bits.
      wide.Refill(frame.Bytes());
      ASSERT_EQ(wide.Window() >> (64 - count), expected);
      wide.Consume(count);
      ASSERT_EQ(wide.Position(), bit);
    }
  }
}

TEST(BitReader, FindsOnlyWholeStartCodesOnByteBoundaries) {
  const std::vector<uint8_t> bytes = {0xF0, 0, 0, 0x1B, 0x3F, 0, 0, 0, 0, 1, 0xB3, 0, 0, 1};
  BitReader reader(bytes);
  reader.Flush(4);
  // Past the first four bits the stream reads 00 00 01 B3, but off a byte boundary, so the search
  // must pass over it.
  ASSERT_EQ(reader.Peek(32), 0x1B3U);
  ASSERT_TRUE(reader.SearchStartCode());
  // Bytes 5 and 6 are extra zeros; the start code itself, 00 00 01 B3, begins at byte 7.
  EXPECT_EQ(reader.Position(), 7U * 8);
  reader.SkipStartCode();
  // The last three bytes, 00 00 01, lack the fourth byte of a start code.
  EXPECT_FALSE(reader.SearchStartCode());
}

// Each group is a size code followed by that many bits. A value whose top bit is 0 is negative:
// 011 has 3 bits and gives 3 - 7 = -4, and eleven zeros give 0 - 2047. Size 0 has no further bits
// and gives 0.
TEST(BitReader, DecodesDcDifferentials) {
  StreamBuilder stream;
  stream.Bits("100  101 011  111111111 11111111111  00  01 0  1111111111 00000000000");
  BitReader reader(stream.bytes);
  for (const int expected : {0, -4, 2047}) EXPECT_EQ(DecodeLumaDcDiff(reader), expected);
  for (const int expected : {0, -1, -2047}) EXPECT_EQ(DecodeChromaDcDiff(reader), expected);
}

// Each case changes one field and expects exactly one message, although the stream carries its
// sequence headers twice. The departure is only reported, and parsing still returns 0. The message
// heard begins with its level, which is 2 except for the intra DC precision.
TEST(HeaderParser, WarnsOfEachDepartureOnceAndGoesOn) {
  const struct {
    const char* field;
    uint32_t value;
    const char* text;
    const char* level = "2";
  } kCases[] = {
      {"frame_rate_code", 5, "Invalid Frame Rate Code "},
      {"profile_and_level", 0x48, "Unsupported Profile Level Indication "},
      {"progressive_sequence", 1, "Sequence is progressive, only interlaced are supported "},
      {"bit_rate_extension", 1, "Invalid Bit Rate Extension "},
      {"chroma_format", 1, "Invalid Chroma Format "},
      {"intra_dc_precision", 3, "Invalid Intra DC Precision value ", "1"},
      {"picture_structure", 1, "Invalid Picture Structure value"},
      {"top_field_first", 0, "Invalid Top Field First value "},
      {"frame_pred_frame_dct", 1, "Invalid Frame Pred Frame DCT value "},
      {"q_scale_type", 0, "Invalid Q Scale Type value "},
      {"intra_vlc_format", 0, "Invalid value "},
      {"alternate_scan", 1, "Invalid Alternate Scan value "},
      {"repeat_first_field", 1, "Invalid Repeat First Field value "},
      {"progressive_frame", 1, "Invalid Progressive Frame value "},
      {"temporal_reference", 1, "Invalid Temporal Reference value "},
      {"picture_coding_type", 2, "Invalid Picture Coding Type "},
      {"vbv_delay", 0xFFFF, "Invalid VBV Delay value "},
  };
  for (const auto& [field, value, text, level] : kCases) {
    StreamBuilder stream;
    stream.departures[field] = value;
    stream.SequenceHeaders();  // the leading ones are not tested
    stream.Headers();
    stream.GreySlices(0, 1);

    const Parsed parsed(stream);
    EXPECT_EQ(parsed.result, 0) << field;
    EXPECT_EQ(parsed.sink.heard,
              std::vector{level + std::string("MPEG2IMXCodec:Stream does not macth IMX Spec, ") +
                          text + "- file %s, line %d\n"});
  }
}

// What stands before the slices is either passed over, with result 0, or ends the frame with a
// nonzero result. A height of 608 is accepted, for example, while 480 gives -3.
TEST(HeaderParser, StopsAtTheFirstSliceOrAtWhatEndsTheFrame) {
  const struct {
    const char* field;
    uint32_t value;
    uint32_t codeBeforeSlice;
    int32_t result;
  } kCases[] = {
      {"height", 608, 0x1B0, 0},
      {"non_intra_matrix", 1, 0x1B2, 0},
      {"picture_extension_id", 7, 0x1E0, 0},
      {"height", 480, 0x1B2, -3},
      {"width", 704, 0x1B2, -3},
      {"size_extensions", 1, 0x1B2, -3},
      {"extension_start_code", 0x1B2, 0x1B2, -3},
      {"", 0, 0x1B4, -2},
      {"", 0, 0x1B7, 2},
  };
  for (const auto& [field, value, code, result] : kCases) {
    SCOPED_TRACE(field + std::to_string(code));
    StreamBuilder stream;
    stream.departures[field] = value;
    stream.Headers();
    stream.Start(code);
    stream.GreySlices(0, 1);

    const Parsed parsed(stream);
    EXPECT_EQ(parsed.result, result);
    // On success the reader must stand at the first slice's start code and not past it, so that
    // slice decoding can begin there.
    EXPECT_TRUE(result != 0 || parsed.reader.Peek(32) == 0x101);
    EXPECT_TRUE(parsed.sink.heard.empty());
  }
}

// The stream counts its rate in units of 400 bits per second: 125,000 * 400 is 50 Mb/s, or 208,541
// bytes a frame at 30000 / 1001 frames per second. The value 7 gets the size for 30 Mb/s, 125,125.
TEST(HeaderParser, TheStreamsBitRateEndsTheFrame) {
  for (const auto& [value, size] :
       {std::pair{125'000, 208'541U}, {100'000, 166'833U}, {7, 125'125U}}) {
    StreamBuilder stream;
    stream.departures["bit_rate_value"] = value;
    stream.Headers();
    // Longer than each expected size, so the parser has to shorten the frame. The added bytes are
    // zeros and hold no slice, hence the -3.
    stream.bytes.resize(210'000);
    const Parsed parsed(stream);
    EXPECT_EQ(parsed.result, -3);
    EXPECT_EQ(parsed.reader.Frame().size(), size);
  }
}

TEST(HeaderParser, DescribesTheStreamAndLoadsItsMatrices) {
  StreamBuilder stream;
  // Rate code 1 is 24000 / 1001, and the extension bits 01 and 00011 scale it by (1 + 1) / (3 +
  // 1), which gives 12000 / 1001.
  stream.departures = {
      {"frame_rate_code", 1}, {"frame_rate_extensions", 0b01'00011}, {"intra_matrix", 10}};
  stream.Headers();
  stream.Extension(2);
  // The third byte holds matrix coefficients 5. After it come the 14-bit width 720, a marker bit
  // and the 14-bit height 486.
  stream.Bits("010 1 00000110 00000001 00000101 00001011010000 1 00000111100110");
  stream.Extension(4);
  stream.Bits("0 00000000 0 0000000 1 00000000000000000000 1");
  stream.Bits("0000000000000000000000 1 0000000000000000000000");
  stream.Extension(3);
  // A first value of 0 leaves a matrix out, so luma keeps the one from the sequence header, with
  // 10 + 1 = 11 at scan position 1. The third is the chroma intra matrix, with 100 + 1 = 101
  // there; the second and fourth are for non-intra blocks.
  for (const uint32_t first : {0, 50, 100, 150}) stream.Matrix(first);
  stream.GreySlices(0, 1);

  const Parsed parsed(stream);
  const HeaderParser& headers = parsed.headers;
  ASSERT_EQ(parsed.result, 0);
  EXPECT_DOUBLE_EQ(headers.streamFrameRate, 12000.0 / 1001);
  EXPECT_EQ(headers.streamBitRate, 50e6);
  EXPECT_TRUE(headers.streamImxProfile);
  EXPECT_EQ(headers.streamDisplayInfo.matrixCoefficients, 5U);
  EXPECT_EQ(headers.streamDisplayInfo.displayHorizontalSize, 720U);
  EXPECT_EQ(headers.streamDisplayInfo.displayVerticalSize, 486U);

  // Scan position 1 is entry 32 for the inverse DCT.
  EXPECT_EQ(headers.lumaIntraMatrix[1], 11);
  EXPECT_EQ(headers.idctLumaMatrix[32], 11);
  EXPECT_EQ(headers.chromaIntraMatrix[1], 101);
  EXPECT_EQ(headers.idctChromaMatrix[32], 101);
  EXPECT_TRUE(headers.chromaMatrixLoaded);
}

// With only a luma intra matrix in the extension, chroma takes the same values, 30 + 1 = 31 at
// scan position 1. chromaMatrixLoaded stays false because no matrix was sent for chroma itself.
TEST(HeaderParser, ALaterIntraMatrixServesChromaToo) {
  StreamBuilder stream;
  stream.Headers();
  stream.Extension(3);
  for (const uint32_t first : {30, 0, 0, 0}) stream.Matrix(first);
  stream.GreySlices(0, 1);

  const Parsed parsed(stream);
  ASSERT_EQ(parsed.result, 0);
  EXPECT_EQ(parsed.headers.lumaIntraMatrix[1], 31);
  EXPECT_EQ(parsed.headers.chromaIntraMatrix[1], 31);
  EXPECT_EQ(parsed.headers.idctLumaMatrix[32], 31);
  EXPECT_FALSE(parsed.headers.chromaMatrixLoaded);
}

// The core is not configured, and the streams end after their headers, so a probe needs neither a
// set-up nor a slice to accept a stream.
TEST(ProbeStream, TellsImxFromOtherStreamsAndFromFragments) {
  MPEG2IMXCore core(nullptr);
  for (const auto& [field, value, result] : {std::tuple{"", 0, 0},
                                             {"profile_and_level", 0x48, -4},
                                             {"group_start_code", 0x1B2, -3},
                                             {"picture_extension_id", 7, -3}}) {
    StreamBuilder stream;
    stream.departures[field] = value;
    stream.Headers();
    EXPECT_EQ(core.ProbeStream(stream.bytes.data(), stream.bytes.size()), result) << field;
    EXPECT_EQ(core.GetLastError(), result);
  }

  StreamBuilder stream;
  stream.Headers();
  // A negative size is answered like a fragment.
  EXPECT_EQ(core.ProbeStream(stream.bytes.data(), -1), -3);
  // Tries every length from 0 up to five bytes short of the whole. Each fragment has a buffer of
  // just its own size, so a read past its end would not find the rest of the stream there.
  for (size_t size = 0; size + 4 < stream.bytes.size(); ++size) {
    const GuardedBuffer fragment(std::span(stream.bytes).first(size));
    EXPECT_EQ(core.ProbeStream(fragment.Data(), size), -3) << size;
  }
}

}  // namespace
}  // namespace imx::test
