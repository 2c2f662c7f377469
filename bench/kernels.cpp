// Each hot kernel beside its twin, on the data that it meets in a frame.
#include "Source/MPEG2IMX/core.h"
#include "Source/MPEG2IMX/encoder/source_raster.h"
#include "bench/benchmarks.h"

namespace imx::bench {
namespace {

constexpr int kScale = 6;  // usual for a photograph at 50 Mb/s
// Every stage holds this many macroblocks for each picture, and the loops below depend on it.
constexpr size_t kMacroblocks = kStandard625.Macroblocks();

// The macroblocks of each picture at one stage of their way.
using Stage = std::vector<std::vector<BlockBuffer<int16_t>>>;

// Calls work(input, output) for every macroblock.
Stage NextStage(const Stage& inputs, auto work) {
  Stage outputs;
  for (const auto& frame : inputs) {
    // The reference is good only until the next emplace_back, which may move the frames; each
    // frame is therefore filled before the next is added.
    auto& output = outputs.emplace_back(kMacroblocks);
    for (size_t i = 0; i < kMacroblocks; ++i) work(frame[i], output[i]);
  }
  return outputs;
}

// Every macroblock overwrites the same output buffer, so the kernel's results do not spread
// through memory as they do in NextStage.
void TimeStage(State& state, const Stage& inputs, auto work) {
  BlockBuffer<int16_t> output;
  TimeFrames(state, inputs, [&](const auto& frame) {
    for (const auto& macroblock : frame) work(macroblock, output);
  });
}

// The factory is told only portable or not. Whether a SIMD object takes its SSE2 or AVX2 form
// depends on the limit that AddForms sets, so objects under test must be created inside the
// benchmark function, not at registration.
CFormatterFactory FactoryFor(CodePath path) {
  CFormatterFactory factory;
  factory.SetUsePortable(path == CodePath::kPortable);
  return factory;
}

// Shared by Reader and Write, so both directions use the same block order and sample range.
FormatterInfo_t InfoFor(const RasterFormat_t& raster) {
  FormatterInfo_t info;
  info.sourceFormat = DF_ChromaSubSampling_t::k422;
  info.fieldOrder = raster.bufferFieldOrder;
  info.componentOrder = raster.colorComponentOrder;
  info.resolution = raster.resolution;
  info.colourSpace = raster.colorSpace;
  // Only a BT.709 raster asks for re-matrixing; this is what sets uyvy/709 apart from uyvy.
  info.colourConversion = raster.colorSpace == DF_ColorSpace_t::kYCbCr709;
  info.bitDepth = 8;
  info.lumaMax = info.chromaMax = 254;
  info.codedWidth = kCodedWidth;
  info.codedHeight = kStandard625.codedHeight;
  info.blockOrder = BlockOrderCode::kMpeg2;
  return info;
}

// The kernels as functions, set up as the engine sets them up.

// Of a picture; blocks(index) says where a macroblock goes.
auto Reader(CodePath path, const RasterFormat_t& raster) {
  // The reader is initialised once and moves into the returned function, which owns it from then
  // on.
  auto reader = FactoryFor(path).CreateInputFormatter(raster.componentType, raster.colorSpace);
  Require(reader->Init(InfoFor(raster)));
  return [raster, reader = std::move(reader)](const Bytes& picture, auto blocks) {
    // Addresses derive from the picture's own memory, so the setup is repeated for each picture.
    const SourceRasterSetup source = SetupSourceRaster(picture.data(), raster, kStandard625, 0);
    for (size_t i = 0; i < kMacroblocks; ++i) {
      // Macroblocks are numbered along rows: index kMbColumns + 2 is row 1, column 2.
      const auto [address, params] = source.Locate(i / kMbColumns, i % kMbColumns);
      Require(reader->ReadMacroblock(address, blocks(i), 0, 1, &params));
    }
  };
}

// Each call of the returned function transforms one macroblock, all eight blocks of it. Its
// zig-zag output is what Quantise takes next.
auto ForwardDct(CodePath path) {
  auto dct = FactoryFor(path).CreateFDCT8();
  Require(dct->Init({.zigZagOutput = true, .outputPitch{}, .blocksPerCall = kBlocksPerMacroblock}));
  Require(dct->SetMode(CForwardDCT::kQ15Mode));
  return [dct = std::move(dct)](const SourceBlockBuffer& in, CoefficientBlockBuffer& out) {
    Require(dct->Transform(in.data(), out.data(), 1, nullptr, nullptr));
  };
}

// The returned function holds a copy of the quantiser with its matrix already set, so only the
// quantising itself is repeated for each macroblock.
auto Quantise(CodePath path) {
  Quantiser quantiser;
  quantiser.SetMatrix(kBitRate50.matrix);
  return [=](const CoefficientBlockBuffer& in, LevelBuffer& out) {
    path == CodePath::kSimd ? quantiser.QuantiseMacroblockSimd(in, out, kScale)
                            : quantiser.QuantiseMacroblock(in, out, kScale);
  };
}

// Always uses the SIMD reader, whatever path is being timed, so that each form of a later kernel
// gets its input by the same route. Coefficients and Levels do likewise.
Stage Samples(const Clip& clip) {
  const RasterFormat_t raster = CodedRaster("uyvy");
  Stage samples;
  for (const Bytes& picture : clip.Pictures(raster)) {
    auto& frame = samples.emplace_back(kMacroblocks);
    // The index picks the destination, so each macroblock keeps its own buffer for the next stage.
    Reader(CodePath::kSimd, raster)(picture, [&](size_t i) { return frame[i].data(); });
  }
  return samples;
}

Stage Coefficients(const Clip& clip) {
  return NextStage(Samples(clip), ForwardDct(CodePath::kSimd));
}

Stage Levels(const Clip& clip) { return NextStage(Coefficients(clip), Quantise(CodePath::kSimd)); }

// Reports success and leaves the output untouched, so a decode through it spends no time on the
// transform.
struct NoInverseDct : CInverseDCT {
  int32_t Transform(const int16_t*, uint16_t*, uint16_t, const BlockKind*,
                    const BlockPlacement_t*) override {
    return status::kOk;
  }
};

// The decoder's stages take their input from the cache, a row at a time, so they are timed inside
// it: first the parsing alone, then with the inverse DCT.
void Decode(State& state, const Clip& clip, CodePath path, CInverseDCT& dct,
            const RasterFormat_t& raster) {
  CDCTOutputFormatter noWriter;
  const DctParams_t params{.fieldOrder = raster.bufferFieldOrder,
                           .resolution = raster.resolution,
                           .outputPitch{},
                           .blocksPerCall = kBlocksPerMacroblock};
  const DecodeChain chain{path == CodePath::kSimd, raster, params, dct, noWriter};
  MPEG2IMXDecoder decoder(nullptr);
  // Here a false or zero result is the wanted one, unlike the other calls wrapped in Require.
  Require(!decoder.AllocateWorkArea());
  Bytes picture(ShapeOf(raster, clip.format).bytes);
  TimeFrames(state, clip.coded, [&](const Bytes& frame) {
    Require(decoder.DecodeFrame(frame, picture.data(), chain));
  });
}

// Of plain grey: a SIMD writer's time does not depend on its samples.
void Write(State& state, const Clip& clip, CodePath path, const RasterFormat_t& raster) {
  const auto writer = FactoryFor(path).CreateOutputFormatter(
      raster.componentType, raster.resolution, /*tenBitInput=*/false, raster.colorSpace);
  Require(writer->Init(InfoFor(raster)));
  Bytes picture(ShapeOf(raster, clip.format).bytes);
  DecodeOutputLayout layout;
  Require(layout.Describe(picture.data(), raster, {}));
  DecodedBlockBuffer blocks;
  // Mid-level in the decoded scale: 8-bit 128 x 64 = 8192, the same as 10-bit 512 x 16. Luma and
  // chroma get the same value.
  blocks.fill(128 * 64);
  // There are no input frames to step through, so the loop is driven directly; one iteration
  // writes a whole picture.
  while (state.KeepRunning()) {
    for (size_t i = 0; i < kMacroblocks; ++i) {
      // Positions are in samples, not macroblocks: index kMbColumns + 2 gives x = 32, y = 16.
      MacroblockParams_t params = layout.PlaceMacroblock(i % kMbColumns * kMacroblockSize,
                                                         i / kMbColumns * kMacroblockSize, false);
      Require(writer->WriteMacroblock(blocks.data(), params.position, 0, 1, &params));
    }
  }
}

void AddEncoderKernels(const Clip& clip) {
  for (const PixelFormat& pixels : PixelFormatTable) {
    AddForms("kernel/read/" + std::string(pixels.name), {kPortable, kSse2},
             [&clip, raster = CodedRaster(pixels.name)](State& state, CodePath path) {
               // Pictures and reader are made when the benchmark runs, ahead of the timed frames,
               // so a benchmark that the filter leaves out costs nothing here.
               const Frames pictures = clip.Pictures(raster);
               const auto read = Reader(path, raster);
               SourceBlockBuffer blocks;
               TimeFrames(state, pictures, [&](const Bytes& picture) {
                 // Every macroblock lands in the same buffer, since only the reading matters.
                 read(picture, [&](size_t) { return blocks.data(); });
               });
             });
  }
  AddForms("kernel/forward_dct", {kPortable, kSse2, kAvx2}, [&clip](State& state, CodePath path) {
    TimeStage(state, Samples(clip), ForwardDct(path));
  });
  AddForms("kernel/quantise", {kPortable, kSse2}, [&clip](State& state, CodePath path) {
    TimeStage(state, Coefficients(clip), Quantise(path));
  });
  AddForms("kernel/count_bits", {kPortable, kSse2}, [&clip](State& state, CodePath path) {
    // Both functions share a signature, so the choice is made once, outside the timed loop.
    const auto count = path == CodePath::kSimd ? CountMacroblockBitsSimd : CountMacroblockBits;
    TimeStage(state, Levels(clip), [&](const LevelBuffer& levels, auto&) { count(levels); });
  });
  // Registered in one form only, so the path is ignored. The list is reused from macroblock to
  // macroblock.
  AddForms("kernel/list_codewords", {kSse2}, [&clip](State& state, CodePath) {
    CodewordList list;
    TimeStage(state, Levels(clip),
              [&](const LevelBuffer& levels, auto&) { BuildMacroblockCodewords(levels, list); });
  });
}

void AddDecoderKernels(const Clip& clip) {
  AddForms("kernel/parse", {kPortable, kSse2}, [&clip](State& state, CodePath path) {
    // The path still selects the parser's form. Set against parse+inverse_dct, this shows roughly
    // what the transform adds.
    NoInverseDct dct;
    Decode(state, clip, path, dct, CodedRaster("uyvy"));
  });
  AddForms("kernel/parse+inverse_dct", {kPortable, kSse2, kAvx2},
           [&clip](State& state, CodePath path) {
             // Created after AddForms has set the limit, so kSse2 and kAvx2 can yield different
             // forms.
             const auto dct = FactoryFor(path).CreateIDCT8(DF_Resolution_t::kFull);
             Decode(state, clip, path, *dct, CodedRaster("uyvy"));
           });

  const auto addWriter = [&clip](std::string_view name, const RasterFormat_t& raster) {
    const std::string fullName = "kernel/write/" + std::string(name);
    // Copies raster, because addWriter's argument is gone by the time the benchmark runs.
    const auto run = [&clip, raster](State& state, CodePath path) {
      Write(state, clip, path, raster);
    };
    AddForms(fullName, {kPortable, kSse2}, run);
    // Only RGB rasters get an AVX2 entry, added under the same base name as the other two forms.
    if (raster.colorSpace == DF_ColorSpace_t::kRgb) AddForms(fullName, {kAvx2}, run);
  };
  for (const PixelFormat& pixels : PixelFormatTable)
    addWriter(pixels.name, CodedRaster(pixels.name));
  RasterFormat_t rematrixed = CodedRaster("uyvy");
  rematrixed.colorSpace = DF_ColorSpace_t::kYCbCr709;
  addWriter("uyvy/709", rematrixed);
}

}  // namespace

void AddKernelBenchmarks(const Clip& clip) {
  AddEncoderKernels(clip);
  AddDecoderKernels(clip);
}

}  // namespace imx::bench
