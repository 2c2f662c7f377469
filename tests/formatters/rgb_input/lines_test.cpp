/*
 * Sends random rasters through UnpackLines and compares the planes with the integer model of the
 * same conversion. Unpack is the shared path: it lays the pixels out as raster bytes, sets a
 * formatter up, makes one call and returns what the planes then hold. Expected samples are built
 * in plane order, luma first and then the two chroma planes at even pixels, so the comparison also
 * fixes where each plane begins.
 */
#include <cstring>

#include "tests/formatters/rgb_input/ycbcr_model.h"

namespace imx::test {
namespace {

// Even, so that the chroma filter at pixel 36 still finds its right neighbour, 37. Not a multiple
// of 16, so a row ends in a group of 6 after the SIMD filter's restarts at 16 and 32.
constexpr size_t kWidth = 38;
constexpr size_t kHeight = 6;

// Into misaligned planes of exactly `samples`.
template <class Sample>
std::vector<Sample> Unpack(const RgbReader& reader, FormatterInfo_t info,
                           const std::vector<Rgb>& pixels, size_t samples, uint32_t end = kHeight,
                           int32_t expected = status::kOk) {
  info.lineSampleSize = sizeof(Sample) == 1 ? LineSampleSize::kByte : LineSampleSize::kWord;
  const GuardedBuffer raster(RasterBytes(reader.type, info.componentOrder, pixels), 1);
  const GuardedBuffer planes(samples * sizeof(Sample), 1);
  const auto formatter = reader.Make();
  formatter->Init(info);
  const MacroblockParams_t params;
  EXPECT_EQ(formatter->UnpackLines(raster.Data(), planes.Data(), 0, end, &params), expected);
  // Checked for refused calls too, so the pitch has to be known before any refusal. With 8-bit
  // BGRA it is 38 * 4 = 152 bytes.
  EXPECT_EQ(formatter->rowPitch, raster.Size() / kHeight);
  std::vector<Sample> result(samples);
  std::memcpy(result.data(), planes.Data(), planes.Size());
  return result;
}

// Takes off a 256th before rounding, so that full scale stays at 255 steps: 65535 gives 255 at 8
// bits and 1020 at 10, where CodeToDepth gives 256 and 1024.
int32_t ScaledToDepth(int32_t code, int depth) {
  const int32_t wide = code * (depth == 10 ? 4 : 1);
  return (wide - (wide >> 8) + 128) >> 8;
}

TEST(RgbLines, WordsAreExactAlongTheWholeRow) {
  Random random;
  ForEachReader(false, [&](const RgbReader& reader) {
    for (unsigned setting = 0; setting < 4; ++setting) {
      FormatterInfo_t info = RgbInfo(kWidth, kHeight);
      info.tentFilter = setting & 1;
      info.bitDepth = setting & 2 ? 10 : 8;
      info.lumaMax = info.chromaMax = (1 << info.bitDepth) - 1;
      const auto pixels = RandomPixels(reader.type, kWidth * kHeight, random);
      Samples expected;
      for (size_t c = 0; c < 3; ++c) {
        for (size_t i = 0; i < pixels.size(); i += c == 0 ? 1 : 2) {
          const Rgb* row = &pixels[i - i % kWidth];
          const int32_t scaled =
              ScaledToDepth(Converted(reader, info, row, c, i % kWidth), info.bitDepth);
          // Only the SIMD 2.14 reader scales words this way; the others follow the block model.
          // The limit comes before the shift by half the range, because the limits are unshifted
          // levels.
          expected.push_back(reader.type == Type::kUShort2_14 && !reader.portable
                                 ? Limit(info, c, scaled) - (1 << (info.bitDepth - 1))
                                 : ExactSample(reader, info, row, c, i % kWidth));
        }
      }
      EXPECT_EQ(Unpack<int16_t>(reader, info, pixels, expected.size()), expected) << setting;
    }
  });
}

TEST(RgbLines, BytesAreUnshiftedAndAveragedBeforeTheyAreLimited) {
  using enum DF_ChromaSubSampling_t;
  using LinePairs = std::vector<std::array<size_t, 2>>;
  constexpr std::array<size_t, 2> kSkipped{kHeight, kHeight};
  const LinePairs everyLine{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
  const LinePairs firstField{{0, 0}, {2, 2}, {4, 4}};
  const struct {
    std::vector<Type> types;
    DF_ChromaSubSampling_t source;
    bool frameOrder, fieldPlanes;
    uint32_t end;
    // Each pair names the two raster lines averaged into one plane row, and a pair of equal
    // numbers is a line by itself. A kSkipped row must keep the buffer's fill but still takes up
    // its place, so the rows after it do not move up.
    LinePairs luma, chroma;
  } cases[] = {
      {{kRgbTypes.begin(), kRgbTypes.end()}, k422, false, false, 6, everyLine, everyLine},
      {{kRgbTypes.begin(), kRgbTypes.end()},
       k420,
       false,
       false,
       6,
       everyLine,
       {{0, 2}, {1, 3}, {4, 5}}},
      {{kRgbTypes.begin(), kRgbTypes.end()},
       k420,
       true,
       false,
       6,
       everyLine,
       {{0, 1}, {2, 3}, {4, 5}}},
      {{Type::kUChar, Type::kUShort2_14}, k422, false, true, 6, firstField, firstField},
      {{Type::kUChar, Type::kUShort2_14},
       k420,
       false,
       true,
       4,
       {{0, 0}, {2, 2}, kSkipped},
       {{0, 2}}},
      {{Type::kShort, Type::kUShort10_6},
       k422,
       false,
       true,
       2,
       {{0, 0}, {1, 1}, kSkipped},
       {{0, 0}, kSkipped, kSkipped}},
  };
  Random random;
  for (const auto& test : cases) {
    for (const Type type : test.types) {
      const RgbReader reader{type, false};
      FormatterInfo_t info = RgbInfo(kWidth, kHeight);
      info.sourceFormat = test.source;
      info.fieldPlanes = test.fieldPlanes;
      if (test.frameOrder) info.fieldOrder = DF_BufferFieldOrder_t::kFrame;
      const auto pixels = RandomPixels(type, kWidth * kHeight, random);

      // Bytes are averaged in ten-bit steps. 8-bit rasters are rounded to 8 bits first and then
      // multiplied by 4, so they carry no finer fraction into the average.
      const auto tenBits = [&](size_t line, size_t c, size_t x) {
        const int32_t code = Converted(reader, info, &pixels[line * kWidth], c, x);
        if (type == Type::kUChar) return 4 * CodeToDepth(code, 8);
        return type == Type::kUShort10_6 ? CodeToDepth(code, 10) : ScaledToDepth(code, 10);
      };
      std::vector<uint8_t> expected;
      for (size_t c = 0; c < 3; ++c) {
        for (const auto& [a, b] : c == 0 ? test.luma : test.chroma) {
          for (size_t x = 0; x < kWidth; x += c == 0 ? 1 : 2) {
            // Limiting last matters: 1032 and 1000 average to 1016 and give 254, but with the
            // first cut to 255 * 4 = 1020 they would give 253. For a line paired with itself the
            // averaging step changes nothing.
            expected.push_back(
                a == kSkipped[0]
                    ? GuardedBuffer::kUntouched
                    : Limit(info, c, (((tenBits(a, c, x) + tenBits(b, c, x) + 1) >> 1) + 2) >> 2));
          }
        }
      }
      EXPECT_EQ(Unpack<uint8_t>(reader, info, pixels, expected.size(), test.end), expected)
          << "case " << &test - cases << ", type " << static_cast<int>(type);
    }
  }
}

TEST(RgbLines, BytesAreRefusedAtTenBitsOrBeyondThePlanes) {
  ForEachReader(false, [&](const RgbReader& reader) {
    const auto expectRefusal = [&](auto spoil) {
      FormatterInfo_t info = RgbInfo(kWidth, kHeight);
      spoil(info);
      // One sample of room is enough, because a refused call must not write; that byte has to keep
      // its fill.
      EXPECT_EQ(Unpack<uint8_t>(reader, info, std::vector<Rgb>(kWidth * kHeight), 1, kHeight,
                                status::kUnsupportedSampleSize)[0],
                GuardedBuffer::kUntouched);
    };
    expectRefusal([](auto& info) { info.bitDepth = 10; });
    // Three lines of luma leave room for one of chroma, and the call would give two.
    expectRefusal([](auto& info) {
      info.fieldPlanes = true;
      info.sourceFormat = DF_ChromaSubSampling_t::k420;
    });
  });
}

}  // namespace
}  // namespace imx::test
