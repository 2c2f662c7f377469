// RGB rasters for the readers' tests, and a way to read them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engines/factory/formatter_factory.h"
#include "tests/support/formatter_info.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/random.h"

namespace imx::test {

using Type = DF_ComponentType_t;
using Order = DF_ColorComponentOrder_t;
using Rgb = std::array<int32_t, 3>;
using Samples = std::vector<int16_t>;

inline constexpr std::array kRgbTypes{Type::kUChar, Type::kShort, Type::kUShort2_14,
                                      Type::kUShort10_6};
// Two untouched bytes of a GuardedBuffer read as one sample, -12851. It must agree with the
// buffer's fill, or the checks that nothing was written would fail.
inline constexpr int16_t kUnwritten = static_cast<int16_t>(0xCDCD);

// Now and then a component is at an end of its range, or of the part that 2.14 uses.
inline std::vector<Rgb> RandomPixels(Type type, size_t count, Random& random) {
  const bool fixedPoint = type == Type::kUShort2_14;
  const int32_t top = type == Type::kUChar ? 255 : fixedPoint ? 16384 : 65535;
  // One component in three is drawn from here. For 2.14 the list adds values below 0 and above 1.0
  // (16384), which the readers must clamp; for the other types it repeats 0 and top.
  const std::array ends{0, top, fixedPoint ? -32768 : 0, fixedPoint ? 32767 : top, top / 2};
  std::vector<Rgb> pixels(count);
  for (Rgb& pixel : pixels) {
    for (int32_t& v : pixel) {
      v = random.Between(0, 2) == 0 ? ends[random.Between(0, 4)] : random.Between(0, top);
    }
  }
  return pixels;
}

// Alpha is noise.
inline std::vector<uint8_t> RasterBytes(Type type, Order order, const std::vector<Rgb>& pixels) {
  std::vector<uint8_t> bytes;
  for (const auto& [r, g, b] : pixels) {
    const int32_t alpha = static_cast<int32_t>(bytes.size() * 4099);
    // BGRA also serves for orders not listed below, such as the kUyvy of the refusal tests, where
    // the content does not matter.
    std::vector components{b, g, r, alpha};
    if (order == Order::kArgb) components = {alpha, r, g, b};
    if (order == Order::kRgb) components = {r, g, b};
    if (order == Order::kBgr) components = {b, g, r};
    for (const int32_t v : components) {
      // Low byte first. A negative 2.14 value keeps its two's complement pattern: -32768 becomes
      // 0x00, 0x80.
      bytes.push_back(v & 255);
      if (type != Type::kUChar) bytes.push_back(v >> 8 & 255);
    }
  }
  return bytes;
}

struct RgbReader {
  Type type;
  bool portable;
  bool rgbBlocks = false;

  // Each call gives a new formatter that is not yet set up; the caller must run Init before it
  // will read.
  std::unique_ptr<CDCTInputFormatter> Make() const {
    CFormatterFactory factory;
    factory.SetUsePortable(portable);
    factory.rgbBlocks = rgbBlocks;
    return factory.CreateInputFormatter(type, DF_ColorSpace_t::kRgb);
  }

  // From a misaligned raster into `entries` samples, both of exact size.
  Samples Read(const FormatterInfo_t& info, const std::vector<Rgb>& pixels, size_t entries,
               const MacroblockParams_t& params = {}, uint32_t count = 1,
               int32_t expected = status::kOk) const {
    const GuardedBuffer raster(RasterBytes(type, info.componentOrder, pixels), 1);
    const GuardedBuffer blocks(entries * sizeof(int16_t));
    const auto formatter = Make();
    formatter->Init(info);
    EXPECT_EQ(formatter->ReadMacroblock(raster.Data(), blocks.Data<int16_t>(), 0, count, &params),
              expected);
    // Copied out even when the call was refused, so that a caller can compare the entries with
    // kUnwritten or the pad value.
    return {blocks.Data<int16_t>(), blocks.Data<int16_t>() + entries};
  }
};

// Runs the test on eight readers, four types in both forms. The trace names the reader in any
// failure reported from inside the test.
template <class Test>
void ForEachReader(bool rgbBlocks, Test test) {
  for (const Type type : kRgbTypes) {
    for (const bool portable : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "type " << static_cast<int>(type) << ", portable " << portable);
      test(RgbReader{type, portable, rgbBlocks});
    }
  }
}

}  // namespace imx::test
