// The engine on a heap that refuses every request.

#include <gtest/gtest.h>

#include <array>

#include "tests/Source/MPEG2IMX/engine_harness.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/watched_heap.h"

namespace imx::test {
namespace {

// The 525-line store answers before the budget of the new standard is set, however many arrays
// are refused with it; the 625-line one only after.
TEST(RefusedHeap, AStandardKeepsTheBudgetOfTheStepThatRefusedItsStore) {
  using enum DF_SignalStandard_t;
  const std::array<int32_t, 4> at625{150'000, 151'552, 1'076'056, 1'065'295};
  const struct {
    const VideoStandard& configured;
    DF_SignalStandard_t standard;
    std::array<int32_t, 4> budget;
  } cases[] = {
      {kStandard625, k525, at625},
      {kStandard525, k625, at625},
  };
  for (const auto& [configured, standard, budget] : cases) {
    Engine engine(UyvyRaster(configured), kBitRate30);
    g_heap = kRefusingHeap;
    const int32_t set = engine.SetVideoStandard(standard);
    const int64_t requests = g_heap.requests;
    g_heap = {};
    SCOPED_TRACE(static_cast<int>(standard));
    EXPECT_GT(requests, 1);
    EXPECT_EQ(set, CM_ERR_OUT_OF_MEMORY);
    EXPECT_EQ(engine.GetLastError(), CM_ERR_OUT_OF_MEMORY);
    EXPECT_EQ(engine.GetVideoStandard(), standard);
    const FrameBudget& kept = engine.GetFrameBudget();
    EXPECT_EQ((std::array{kept.frameSize, kept.bufferSize, kept.bitBudget, kept.targetBits}),
              budget);

    const Bytes grey(kUyvyRowBytes * 608, 128);
    const GuardedBuffer frame(kept.bufferSize);
    EXPECT_EQ(engine.EncodeFrame(grey.data(), frame.Data()),
              MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION);
  }
}

}  // namespace
}  // namespace imx::test
