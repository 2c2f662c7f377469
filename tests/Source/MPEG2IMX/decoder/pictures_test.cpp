// Whole frames through the engine, into rasters of exactly the stated size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Source/MPEG2IMX/core.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/instruction_sets.h"
#include "tests/support/media.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

using enum DF_BufferFieldOrder_t;
using Bytes = std::vector<uint8_t>;

constexpr size_t kRow = 1440;
constexpr size_t kLines = 512;

class Decoding : public testing::TestWithParam<CodePath> {
 protected:
  // For `format` as it stands, with packed rows.
  void Configure() {
    CompInfo_t comp;
    comp.compressionId = kCompressionIdImx30;
    comp.chromaSubSampling = DF_ChromaSubSampling_t::k422;
    comp.frameSize = frame.size();
    ASSERT_EQ(core.AllocateWorkBuffers(), 0);
    ASSERT_EQ(core.Configure(format, comp, CodecOperation_t::kDecode), 0);
    core.SetDecodeRowBytes(0);
    core.SetDecodeStartOffset(0);
  }

  Bytes Decode(size_t rasterBytes = kLines * kRow, int32_t expectedResult = 0) {
    const GuardedBuffer input(frame, 3);
    const GuardedBuffer raster(rasterBytes, 4);
    EXPECT_EQ(core.DecodeFrame(input.Data(), raster.Data()), expectedResult);
    EXPECT_EQ(core.GetLastError(), expectedResult);
    return raster.Copy();
  }

  std::span<const uint8_t> Head(size_t bytes) const { return {frame.data(), bytes}; }

  Bytes DecodeInterleaved() {
    Configure();
    return Decode();
  }

  void ExpectRefusal(int32_t result) {
    EXPECT_TRUE(Decode(kLines * kRow, result) == Bytes(kLines * kRow, GuardedBuffer::kUntouched));
  }

  void ExpectPicture(const Bytes& expected, int tolerance) {
    Configure();
    const Bytes picture = Decode(expected.size());
    int worst = 0;
    double squares = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const int error = std::clamp<int>(picture[i], 1, 254) - std::clamp<int>(expected[i], 1, 254);
      worst = std::max(worst, std::abs(error));
      squares += error * error;
    }
    EXPECT_LE(worst, tolerance);
    EXPECT_GE(10 * std::log10(255.0 * 255 * expected.size() / squares), 53);
  }

  MPEG2IMXCore core{nullptr, GetParam()};
  Bytes frame = ReadFixture("every-code-525-30.imx");
  RasterFormat_t format{.colorSpace = DF_ColorSpace_t::kYCbCr601,
                        .colorComponentOrder = DF_ColorComponentOrder_t::kUyvy,
                        .resolution = DF_Resolution_t::kFull,
                        .signalStandard = DF_SignalStandard_t::k525,
                        .componentType = DF_ComponentType_t::kUChar,
                        .bufferFieldOrder = kInterleaved};
};

INSTANTIATE_TEST_SUITE_P(BothPaths, Decoding,
                         testing::Values(CodePath::kPortable, CodePath::kSimd));

// Copies every second line of an interleaved picture, from `firstLine` on.
void PlaceField(const Bytes& picture, size_t firstLine, uint8_t* rows, size_t pitch,
                size_t count = kLines / 2) {
  for (size_t row = 0; row < count; ++row) {
    std::copy_n(&picture[(firstLine + 2 * row) * kRow], kRow, rows + row * pitch);
  }
}

TEST_P(Decoding, EveryCodeGivesTheStandardsPicture) {
  ExpectPicture(ReadFixture("every-code-525-30.expected.uyvy"), 2);
}

TEST_P(Decoding, FramesOfAnotherEncoderGiveTheStandardsPicture) {
  SKIP_WITHOUT_MEDIA();
  frame = ReadMedia("foreign-coffee-525-30.imx");
  ExpectPicture(ReadMedia("foreign-coffee-525-30.expected.uyvy"), 5);
  frame = ReadMedia("foreign-pan-625-50.imx");
  format.signalStandard = DF_SignalStandard_t::k625;
  ExpectPicture(ReadMedia("foreign-pan-625-50.expected.uyvy"), 5);
}

