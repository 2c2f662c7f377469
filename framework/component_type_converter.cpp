/*
 * Converts picture samples between 8-bit codes and wider forms: 16-bit words, 2.14 fixed point,
 * v210 words and planes that keep the low bits apart. Convert stores the buffers and their sizes
 * in members, then picks one routine by the source and destination types; one side is always
 * 8-bit. The routines read those members, so Convert has to run first, and they check sizes and
 * component order before they write. Color conversion exists in one direction, from 8-bit 4:2:2 to
 * RGB.
 */
#include "framework/component_type_converter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "engines/lanes.h"
#include "platform/result_codes.h"

namespace imx {
namespace {

using enum DF_ComponentType_t;
using Order = DF_ColorComponentOrder_t;

constexpr uint16_t kOpaque = 65535;
// 1.0 in 2.14 fixed point.
constexpr uint16_t kOpaque2_14 = 16384;
constexpr uint32_t kV210SamplesPerWord = 3;
constexpr uint32_t kV210SampleBits = 10;

// index counts 16-bit words, not bytes. The cast keeps the low 16 bits, so a negative value is
// stored in two's complement.
void StoreWord(uint8_t* words, size_t index, int64_t value) {
  Store(words + 2 * index, static_cast<uint16_t>(value));
}

// An 8-bit code in the given form of RGB sample.
constexpr int32_t Widen(int32_t code, DF_ComponentType_t form) {
  // For code 255 the three forms give 65280, 65535 and 16320, so only kShort reaches the top of
  // its range.
  switch (form) {
    case kUShort10_6: return code * 256;
    case kShort: return code * 257;
    case kUShort2_14: return code * 64;
    default: return code;
  }
}

// R, G and B at video levels: 14-bit fixed point, with the chroma offsets folded into the addends.
std::array<int32_t, 3> ToRgb(int32_t y, int32_t cb, int32_t cr) {
  // The addends also carry the rounding: with neutral chroma of 128 the red term is 22458 * 128 -
  // 2866432 = 8192, half of 16384. Green and blue come to 8192 too, so a gray pixel keeps its y in
  // all three. The clamp catches colors that lie outside RGB.
  const auto level = [y](int32_t chromaTerm) {
    return std::clamp((16384 * y + chromaTerm) >> 14, 0, 255);
  };
  return {level(22458 * cr - 2866432), level(2177920 - 5512 * cb - 11439 * cr),
          level(28384 * cb - 3624960)};
}

}  // namespace

uint32_t ComponentTypeConverter::Convert(const uint8_t* from, uint32_t fromSize, uint8_t* to,
                                         uint32_t toSize, bool colorConvert) {
  if (from == nullptr || to == nullptr || fromSize == 0 || toSize == 0) {
    return CM_ERR_INVALID_PARAMETER;
  }
  source = from;
  sourceSize = fromSize;
  destination = to;
  destinationSize = toSize;

  if (sourceType == kUChar) {
    if (colorConvert) return Uchar422ToRgb(destinationType);
    switch (destinationType) {
      // There is nothing to convert, which is a success only if the pixels are in place already.
      case kUChar: return from == to ? CM_ERR_NONE : CM_ERR_NOT_SUPPORTED;
      case kUShort2_14: return UcharToShort2_14();
      case kV210: return Uchar422ToV210();
      default: return Uchar8To16(destinationType);
    }
  }
  if (colorConvert || destinationType != kUChar) return CM_ERR_NOT_SUPPORTED;
  switch (sourceType) {
    case kShort:
    case kUShort10_6: return HighByteToUchar();
    case kUShort2_14: return Short2_14ToUchar();
    case k10Bit2_8: return CopyPlanes();
    case kV210: return V210ToUchar422();
    default: return CM_ERR_NOT_SUPPORTED;
  }
}

uint32_t ComponentTypeConverter::Uchar8To16(DF_ComponentType_t form) const {
  if (form != kUShort10_6 && form != kShort) return CM_ERR_NOT_SUPPORTED;
  // Halving the destination size avoids doubling sourceSize, which could wrap in 32 bits.
  if (destinationSize / 2 < sourceSize) return CM_ERR_DESTINATION_TOO_SMALL;
  for (uint32_t i = 0; i < sourceSize; ++i) StoreWord(destination, i, Widen(source[i], form));
  // The loop has converted the alpha samples like the others; this overwrites them with full
  // opacity, whatever the source held.
  if (colorSpace == DF_ColorSpace_t::kRgb) SetAlpha(kOpaque);
  return CM_ERR_NONE;
}

uint32_t ComponentTypeConverter::UcharToShort2_14() const {
  const bool rgb = colorSpace == DF_ColorSpace_t::kRgb;
  if (!rgb && !IsYCbCr(colorSpace)) return CM_ERR_NOT_SUPPORTED;
  if (!rgb && !IsPixelPairOrder(componentOrder)) return CM_ERR_UNSUPPORTED_COMPONENT_ORDER;
  if (destinationSize / 2 < sourceSize) return CM_ERR_DESTINATION_TOO_SMALL;

  for (uint32_t i = 0; i < sourceSize; ++i) {
    // 64 bits are needed: 240 * 9586944 is 2300866560, more than an int32_t can hold.
    const int64_t code = source[i];
    if (rgb) {
      StoreWord(destination, i, Widen(source[i], kUShort2_14));
    } else if (IsLuma(i)) {
      // Code 16 leaves 2169, which shifts to 0; code 235 leaves 67110777, which shifts to 16384.
      StoreWord(destination, i, (code * 306432 - 4900743) >> 12);  // 16..235 to 0..1
    } else {
      StoreWord(destination, i, (code * 9586944 - 1227067392) >> 17);  // 16..240 to -0.5..0.5
    }
  }
  if (rgb) SetAlpha(kOpaque2_14);
  return CM_ERR_NONE;
}

uint32_t ComponentTypeConverter::Uchar422ToV210() const {
  if (componentOrder != Order::kUyvy) return CM_ERR_UNSUPPORTED_COMPONENT_ORDER;
  if (!HasWholePixelPairs()) return CM_ERR_INVALID_PARAMETER;
  const uint64_t rowSamples = uint64_t{width} * 2;
  // The division drops an incomplete last row.
  const uint64_t rows = sourceSize / rowSamples;
  const uint64_t pitch = V210RowBytes(width);
  if (rows == 0 || destinationSize < rows * pitch) return CM_ERR_DESTINATION_TOO_SMALL;

  for (uint64_t row = 0; row < rows; ++row) {
    PackV210Row(source + row * rowSamples, destination + row * pitch, width);
  }
  return CM_ERR_NONE;
}

// Fills each word from the low bits up with three 10-bit slots; the extra shift by 2 puts the
// 8-bit code at the top of its slot. Missing samples in the last word stay zero. The result is the
// number of bits used in that word, or 0 if it is full: 4 pixels are 8 samples, 8 % 3 leaves 2, so
// 20.
uint32_t ComponentTypeConverter::PackV210Row(const uint8_t* from, uint8_t* to, uint32_t pixels) {
  const size_t samples = size_t{pixels} * 2;
  for (size_t first = 0; first < samples; first += kV210SamplesPerWord, to += sizeof(uint32_t)) {
    uint32_t word = 0;
    for (size_t slot = 0; slot < kV210SamplesPerWord && first + slot < samples; ++slot) {
      word |= uint32_t{from[first + slot]} << (slot * kV210SampleBits + 2);
    }
    Store(to, word);
  }
  return samples % kV210SamplesPerWord * kV210SampleBits;
}

uint32_t ComponentTypeConverter::Uchar422ToRgb(DF_ComponentType_t form) const {
  if (form != kUChar && form != kShort && form != kUShort2_14) return CM_ERR_NOT_SUPPORTED;
  if (!IsRgbWithAlphaOrder(componentOrder)) return CM_ERR_UNSUPPORTED_COMPONENT_ORDER;
  if (!HasWholePixelPairs()) return CM_ERR_INVALID_PARAMETER;
  // Counts whole rows only: 20 bytes at width 4 are 10 pixels, of which 8 are converted.
  const uint64_t pixels = uint64_t{sourceSize / 2 / width} * width;
  if (pixels == 0 || destinationSize < pixels * 4 * BytesPerSample(form)) {
    return CM_ERR_DESTINATION_TOO_SMALL;
  }

  // Widen would give 16320 for 2.14, short of 1.0, so that form takes its own constant.
  const int32_t alpha = form == kUShort2_14 ? kOpaque2_14 : Widen(255, form);
  for (uint64_t x = 0; x < pixels; ++x) {
    // Two pixels share four bytes: pixels 2 and 3 both take their chroma from bytes 4 and 6, and
    // their luma from bytes 5 and 7.
    const uint8_t* pair = source + x / 2 * 4;
    const auto [r, g, b] = ToRgb(source[2 * x + 1], pair[0], pair[2]);
    std::array pixel{alpha, Widen(r, form), Widen(g, form), Widen(b, form)};
    // The pixel is built with alpha first; reversed, it becomes B, G, R, A.
    if (componentOrder == Order::kBgra) std::ranges::reverse(pixel);
    for (size_t i = 0; i < pixel.size(); ++i) {
      if (form == kUChar) {
        destination[4 * x + i] = static_cast<uint8_t>(pixel[i]);
      } else {
        StoreWord(destination, 4 * x + i, pixel[i]);
      }
    }
  }
  return CM_ERR_NONE;
}

uint32_t ComponentTypeConverter::HighByteToUchar() const {
  if (sourceSize / 2 < destinationSize) return CM_ERR_DESTINATION_TOO_SMALL;
  // Keeps the second byte of each word and drops the first without rounding. destinationSize sets
  // the count, so a longer source is allowed.
  for (uint32_t i = 0; i < destinationSize; ++i) destination[i] = source[2 * i + 1];
  return CM_ERR_NONE;
}

uint32_t ComponentTypeConverter::Short2_14ToUchar() const {
  if (sourceSize / 2 < destinationSize) return CM_ERR_DESTINATION_TOO_SMALL;
  const bool fullRange =
      colorSpace == DF_ColorSpace_t::kRgb || colorSpace == DF_ColorSpace_t::kSingleComponent;
  if (!fullRange && !IsYCbCr(colorSpace)) return CM_ERR_NOT_SUPPORTED;
  if (!fullRange && !IsPixelPairOrder(componentOrder)) return CM_ERR_UNSUPPORTED_COMPONENT_ORDER;

  for (uint32_t i = 0; i < destinationSize; ++i) {
    const int32_t sample = Load<int16_t>(source + 2 * i);
    // On the 16-bit scale: 0..1 to the full range or to 16..235, and -0.5..0.5 to 16..240.
    const int32_t word = fullRange   ? (sample * 65535 + 8192) >> 14
                         : IsLuma(i) ? (sample * 219 + 0x40020) >> 6
                                     : (sample * 7 + 0x10001) >> 1;
    // 2.14 samples can lie below 0 or above 1.0, hence the clamp. In full range 16384 gives 65535
    // and then 255; larger samples end at 255 as well, and negative ones at 0. The cast drops the
    // fraction.
    destination[i] = static_cast<uint8_t>(std::clamp(word, 0, 65535) / 65535.0 * 255.0);
  }
  return CM_ERR_NONE;
}

uint32_t ComponentTypeConverter::V210ToUchar422() const {
  if (componentOrder != Order::kUyvy) return CM_ERR_UNSUPPORTED_COMPONENT_ORDER;
  if (!HasWholePixelPairs()) return CM_ERR_INVALID_PARAMETER;
  const uint64_t rowSamples = uint64_t{width} * 2;
  const uint64_t rows = destinationSize / rowSamples;
  const uint64_t pitch = V210RowBytes(width);
  if (rows == 0 || sourceSize < rows * pitch) return CM_ERR_DESTINATION_TOO_SMALL;

  for (uint64_t row = 0; row < rows; ++row) {
    for (uint64_t i = 0; i < rowSamples; ++i) {
      // Sample 4 is in the word at byte 4, since 4 / 3 is 1, and is shifted down by 12. The cast
      // cuts off the neighboring samples, and the two low bits of the sample are lost.
      const auto word = Load<uint32_t>(source + row * pitch + i / kV210SamplesPerWord * 4);
      destination[row * rowSamples + i] =
          static_cast<uint8_t>(word >> (i % kV210SamplesPerWord * kV210SampleBits + 2));
    }
  }
  return CM_ERR_NONE;
}

uint32_t ComponentTypeConverter::CopyPlanes() const {
  if (sourceSize < uint64_t{destinationSize} * 5 / 4) return CM_ERR_DESTINATION_TOO_SMALL;
  if (LayoutOf(fieldOrder) == FieldLayout::kUnknown) return CM_ERR_UNSUPPORTED_FIELD_ORDER;

  const size_t blocks = HasSeparateFields(fieldOrder) ? 2 : 1;
  // In each block the low bits come first and take a quarter of the space of the high bytes. With
  // 1000 source bytes, 800 destination bytes and separate fields, lowBits is 100 and highBits 400:
  // the copies run from 100 to 0 and from 600 to 400.
  const size_t lowBits = sourceSize / 5 / blocks;
  const size_t highBits = destinationSize / blocks;
  for (size_t block = 0; block < blocks; ++block) {
    std::memmove(destination + block * highBits, source + block * (lowBits + highBits) + lowBits,
                 highBits);
  }
  return CM_ERR_NONE;
}

bool ComponentTypeConverter::IsLuma(uint32_t sample) const {
  // Any order but kYuyv counts as chroma first, so callers that accept several orders test
  // IsPixelPairOrder beforehand.
  return (sample % 2 == 0) == (componentOrder == Order::kYuyv);
}

// Callers divide by width, so zero has to be refused here; an odd width would split a pair that
// shares its chroma.
bool ComponentTypeConverter::HasWholePixelPairs() const { return width != 0 && width % 2 == 0; }

void ComponentTypeConverter::SetAlpha(uint16_t opaque) const {
  // A pixel is four 16-bit samples, or 8 bytes, with alpha last for kBgra and first for any other
  // order.
  const size_t position = componentOrder == Order::kBgra ? 3 : 0;
  for (size_t pixel = 0; pixel < destinationSize / 8; ++pixel) {
    StoreWord(destination, 4 * pixel + position, opaque);
  }
}

}  // namespace imx
