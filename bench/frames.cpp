// Whole frames: every raster type through the loaded plug-in, and each form of the engine, which
// the plug-in gives no way to choose.
#include "Source/MPEG2IMX/core.h"
#include "bench/benchmarks.h"

namespace imx::bench {
namespace {

using enum CodecOperation_t;

// The session is configured once, before TimeFrames, so the calls made for each frame run Process
// alone. One output buffer, sized from the configured session, serves every frame.
void ThroughPlugin(State& state, const Clip& clip, CodecOperation_t direction,
                   const RasterFormat_t& raster) {
  Session session(clip.plugin);
  Require(direction == kEncode ? session.ConfigureEncode(raster, clip.format)
                               : session.ConfigureDecode(raster, clip.format));
  const Frames inputs = direction == kEncode ? clip.Pictures(raster) : clip.coded;
  Bytes output(session.OutputBytes());
  TimeFrames(state, inputs, [&](const Bytes& input) { Require(session.Process(input, output)); });
}

// Calls the engine directly, so that path can choose the portable or the SIMD code. The raster is
// uyvy in both directions, so the forms of one direction differ only in path and instruction set.
void ThroughEngine(State& state, const Clip& clip, CodecOperation_t direction, CodePath path) {
  const RasterFormat_t raster = CodedRaster("uyvy");
  MPEG2IMXCore engine(nullptr, path);
  Require(engine.AllocateWorkBuffers());
  Require(engine.Configure(raster, clip.format, direction));
  const Frames inputs = direction == kEncode ? clip.Pictures(raster) : clip.coded;
  Bytes output(ShapeOf(raster, clip.format).bytes);
  TimeFrames(state, inputs, [&](const Bytes& input) {
    Require(direction == kEncode ? engine.EncodeFrame(input.data(), output.data())
                                 : engine.DecodeFrame(input.data(), output.data()));
  });
}

// Works on its own copy of raster, so the caller's stays as it was and several variants can start
// from one base.
template <class Field>
RasterFormat_t With(RasterFormat_t raster, Field RasterFormat_t::*field, Field value) {
  raster.*field = value;
  return raster;
}

}  // namespace

void AddFrameBenchmarks(const Clip& clip) {
  const auto add = [&clip](CodecOperation_t direction, std::string_view name,
                           const RasterFormat_t& raster) {
    // This runs after add has returned, so direction and raster are copied into it. The clip is
    // held by reference and must outlive the benchmark run.
    Add((direction == kEncode ? "plugin/encode/" : "plugin/decode/") + std::string(name),
        [=, &clip](State& state) { ThroughPlugin(state, clip, direction, raster); });
  };
  for (const CodecOperation_t direction : {kDecode, kEncode}) {
    for (const PixelFormat& pixels : PixelFormatTable) {
      add(direction, pixels.name, CodedRaster(pixels.name));
    }
    add(direction, "uyvy/active", NamedRaster("uyvy", DF_SignalStandard_t::k625));
  }
  for (const std::string pixels : {"uyvy", "v210"}) {
    add(kDecode, pixels + "/709",
        With(CodedRaster(pixels), &RasterFormat_t::colorSpace, DF_ColorSpace_t::kYCbCr709));
  }
  // Both reduced sizes start from this one-field raster. With copies it, so the quarter-size case
  // does not inherit kHalf.
  const RasterFormat_t field = With(CodedRaster("uyvy"), &RasterFormat_t::bufferFieldOrder,
                                    DF_BufferFieldOrder_t::kFirstFieldOnly);
  add(kDecode, "uyvy/half", With(field, &RasterFormat_t::resolution, DF_Resolution_t::kHalf));
  add(kDecode, "uyvy/quarter", With(field, &RasterFormat_t::resolution, DF_Resolution_t::kQuarter));

  for (const CodecOperation_t direction : {kDecode, kEncode}) {
    // AddForms supplies the path and sets the instruction limit before the engine is built; the
    // lambda adds only the direction.
    AddForms(
        direction == kEncode ? "engine/encode" : "engine/decode", {kPortable, kSse2, kAvx2},
        [=, &clip](State& state, CodePath path) { ThroughEngine(state, clip, direction, path); });
  }
}

}  // namespace imx::bench