TEST_P(Decoding, EachFieldOrderHoldsTheMatchingLines) {
  constexpr size_t kPitch = kRow + 20;
  constexpr size_t kGap = 52;
  const Bytes picture = DecodeInterleaved();
  const std::pair<DF_BufferFieldOrder_t, std::vector<size_t>> kStoredFields[] = {
      {kFirstThenSecond, {0, 1}}, {kSecondThenFirst, {1, 0}},  {kFirstFieldOnly, {0}},
      {kSecondFieldOnly, {1}},    {kFrameOddThenEven, {1, 0}}, {kFrameOddOnly, {1}}};
  for (const auto& [order, fields] : kStoredFields) {
    constexpr size_t kFieldBytes = kLines / 2 * kPitch + kGap;
    Bytes expected(fields.size() * kFieldBytes - kGap - (kPitch - kRow), GuardedBuffer::kUntouched);
    for (size_t i = 0; i < fields.size(); ++i) {
      PlaceField(picture, fields[i], &expected[i * kFieldBytes], kPitch);
    }
    format.bufferFieldOrder = order;
    Configure();
    core.SetDecodeRowBytes(kPitch);
    core.SetDecodeStartOffset(kGap);
    EXPECT_TRUE(Decode(expected.size()) == expected) << static_cast<int>(order);
  }

  format.bufferFieldOrder = kFrame;
  EXPECT_TRUE(DecodeInterleaved() == picture);
}

// The mean difference between a reduced UYVY picture and one field of the full one, scaled down:
// luma by averaging, chroma by picking.
double ReductionError(const Bytes& reduced, const Bytes& picture, size_t field, size_t divisor) {
  double sum = 0;
  for (size_t i = 0; i < reduced.size(); ++i) {
    const size_t byte = i % (kRow / divisor);
    const uint8_t* line = &picture[(i / (kRow / divisor) * divisor + field) * kRow];
    double expected = byte % 2 == 0 ? line[byte / 4 * 4 * divisor + byte % 4] : 0;
    for (size_t n = 0; byte % 2 != 0 && n < divisor * divisor / 2; ++n) {
      const size_t pixel = byte / 2 * divisor + n % divisor;
      expected += line[n / divisor * 2 * kRow + 2 * pixel + 1] * 2.0 / (divisor * divisor);
    }
    sum += std::abs(reduced[i] - expected);
  }
  return sum / reduced.size();
}

TEST_P(Decoding, ReducedSizesHoldTheirFieldScaledDown) {
  const Bytes picture = DecodeInterleaved();
  for (const int divisor : {2, 4}) {
    for (const size_t field : {0, 1}) {
      format.resolution = DF_Resolution_t{divisor};
      format.bufferFieldOrder = field == 0 ? kFirstFieldOnly : kSecondFieldOnly;
      Configure();
      const Bytes reduced = Decode(picture.size() / divisor / divisor);
      EXPECT_LT(ReductionError(reduced, picture, field, divisor), 0.6) << divisor << field;
      EXPECT_GT(ReductionError(reduced, picture, 1 - field, divisor), 20) << divisor << field;
    }
  }
}

// Sample n of a v210 row. Each six pixels are four little-endian words, each word three samples of
// 10 bits from its lowest bit: Cb0 Y0 Cr0, Y1 Cb1 Y2, Cr1 Y3 Cb2, Y4 Cr2 Y5.
uint32_t V210Sample(const uint8_t* row, size_t n) {
  return Load<uint32_t>(row + n / 3 * 4) >> (n % 3 * 10) & 1023;
}

TEST_P(Decoding, TenBitRastersHoldTheSamePicture) {
  constexpr size_t kPitch = kRow + 32;
  const Bytes picture = DecodeInterleaved();

  format.componentType = DF_ComponentType_t::kV210;
  Configure();
  const Bytes words = Decode(kLines * 1920);
  for (size_t i = 0; i < picture.size(); ++i) {
    // 1,920 bytes a row hold 720 pixels exactly, so the rows run on as one.
    ASSERT_NEAR(V210Sample(words.data(), i) / 4.0, picture[i], 1) << i;
  }

  // Each field is its 2-bit plane and then its 8-bit plane.
  Bytes planes(kLines * kPitch * 5 / 4, GuardedBuffer::kUntouched);
  for (const size_t field : {0, 1}) {
    uint8_t* twoBitPlane = &planes[field * planes.size() / 2];
    for (size_t row = 0; row < kLines / 2; ++row) {
      std::fill_n(twoBitPlane + row * kPitch / 4, kRow / 4, 0);
    }
    PlaceField(picture, field, twoBitPlane + kLines / 2 * kPitch / 4, kPitch);
  }
  format.componentType = DF_ComponentType_t::k10Bit2_8;
  format.bufferFieldOrder = kFirstThenSecond;
  Configure();
  core.SetDecodeRowBytes(kPitch);
  const Bytes decoded = Decode(planes.size());
  for (size_t i = 0; i < planes.size(); ++i) {
    // A decoded sample has no low bits, unless it was limited to 1019.
    const bool twoBitRow = i % (planes.size() / 2) < planes.size() / 10 && planes[i] == 0;
    ASSERT_EQ(twoBitRow ? (decoded[i] ^ decoded[i] >> 1) & 0x55 : decoded[i], planes[i]) << i;
  }
}

