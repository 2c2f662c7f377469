// Components on threads of their own share nothing that changes. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <thread>

#include "host/session.h"
#include "tests/support/media.h"

namespace imx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// One of each family of formatters.
constexpr std::array kPixels = {"uyvy", "uyvy-8+2", "yuyv-2.14", "uyvy-float",
                                "v210", "bgra",     "argb-16",   "bgra-2.14"};

// All that one component gives in its life, for every raster family, starting with the given one.
std::array<Bytes, kPixels.size()> RunComponent(const RunningPlugin& plugin, size_t first) {
  Session session(plugin);
  const CompInfo_t format = session.Format(DF_SignalStandard_t::k525, 30);
  const Bytes frame = ReadFixture("every-code-525-30.imx");
  std::array<Bytes, kPixels.size()> outputs;
  for (size_t step = 0; step < kPixels.size(); ++step) {
    const size_t family = (first + step) % kPixels.size();
    const RasterFormat_t raster = NamedRaster(kPixels[family], format.signalStandard);
    EXPECT_EQ(session.ConfigureDecode(raster, format), CM_ERR_NONE);
    Bytes picture(session.OutputBytes());
    EXPECT_EQ(session.Process(std::span(frame).first(4000), picture), CM_ERR_CODEC_FAILURE);
    EXPECT_EQ(session.Process(frame, picture), CM_ERR_NONE);

    EXPECT_EQ(session.ConfigureEncode(raster, session.Format(format.signalStandard, 50)),
              CM_ERR_NONE);
    Bytes& output = outputs[family];
    output.resize(session.OutputBytes());
    EXPECT_EQ(session.Process(picture, output), CM_ERR_NONE);
    output.insert(output.end(), picture.begin(), picture.end());
  }
  return outputs;
}

TEST(Threads, EightComponentsAtOnceGiveTheBytesOfOne) {
  StandInHost host;  // without a listener, whose lock would put the threads in order
  const PluginLibrary library;
  const RunningPlugin plugin(host, library.Entries());
  // The threads go first, so that they also meet whatever is set up on first use.
  std::array<std::array<Bytes, kPixels.size()>, 8> outputs;
  {
    std::latch start(outputs.size());
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < outputs.size(); ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        outputs[i] = RunComponent(plugin, i / 2 * 2);  // in step with one, out of step with six
      });
    }
  }
  const auto alone = RunComponent(plugin, 0);
  for (size_t i = 0; i < outputs.size(); ++i) EXPECT_TRUE(outputs[i] == alone) << "thread " << i;
}

}  // namespace
}  // namespace imx::test
