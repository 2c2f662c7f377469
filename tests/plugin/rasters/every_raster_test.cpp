// Every raster that the codec offers, both ways through the loaded library, in buffers of the exact
// size. One raster of each group is held against a model pixel by pixel; the others must then have
// the very same lines.
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "plugin/capability_tables.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/plugin/rasters/offered_rasters.h"
#include "tests/plugin/rasters/raster_model.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/media.h"

namespace imx::test {
namespace {

using enum CodecOperation_t;
using enum DF_BufferFieldOrder_t;
using enum DF_SignalStandard_t;

// Ridges within the RGB gamut, gentle enough to code well at every rate, yet so steep that no
// sample can pass for its neighbour.
Bytes Ridges(size_t lines) {
  const auto wave = [](int at, int period) { return std::abs(at % period - period / 2); };
  Bytes uyvy;
  for (int line = 0; line < static_cast<int>(lines); ++line) {
    for (int x = 0; x < 720; ++x) {
      uyvy.push_back(100 + (x % 2 == 0 ? wave(x + line, 106) : wave(x + 2 * line, 114)));
      uyvy.push_back(70 + 3 * wave(x, 34) + 3 * wave(line, 38));
    }
  }
  return uyvy;
}

RasterFormat_t CodedUyvy(const CompInfo_t& format) {
  RasterFormat_t raster = NamedRaster("uyvy", format.signalStandard);
  raster.rasterGeometry = DF_RasterGeometryType_t::kCoded;
  return raster;
}

bool Is(const CompInfo_t& format, DF_SignalStandard_t standard, uint32_t megabitsPerSecond) {
  return format.signalStandard == standard && format.bitRate == megabitsPerSecond * 1'000'000;
}

// These have the field DCT that our encoder never uses. Empty for most formats.
Bytes FrameWrittenElsewhere(const CompInfo_t& format) {
  if (Is(format, k525, 30)) return ReadFixture("every-code-525-30.imx");
  return Is(format, k625, 50) && HasMedia() ? ReadMedia("foreign-pan-625-50.imx") : Bytes();
}

Deviation ToleranceOf(const RasterFormat_t& pixels, const CompInfo_t& format) {
  // Reduced luma is really a low-pass, and at quarter size field DCT pairs other lines. At sharp
  // edges both are far from a plain mean.
  if (pixels.resolution != DF_Resolution_t::kFull)
    return FrameWrittenElsewhere(format).empty() ? Deviation{2.5, 0.5} : Deviation{128, 1.5};
  // Some writers' limits lie a step from those of the 8-bit one.
  if (pixels.colorSpace == DF_ColorSpace_t::kYCbCr601) return {1.1, 0.05};
  return {1.6, 0.3};
}

std::string Describe(const RasterFormat_t& raster) {
  return "field order " + std::to_string(static_cast<int>(raster.bufferFieldOrder)) +
         ", geometry " + std::to_string(static_cast<int>(raster.rasterGeometry));
}

class EveryRaster : public LoadedPlugin {
 protected:
  // Buffers are kept while their size holds, since fresh memory costs more than the coding.
  void Process(const Bytes& from, uint8_t fill) {
    EXPECT_EQ(from.size(), session.InputBytes());
    if (!input || input->Size() != from.size()) input.emplace(from.size(), 1);
    if (!output || output->Size() != session.OutputBytes())
      output.emplace(session.OutputBytes(), 16);
    std::memcpy(input->Data(), from.data(), from.size());
    std::memset(output->Data(), fill, output->Size());
    EXPECT_EQ(session.Process(input->Bytes(), output->Bytes()), CM_ERR_NONE) << Errors();
  }

  Bytes Encode(const RasterFormat_t& raster, const CompInfo_t& format, const Bytes& picture) {
    EXPECT_EQ(session.ConfigureEncode(raster, format), CM_ERR_NONE);
    Process(picture, ++lastFill);
    return output->Copy();
  }

  Bytes Decode(const RasterFormat_t& raster, const CompInfo_t& format, const Bytes& frame) {
    EXPECT_EQ(session.ConfigureDecode(raster, format), CM_ERR_NONE);
    Process(frame, ++lastFill);
    return output->Copy();
  }

  // A reduced picture comes a field at a time.
  Bytes DecodeEveryLine(RasterFormat_t pixels, const CompInfo_t& format, const Bytes& frame) {
    if (pixels.resolution == DF_Resolution_t::kFull) return Decode(pixels, format, frame);
    Bytes fields;
    for (const DF_BufferFieldOrder_t order : {kFirstFieldOnly, kSecondFieldOnly}) {
      pixels.bufferFieldOrder = order;
      const Bytes field = Decode(pixels, format, frame);
      fields.insert(fields.end(), field.begin(), field.end());
    }
    std::vector<size_t> rows(2 * LinesOf(pixels, format).size());
    for (size_t line = 0; line < rows.size(); ++line)
      rows[line] = line % 2 * rows.size() / 2 + line / 2;
    return Arrange(pixels, rows, fields, kDecode);
  }

