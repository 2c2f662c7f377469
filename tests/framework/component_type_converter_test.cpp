/*
 * Feeds small hand-made pixel blocks through ComponentTypeConverter and compares the bytes and
 * result codes with worked values. The tables hold Conversion records; Run copies one into a fresh
 * converter, converts between guarded buffers and returns the destination, having checked the
 * result code and, on a failure, that nothing was written. V210 packing is compared with a pattern
 * that the test builds itself, sample by sample.
 */
#include "framework/component_type_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "platform/result_codes.h"
#include "tests/support/guarded_buffer.h"

namespace imx::test {
namespace {

using enum DF_ComponentType_t;
using Order = DF_ColorComponentOrder_t;
using Space = DF_ColorSpace_t;
using Bytes = std::vector<uint8_t>;

struct Conversion {
  DF_ComponentType_t from;
  DF_ComponentType_t to;
  // These defaults fill what a table row leaves out, but an explicit {} in a row gives the enum's
  // zero value instead. So a row with {} for the space can be refused where the same row without
  // it succeeds.
  Order order = Order::kUyvy;
  Space space = Space::kYCbCr601;
  bool toRgb = false;
  uint32_t width = 2;
  DF_BufferFieldOrder_t fields = DF_BufferFieldOrder_t::kInterleaved;

