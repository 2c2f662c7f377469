// What the output formatters do when their line buffers cannot be allocated.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engines/factory/formatter_factory.h"
#include "tests/support/formatter_info.h"
#include "tests/support/random.h"
#include "tests/support/watched_heap.h"
#include "tests/support/ycbcr_raster_model.h"

namespace imx::test {
namespace {

constexpr uint16_t kWidth = 32;

std::unique_ptr<CDCTOutputFormatter> Make(bool portable, bool tenBitLines) {
  CFormatterFactory factory;
  factory.SetUsePortable(portable);
  return factory.CreateOutputFormatter(DF_ComponentType_t::k10Bit2_8, DF_Resolution_t::kFull,
                                       tenBitLines, DF_ColorSpace_t::kYCbCr601);
}

int32_t InitWithoutMemory(CDCTOutputFormatter& formatter, const FormatterInfo_t& info) {
  g_heap = kRefusingHeap;
  const int32_t result = formatter.Init(info);
  const int64_t refused = g_heap.requests;
  g_heap = {};
  EXPECT_GT(refused, 0) << "Init asked for no memory";
  return result;
}

// Two lines of 10-bit words, into a raster of two rows.
std::vector<uint8_t> PackTwoLines(CDCTOutputFormatter& formatter, const FormatterInfo_t& info) {
  Random random;
  alignas(16) std::array<uint16_t, 2 * kWidth> luma;
  alignas(16) std::array<uint16_t, kWidth> cb, cr;
  random.Fill(luma, 0, 1023);
  random.Fill(cb, 0, 1023);
  random.Fill(cr, 0, 1023);
  const YCbCrRasterModel raster(DF_ComponentType_t::k10Bit2_8, info);
  const std::vector<uint8_t> untouched = raster.buffer.Copy();
  MacroblockParams_t params = raster.At(0, 0);
  EXPECT_EQ(formatter.PackLines(luma.data(), cb.data(), cr.data(), params.position, 0, 2, &params),
            status::kOk);
  EXPECT_NE(raster.buffer.Copy(), untouched);
  return raster.buffer.Copy();
}

// The 10-bit-line packers of 8+2-bit rasters have line buffers and never use them; every other
// formatter that has them reports their loss.
TEST(LineBuffers, LeaveTheTenBitPackersOf8Plus2BitRastersReadyWithoutThem) {
  const FormatterInfo_t info = EngineFormatterInfo(kWidth, 2);
  for (const bool portable : {true, false}) {
    SCOPED_TRACE(portable ? "portable" : "SIMD");
    EXPECT_EQ(InitWithoutMemory(*Make(portable, false), info), status::kOutOfMemory);

    const auto refused = Make(portable, true);
    ASSERT_EQ(InitWithoutMemory(*refused, info), status::kOk);
    const auto granted = Make(portable, true);
    ASSERT_EQ(granted->Init(info), status::kOk);
    EXPECT_EQ(PackTwoLines(*refused, info), PackTwoLines(*granted, info));
  }
}

}  // namespace
}  // namespace imx::test
