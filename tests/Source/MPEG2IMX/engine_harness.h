// An engine that is ready for frames in both directions, and pictures to give it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "Source/MPEG2IMX/core.h"

namespace imx::test {

using Bytes = std::vector<uint8_t>;

inline constexpr CodePath kBothPaths[] = {CodePath::kPortable, CodePath::kSimd};
inline constexpr size_t kUyvyRowBytes = 2 * kCodedWidth;

RasterFormat_t UyvyRaster(const VideoStandard& standard);
CompInfo_t CompressedFormat(const VideoStandard& standard, const BitRate& rate);

class Engine : public MPEG2IMXCore {
 public:
  Engine(const RasterFormat_t& raster, const BitRate& rate, CodePath codePath = CodePath::kSimd,
         ICMDebugSink* sink = nullptr);

  // Between guarded buffers. Each expects success.
  Bytes Encode(std::span<const uint8_t> raster);
  Bytes DecodeUyvy(std::span<const uint8_t> frame);
};

// Waves and edges in UYVY, under noise whose amplitude is a function of the macroblock's index.
Bytes Scene(const VideoStandard& standard, const std::function<int(int)>& noise);
// With noise that rises from left to right: too much for any bit rate at scale 1.
Bytes Scene(const VideoStandard& standard);

// In dB, over the luma or the chroma samples of two UYVY pictures.
double LumaPsnr(std::span<const uint8_t> a, std::span<const uint8_t> b);
double ChromaPsnr(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace imx::test
