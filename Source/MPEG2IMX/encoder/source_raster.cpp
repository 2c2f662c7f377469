#include "Source/MPEG2IMX/encoder/source_raster.h"

#include <algorithm>

namespace imx {
namespace {

// Y0, Cb, Y1 and Cr of two neighbouring pixels.
using PixelPair = std::array<int, 4>;

PixelPair ReadYCbCrPair(const uint8_t* pair, DF_ColorComponentOrder_t order) {
  if (order == DF_ColorComponentOrder_t::kUyvy) return {pair[1], pair[0], pair[3], pair[2]};
  return {pair[0], pair[1], pair[2], pair[3]};
}

// BT.601 in 14 fraction bits, with the chroma of the first pixel alone.
PixelPair ReadRgbPair(const uint8_t* pair, DF_ColorComponentOrder_t order) {
  const bool bgra = order == DF_ColorComponentOrder_t::kBgra;
  const auto weigh = [bgra](const uint8_t* pixel, int red, int green, int blue) {
    const int sum = bgra ? red * pixel[2] + green * pixel[1] + blue * pixel[0]
                         : red * pixel[1] + green * pixel[2] + blue * pixel[3];
    return (sum + (1 << 13)) >> 14;
  };
  return {weigh(pair, 4899, 9617, 1868), weigh(pair, -2828, -5551, 8379) + 128,
          weigh(pair + 4, 4899, 9617, 1868), weigh(pair, 8379, -7016, -1363) + 128};
}

// From the macroblock's first row in the first stored field.
size_t LineOffset(const SourceRasterSetup& raster, size_t line) {
  const FieldLayout layout = LayoutOf(raster.format.bufferFieldOrder);
  if (layout == FieldLayout::kInterleaved) return line * raster.rowBytes;
  const bool storedSecond = (line % 2 == 1) == (layout == FieldLayout::kEvenThenOdd);
  return line / 2 * raster.rowBytes + (storedSecond ? raster.field2Offset : 0);
}

}  // namespace

SourceRasterSetup SetupSourceRaster(const void* source, const RasterFormat_t& format,
                                    const VideoStandard& standard, uint32_t rowBytes) {
  const bool separateFields = HasSeparateFields(format.bufferFieldOrder);
  const size_t samplesPerPixel = format.colorSpace == DF_ColorSpace_t::kRgb ? 4 : 2;

  SourceRasterSetup raster;
  raster.format = format;
  raster.packedRowBytes =
      format.componentType == DF_ComponentType_t::kV210
          ? V210RowBytes(kCodedWidth)
          : kCodedWidth * samplesPerPixel * BytesPerSample(format.componentType);
  raster.rowBytes = rowBytes != 0 ? rowBytes : raster.packedRowBytes;
  raster.field2Offset = raster.rowBytes * standard.codedHeight / 2;
  raster.rowShift = separateFields ? 3 : 4;
  raster.plane1Base = raster.plane2Base = static_cast<const uint8_t*>(source);
  // Each stored field, or the frame, begins with a 2-bit plane a quarter the size of its 8-bit one.
  if (format.componentType == DF_ComponentType_t::k10Bit2_8)
    raster.plane1Base += raster.rowBytes * standard.codedHeight / (separateFields ? 8 : 4);
  return raster;
}

SourceRasterSetup::Place SourceRasterSetup::Locate(size_t row, size_t column) const {
  Place place;
  const size_t line = row << rowShift;
  size_t inRow = column * (packedRowBytes / kMbColumns);
  if (format.componentType == DF_ComponentType_t::kV210) {
    const size_t sample = column * 2 * kMacroblockSize;
    inRow = sample / 3 * 4;
    place.params.inputBitPhase = sample % 3 * 10;
  }
  const size_t offset = line * rowBytes + inRow;
  place.source = plane2Base + offset;
  // The record serves writers too; no reader writes through it.
  place.params.position = const_cast<uint8_t*>(plane1Base + offset);
  place.params.secondPlane = const_cast<uint8_t*>(plane2Base + line * (rowBytes / 4) + inRow / 4);
  return place;
}

void ConvertRgbMacroblock(const SourceRasterSetup& raster, DF_ColorSpace_t compressedSpace,
                          size_t row, size_t column, SourceBlockBuffer& blocks) {
  const bool rgb = compressedSpace == DF_ColorSpace_t::kRgb;
  const size_t pairBytes = rgb ? 8 : 4;
  const auto readPair = rgb ? ReadRgbPair : ReadYCbCrPair;
  const uint8_t* origin =
      raster.plane2Base + (row << raster.rowShift) * raster.rowBytes + column * 8 * pairBytes;

  for (size_t line = 0; line < kMacroblockSize; ++line) {
    // The lower half of every component lies two blocks after its upper half.
    const size_t lineEntry = line / kBlockSize * 2 * kBlockEntries + line % kBlockSize * kBlockSize;
    for (size_t pair = 0; pair < kBlockSize; ++pair) {
      const PixelPair samples = readPair(origin + LineOffset(raster, line) + pair * pairBytes,
                                         raster.format.colorComponentOrder);
      const size_t luma = lineEntry + pair / 4 * kBlockEntries + pair % 4 * 2;
      const size_t chroma = lineEntry + 4 * kBlockEntries + pair;
      const std::array sampleIndex = {luma, chroma, luma + 1, chroma + kBlockEntries};
      for (size_t i = 0; i < samples.size(); ++i)
        blocks[sampleIndex[i]] = std::clamp(samples[i], 1, 254) - 128;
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
  const int64_t variance = squares - sum * sum / std::ssize(luma);
  const int64_t betweenFields = difference * difference / std::ssize(luma);
  return variance != 0 && static_cast<float>(betweenFields) / static_cast<float>(variance) >= 0.05f;
}

}  // namespace imx
