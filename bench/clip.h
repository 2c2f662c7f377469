// What the benchmarks work on: a few pictures of 625 lines, coded at 50 Mb/s.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "host/session.h"

namespace imx::bench {

using Bytes = std::vector<uint8_t>;
using Frames = std::vector<Bytes>;

// Throws std::runtime_error unless the result, of the plug-in or of anything inside it, is 0.
void Require(int64_t result);

// Interleaved, with every coded line.
RasterFormat_t CodedRaster(std::string_view pixels);

class Clip {
 public:
  // Of the folder's files named *-625.uyvy; for an empty path, of built-in pictures.
  Clip(const RunningPlugin& running, const std::filesystem::path& folder);

  // The pictures in any raster. They have been through the codec once, unless that is their own.
  Frames Pictures(const RasterFormat_t& raster) const;

  const RunningPlugin& plugin;
  CompInfo_t format;
  Frames coded;

 private:
  Frames originals;
};

}  // namespace imx::bench
