// Where a macroblock lies in the host's raster, for the encoder and the decoder alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Source/MPEG2IMX/frame_format.h"
#include "platform/format_records.h"

namespace imx {

struct RasterAddressing {
  // Row bytes 0 stands for packed rows.
  void SetRaster(const RasterFormat_t& format, const VideoStandard& standard, size_t pitch) {
    using enum DF_Resolution_t;
    componentType = format.componentType;
    fieldOrder = LayoutOf(format.bufferFieldOrder);
    colShift = format.resolution == kQuarter ? 2 : format.resolution == kHalf ? 1 : 0;
    rowShift = fieldOrder == FieldLayout::kInterleaved ? 0 : std::max(colShift, 1);

    const size_t width = kCodedWidth >> colShift;
    samplesPerPixel = format.colorSpace == DF_ColorSpace_t::kRgb ? 4 : 2;
    bytesPerSample = BytesPerSample(componentType);
    packedRowBytes = componentType == DF_ComponentType_t::kV210
                         ? V210RowBytes(width)
                         : width * samplesPerPixel * bytesPerSample;
    rowBytes = pitch != 0 ? pitch : packedRowBytes;

    const size_t lines =
        standard.codedHeight / (HasSeparateFields(format.bufferFieldOrder) ? 2 : 1);
    mainPlaneOffset = componentType == DF_ComponentType_t::k10Bit2_8 ? lines * rowBytes / 4 : 0;
  }

  // From the start of each plane of the frame, or of the field that is stored first.
  struct Offsets {
    size_t main;
    size_t twoBit;
    uint32_t bitPhase;  // of the first sample in its v210 word
  };

  // Of the macroblock at pixel x of coded line y.
  Offsets OffsetsOf(int x, int y) const {
    const size_t line = y >> rowShift;
    const size_t sample = (x >> colShift) * samplesPerPixel;
    const bool v210 = componentType == DF_ComponentType_t::kV210;
    return {line * rowBytes + (v210 ? sample / 3 * 4 : sample * bytesPerSample),
            line * (rowBytes / 4) + sample / 4, v210 ? static_cast<uint32_t>(sample % 3 * 10) : 0};
  }

  DF_ComponentType_t componentType{};
  FieldLayout fieldOrder{};
  int colShift = 0;  // from coded pixels and lines to the raster's
  int rowShift = 0;
  size_t samplesPerPixel = 0;
  size_t bytesPerSample = 0;
  size_t packedRowBytes = 0;  // the least that rowBytes may be
  size_t rowBytes = 0;
  // With 8+2 bits, a frame or stored field begins with a 2-bit plane a quarter its main one's size.
  size_t mainPlaneOffset = 0;
};

}  // namespace imx