// Whole groups of 48 pixels, in 128 bytes each.
size_t V210RowBytesOf(size_t width) { return (width + 47) / 48 * 128; }

// The samples of a v210 picture that are not four times those of the UYVY one, within the 2 that
// rounding to 8 bits can lose. The 8-bit writers limit to 1 and 254, so both are held to 4 and 1016
// first. Reports the first few.
size_t SamplesApart(const Bytes& words, const Bytes& bytes, size_t width) {
  const size_t uyvyRow = 2 * width;
  const size_t v210Row = V210RowBytesOf(width);
  size_t apart = 0;
  for (size_t row = 0; row < bytes.size() / uyvyRow; ++row) {
    for (size_t n = 0; n < uyvyRow; ++n) {
      const int expected = std::clamp(4 * bytes[row * uyvyRow + n], 4, 1016);
      const int sample = std::clamp<int>(V210Sample(&words[row * v210Row], n), 4, 1016);
      if (std::abs(sample - expected) <= 2) continue;
      if (apart++ < 3) {
        ADD_FAILURE() << "row " << row << " sample " << n << ": " << sample << " for " << expected;
      }
    }
  }
  return apart;
}

// Both come from the same reduced inverse DCT, however that arranges the lines of a block.
TEST_P(Decoding, ReducedTenBitRastersHoldTheEightBitPictureOfTheirSize) {
  std::vector<std::pair<Bytes, const VideoStandard*>> frames{{frame, &kStandard525}};
  // Mostly field DCT.
  if (HasMedia()) frames.emplace_back(ReadMedia("foreign-pan-625-50.imx"), &kStandard625);
  const std::vector<InstructionSet> instructionSets =
      GetParam() == CodePath::kSimd
          ? std::vector(std::begin(kInstructionSets), std::end(kInstructionSets))
          : std::vector{InstructionSet::kAvx2};
  for (const InstructionSet instructions : instructionSets) {
    const InstructionSetLimit limit(instructions);
    for (const auto& [coded, standard] : frames) {
      frame = coded;
      format.signalStandard = standard->signalStandard;
      for (const int divisor : {2, 4}) {
        const size_t width = kCodedWidth / divisor;
        // At quarter size a row stands for two lines of its field.
        const size_t rows = standard->codedHeight / std::max(divisor, 2);
        for (const auto order : {kFirstFieldOnly, kSecondFieldOnly}) {
          SCOPED_TRACE(testing::Message() << "instructions " << static_cast<int>(instructions)
                                          << " lines " << standard->codedHeight << " divisor "
                                          << divisor << " order " << static_cast<int>(order));
          format.resolution = DF_Resolution_t{divisor};
          format.bufferFieldOrder = order;
          format.componentType = DF_ComponentType_t::kUChar;
          Configure();
          const Bytes bytes = Decode(rows * 2 * width);
          format.componentType = DF_ComponentType_t::kV210;
          Configure();
          const Bytes words = Decode(rows * V210RowBytesOf(width));
          EXPECT_EQ(SamplesApart(words, bytes, width), 0u);
        }
      }
    }
  }
}

TEST_P(Decoding, LinesOutsideAPartialRangeAreNotWritten) {
  const Bytes picture = DecodeInterleaved();
  format.bufferFieldOrder = kSecondThenFirst;
  Configure();
  core.SetDecodeStartOffset(100);
  core.SetFieldLineRange(14, 250, 11, 253);

  // The raster begins at line 11 of field 2; line 14 of field 1 is a field and three lines on.
  Bytes expected((256 + 3 + 237) * kRow + 100, GuardedBuffer::kUntouched);
  PlaceField(picture, 2 * 10 + 1, expected.data(), kRow, 243);
  PlaceField(picture, 2 * 13, &expected[(256 + 3) * kRow + 100], kRow, 237);
  EXPECT_TRUE(Decode(expected.size()) == expected);

  core.SetFieldLineRange(1, 257, 0, 256);
  ExpectRefusal(-15);
}

