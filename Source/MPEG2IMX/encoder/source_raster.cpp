/*
 * Finds macroblocks in the host's raster and reads 8-bit ones straight into blocks.
 * SetupSourceRaster prepares the record from which Locate works out a macroblock's pointers.
 * ConvertRgbMacroblock starts at such a pointer, finds each line with LineOffset and stores the
 * samples, centred on 0, in block order. PreferFieldDct stands apart and judges luma that its
 * caller has already gathered.
 */
#include "Source/MPEG2IMX/encoder/source_raster.h"

#include <algorithm>
#include <array>

#include "formatters/common/rgb_to_ycbcr.h"

namespace imx {
namespace {

PixelPair ReadYCbCrPair(const uint8_t* pair, DF_ColorComponentOrder_t order) {
  if (order == DF_ColorComponentOrder_t::kUyvy) return {pair[1], pair[3], pair[0], pair[2]};
  return {pair[0], pair[2], pair[1], pair[3]};
}

// With the chroma of the first pixel alone.
PixelPair ReadRgbPair(const uint8_t* pair, DF_ColorComponentOrder_t order) {
  const auto read = [order](const uint8_t* pixel) {
    return order == DF_ColorComponentOrder_t::kBgra ? RgbPixel{pixel[2], pixel[1], pixel[0]}
                                                    : RgbPixel{pixel[1], pixel[2], pixel[3]};
  };
  const RgbPixel first = read(pair);
  const auto& [luma, cb, cr] = kRgbToYCbCr601;
  // The second pixel adds only its luma. The 128 brings chroma to the unsigned form that
  // ReadYCbCrPair returns, as the caller subtracts 128 from all four samples alike.
  return {luma.Of(first), luma.Of(read(pair + 4)), cb.Of(first) + 128, cr.Of(first) + 128};
}

// From the macroblock's first row in the first stored field.
size_t LineOffset(const SourceRasterSetup& raster, size_t line) {
  if (raster.fieldOrder == FieldLayout::kInterleaved) return line * raster.rowBytes;
  const bool storedSecond = (line % 2 == 1) == (raster.fieldOrder == FieldLayout::kEvenThenOdd);
  return line / 2 * raster.rowBytes + (storedSecond ? raster.field2Offset : 0);
}

}  // namespace

SourceRasterSetup SetupSourceRaster(const void* source, const RasterFormat_t& format,
                                    const VideoStandard& standard, uint32_t rowBytes) {
  SourceRasterSetup raster;
  // This must come first: it replaces row bytes of 0 by the packed size, which field2Offset needs.
  raster.SetRaster(format, standard, rowBytes);
  raster.plane2Base = static_cast<const uint8_t*>(source);
  raster.plane1Base = raster.plane2Base + raster.mainPlaneOffset;
  raster.field2Offset = raster.rowBytes * standard.codedHeight / 2;
  raster.componentOrder = format.colorComponentOrder;
  return raster;
}

SourceRasterSetup::Place SourceRasterSetup::Locate(int row, int column) const {
  const Offsets offsets = OffsetsOf(column * kMacroblockSize, row * kMacroblockSize);
  Place place{plane2Base + offsets.main, {}};
  // The record serves writers too; no reader writes through it.
  place.params.position = const_cast<uint8_t*>(plane1Base + offsets.main);
  place.params.secondPlane = const_cast<uint8_t*>(plane2Base + offsets.twoBit);
  place.params.inputBitPhase = offsets.bitPhase;
  return place;
}

void ConvertRgbMacroblock(const SourceRasterSetup& raster, DF_ColorSpace_t compressedSpace, int row,
                          int column, SourceBlockBuffer& blocks) {
  const bool rgb = compressedSpace == DF_ColorSpace_t::kRgb;
  const size_t pairBytes = rgb ? 8 : 4;
  const auto readPair = rgb ? ReadRgbPair : ReadYCbCrPair;
  const uint8_t* origin = raster.Locate(row, 0).source + column * kBlockSize * pairBytes;

  for (size_t line = 0; line < kMacroblockSize; ++line) {
    // The lower half of every component lies two blocks after its upper half.
    const size_t lineEntry = line / kBlockSize * 2 * kBlockEntries + line % kBlockSize * kBlockSize;
    for (size_t pair = 0; pair < kBlockSize; ++pair) {
      const PixelPair samples =
          readPair(origin + LineOffset(raster, line) + pair * pairBytes, raster.componentOrder)
              .Map([](int32_t sample) { return std::clamp(sample, 1, 254) - 128; });
      const size_t luma = lineEntry + pair / 4 * kBlockEntries + pair % 4 * 2;
      const size_t chroma = lineEntry + kLumaBlocks * kBlockEntries + pair;
      blocks[luma] = samples.y0;
      blocks[luma + 1] = samples.y1;
      blocks[chroma] = samples.cb;
      blocks[chroma + kBlockEntries] = samples.cr;
    }
  }
}

bool PreferFieldDct(std::span<const int16_t, kMacroblockSize * kMacroblockSize> luma) {
  std::array<int64_t, 2> fieldSums{};
  int64_t squares = 0;
  for (size_t i = 0; i < luma.size(); ++i) {
    const int sample = luma[i] & 0xFF;
    fieldSums[i / kMacroblockSize % 2] += sample;
    squares += sample * sample;
  }
  const int64_t sum = fieldSums[0] + fieldSums[1];
  const int64_t difference = fieldSums[0] - fieldSums[1];
  // The total squared deviation from the mean, and below it the part due to the fields' different
  // means. Fields flat at 100 and 110 give 6400 for both, a ratio of 1. Uniform luma gives 0,
  // which is ruled out before the division.
  const int64_t variance = squares - sum * sum / std::ssize(luma);
  const int64_t betweenFields = difference * difference / std::ssize(luma);
  return variance != 0 && static_cast<float>(betweenFields) / static_cast<float>(variance) >= 0.05f;
}

}  // namespace imx
