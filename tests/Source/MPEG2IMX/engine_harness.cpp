/*
 * Builds synthetic UYVY pictures, runs them through a configured engine and measures the loss, so
 * that tests can make a whole round trip. Scene gives the raster that Engine::Encode takes,
 * DecodeUyvy turns the resulting frame back into a raster, and the two PSNR functions compare that
 * with the source. The constructor prepares one engine for both directions, and it must be given a
 * UYVY raster format for the byte layout to match. Errors are reported as test failures, and the
 * calls still return their buffers.
 */
#include "tests/Source/MPEG2IMX/engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/guarded_buffer.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

double Psnr(std::span<const uint8_t> a, std::span<const uint8_t> b, size_t first) {
  double squares = 0;
  // UYVY alternates chroma and luma, so a step of 2 from `first` stays with one kind. `b` must be
  // at least as long as `a`.
  for (size_t i = first; i < a.size(); i += 2) squares += (a[i] - b[i]) * (a[i] - b[i]);
  // The mean is over half the bytes, those visited above. Equal pictures divide by zero and give
  // infinity, which passes any lower bound.
  return 10 * std::log10(255.0 * 255 * a.size() / 2 / squares);
}

// Falls from period / 2 to 0 and climbs back: for a period of 90, phase 0 gives 45, phase 45 gives
// 0 and phase 89 gives 44.
int Triangle(int phase, int period) { return std::abs(phase % period - period / 2); }

}  // namespace

RasterFormat_t UyvyRaster(const VideoStandard& standard) {
  return {.colorSpace = DF_ColorSpace_t::kYCbCr601,
          .colorComponentOrder = DF_ColorComponentOrder_t::kUyvy,
          .chromaSubSampling = DF_ChromaSubSampling_t::k422,
          .resolution = DF_Resolution_t::kFull,
          .signalStandard = standard.signalStandard,
          .componentType = DF_ComponentType_t::kUChar,
          .bufferFieldOrder = DF_BufferFieldOrder_t::kInterleaved};
}

CompInfo_t CompressedFormat(const VideoStandard& standard, const BitRate& rate) {
  CompInfo_t comp;
  comp.compressionId = rate.compressionId;
  comp.frameSize = BudgetOf(standard, rate).bufferSize;
  comp.signalStandard = standard.signalStandard;
  comp.colorSpace = DF_ColorSpace_t::kYCbCr601;
  comp.chromaSubSampling = DF_ChromaSubSampling_t::k422;
  return comp;
}

Engine::Engine(const RasterFormat_t& raster, const BitRate& rate, CodePath codePath,
               ICMDebugSink* sink)
    : MPEG2IMXCore(sink, codePath) {
  // The compressed format takes its standard from the raster, so the two cannot disagree. The
  // standard must be a known one, as the lookup is dereferenced unchecked.
  const CompInfo_t comp = CompressedFormat(*FindVideoStandard(raster.signalStandard), rate);
  EXPECT_EQ(AllocateWorkBuffers(), 0);
  EXPECT_EQ(Configure(raster, comp, CodecOperation_t::kEncode), 0);
  EXPECT_EQ(Configure(raster, comp, CodecOperation_t::kDecode), 0);
}

Bytes Engine::Encode(std::span<const uint8_t> raster) {
  const GuardedBuffer source(raster, 1);
  const GuardedBuffer frame(GetFrameBudget().bufferSize);
  EXPECT_EQ(EncodeFrame(source.Data(), frame.Data()), 0);
  return frame.Copy();
}

Bytes Engine::DecodeUyvy(std::span<const uint8_t> frame) {
  const GuardedBuffer source(frame);
  const GuardedBuffer raster(kUyvyRowBytes * FindVideoStandard(GetVideoStandard())->codedHeight);
  EXPECT_EQ(DecodeFrame(source.Data(), raster.Data(), source.Size()), 0);
  return raster.Copy();
}

Bytes Scene(const VideoStandard& standard, const std::function<int(int)>& noise) {
  Random random;
  Bytes picture;
  for (int y = 0; y < standard.codedHeight; ++y) {
    for (int x = 0; x < kCodedWidth; ++x) {
      // The amplitude is chosen per macroblock, numbered row by row, so a test can decide which
      // ones are costly to code.
      const int amplitude = noise(y / kMacroblockSize * kMbColumns + x / kMacroblockSize);
      const int chroma = 100 + (x % 2 ? Triangle(x + y, 110) : Triangle(y, 90));
      // Without noise, luma stays within 60 to 195: a slanted ramp plus a checkerboard of 100 by
      // 75 pixels, whose edges mostly miss the macroblock borders.
      const int luma = 60 + Triangle(2 * x + y, 170) + (x / 100 + y / 75) % 2 * 50;
      for (const int sample : {chroma, luma}) {
        // Samples stay off 0 and 255, so that clipping to 1 and 254 on input does not count as
        // coding loss.
        picture.push_back(std::clamp(sample + random.Between(-amplitude, amplitude), 1, 254));
      }
    }
  }
  return picture;
}

Bytes Scene(const VideoStandard& standard) {
  // The noise grows from 0 at the left edge to 44 / 3 = 14 at the right, so every row has both
  // cheap and costly macroblocks.
  return Scene(standard, [](int macroblock) { return macroblock % kMbColumns / 3; });
}

double LumaPsnr(std::span<const uint8_t> a, std::span<const uint8_t> b) { return Psnr(a, b, 1); }
double ChromaPsnr(std::span<const uint8_t> a, std::span<const uint8_t> b) { return Psnr(a, b, 0); }

}  // namespace imx::test