TEST_P(Decoding, APartialRangeMovesTheEightBitPlanesButNotTheTwoBitOnes) {
  constexpr size_t kTwoBitPlane = kLines / 2 * kRow / 4;
  constexpr size_t kField = 5 * kTwoBitPlane;
  format.componentType = DF_ComponentType_t::k10Bit2_8;
  format.bufferFieldOrder = kFirstThenSecond;
  Configure();
  const Bytes whole = Decode(2 * kField);

  // Lines 5 to 250 of each field.
  Bytes expected(whole.size(), GuardedBuffer::kUntouched);
  for (const size_t field : {size_t{0}, kField}) {
    const size_t twoBitRows = field + 4 * kRow / 4;
    std::copy_n(&whole[twoBitRows], 246 * kRow / 4, &expected[twoBitRows]);
    std::copy_n(&whole[field + kTwoBitPlane + 4 * kRow], 246 * kRow,
                &expected[field + kTwoBitPlane]);
  }
  core.SetFieldLineRange(5, 250, 5, 250);
  EXPECT_TRUE(Decode(expected.size()) == expected);

  core.SetFieldLineRange(5, 250, 4, 250);
  ExpectRefusal(-15);
}

TEST_P(Decoding, RefusesWhatWouldNotFitBeforeWritingAnything) {
  ExpectRefusal(-8);

  Configure();
  for (const int32_t rowBytes : {1439, -1440}) {
    core.SetDecodeRowBytes(rowBytes);
    ExpectRefusal(-14);
  }
  core.FreeBuffers();
  ExpectRefusal(-7);

  format.signalStandard = DF_SignalStandard_t::k625;
  Configure();
  ExpectRefusal(-3);

  format.signalStandard = DF_SignalStandard_t::k525;
  format.resolution = DF_Resolution_t::kHalf;
  Configure();
  ExpectRefusal(-15);

  format.colorSpace = DF_ColorSpace_t::kSingleComponent;
  EXPECT_EQ(core.Configure(format, {}, CodecOperation_t::kDecode), -7);
  ExpectRefusal(-8);
}

TEST_P(Decoding, SurvivesTruncatedAndDamagedFramesAndThenDecodesAsBefore) {
  const Bytes picture = DecodeInterleaved();
  const GuardedBuffer raster(picture.size());
  Random random;

  const size_t used = frame.rend() - std::find_if(frame.rbegin(), frame.rend(),
                                                  [](uint8_t byte) { return byte != 0; });
  for (size_t size = 0; size < used;
       size += size < 700 ? 1 : std::max<size_t>((used - size) / 2, 1)) {
    const GuardedBuffer fragment(Head(size));
    ASSERT_EQ(core.DecodeFrame(fragment.Data(), raster.Data(), size), -3) << size;
  }

  for (int round = 0; round < 200; ++round) {
    const GuardedBuffer damaged(Head(random.Between(1, 5000)));
    for (int hits = random.Between(1, 8); hits > 0; --hits) {
      const int32_t at = random.Between(0, damaged.Size() - 1);
      const auto burst = damaged.Bytes().subspan(at, std::min<size_t>(damaged.Size() - at, hits));
      random.Fill(burst, 0, round % 2 != 0 ? 255 : 1);
    }
    ASSERT_NE(core.DecodeFrame(damaged.Data(), raster.Data(), damaged.Size()), 0);
  }
  EXPECT_TRUE(Decode() == picture);
}

// Mends the seams of an 8-bit RGB raster 720 pixels wide that holds two lines of field 1, a gap of
// one line, and one line of field 2.
void MendSeams(uint8_t* raster, DF_ColorComponentOrder_t order) {
  DecodeOutputLayout layout;
  ASSERT_EQ(layout.Describe(raster,
                            {.colorSpace = DF_ColorSpace_t::kRgb,
                             .colorComponentOrder = order,
                             .resolution = DF_Resolution_t::kFull,
                             .signalStandard = DF_SignalStandard_t::k525,
                             .componentType = DF_ComponentType_t::kUChar,
                             .bufferFieldOrder = kFirstThenSecond},
                            {0, 2880, {{{8, 9}, {8, 8}}}}),
            0);
  LegaliseRgbLines(layout);
}