  const RunningPlugin plugin{host, library.Entries()};
  Session session{plugin};
  std::optional<GuardedBuffer> input;
  std::optional<GuardedBuffer> output;
  uint8_t lastFill = 0;
};

class Decoding : public EveryRaster, public testing::WithParamInterface<RasterGroup> {
 protected:
  struct Reference {
    Bytes frame;
    Bytes uyvy;
  };

  const Reference& ReferenceOf(const CompInfo_t& format) {
    static std::map<uint32_t, Reference> byFrameSize;
    Reference& reference = byFrameSize[format.frameSize];
    if (reference.frame.empty()) {
      reference.frame = FrameWrittenElsewhere(format);
      if (reference.frame.empty())
        reference.frame = Encode(CodedUyvy(format), format, Ridges(2 * format.rasterHeight));
      reference.uyvy = Decode(CodedUyvy(format), format, reference.frame);
    }
    return reference;
  }
};

TEST_P(Decoding, GivesThePictureOfThe8BitDecodeWhateverTheBufferHeld) {
  const auto& [format, pixels, rasters] = GetParam();
  const auto& [frame, uyvy] = ReferenceOf(format);
  const Bytes coded = DecodeEveryLine(pixels, format, frame);
  const Deviation deviation = Compare(pixels, coded, uyvy);
  EXPECT_LE(deviation.largest, ToleranceOf(pixels, format).largest);
  EXPECT_LE(deviation.mean, ToleranceOf(pixels, format).mean);

  for (const RasterFormat_t& raster : rasters) {
    const Bytes expected = Arrange(raster, LinesOf(raster, format), coded, kDecode);
    ASSERT_EQ(session.ConfigureDecode(raster, format), CM_ERR_NONE) << Describe(raster);
    ASSERT_EQ(session.OutputBytes(), expected.size()) << Describe(raster);
    for (const uint8_t fill : {0x00, 0xFF}) {
      Process(frame, fill);
      EXPECT_EQ(std::memcmp(output->Data(), expected.data(), expected.size()), 0)
          << Describe(raster);
    }
  }
}

class Encoding : public EveryRaster, public testing::WithParamInterface<RasterGroup> {};

TEST_P(Encoding, CodesTheLinesOfTheRasterAndBlackForTheRest) {
  const auto& [format, pixels, rasters] = GetParam();
  const Bytes uyvy = Ridges(2 * format.rasterHeight);
  const Bytes coded = Paint(pixels, uyvy);
  const Bytes whole = Encode(pixels, format, coded);
  const Deviation deviation =
      Compare(CodedUyvy(format), Decode(CodedUyvy(format), format, whole), uyvy);
  EXPECT_LE(deviation.largest, 4);
  EXPECT_LE(deviation.mean, 0.25);

  std::map<DF_RasterGeometryType_t, Bytes> expected{{pixels.rasterGeometry, whole}};
  for (const RasterFormat_t& raster : rasters) {
    const std::vector<size_t> lines = LinesOf(raster, format);
    if (!expected.contains(raster.rasterGeometry)) {
      std::vector<size_t> kept(2 * format.rasterHeight, SIZE_MAX);
      for (const size_t line : lines) {
        if (line < kept.size()) kept[line] = line;
      }
      expected[raster.rasterGeometry] =
          Encode(pixels, format, Arrange(pixels, kept, coded, kEncode));
    }
    EXPECT_TRUE(Encode(raster, format, Arrange(raster, lines, coded, kEncode)) ==
                expected[raster.rasterGeometry])
        << Describe(raster);
  }
}

INSTANTIATE_TEST_SUITE_P(, Decoding, testing::ValuesIn(ServedRasters(kDecode)),
                         testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(, Encoding, testing::ValuesIn(ServedRasters(kEncode)),
                         testing::PrintToStringParamName());

// At each of three rates and two standards: nine layouts of a frame, and six of one field.
TEST(OfferedRasters, AreAllRun) {
  const auto count = [](std::span<const FormatPair_t> pairs) {
    size_t rasters = 0;
    for (const RasterGroup& group : OfferedRasters(pairs)) rasters += group.rasters.size();
    return rasters;
  };
  EXPECT_EQ(count(EncodePairTable), 6u * 9 * 13);
  EXPECT_EQ(count(DecodePairTable), 6u * (9 * 20 + 6 * 16));
}

// These are pictures that `Decoding` proves right. Float is left out: its writer uses the
// processor's estimate of a reciprocal.
TEST_F(EveryRaster, DecodesToTheSameBytesInEveryBuild) {
  const Bytes frame = ReadFixture("every-code-525-30.imx");
  uint64_t checksum = 0xCBF29CE484222325;  // FNV-1a
  for (const auto& [format, pixels, rasters] : ServedRasters(kDecode)) {
    if (!Is(format, k525, 30) || pixels.componentType == DF_ComponentType_t::kFloat) continue;
    for (const uint8_t byte : DecodeEveryLine(pixels, format, frame))
      checksum = (checksum ^ byte) * 0x100000001B3;
  }
  EXPECT_EQ(checksum, 0x879AA842D535AE21);
}

}  // namespace
}  // namespace imx::test
