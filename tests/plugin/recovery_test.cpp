// A frame that fails part of the way through leaves no mark on the next, with no negotiation in
// between. Frames and formats that are refused outright are in refusals_test.cpp.
#include <algorithm>

#include "tests/plugin/loaded_plugin.h"
#include "tests/support/media.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

using Bytes = std::vector<uint8_t>;

class Recovery : public LoadedPlugin, public testing::WithParamInterface<const char*> {
 protected:
  // Its mapped lines pass through a work buffer that outlives the frame.
  const RasterFormat_t raster = NamedRaster(GetParam(), DF_SignalStandard_t::k525);
  const RunningPlugin plugin{host, library.Entries()};
  Session session{plugin};
  const CompInfo_t format = session.Format(raster.signalStandard, 30);
  const Bytes picture = Slopes(ShapeOf(raster, format).bytes, ShapeOf(raster, format).rowBytes);

  Bytes Run(const Bytes& input, uint32_t result = CM_ERR_NONE) {
    Bytes output(session.OutputBytes());
    EXPECT_EQ(session.Process(input, output), result);
    EXPECT_EQ(session.ErrorText().empty(), result == CM_ERR_NONE);
    return output;
  }
};

TEST_P(Recovery, FromAPictureTooDenseToFit) {
  ASSERT_EQ(session.ConfigureEncode(raster, format), CM_ERR_NONE);
  const Bytes fresh = Run(picture);
  Bytes noise(picture.size());
  Random random;
  for (uint8_t& byte : noise) byte = random.Between(0, 1) * 255;
  Run(noise, CM_ERR_BUFFER_OVERFLOW);
  EXPECT_TRUE(Run(picture) == fresh);
}

// The damaged frames bring matrices and coding options that the good one does not have.
TEST_P(Recovery, FromFramesCutShortOrOverwritten) {
  Bytes good(format.frameSize);
  Session encoder(plugin);
  ASSERT_EQ(encoder.ConfigureEncode(raster, format), CM_ERR_NONE);
  ASSERT_EQ(encoder.Process(picture, good), CM_ERR_NONE);
  ASSERT_EQ(session.ConfigureDecode(raster, format), CM_ERR_NONE);
  const Bytes fresh = Run(good);

  const Bytes other = ReadFixture("every-code-525-30.imx");
  for (const size_t place : {9, 90, 400, 5000, 30000}) {
    SCOPED_TRACE(place);
    Run({other.begin(), other.begin() + place}, CM_ERR_CODEC_FAILURE);
    EXPECT_TRUE(Run(good) == fresh);

    Bytes overwritten = other;
    std::fill_n(&overwritten[place], 300, 0xFF);
    Run(overwritten, CM_ERR_CODEC_FAILURE);
    EXPECT_TRUE(Run(good) == fresh);
  }
}

// In these two, samples share words or bytes, so that stale bits could show.
INSTANTIATE_TEST_SUITE_P(, Recovery, testing::Values("v210", "uyvy-8+2"));

}  // namespace
}  // namespace imx::test
