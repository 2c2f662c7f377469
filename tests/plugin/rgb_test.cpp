/*
 * Sends 525-line pictures at 30 Mb/s through the loaded plug-in in RGB layouts and checks what
 * comes back. Encode and Decode first configure the one shared session, then hand over to Process,
 * which sizes its output from that configuration, so the order matters. One test takes a picture
 * to RGB and back and compares it with the start; the other compares single-field decodes with
 * rows picked out of a two-field decode.
 */
#include <array>
#include <string_view>

#include "tests/plugin/loaded_plugin.h"
#include "tests/support/media.h"

namespace imx::test {
namespace {

using Bytes = std::vector<uint8_t>;
using enum DF_BufferFieldOrder_t;

constexpr std::string_view kRgbPixels[] = {"bgra", "argb-16", "bgra-10.6", "argb-2.14"};
constexpr size_t kLines = 512;

// Whole coded pictures of 525 lines at 30 Mb/s.
class RgbRasters : public LoadedPlugin {
 protected:
  Bytes Encode(std::string_view pixels, const Bytes& picture) {
    EXPECT_EQ(session.ConfigureEncode(Raster(pixels, kInterleaved), format), CM_ERR_NONE);
    return Process(picture);
  }

  Bytes Decode(std::string_view pixels, const Bytes& frame,
               DF_BufferFieldOrder_t order = kInterleaved) {
    EXPECT_EQ(session.ConfigureDecode(Raster(pixels, order), format), CM_ERR_NONE);
    return Process(frame);
  }

 private:
  RasterFormat_t Raster(std::string_view pixels, DF_BufferFieldOrder_t order) const {
    RasterFormat_t raster = NamedRaster(pixels, format.signalStandard);
    raster.rasterGeometry = DF_RasterGeometryType_t::kCoded;
    raster.bufferFieldOrder = order;
    return raster;
  }

  Bytes Process(const Bytes& input) {
    Bytes output(session.OutputBytes());
    EXPECT_EQ(session.Process(input, output), CM_ERR_NONE);
    return output;
  }

  // The order of these members matters: the session is built on the plug-in, and the format comes
  // from the session.
  const RunningPlugin plugin{host, library.Entries()};
  Session session{plugin};
  const CompInfo_t format = session.Format(DF_SignalStandard_t::k525, 30);
};

TEST_F(RgbRasters, CarryAColouredPictureThroughEveryFamily) {
  constexpr size_t kRowBytes = 1440;
  constexpr std::array kTopLeft{100, 70, 150, 70};  // Cb Y Cr Y
  // Every macroblock is flat, so that coding loses next to nothing.
  Bytes picture(kLines * kRowBytes);
  for (size_t i = 0; i < picture.size(); ++i) {
    // Luma climbs by 3 every 16 rows, from 70 to 70 + 31 * 3 = 163, and chroma by 1 every 96
    // bytes, which are 48 pixels or three macroblocks, so Cb ends at 114.
    picture[i] = kTopLeft[i % 4] + (i % 2 != 0 ? i / kRowBytes / 16 * 3 : i % kRowBytes / 96);
  }
  const Bytes frame = Encode("uyvy", picture);

  for (const std::string_view pixels : kRgbPixels) {
    const Bytes again = Decode("uyvy", Encode(pixels, Decode(pixels, frame)));
    ASSERT_EQ(again.size(), picture.size());
    for (size_t i = 0; i < picture.size(); ++i) {
      // 2.14 is written with 16 to 235 as its range, and read with 0 to 256.
      const bool luma = i % 2 != 0;
      // A luma of 70 becomes (70 - 16) * 256 / 219, about 63, and a Cb of 100 becomes about 95.
      const double stretched = (picture[i] - (luma ? 16 : 128)) * 256.0 / 219 + (luma ? 0 : 128);
      ASSERT_NEAR(again[i], pixels.ends_with("2.14") ? stretched : picture[i], 2)
          << pixels << ", byte " << i;
    }
  }
}

TEST_F(RgbRasters, OneFieldHoldsEverySecondRowOfTheFrame) {
  const Bytes frame = ReadFixture("every-code-525-30.imx");
  for (const std::string_view pixels : kRgbPixels) {
    const Bytes both = Decode(pixels, frame);
    const size_t rowBytes = both.size() / kLines;
    for (const auto& [order, firstRow] : {std::pair{kFirstFieldOnly, 0}, {kSecondFieldOnly, 1}}) {
      Bytes expected;
      for (size_t row = firstRow; row < kLines; row += 2) {
        const auto start = both.begin() + row * rowBytes;
        expected.insert(expected.end(), start, start + rowBytes);
      }
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both buffers.
      EXPECT_TRUE(Decode(pixels, frame, order) == expected) << pixels << ", row " << firstRow;
    }
  }
}

}  // namespace
}  // namespace imx::test