TEST(LegaliseRgbLines, SharesChromaAcrossEachSeamOfTheLinesInRange) {
  using Pixel = std::array<uint8_t, 4>;
  // Red beside blue keeps its luma of 76, with Cb (-44 + 130) / 2 and Cr (130 - 21 + 1) / 2.
  for (const auto& [order, red, blue, mixed] :
       {std::tuple{DF_ColorComponentOrder_t::kBgra, Pixel{0, 0, 255, 7}, Pixel{255, 0, 0, 7},
                   Pixel{150, 24, 151, 7}},
        {DF_ColorComponentOrder_t::kArgb, {7, 255, 0, 0}, {7, 0, 0, 255}, {7, 151, 24, 150}}}) {
    // Two lines of field 1, a gap of one line, and one line of field 2.
    std::vector<Pixel> raster(5 * 720);
    for (size_t i = 0; i < raster.size(); ++i) raster[i] = i % 2 != 0 ? red : blue;
    std::vector<Pixel> expected = raster;
    for (const size_t row : {0, 1, 3}) {
      for (size_t x = 15; x < 719; x += 16) expected[row * 720 + x] = mixed;
    }

    MendSeams(raster.data()->data(), order);
    EXPECT_TRUE(raster == expected);
  }
}

// Saturated colours side by side drive every component of the mixed pixel past 0 or 255.
TEST(LegaliseRgbLines, ClipsTheMixedPixelToEightBits) {
  using Pixel = std::array<uint8_t, 4>;  // B, G, R, A
  const auto q14 = [](double value) { return static_cast<int>(std::lround(value * 16384)); };
  const auto shifted = [](int64_t value) { return static_cast<int>((value + 8192) >> 14); };
  int clipped = 0;
  for (int left = 0; left < 8; ++left) {
    for (int right = 0; right < 8; ++right) {
      const auto colour = [](int bits) {
        return Pixel{uint8_t(bits & 1 ? 255 : 0), uint8_t(bits & 2 ? 255 : 0),
                     uint8_t(bits & 4 ? 255 : 0), 9};
      };
      std::vector<Pixel> raster(5 * 720);  // laid out as above
      for (size_t x = 0; x < raster.size(); ++x) raster[x] = colour(x % 16 == 15 ? left : right);

      // BT.601 at video levels, as the seam mends it: the left pixel's luma and the pair's chroma.
      const auto of = [&](const Pixel& p, double r, double g, double b) {
        return shifted(int64_t{q14(r)} * p[2] + int64_t{q14(g)} * p[1] + int64_t{q14(b)} * p[0]);
      };
      const Pixel l = colour(left), r = colour(right);
      const int y = of(l, 0.299, 0.587, 0.114);
      const auto mean = [](int own, int other) { return (own + other + (own > 0)) >> 1; };
      const int cb = mean(shifted(-2828 * l[2] - 5551 * l[1] + 8379 * l[0]),
                          shifted(-2828 * r[2] - 5551 * r[1] + 8379 * r[0]));
      const int cr = mean(shifted(8379 * l[2] - 7016 * l[1] - 1363 * l[0]),
                          shifted(8379 * r[2] - 7016 * r[1] - 1363 * r[0]));
      const std::array<int, 3> exact{y + shifted(28384 * cb),
                                     y - shifted(5512 * cb) - shifted(11439 * cr),
                                     y + shifted(22458 * cr)};
      Pixel mixed{0, 0, 0, 9};
      for (int c = 0; c < 3; ++c) {
        mixed[c] = static_cast<uint8_t>(std::clamp(exact[c], 0, 255));
        clipped += exact[c] != mixed[c];
      }

      MendSeams(raster.data()->data(), DF_ColorComponentOrder_t::kBgra);
      for (const size_t x : {15, 720 + 719 - 16, 3 * 720 + 15 + 16 * 20}) {
        EXPECT_EQ(raster[x], mixed) << left << " beside " << right;
        EXPECT_EQ(raster[x + 1], r);
      }
    }
  }
  EXPECT_GT(clipped, 20);
}

}  // namespace
}  // namespace imx::test
