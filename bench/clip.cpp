/*
 * Supplies the benchmarks with pictures and their coded frames. The constructor generates the
 * pictures or reads them from a folder, then encodes them all in one session; Pictures later
 * decodes those frames into the raster asked for. Configuring and processing report through
 * Require, so a failure throws instead of leaving bad frames to be timed.
 */
#include "bench/clip.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "Source/MPEG2IMX/frame_format.h"

namespace imx::bench {
namespace {

// A value from -1 to 1 at each point of a lattice, and a smooth surface between the points.
double Noise(uint32_t seed, double x, double y) {
  const auto point = [seed](uint32_t column, uint32_t row) {
    uint32_t hash = (seed * 1021 + row) * 1031 + column;
    for (int round = 0; round < 3; ++round) hash = (hash ^ hash >> 15) * 0x9E3779B1;
    // Maps the 32-bit hash to -1 up to just below 1; 0x80000000 gives 0. Nothing but the seed and
    // the position enters, so every run gets the same pictures.
    return hash / 0x1p31 - 1;
  };
  // The casts round down only because no caller passes a negative coordinate. At x = 2.25, column
  // 3 has a weight of 0.25.
  const auto column = static_cast<uint32_t>(x);
  const auto row = static_cast<uint32_t>(y);
  return std::lerp(std::lerp(point(column, row), point(column + 1, row), x - column),
                   std::lerp(point(column, row + 1), point(column + 1, row + 1), x - column),
                   y - row);
}

// Like a photograph, it has detail of every size, weaker as it gets finer, and calm areas beside
// busy ones.
Bytes BuiltInPicture(uint32_t seed) {
  Bytes picture;
  for (double y = 0; y < kStandard625.codedHeight; ++y) {
    for (int x = 0; x < kCodedWidth; ++x) {
      const double busyness = 1 + Noise(seed, x / 90.0, y / 90);
      const auto sample = [&](uint32_t component, double contrast) {
        double level = 128;
        // The sizes are 1, 4, 16, 64 and 256, with amplitudes that double from each to the next.
        // Busyness, from 0 to 2, scales just the two finest.
        for (int size = 1; size <= 256; size *= 4) {
          level += contrast * std::sqrt(size) * (size < 16 ? busyness : 1) *
                   Noise(seed + component + size, 1.0 * x / size, y / size);
        }
        return static_cast<uint8_t>(std::clamp(level, 16.0, 235.0));
      };
      // Cb at even x and Cr at odd x, each before a luma sample, make the UYVY order.
      picture.push_back(sample(1 + x % 2, 1.5));
      picture.push_back(sample(0, 6));
    }
  }
  return picture;
}

Frames ReadPictures(const std::filesystem::path& folder) {
  Frames pictures;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.path().string().ends_with("-625.uyvy")) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    pictures.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // TimeFrames takes a remainder by the number of frames, which must therefore not be 0.
  if (pictures.empty()) throw std::runtime_error("no *-625.uyvy in " + folder.string());
  return pictures;
}

Frames ProcessAll(Session& session, const Frames& inputs) {
  Frames outputs;
  for (const Bytes& input : inputs) {
    Require(session.Process(input, outputs.emplace_back(session.OutputBytes())));
  }
  return outputs;
}

}  // namespace

void Require(int64_t result) {
  if (result != 0) throw std::runtime_error("the codec gave result " + std::to_string(result));
}

RasterFormat_t CodedRaster(std::string_view pixels) {
  RasterFormat_t raster = NamedRaster(pixels, DF_SignalStandard_t::k625);
  raster.rasterGeometry = DF_RasterGeometryType_t::kCoded;
  return raster;
}

// The built-in seeds lie further apart than 258, the largest component plus size, so no two
// pictures share a layer of noise.
Clip::Clip(const RunningPlugin& running, const std::filesystem::path& folder)
    : plugin(running),
      originals(folder.empty() ? Frames{BuiltInPicture(0), BuiltInPicture(500), BuiltInPicture(999)}
                               : ReadPictures(folder)) {
  Session session(plugin);
  format = session.Format(DF_SignalStandard_t::k625, 50);
  Require(session.ConfigureEncode(CodedRaster("uyvy"), format));
  coded = ProcessAll(session, originals);
}

Frames Clip::Pictures(const RasterFormat_t& raster) const {
  if (raster == CodedRaster("uyvy")) return originals;
  Session session(plugin);
  Require(session.ConfigureDecode(raster, format));
  return ProcessAll(session, coded);
}

}  // namespace imx::bench