  // A conversion that fails must leave the destination alone.
  Bytes Run(const Bytes& source, size_t size, uint32_t result = CM_ERR_NONE) const {
    ComponentTypeConverter converter;
    converter.sourceType = from;
    converter.destinationType = to;
    converter.componentOrder = order;
    converter.colorSpace = space;
    converter.width = width;
    converter.fieldOrder = fields;
    const GuardedBuffer input(source, 1);
    const GuardedBuffer output(size, 1);
    EXPECT_EQ(converter.Convert(input.Data(), input.Size(), output.Data(), size, toRgb), result);
    if (result != CM_ERR_NONE) {
      EXPECT_EQ(output.Copy(), Bytes(size, GuardedBuffer::kUntouched));
    }
    return output.Copy();
  }
};

// Writes each value as 16 bits, low byte first: -8192 is 0xE000 and becomes 0x00, 0xE0. Higher
// bits are dropped, so signed and unsigned samples share the helper.
Bytes Words(std::initializer_list<int> values) {
  Bytes bytes;
  for (const int value : values) {
    bytes.push_back(value & 0xFF);
    bytes.push_back(value >> 8 & 0xFF);
  }
  return bytes;
}

TEST(ComponentTypeConverter, GivesTheWorkedValuesAndNeedsAllOfBothBuffers) {
  const Bytes red{90, 81, 240, 16};  // and a black pixel with the same chroma
  // Two rows of four samples, whose low bits take one byte a row. Interleaved, these are bytes 0
  // and 1; with separate fields they are bytes 0 and 5, each ahead of its own field. The expected
  // output lacks just these.
  const Bytes planes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Narrowing cuts off the low byte without rounding, so 0x12FF gives 0x12. From 2.14, chroma 0
  // gives 127 and luma 0 gives 15, though the opposite direction turns 128 and 16 into 0, and
  // 32767 is clamped to 255. To 2.14, chroma 16 is (16 - 128) * 16384 / 224 = -8192. Widening RGB
  // to kShort multiplies by 257, while alpha is replaced by full scale: an alpha of 1 becomes
  // 65535.
  const struct {
    Conversion conversion;
    Bytes source;
    Bytes expected;
  } cases[] = {
      {{kShort, kUChar}, Words({0x12FF, 0xAB00}), {0x12, 0xAB}},
      {{kUShort10_6, kUChar}, Words({0x12C0, 0xAB00}), {0x12, 0xAB}},
      {{kUShort2_14, kUChar}, Words({0, 0, 32767, 16384}), {127, 15, 255, 234}},
      {{kUShort2_14, kUChar, Order::kYuyv}, Words({0, 0, -32768, 8192}), {15, 127, 0, 239}},
      {{kUShort2_14, kUChar, Order::kBgra, Space::kRgb}, Words({16384, 8192, -1}), {255, 127, 0}},
      {{k10Bit2_8, kUChar}, planes, {2, 3, 4, 5, 6, 7, 8, 9}},
      {{.from = k10Bit2_8, .to = kUChar, .fields = DF_BufferFieldOrder_t::kFirstThenSecond},
       planes,
       {1, 2, 3, 4, 6, 7, 8, 9}},
      {{kUChar, kUShort10_6}, {1, 2, 3, 4}, Words({256, 512, 768, 1024})},
      {{kUChar, kShort, Order::kArgb, Space::kRgb}, {1, 2, 3, 4}, Words({65535, 514, 771, 1028})},
      {{kUChar, kUShort2_14}, {16, 16, 240, 235}, Words({-8192, 0, 8192, 16384})},
      {{kUChar, kUShort2_14, Order::kYuyv}, {16, 128, 16, 255}, Words({0, 0, 0, 9289})},
      {{kUChar, kUShort2_14, Order::kBgra, Space::kRgb},
       {1, 2, 3, 4},
       Words({64, 128, 192, 16384})},
      {{kUChar, kUChar, Order::kArgb, {}, true}, red, {255, 235, 16, 15, 255, 170, 0, 0}},
      {{kUChar, kShort, Order::kBgra, {}, true},
       red,
       Words({15 * 257, 16 * 257, 235 * 257, 65535, 0, 0, 170 * 257, 65535})},
      {{kUChar, kUShort2_14, Order::kArgb, {}, true},
       red,
       Words({16384, 235 * 64, 16 * 64, 15 * 64, 16384, 170 * 64, 0, 0})},
  };
  for (const auto& [conversion, source, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(expected));
    EXPECT_EQ(conversion.Run(source, expected.size()), expected);
    // From 8 bits the destination is made one byte short, otherwise the source is. A short source
    // yields the same code as a short destination.
    if (conversion.from == kUChar) {
      conversion.Run(source, expected.size() - 1, CM_ERR_DESTINATION_TOO_SMALL);
    } else {
      conversion.Run({source.begin(), source.end() - 1}, expected.size(),
                     CM_ERR_DESTINATION_TOO_SMALL);
    }
  }
}

TEST(ComponentTypeConverter, PacksAndUnpacksV210RowsThatEndAnywhereInAGroup) {
  constexpr size_t kPitch = 128;
  for (const uint32_t width : {12u, 14u, 16u}) {
    Bytes pixels(2 * 2 * width);
    std::iota(pixels.begin(), pixels.end(), 170);
    // Words that no sample reaches keep this filler, and the comparison below spans both whole
    // pitches, so packing must leave the rest of each row alone.
    std::vector<uint32_t> expected(2 * kPitch / 4, 0xCDCDCDCD);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const size_t sample = i % (2 * width);
      // Three 10-bit samples share a word, the first in the lowest bits. Sample 5 goes to word 1,
      // multiplied by 4 and shifted by 20. The first sample of a word also clears the filler, so a
      // word that is only partly used ends in zero bits.
      uint32_t& word = expected[i / (2 * width) * kPitch / 4 + sample / 3];
      word = (sample % 3 == 0 ? 0 : word) | pixels[i] * 4 << sample % 3 * 10;
    }

    const Conversion pack{.from = kUChar, .to = kV210, .width = width};
    const Conversion unpack{.from = kV210, .to = kUChar, .width = width};
    Bytes packed = pack.Run(pixels, 2 * kPitch);
    EXPECT_EQ(std::memcmp(packed.data(), expected.data(), packed.size()), 0);
    EXPECT_EQ(unpack.Run(packed, pixels.size()), pixels);
    EXPECT_EQ(ComponentTypeConverter::PackV210Row(pixels.data(), packed.data(), width),
              width % 6 * 5);

    pack.Run(pixels, 2 * kPitch - 1, CM_ERR_DESTINATION_TOO_SMALL);
    unpack.Run(Bytes(kPitch), pixels.size(), CM_ERR_DESTINATION_TOO_SMALL);
  }
}

TEST(ComponentTypeConverter, NeverReportsSuccessWithoutWriting) {
  const struct {
    Conversion conversion;
    uint32_t result;
  } cases[] = {
      {{kUChar, kUChar}, CM_ERR_NOT_SUPPORTED},
      {{kUChar, kFloat}, CM_ERR_NOT_SUPPORTED},
      {{kV210, kShort}, CM_ERR_NOT_SUPPORTED},
      {{kShort, kUChar, Order::kBgra, {}, true}, CM_ERR_NOT_SUPPORTED},
      {{kUChar, kUShort10_6, Order::kBgra, {}, true}, CM_ERR_NOT_SUPPORTED},
      {{kUChar, kUShort2_14, Order::kUyvy, Space::kSingleComponent}, CM_ERR_NOT_SUPPORTED},
      {{kUShort2_14, kUChar, Order::kUyvy, {}}, CM_ERR_NOT_SUPPORTED},
      {{kUChar, kUShort2_14, Order::kArgb}, CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {{kUShort2_14, kUChar, Order::kArgb}, CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {{kUChar, kV210, Order::kYuyv}, CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {{kV210, kUChar, Order::kYuyv}, CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {{kUChar, kUChar, Order::kRgb, {}, true}, CM_ERR_UNSUPPORTED_COMPONENT_ORDER},
      {{.from = k10Bit2_8, .to = kUChar, .fields = {}}, CM_ERR_UNSUPPORTED_FIELD_ORDER},
      {{.from = kUChar, .to = kV210, .width = 0}, CM_ERR_INVALID_PARAMETER},
      {{.from = kV210, .to = kUChar, .width = 3}, CM_ERR_INVALID_PARAMETER},
      {{kUChar, kUChar, Order::kBgra, {}, true, 0}, CM_ERR_INVALID_PARAMETER},
      {{kUChar, kUChar, Order::kBgra, {}, true, 200}, CM_ERR_DESTINATION_TOO_SMALL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // The row with a width of 200 needs 400 source bytes and 800 destination bytes for one line,
    // more than the 256 and 128 given here.
    c.conversion.Run(Bytes(256), 128, c.result);
  }
  // An empty destination is an invalid parameter rather than one that is too small, although this
  // conversion is supported.
  Conversion{kShort, kUChar}.Run(Bytes(4), 0, CM_ERR_INVALID_PARAMETER);

  // From 8 bits to 8 bits nothing needs writing only where the pixels already are.
  ComponentTypeConverter converter;
  converter.sourceType = converter.destinationType = kUChar;
  Bytes pixels{1, 2, 3, 4};
  EXPECT_EQ(converter.Convert(pixels.data(), 4, pixels.data(), 4, false), CM_ERR_NONE);
  EXPECT_EQ(pixels, (Bytes{1, 2, 3, 4}));
}

}  // namespace
}  // namespace imx::test
