// Whole frames through the engine, on both paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Source/MPEG2IMX/code_tables.h"
#include "tests/Source/MPEG2IMX/engine_harness.h"
#include "tests/Source/MPEG2IMX/recording_sink.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/media.h"

namespace imx::test {
namespace {

// Encodes synthetic pictures and photographs for both line standards and three bit rates, on the
// portable and the SIMD path, then checks the frame's bytes and the picture decoded from it. The
// helpers rebuild what a frame must hold without asking the encoder: its 152 header bytes, its
// exact size and the scale of each slice. The rows of kFormats carry the expected values, and the
// helpers tell standards and rates apart by the addresses of the constants they refer to. Engine
// settings persist between calls, so a setter governs the frames encoded after it.
Bytes FromHex(std::string_view digits) {
  Bytes bytes;
  // An odd number of digits would not fail: the last digit would become a byte of its own.
  for (size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(std::stoi(std::string(digits.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

// FNV-1a.
uint32_t Checksum(const Bytes& bytes) {
  uint32_t sum = 2166136261;
  // The product has to wrap at 32 bits for the hash to come out right; uint32_t guarantees that.
  for (const uint8_t byte : bytes) sum = (sum ^ byte) * 16777619;
  return sum;
}

// The scale of each slice, found by its start code.
std::vector<int> SliceScales(const Bytes& frame) {
  std::vector<int> scales;
  // The headers end at byte 152, so their own start codes are not taken for slices. The bound
  // keeps frame[i + 4], the byte behind the start code, inside the frame.
  for (size_t i = 152; i + 4 < frame.size(); ++i) {
    if (frame[i] != 0 || frame[i + 1] != 0 || frame[i + 2] != 1) continue;
    // Each macroblock has its own slice, so 45 slices in succession carry the same row number:
    // slices 0 to 44 have 1 and slice 45 has 2. The check precedes push_back, while the size is
    // still this slice's index.
    EXPECT_EQ(frame[i + 3], scales.size() / kMbColumns + 1);
    // The scale code is the top five bits of the byte after the start code. 0x0B, for example,
    // gives code 1.
    scales.push_back(NonLinearQuantiserScaleTable[frame[i + 4] >> 3]);
  }
  return scales;
}

// How much of the exact frame size is not stuffing.
double Fill(const Bytes& frame, const Engine& engine) {
  // Stuffing is zero bytes at the end, so the search runs backwards to the last byte that is not
  // zero. The distance from there to rend() counts that byte and all before it; a frame of zeros
  // alone would give 0.
  const auto last =
      std::find_if(frame.rbegin(), frame.rend(), [](uint8_t byte) { return byte != 0; });
  return static_cast<double>(frame.rend() - last) / engine.GetFrameBudget().frameSize;
}

struct Format {
  // These must refer to the global constants themselves, not to copies, because the helpers below
  // compare addresses.
  const VideoStandard& standard;
  const BitRate& rate;
  size_t bufferSize;
  const char* sequenceFields;         // up to the matrix, whose load flag is the last bit but one
  double psnr;                        // that Scene must reach
  std::array<uint32_t, 2> checksums;  // of Scene's frame, by path: the same on every platform
};

// Each buffer size is the exact frame size rounded up to a multiple of 4096: 208,541 bytes become
// 51 * 4096 = 208,896.
const Format kFormats[] = {
    {kStandard525, kBitRate50, 208'896, "2D0200247A1223E2", 42, {0x956B55FE, 0x91091ADD}},
    {kStandard525, kBitRate40, 167'936, "2D02002461A823E2", 39.5, {0xE67C8E69, 0xC1323221}},
    {kStandard525, kBitRate30, 126'976, "2D020024493E23E2", 37, {0x553BF6A2, 0xBAE5BC85}},
    {kStandard625, kBitRate50, 253'952, "2D0260237A1223E2", 42, {0x347376F4, 0x9B2F3039}},
    {kStandard625, kBitRate40, 200'704, "2D02602361A823E2", 39.5, {0xC7CE0CE2, 0xB470A87A}},
    {kStandard625, kBitRate30, 151'552, "2D026023493E23E2", 37, {0xED32AAE9, 0xC9E58C12}},
};

// The bytes that the bit rate delivers in one frame time.
size_t ExactFrameSize(const Format& format) {
  const double megabits = &format.rate == &kBitRate50 ? 50 : &format.rate == &kBitRate40 ? 40 : 30;
  const double framesPerSecond = &format.standard == &kStandard525 ? 30000.0 / 1001 : 25;
  // The fraction of a byte is dropped: 50 Mbit/s at 30000/1001 frames per second is 208,541.67
  // bytes, hence 208,541.
  return static_cast<size_t>(megabits * 1e6 / framesPerSecond / 8);
}

// The parts add up to the 152 bytes that the tests compare: 12 up to the matrix, 64 weights, 39
// for the headers that follow and 37 characters of text.
Bytes ExpectedHeaders(const Format& format) {
  Bytes headers = FromHex(std::string("000001B3") + format.sequenceFields);
  // The matrix lies one bit early, and every weight is below 128.
  for (const uint8_t weight : &format.rate == &kBitRate30 ? IntraMatrix30 : IntraMatrix50) {
    // The top bit of each weight falls into the byte before it. As that bit is 0, a byte here is
    // the weight's low seven bits and a 0 from its successor, so a weight of 8 appears as 16. The
    // 0 after the last weight is the load flag of the absent second matrix.
    headers.push_back(weight << 1);
  }
  // The delay is one frame time in ticks of 90 kHz, followed by three zero bits: 3003 * 8 = 0x5DD8
  // and 3600 * 8 = 0x7080.
  const std::string vbvDelay = &format.standard == &kStandard525 ? "5DD8" : "7080";
  std::ranges::copy(FromHex("000001B5185400010080000001B800080000000001000008" + vbvDelay +
                            "000001B58FFFFB9800000001B2"),
                    std::back_inserter(headers));
  std::ranges::copy("QUORWAVE SYSTEMS INC. CODEC" + std::string(10, ' '),
                    std::back_inserter(headers));
  return headers;
}

TEST(EncodeFrame, AllSixFormats) {
  for (const Format& format : kFormats) {
    const Bytes picture = Scene(format.standard);
    for (const CodePath path : kBothPaths) {
      SCOPED_TRACE(testing::Message()
                   << format.bufferSize << " on path " << static_cast<int>(path));
      RecordingSink sink;
      Engine engine(UyvyRaster(format.standard), format.rate, path, &sink);
      const Bytes frame = engine.Encode(picture);
      // An assertion rather than an expectation, since the lines below read fixed ranges of the
      // frame.
      ASSERT_EQ(frame.size(), format.bufferSize);
      EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 152), ExpectedHeaders(format));
      EXPECT_EQ(std::ssize(SliceScales(frame)), format.standard.Macroblocks());
      // The coded part must take between 96 % and 99 % of the exact size, which shows that the
      // bits are spent and yet fit.
      EXPECT_NEAR(Fill(frame, engine), 0.975, 0.015);
      // The comparison serves as the index: false picks the portable path's checksum, true the
      // SIMD path's.
      EXPECT_EQ(Checksum(frame), format.checksums[path == CodePath::kSimd]);
      EXPECT_EQ(engine.ProbeStream(frame.data(), frame.size()), 0);

      const Bytes decoded = engine.DecodeUyvy(frame);
      EXPECT_GT(LumaPsnr(picture, decoded), format.psnr);
      EXPECT_GT(ChromaPsnr(picture, decoded), format.psnr);
      EXPECT_TRUE(sink.heard.empty());

      // Padded to the exact size instead, the frame is the same up to there.
      engine.SetStuffToBufferSize(false);
      Bytes exact(frame.begin(), frame.begin() + ExactFrameSize(format));
      // The bytes between the exact size and the end of the buffer must still have the guard's
      // fill value, so an encoder that wrote zeros there would fail.
      exact.resize(frame.size(), GuardedBuffer::kUntouched);
      EXPECT_EQ(engine.Encode(picture), exact);
    }
  }
}

TEST(EncodeFrame, PhotographsReachTheQualityOfAFloatingPointModel) {
  SKIP_WITHOUT_MEDIA();
  const struct {
    const char* name;
    std::array<double, 3> lumaPsnr;  // by BitRateTable; 0 = does not fit
  } pictures[] = {
      {"coffee-625.uyvy", {46.7, 44.1, 40.0}},
      {"grass-625.uyvy", {43.4, 38.1, 31.4}},
      {"pan-625.uyvy", {46.8, 44.1, 40.1}},
      {"stripes-625.uyvy", {23.8, 21.7, 0}},
  };
  for (const Format& format : kFormats) {
    // The figures are those of the whole pictures; a 525-line picture is their upper part.
    const double tolerance = &format.standard == &kStandard625 ? 0.15 : 0.3;
    // The position of the rate in BitRateTable selects the column of lumaPsnr, so the two must be
    // kept in the same order.
    const size_t rate = std::ranges::find(BitRateTable, &format.rate) - BitRateTable.begin();
    RecordingSink sink;
    // Like the model, this decoder keeps the fraction of a dequantised coefficient. The portable
    // one rounds it away, which costs up to 0.2 dB whoever wrote the frame.
    Engine decoder(UyvyRaster(format.standard), format.rate, CodePath::kSimd, &sink);
    for (const auto& [name, lumaPsnr] : pictures) {
      Bytes picture = ReadMedia(name);
      // Cuts the picture to the rows that the format codes; a file with too few rows would be
      // filled up with zeros.
      picture.resize(kUyvyRowBytes * format.standard.codedHeight);
      for (const CodePath path : kBothPaths) {
        SCOPED_TRACE(testing::Message() << name << " as " << format.bufferSize << " on path "
                                        << static_cast<int>(path));
        Engine engine(UyvyRaster(format.standard), format.rate, path);
        if (lumaPsnr[rate] == 0) {
          // EncodeFrame is called directly here because its return value is what the test is
          // about.
          const GuardedBuffer frame(engine.GetFrameBudget().bufferSize);
          EXPECT_EQ(engine.EncodeFrame(picture.data(), frame.Data()),
                    MPEG2IMXCODEC_ERROR_BUFFER_OVERFLOW);
          continue;
        }
        const Bytes frame = engine.Encode(picture);
        ASSERT_EQ(frame.size(), format.bufferSize);
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 152), ExpectedHeaders(format));
        EXPECT_NEAR(Fill(frame, engine), 0.975, 0.015);
        EXPECT_NEAR(LumaPsnr(picture, decoder.DecodeUyvy(frame)), lumaPsnr[rate], tolerance);
        // The sink belongs to the decoder, as the encoding engine was given none. It shows that
        // the decoder had nothing to report about the frame.
        EXPECT_TRUE(sink.heard.empty());
      }
    }
  }
}

TEST(EncodeFrame, AFlatFrameTakesScaleOneAndTheChosenStuffing) {
  const Bytes grey(kUyvyRowBytes * 512, 128);
  for (const CodePath path : kBothPaths) {
    Engine engine(UyvyRaster(kStandard525), kBitRate50, path);
    const Bytes frame = engine.Encode(grey);
    EXPECT_EQ(SliceScales(frame), std::vector<int>(1440, 1));
    // A flat macroblock takes 52 bits for its eight blocks. With 9 bits of slice header that makes
    // 61, padded to 8 bytes behind the 4 of the start code.
    EXPECT_EQ(Bytes(&frame[152], &frame[152 + 12]), FromHex("000001010B468D1A30C30C30"));
    EXPECT_EQ(engine.DecodeUyvy(frame), grey);

    engine.SetStuffToBufferSize(false);
    // The exact size for this format, written out as a number; ExactFrameSize arrives at the same
    // one.
    Bytes exact(frame.begin(), frame.begin() + 208'541);
    exact.resize(frame.size(), GuardedBuffer::kUntouched);
    EXPECT_EQ(engine.Encode(grey), exact);
  }
}

TEST(EncodeFrame, AFrameThatOverflowsIsCodedAgain) {
  Bytes picture = Scene(kStandard525);
  // Makes the top row of macroblocks grey, so that some slices have next to nothing to gain from a
  // finer or a coarser scale.
  std::fill_n(picture.begin(), kMacroblockSize * kUyvyRowBytes, 128);
  for (const CodePath path : kBothPaths) {
    Engine engine(UyvyRaster(kStandard525), kBitRate40, path);
    // Encoded before SetRdBudget, as the reference for how much quality the retry may cost.
    const Bytes planned = engine.Encode(picture);
    // For this format the allocator's target lies above the bit budget.
    engine.SetRdBudget();
    const Bytes recoded = engine.Encode(picture);

    const std::vector<int> scales = SliceScales(recoded);
    // The count below reads the first 45 entries, which must exist.
    ASSERT_EQ(scales.size(), 1440u);
    EXPECT_EQ(std::count(scales.begin(), scales.begin() + kMbColumns, 2), kMbColumns)
        << "the flat row";
    // The retry aims at 95 % of the budget, and coarsens all but the flat row by a step at least.
    EXPECT_LT(Fill(recoded, engine), 0.94);
    // The second attempt may lose less than 2 dB against the frame that was planned to fit.
    EXPECT_GT(LumaPsnr(picture, engine.DecodeUyvy(recoded)),
              LumaPsnr(picture, engine.DecodeUyvy(planned)) - 2);
  }
}

TEST(EncodeFrame, NoiseTakesTheCoarsestScaleOrIsReportedAsTooDense) {
  const Bytes dense = Scene(kStandard525, [](int) { return 80; });
  const Bytes tooDense = Scene(kStandard525, [](int) { return 255; });
  for (const CodePath path : kBothPaths) {
    Engine engine(UyvyRaster(kStandard525), kBitRate30, path);
    const GuardedBuffer output(engine.GetFrameBudget().bufferSize);
    // The failing picture goes first, so the encode that follows also shows that the engine is
    // still usable after an overflow.
    EXPECT_EQ(engine.EncodeFrame(tooDense.data(), output.Data()),
              MPEG2IMXCODEC_ERROR_BUFFER_OVERFLOW);
    const Bytes frame = engine.Encode(dense);
    // 112 is the coarsest scale there is, so this picture lies close to the limit of what can be
    // coded.
    EXPECT_EQ(std::ranges::max(SliceScales(frame)), 112);
    EXPECT_GT(LumaPsnr(dense, engine.DecodeUyvy(frame)), 16);
  }
}

TEST(EncodeFrame, BytesDependOnThePictureAlone) {
  const Bytes picture = Scene(kStandard525);
  // Even macroblocks get 0 and odd ones 12.
  const Bytes halfFlat = Scene(kStandard525, [](int macroblock) { return macroblock % 2 * 12; });
  Engine engine(UyvyRaster(kStandard525), kBitRate40);
  const Bytes first = engine.Encode(picture);
  // Two quite different pictures come in between, so any state that the engine carried from frame
  // to frame would show in the last comparison.
  engine.Encode(Bytes(picture.size(), 128));
  engine.Encode(halfFlat);
  EXPECT_EQ(engine.Encode(picture), first);
}

// 8-bit or 8+2-bit, with `gap` bytes between separately stored fields.
Bytes Rearranged(const Bytes& uyvy, const RasterFormat_t& format, size_t rowBytes, size_t gap) {
  const size_t lines = uyvy.size() / kUyvyRowBytes;
  const size_t fields = HasSeparateFields(format.bufferFieldOrder) ? 2 : 1;
  const bool swapped = format.bufferFieldOrder == DF_BufferFieldOrder_t::kSecondThenFirst;
  const size_t planeBytes = lines / fields * rowBytes;
  // Four 2-bit parts share a byte. Their plane precedes the 8-bit plane of its field and stays
  // zero, so the samples keep their 8-bit values.
  const size_t lowBitBytes =
      format.componentType == DF_ComponentType_t::k10Bit2_8 ? planeBytes / 4 : 0;

  // A gap follows every field but the last. With a single field it cancels out altogether.
  Bytes raster(fields * (lowBitBytes + planeBytes + gap) - gap);
  for (size_t line = 0; line < lines; ++line) {
    const size_t field = (line + swapped) % fields * (lowBitBytes + planeBytes + gap);
    std::copy_n(&uyvy[line * kUyvyRowBytes], kUyvyRowBytes,
                &raster[field + lowBitBytes + line / fields * rowBytes]);
  }
  return raster;
}

TEST(EncodeFrame, TheRastersLayoutDoesNotShowInTheFrame) {
  using enum DF_BufferFieldOrder_t;
  using enum DF_ComponentType_t;
  const struct {
    DF_ComponentType_t type;
    DF_BufferFieldOrder_t fieldOrder;
    // May not be less than the 1440 bytes of picture in a row, since Rearranged copies that many;
    // the rest is padding.
    uint32_t rowBytes;
    uint32_t gap;
  } layouts[] = {
      {kUChar, kInterleavedMapped, 1447, 0},
      {kUChar, kSecondThenFirst, 1500, 77},
      {k10Bit2_8, kInterleaved, 1600, 0},
      {k10Bit2_8, kFirstThenSecond, 1440, 32},
  };
  const Bytes picture = Scene(kStandard525, [](int) { return 0; });
  for (const CodePath path : kBothPaths) {
    const Bytes expected = Engine(UyvyRaster(kStandard525), kBitRate50, path).Encode(picture);
    for (const auto& [type, fieldOrder, rowBytes, gap] : layouts) {
      RasterFormat_t format = UyvyRaster(kStandard525);
      format.componentType = type;
      format.bufferFieldOrder = fieldOrder;
      Engine engine(format, kBitRate50, path);
      engine.SetEncodeRowBytes(rowBytes);
      engine.SetEncodeStartOffset(gap);
      // Comes after the row bytes and the offset on purpose: the frames match if those settings
      // outlast the call.
      engine.SetTentFilter(1);  // initialises the formatter again
      EXPECT_EQ(engine.Encode(Rearranged(picture, format, rowBytes, gap)), expected) << rowBytes;
    }
  }
}

}  // namespace
}  // namespace imx::test
