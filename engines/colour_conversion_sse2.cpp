#include "engines/colour_conversion.h"
#include "engines/rematrix_line.h"

namespace imx {
namespace {

U16x8 LoadSamples(const uint8_t* samples) {
  return As<uint16_t>(InterleaveLow(LoadLow<U8x16>(samples), U8x16{}));
}
U16x8 LoadSamples(const uint16_t* samples) { return Load<U16x8>(samples) & Rematrix::kSampleMask; }
void StoreSamples(uint8_t* samples, U16x8 v) {
  StoreLow(samples, PackUnsigned(As<int16_t>(v), I16x8{}));
}
void StoreSamples(uint16_t* samples, U16x8 v) { Store(samples, v); }

template <class Sample>
void ConvertLine(const Formatter& format, const RematrixLine<Sample>& line) {
  if (line.HasNull()) return;
  const Rematrix matrix(format.colourSpace);
  size_t x = 0;
  for (; x + 16 <= format.codedWidth; x += 16) {
    const PixelLanes in{LoadSamples(line.luma + x), LoadSamples(line.luma + x + 8),
                        LoadSamples(line.cb + x / 2), LoadSamples(line.cr + x / 2)};
    const PixelLanes out = matrix.Convert<RematrixLine<Sample>::kBits>(in);
    StoreSamples(line.lumaOut + x, out.left);
    StoreSamples(line.lumaOut + x + 8, out.right);
    StoreSamples(line.cbOut + x / 2, out.cb);
    StoreSamples(line.crOut + x / 2, out.cr);
  }
  line.ConvertPairs(matrix, x, format.codedWidth);
}

// Eight chroma entries of a reduced block span several rows, each of which serves the left luma
// block and then the right. This gathers the left block's chroma in the low half.
template <DF_Resolution_t kSize>
U16x8 SortChromaBySide(U16x8 chroma) {
  if constexpr (kSize == DF_Resolution_t::kFull) return chroma;
  if constexpr (kSize == DF_Resolution_t::kQuarter) {
    return __builtin_shufflevector(chroma, chroma, 0, 2, 4, 5, 1, 3, 6, 7);
  }
  return __builtin_shufflevector(chroma, chroma, 0, 1, 4, 5, 2, 3, 6, 7);
}

// The inverse. At half size that is the same exchange.
template <DF_Resolution_t kSize>
U16x8 SortChromaByRow(U16x8 chroma) {
  if constexpr (kSize == DF_Resolution_t::kQuarter) {
    return __builtin_shufflevector(chroma, chroma, 0, 4, 1, 5, 2, 3, 6, 7);
  }
  return SortChromaBySide<kSize>(chroma);
}

// The first `entries` of the upper or of the lower four blocks.
template <DF_Resolution_t kSize>
void ConvertHalf(const Formatter& format, const uint16_t* source, uint16_t* destination, bool lower,
                 size_t entries) {
  const Rematrix matrix(format.colourSpace);
  const size_t left = format.BlockEntry(lower ? kY2 : kY0);
  const size_t right = format.BlockEntry(lower ? kY3 : kY1);
  const size_t cb = format.BlockEntry(lower ? kCb1 : kCb0);
  const size_t cr = format.BlockEntry(lower ? kCr1 : kCr0);
  for (size_t i = 0; i < entries; i += 8) {
    const auto load = [&](size_t block) { return Load<U16x8>(source + block + i) >> 4; };
    const auto store = [&](size_t block, U16x8 v) { Store(destination + block + i, v << 4); };
    const PixelLanes out =
        matrix.Convert<10>(PixelLanes{load(left), load(right), SortChromaBySide<kSize>(load(cb)),
                                      SortChromaBySide<kSize>(load(cr))});
    store(left, out.left);
    store(right, out.right);
    store(cb, SortChromaByRow<kSize>(out.cb));
    store(cr, SortChromaByRow<kSize>(out.cr));
  }
}

template <DF_Resolution_t kSize>
void ConvertBlocks(const Formatter& format, const uint16_t* source, uint16_t* destination,
                   size_t count, bool fieldDct) {
  constexpr bool kReduced = kSize != DF_Resolution_t::kFull;
  // A quarter-size block fills only half a vector. A reduced block that holds one field has twice
  // the rows.
  size_t entries = !kReduced ? kBlockEntries : kSize == DF_Resolution_t::kHalf ? 16 : 8;
  if (kReduced && (fieldDct || !format.HasFrameMacroblocks())) entries *= 2;

  // A one-field raster takes one half of a field-DCT macroblock. At full size that is always the
  // upper half as seen from `source`, and what lies beyond it need not exist.
  const bool oneHalf = format.HasFourBlocks() || (fieldDct && HasOneField(format.fieldOrder));
  const bool lowerOnly = oneHalf && kReduced && !format.HasFourBlocks() &&
                         LayoutOf(format.fieldOrder) == FieldLayout::kOddOnly;

  const size_t slot = format.HasFourBlocks() ? kMacroblockEntries / 2 : kMacroblockEntries;
  for (size_t at = 0; at < count * slot; at += slot) {
    ConvertHalf<kSize>(format, source + at, destination + at, lowerOnly, entries);
    if (!oneHalf) ConvertHalf<kSize>(format, source + at, destination + at, true, entries);
  }
}

}  // namespace

void OptColorConversion::ConvertBlocks10(const uint16_t* source, uint16_t* destination,
                                         uint16_t count, const MacroblockParams_t* params) const {
  if (!source || !destination || !params) return;
  switch (resolution) {
    using enum DF_Resolution_t;
    case kFull: return ConvertBlocks<kFull>(*this, source, destination, count, params->fieldDct);
    case kHalf: return ConvertBlocks<kHalf>(*this, source, destination, count, params->fieldDct);
    default: return ConvertBlocks<kQuarter>(*this, source, destination, count, params->fieldDct);
  }
}

void OptColorConversion::ConvertLine10(const uint16_t* luma, const uint16_t* cb, const uint16_t* cr,
                                       uint16_t* lumaOut, uint16_t* cbOut, uint16_t* crOut) const {
  ConvertLine<uint16_t>(*this, {luma, cb, cr, lumaOut, cbOut, crOut});
}

void OptColorConversion::ConvertLine8(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr,
                                      uint8_t* lumaOut, uint8_t* cbOut, uint8_t* crOut) const {
  ConvertLine<uint8_t>(*this, {luma, cb, cr, lumaOut, cbOut, crOut});
}

}  // namespace imx
