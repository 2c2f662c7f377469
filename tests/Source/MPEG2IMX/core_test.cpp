// The engine's configuration, and what it answers when it cannot code a frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "tests/Source/MPEG2IMX/engine_harness.h"
#include "tests/support/guarded_buffer.h"

namespace {

// The engine allocates without exceptions. This many such allocations succeed, then one fails.
int allocationsBeforeFailure = -1;
// A negative count grants every request and stays as it is. From 2 the count goes to 1 and then 0
// over two grants, and the refusal that follows leaves it at -1, so later requests are granted
// again. A test that armed the count can therefore read a negative value as proof that the refusal
// took place.
bool Granted() { return allocationsBeforeFailure < 0 || allocationsBeforeFailure-- != 0; }

}  // namespace

// These replacements serve the whole test program, so arming the count also affects nothrow
// requests made outside the engine. A granted request goes on to the ordinary operator new, which
// keeps the ordinary operator delete the right match for it.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Granted() ? operator new(size) : nullptr;
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Granted() ? operator new[](size) : nullptr;
}
// Over-aligned arrays come through this overload and not the one above, so they need their own
// replacement to be counted.
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Granted() ? operator new[](size, alignment) : nullptr;
}

namespace imx::test {
namespace {

constexpr auto kEncode = CodecOperation_t::kEncode;
constexpr auto kDecode = CodecOperation_t::kDecode;
const RasterFormat_t kRaster = UyvyRaster(kStandard525);
const CompInfo_t kComp = CompressedFormat(kStandard525, kBitRate30);

// Sends a uniform picture through the encoder and checks that the last error repeats the result.
// Four times the UYVY row size leaves room for wider component types. The output buffer has the
// size of a 525-line frame at 30 Mb/s, so a caller that expects success must have set up that
// format.
int32_t EncodeGrey(MPEG2IMXCore& core) {
  static const Bytes grey(4 * kUyvyRowBytes * 608, 128);
  const GuardedBuffer frame(kComp.frameSize);
  const int32_t result = core.EncodeFrame(grey.data(), frame.Data());
  EXPECT_EQ(core.GetLastError(), result);
  return result;
}

// The expected numbers follow from each other. For 525 lines at 50 Mb/s, 50,000,000 / 8 * 1001 /
// 30000 is 208,541 bytes, rounded up to 51 * 4096 = 208,896 for the buffer. The bit budget is
// 104,768 below the frame's 1,668,328 bits (123,944 below for 625 lines), and the target is 99 %
// of the bit budget, rounded down.
TEST(Core, BudgetsFollowStandardAndRate) {
  using enum BitRateIndex;
  using enum DF_SignalStandard_t;
  const struct {
    DF_SignalStandard_t standard;
    BitRateIndex rate;
    std::array<int32_t, 4> budget;
    int32_t allocatorTarget;
  } cases[] = {
      {k525, k50, {208'541, 208'896, 1'563'560, 1'547'924}, 1'560'000},
      {k525, k40, {166'833, 167'936, 1'229'896, 1'217'597}, 1'248'000},
      {k525, k30, {125'125, 126'976, 896'232, 887'269}, 885'000},
      {k625, k50, {250'000, 253'952, 1'876'056, 1'857'295}, 1'867'000},
      {k625, k40, {200'000, 200'704, 1'476'056, 1'461'295}, 1'467'000},
      {k625, k30, {150'000, 151'552, 1'076'056, 1'065'295}, 1'067'000},
      {k625, kNone, {150'000, 151'552, 0, 0}, 0},
  };
  MPEG2IMXCore core(nullptr);
  for (const auto& [standard, rate, expected, allocatorTarget] : cases) {
    core.SetBitRate(rate);
    EXPECT_EQ(core.SetVideoStandard(standard), 0);
    EXPECT_EQ(core.GetBitRate(), rate);
    EXPECT_EQ(core.GetVideoStandard(), standard);
    // A reference, so the last check of the loop sees the target that SetRdBudget has written over
    // the 99 % one.
    const FrameBudget& budget = core.GetFrameBudget();
    EXPECT_EQ(
        (std::array{budget.frameSize, budget.bufferSize, budget.bitBudget, budget.targetBits}),
        expected);
    EXPECT_EQ(core.SetRdBudget(), rate == kNone ? MPEG2IMXCODEC_ERROR_UNSUPPORTED_BITRATE : 0);
    EXPECT_EQ(budget.targetBits, allocatorTarget);
  }
}

// A budget is worked out only for a standard and a rate together, and stays until both are set.
TEST(Core, ABudgetNeedsAStandardAndARate) {
  using enum BitRateIndex;
  using enum DF_SignalStandard_t;
  const auto budgetOf = [](const MPEG2IMXCore& core) {
    const FrameBudget& budget = core.GetFrameBudget();
    return std::array{budget.frameSize, budget.bufferSize, budget.bitBudget, budget.targetBits};
  };
  const std::array<int32_t, 4> at50{250'000, 253'952, 1'876'056, 1'857'295};
  MPEG2IMXCore core(nullptr);
  // A rate alone leaves the budget at zero; the standard set next completes the pair.
  core.SetBitRate(k50);
  EXPECT_EQ(budgetOf(core), (std::array<int32_t, 4>{}));
  EXPECT_EQ(core.SetVideoStandard(k625), 0);
  EXPECT_EQ(budgetOf(core), at50);

  // The refused standard also displaces k625, so the 30 Mb/s rate that follows has no standard to
  // go with and the budget stays as it was.
  EXPECT_EQ(core.SetVideoStandard(DF_SignalStandard_t{1}), -13);
  core.SetBitRate(k30);
  EXPECT_EQ(budgetOf(core), at50);
  core.SetBitRate(kNone);
  EXPECT_EQ(budgetOf(core), at50);
  // Now the standard is valid but the rate is kNone, so the budget is still the 625-line one until
  // a rate arrives.
  EXPECT_EQ(core.SetVideoStandard(k525), 0);
  EXPECT_EQ(budgetOf(core), at50);
  core.SetBitRate(k30);
  EXPECT_EQ(budgetOf(core), (std::array{125'125, 126'976, 896'232, 887'269}));
}

// The comparison covers all 50 bytes, so a text must be followed by zeros up to the end of the
// buffer. Codes beyond the table give an empty text. INT_MIN matters because its magnitude does
// not fit in an int, so plain negation would overflow.
TEST(Core, ErrorTextsFillTheirBuffer) {
  const std::pair<int32_t, std::string> cases[] = {
      {0, "MPEG2IMXCODEC SUCCESSFUL"},
      {MPEG2IMXCore(nullptr).GetLastError(), "MPEG2IMXCODEC ERROR NO INITIALIZATION"},
      {-17, "MPEG2IMXCODEC ERROR INVALID PARAMETER CODE"},
      {-5, "MPEG2IMXCODEC ERROR IN HUFFMAN_DECODE"},
      {-18, ""},
      {INT_MIN, ""},
      // A positive code reads the row of its magnitude.
      {2, "MPEG2IMXCODEC ERROR IN SEQUENCE"},
      {17, "MPEG2IMXCODEC ERROR INVALID PARAMETER CODE"},
      {18, ""},
      {INT_MAX, ""},
  };
  for (const auto& [code, expected] : cases) {
    const GuardedBuffer text(50);
    MPEG2IMXCore::GetErrorText(code, text.Data<char>());
    EXPECT_EQ(std::string(text.Data<char>(), 50), expected + std::string(50 - expected.size(), 0));
  }
}

TEST(Core, SettersAreSafeBeforeConfiguration) {
  MPEG2IMXCore core(nullptr);
  EXPECT_EQ(core.SetTentFilter(1), 0);
  core.SetEncodeRowBytes(1440);
  core.SetEncodeStartOffset(16);
  core.SetDecodeStartOffset(16);
  core.SetDecodeRowBytes(360);
  // The setters without a result report through GetLastError. A new core starts with an error
  // there, so the 0 shows that accepted calls replace it.
  EXPECT_EQ(core.GetLastError(), 0);
  core.SetDecodeRowBytes(359);
  EXPECT_EQ(core.GetLastError(), MPEG2IMXCODEC_ERROR_INVALID_ROWBYTES);
  EXPECT_EQ(core.SetTentFilter(2), MPEG2IMXCODEC_ERROR_INVALID_TENT_FILTER_FLAG);
  // The refused value 2 leaves the flag at the 1 that was accepted before.
  EXPECT_EQ(core.GetTentFilter(), 1u);
  EXPECT_TRUE(core.GetStuffToBufferSize());
  EXPECT_EQ(EncodeGrey(core), MPEG2IMXCODEC_ERROR_NO_INITIALIZATION);
}

// Some rasters are refused by Configure already, while others pass it and are refused only when a
// frame comes, so each case gives both results. The nonzero row sizes are one byte short of a
// packed row of 720 pixels: 1440 for UYVY, 1920 for V210, 5760 for float and 2880 for RGB.
TEST(Core, RefusesRastersThatItCannotEncode) {
  const struct {
    void (*change)(RasterFormat_t&);
    uint32_t rowBytes;
    int32_t configured;
    int32_t encoded;
  } cases[] = {
      {[](RasterFormat_t& r) { r.signalStandard = DF_SignalStandard_t::k720p; }, 0, -13, -7},
      {[](RasterFormat_t& r) { r.componentType = DF_ComponentType_t::kUCharInWord; }, 0, -7, -8},
      {[](RasterFormat_t& r) { r.bufferFieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly; }, 0, 0,
       -15},
      {[](RasterFormat_t& r) { r.resolution = DF_Resolution_t::kHalf; }, 0, 0, -15},
      {[](RasterFormat_t&) {}, 1439, 0, -14},
      {[](RasterFormat_t& r) { r.componentType = DF_ComponentType_t::kV210; }, 1919, 0, -14},
      {[](RasterFormat_t& r) { r.componentType = DF_ComponentType_t::kFloat; }, 5759, 0, -14},
      {[](RasterFormat_t& r) { r.colorSpace = DF_ColorSpace_t::kRgb; }, 2879, 0, -14},
  };
  // One engine serves all the cases, so each starts from the state that the refusal before it
  // left.
  Engine engine(kRaster, kBitRate30);
  for (const auto& [change, rowBytes, configured, encoded] : cases) {
    RasterFormat_t raster = kRaster;
    change(raster);
    EXPECT_EQ(engine.Configure(raster, kComp, kEncode), configured);
    engine.SetEncodeRowBytes(rowBytes);
    EXPECT_EQ(EncodeGrey(engine), encoded);
  }
  // The refusals must not have harmed the engine: given a valid raster, it encodes again.
  EXPECT_EQ(engine.Configure(kRaster, kComp, kEncode), 0);
  EXPECT_EQ(EncodeGrey(engine), 0);
}

// Each case starts from a fresh, working engine. After FreeBuffers, neither AllocateWorkBuffers
// nor Configure is enough alone; the next test shows that the two together, in that order, make
// encoding possible again.
TEST(Core, RefusesFramesOnceItsStateNoLongerFits) {
  const struct {
    void (*change)(MPEG2IMXCore&);
    int32_t encoded;
  } cases[] = {
      {[](MPEG2IMXCore& c) { c.FreeBuffers(); }, -7},
      {[](MPEG2IMXCore& c) { c.FreeBuffers(), c.AllocateWorkBuffers(); }, -7},
      {[](MPEG2IMXCore& c) { c.FreeBuffers(), c.Configure(kRaster, kComp, kEncode); }, -7},
      {[](MPEG2IMXCore& c) { c.SetVideoStandard(DF_SignalStandard_t{1}); }, -7},
      {[](MPEG2IMXCore& c) { c.SetVideoStandard(DF_SignalStandard_t::k625); }, -8},
      {[](MPEG2IMXCore& c) { c.Configure(kRaster, {.compressionId = 163}, kEncode); }, -8},
      {[](MPEG2IMXCore& c) { c.Configure(UyvyRaster(kStandard625), kComp, kDecode); }, -8},
      {[](MPEG2IMXCore& c) { c.AllocateWorkBuffersAndReset(); }, 0},
  };
  for (const auto& [change, encoded] : cases) {
    Engine engine(kRaster, kBitRate30);
    change(engine);
    EXPECT_EQ(EncodeGrey(engine), encoded);
  }
}

// Refuses the first allocation, then the second and so on, until a round gets through with none
// refused. A refused round must give an error, and the same core must then recover when both
// set-up calls are repeated.
TEST(Core, EveryRefusedAllocationIsAResultAndFramesNeedNone) {
  for (int granted = 0;; ++granted) {
    MPEG2IMXCore core(nullptr);
    // Armed after the constructor, so that only the set-up calls and the encoding below are
    // counted.
    allocationsBeforeFailure = granted;
    const int32_t allocated = core.AllocateWorkBuffers();
    const int32_t configured = core.Configure(kRaster, kComp, kEncode);
    // Read before the encoding, so that a request made while coding the frame cannot pass for one
    // refused in the set-up.
    const bool refused = allocationsBeforeFailure < 0;
    const int32_t encoded = EncodeGrey(core);
    const int unused = std::exchange(allocationsBeforeFailure, -1);
    if (!refused) {
      EXPECT_GT(granted, 3);
      EXPECT_EQ(encoded, 0);
      // In the first round without a refusal the set-up has used up exactly the granted count, so
      // 0 is left. A request during encoding would have been refused and left -1.
      EXPECT_EQ(unused, 0);
      break;
    }
    EXPECT_TRUE(allocated == 2 || configured == 2 || configured == -7) << granted;
    EXPECT_TRUE(encoded == -7 || encoded == -8) << granted;

    EXPECT_EQ(core.AllocateWorkBuffers(), 0);
    EXPECT_EQ(core.Configure(kRaster, kComp, kEncode), 0);
    EXPECT_EQ(EncodeGrey(core), 0);
  }
}

// The 525-line coefficient store is reported refused at once; the 625-line one is found missing.
TEST(Core, ARefusedStoreGivesTheResultOfItsStandard) {
  using enum DF_SignalStandard_t;
  const struct {
    DF_SignalStandard_t standard;
    int granted;  // allocations before the refused one: the store, then the macroblock arrays
    int32_t result;
  } cases[] = {
      {k525, 0, CM_ERR_OUT_OF_MEMORY}, {k625, 0, MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION},
      {k525, 1, CM_ERR_OUT_OF_MEMORY}, {k625, 1, CM_ERR_OUT_OF_MEMORY},
      {k625, 2, CM_ERR_OUT_OF_MEMORY},
  };
  for (const auto& [standard, granted, result] : cases) {
    // The engine is complete before the count is armed, and it is then set to the standard it
    // already has, so the counted requests are those of SetVideoStandard.
    Engine engine(UyvyRaster(standard == k525 ? kStandard525 : kStandard625), kBitRate30);
    allocationsBeforeFailure = granted;
    const int32_t set = engine.SetVideoStandard(standard);
    // A negative count shows that the refusal was reached. The exchange also lifts the limit for
    // what follows.
    const bool refused = std::exchange(allocationsBeforeFailure, -1) < 0;
    EXPECT_TRUE(refused);
    EXPECT_EQ(set, result) << granted;
    EXPECT_EQ(engine.GetLastError(), result);
    const Bytes grey(kUyvyRowBytes * 608, 128);
    // The buffer in EncodeGrey fits 525 lines at 30 Mb/s and is too small for 625, so this one
    // takes its size from the engine's own budget.
    const GuardedBuffer frame(engine.GetFrameBudget().bufferSize);
    EXPECT_EQ(engine.EncodeFrame(grey.data(), frame.Data()),
              MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION);
    // Setting the standard again allocates what was refused, with no new Configure.
    EXPECT_EQ(engine.SetVideoStandard(standard), 0);
    EXPECT_EQ(engine.EncodeFrame(grey.data(), frame.Data()), 0);
  }
}

// The 525-line store is refused before the budget of the new standard is set, the rest after it.
TEST(Core, ARefusedStoreLeavesTheBudgetOfTheStepThatRefusedIt) {
  using enum DF_SignalStandard_t;
  const auto budgetOf = [](const MPEG2IMXCore& core) {
    const FrameBudget& budget = core.GetFrameBudget();
    return std::array{budget.frameSize, budget.bufferSize, budget.bitBudget, budget.targetBits};
  };
  const std::array<int32_t, 4> at525{125'125, 126'976, 896'232, 887'269};
  const std::array<int32_t, 4> at625{150'000, 151'552, 1'076'056, 1'065'295};
  const struct {
    DF_SignalStandard_t standard;
    int granted;
    std::array<int32_t, 4> budget;
  } cases[] = {
      {k525, 0, at625}, {k525, 1, at525}, {k625, 0, at625}, {k625, 1, at625}, {k625, 2, at625},
  };
  for (const auto& [standard, granted, budget] : cases) {
    // Starting in the other standard lets an untouched budget be told from a new one: k525 refused
    // at its first request still shows a buffer of 151,552 bytes, but refused at its second it
    // shows 126,976.
    Engine engine(UyvyRaster(standard == k525 ? kStandard625 : kStandard525), kBitRate30);
    allocationsBeforeFailure = granted;
    EXPECT_NE(engine.SetVideoStandard(standard), 0);
    EXPECT_LT(std::exchange(allocationsBeforeFailure, -1), 0);
    EXPECT_EQ(budgetOf(engine), budget) << granted;
  }
}

TEST(Core, TheAllocatorWorksOnTheFrameEncodedLast) {
  Engine engine(kRaster, kBitRate30);
  EXPECT_EQ(EncodeGrey(engine), 0);
  RateDistortionAllocator allocator = engine.Allocator();
  EXPECT_EQ(allocator.AllocateQuantisersRd(), 1440);
  // An average of 52 bits for each of the 1440 macroblocks, 45 across and 32 down.
  EXPECT_EQ(allocator.state.finestScaleBits, 1440 * 52);
}

// The adjusters of a coding pass are called apart from the allocation, and need what it found: a
// dense frame lets a scale rise by up to 56 at a time at 30 Mb/s, not 4.
TEST(Core, AnAdjusterSeesTheFrameThatWasAllocated) {
  Engine engine(kRaster, kBitRate30);
  engine.Encode(Scene(kStandard525));
  RateDistortionAllocator allocating = engine.Allocator();
  allocating.AllocateQuantisersRd();
  // The step limit matters only for a dense frame, so without one the comparisons below would
  // prove nothing.
  ASSERT_GT(allocating.state.finestScaleBits, 2'400'000);
  // The bit budget for 525 lines at 30 Mb/s is 896,232, so this sum is already past it.
  allocating.state.actualBitsSum = 1'000'000;  // an overrun that leaves no macroblock any bits

  std::vector<int32_t> expected, adjusted;
  // One allocator object is kept for the whole pass, and the other is fetched anew for each
  // macroblock. Equal results show that what the allocation found outlasts the object that found
  // it.
  for (int mb = 0; mb < 1440; ++mb) {
    expected.push_back(allocating.AdjustMacroblockQuantiser(mb));
    adjusted.push_back(engine.Allocator().AdjustMacroblockQuantiser(mb));
  }
  EXPECT_EQ(adjusted, expected);
  EXPECT_EQ(engine.Allocator().state.finestScaleBits, allocating.state.finestScaleBits);

  // Without the frame's bits the same overrun raises the scales less, so the step limit counts.
  engine.Allocator().state.finestScaleBits = 0;
  std::vector<int32_t> limited;
  for (int mb = 0; mb < 1440; ++mb)
    limited.push_back(engine.Allocator().AdjustMacroblockQuantiser(mb));
  EXPECT_NE(limited, expected);
  // Together with the check that the lists differ, this means that at least one macroblock ends on
  // a lower scale and none on a higher one.
  for (int mb = 0; mb < 1440; ++mb) EXPECT_LE(limited[mb], expected[mb]) << mb;
}

}  // namespace
}  // namespace imx::test
