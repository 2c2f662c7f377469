// How much memory the plug-in takes, when, and what it does without. It is linked in rather than
// loaded, since a Windows library has allocators of its own that a program cannot watch.
#include <algorithm>

#include "Source/MPEG2IMX/code_path.h"
#include "Source/MPEG2IMX/decoder/work_area.h"
#include "plugin/capability_tables.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/support/instruction_sets.h"
#include "tests/support/watched_heap.h"

namespace imx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A host's whole dealings with the plug-in, with its buffers and formats made beforehand.
class Life {
 public:
  explicit Life(std::string_view pixels) {
    const CompInfo_t& format = CompInfoTable[2];
    const RasterFormat_t raster = NamedRaster(pixels, format.signalStandard);
    compressedFormat = host.NewFormat(format);
    rasterFormat = host.NewFormat(raster);
    source = Slopes(ShapeOf(raster, format).bytes);
    frame.resize(format.frameSize);
    picture.resize(source.size());
  }

  // Takes every step through `attempt`, and stops when that says that a step has failed.
  bool Run(auto attempt) {
    std::ranges::fill(frame, 0xFF);
    std::ranges::fill(picture, 0xFF);
    CQOBPtr<IQOBUnknown> plugin, component;
    CQOBPtr<IQOBClassFactory> factory;
    CQOBPtr<ICodec> codec;
    CQOBPtr<ICMDataFormat> list;
    const auto getFactory = [&](const Guid& iid, void** out) {
      return QJX2GetClassFactory(&host, CLSID_CCMQuorMPEG2IMXCodec, iid, out);
    };
    const auto create = [&](const Guid& iid, void** out) {
      return factory->CreateInstance(&host, nullptr, iid, out);
    };
    const auto code = [&](auto& fromFormat, auto& toFormat, const Bytes& from, Bytes& to) {
      input->Describe(FrameBuffer::Of(from));
      output->Describe(FrameBuffer::Of(to));
      return attempt([&] { return codec->SetInputOutputDataFormats(&fromFormat, &toFormat); }) &&
             attempt([&] { return codec->ProcessFrame(input.Get(), output.Get()); });
    };
    const bool completed =
        attempt([&] { return QJX2RegisterPlugin(&host, plugin.Receive()); }) &&
        attempt([&] { return QJX2RegisterComponent(&host, 0, component.Receive()); }) &&
        attempt([&] { return QJX2Startup(&host); }) &&
        attempt([&] { return factory.ReceiveFrom(getFactory); }) &&
        attempt([&] { return codec.ReceiveFrom(create); }) &&
        attempt([&] { return codec->GetDataFormatList(list.Receive()); }) &&
        code(*rasterFormat, *compressedFormat, source, frame) &&
        code(*compressedFormat, *rasterFormat, frame, picture);
    g_heap.lastRefused = 0;  // what follows is the test's own
    listed = list ? static_cast<DataFormat&>(*list).Formats().size() : 0;
    QJX2Shutdown();
    return completed;
  }

  StandInHost host;
  Bytes frame;
  Bytes picture;
  size_t listed = 0;

 private:
  CQOBPtr<DataFormat> compressedFormat;
  CQOBPtr<DataFormat> rasterFormat;
  CQOBPtr<BufferDescriptor> input = host.NewBuffer();
  CQOBPtr<BufferDescriptor> output = host.NewBuffer();
  Bytes source;
};

// MinGW's runtime takes a little memory, keeps it, and cannot do without it: for a thread's first
// exception, and for the first that has to come from its reserve.
void PrepareToThrow() {
  g_heap = {.firstRefused = 1, .lastRefused = 1};
  EXPECT_THROW(throw 0, int);
  g_heap = {};
}

// For every n, refuses `run` requests from the n-th on. No failure may pass for a success.
void RefuseEachRequest(int64_t run, auto attempt, bool mustComplete) {
  PrepareToThrow();
  Life life("bgra");
  const int32_t hostObjects = life.host.LiveObjects();
  g_heap = {.watchedSize = sizeof(DecoderWorkArea)};
  ASSERT_TRUE(life.Run(attempt));
  const int64_t requests = g_heap.requests;
  // An engine without its work buffers refuses every frame, however often it is tried.
  const int64_t engineWorkBuffers = g_heap.watchedRequest;
  ASSERT_GT(engineWorkBuffers, 0);
  const Bytes frame = life.frame, picture = life.picture;
  ASSERT_GT(requests, 30);

  for (int64_t n = 1; n <= requests; ++n) {
    g_heap = {.firstRefused = n, .lastRefused = n - 1 + run};
    const bool completed = life.Run(attempt);
    const int64_t leaked = g_heap.liveBytes;
    SCOPED_TRACE(n);
    ASSERT_EQ(leaked, 0);
    ASSERT_EQ(life.host.LiveObjects(), hostObjects);
    ASSERT_EQ(QJX2CanUnloadNow(&life.host), QOB_S_OK);
    EXPECT_TRUE(completed || !mustComplete || n == engineWorkBuffers);
    if (!completed) continue;
    EXPECT_EQ(life.listed, CompInfoTable.size());
    EXPECT_TRUE(life.frame == frame && life.picture == picture);
  }
}

TEST(Memory, RunningOutOfItAtAnyPointGivesAnErrorAndLeaksNothing) {
  RefuseEachRequest(
      INT32_MAX, [](auto step) { return step() == 0; }, false);
}

TEST(Memory, AStepThatLackedItOnceSucceedsWhenTriedAgain) {
  RefuseEachRequest(
      1, [](auto step) { return step() == 0 || step() == 0; }, true);
}

// The work buffer that holds the coded frame of a raster without all its lines.
TEST(Memory, AWorkBufferComesFromOperatorNewWhereMallocFails) {
  PrepareToThrow();
  Life life("bgra");
  g_heap = {};
  ASSERT_TRUE(life.Run([](auto step) { return step() == 0; }));
  const Bytes frame = life.frame, picture = life.picture;

  // 525 coded lines of 720 four-byte pixels, and the block's tag and alignment.
  constexpr int64_t kCodedFrameBytes = 720 * 4 * 512;
  g_heap = {.refusedMallocSize = kCodedFrameBytes + 32};
  ASSERT_TRUE(life.Run([](auto step) { return step() == 0; }));
  EXPECT_EQ(g_heap.refusedMallocs, 2);  // once for encoding, once for decoding
  EXPECT_EQ(g_heap.liveBytes, 0);
  EXPECT_TRUE(life.frame == frame && life.picture == picture);
}

// Room that a host leaves in its buffer.
struct Spacing {
  uint32_t rowPadding = 0;  // bytes after each row
  uint32_t fieldGap = 0;    // bytes between two separate fields
};

// Where a raster's lines lie, and at what size, with the compressed format it goes with.
struct FrameCase {
  std::string_view pixels;
  DF_SignalStandard_t standard;
  uint32_t compressionId;
  DF_BufferFieldOrder_t order;
  DF_RasterGeometryType_t geometry;
  DF_Resolution_t resolution = DF_Resolution_t::kFull;
  bool bt709 = false;
  Spacing spacing{};
};

// Each pixel format in both standards; among them every field order, geometry and reduced size,
// BT.709, and a raster with a padded pitch and a gap between its fields: of every coded line, so
// that the engine works in it and sees both, and with offset lines, which go through the codec's
// own buffer.
constexpr auto kFrameCases = [] {
  using enum DF_BufferFieldOrder_t;
  using enum DF_RasterGeometryType_t;
  using enum DF_Resolution_t;
  using enum DF_SignalStandard_t;
  constexpr uint32_t kImx50 = kCompressionIdImx50, kImx40 = kCompressionIdImx40,
                     kImx30 = kCompressionIdImx30;
  constexpr Spacing kPadded{.rowPadding = 64, .fieldGap = 4096};
  return std::to_array<FrameCase>({
      {"uyvy", k625, kImx50, kInterleaved, kActive},
      {"yuyv", k525, kImx30, kInterleavedMapped, kWithOffsetLines},
      {"uyvy", k525, kImx40, kFirstThenSecond, kCoded},
      {"uyvy", k625, kImx30, kFirstFieldOnly, kActive},
      {"yuyv", k525, kImx50, kSecondFieldOnly, kWithOffsetLines, kHalf},
      {"uyvy", k625, kImx40, kFirstFieldOnly, kCoded, kQuarter},
      {"yuyv", k625, kImx50, kSecondFieldOnly, kActive, kHalf, true},
      {"uyvy", k525, kImx30, kFirstFieldOnly, kCoded, kQuarter, true},
      {"uyvy-8+2", k625, kImx40, kSecondThenFirst, kWithOffsetLines},
      {"yuyv-8+2", k525, kImx50, kInterleaved, kCoded, kFull, true},
      {"uyvy-8+2", k525, kImx30, kInterleaved, kActive},
      {"uyvy-10.6", k625, kImx30, kInterleaved, kActive},
      {"yuyv-10.6", k525, kImx50, kSecondThenFirst, kWithOffsetLines},
      {"uyvy-10.6", k525, kImx40, kFirstFieldOnly, kCoded},
      {"uyvy-2.14", k625, kImx50, kFirstThenSecond, kActive},
      {"yuyv-2.14", k525, kImx40, kInterleavedMapped, kActive, kFull, true},
      {"uyvy-2.14", k525, kImx30, kSecondThenFirst, kCoded},
      {"uyvy-float", k625, kImx40, kInterleaved, kActive},
      {"yuyv-float", k525, kImx30, kSecondThenFirst, kWithOffsetLines},
      {"uyvy-float", k525, kImx50, kSecondFieldOnly, kCoded},
      {"v210", k625, kImx30, kFirstThenSecond, kWithOffsetLines},
      {"v210", k525, kImx50, kInterleaved, kCoded},
      {"v210", k625, kImx40, kSecondFieldOnly, kActive, kFull, true},
      {"v210", k525, kImx30, kInterleavedMapped, kActive},
      {"bgra", k625, kImx50, kInterleaved, kCoded},
      {"argb", k525, kImx40, kFirstThenSecond, kWithOffsetLines},
      {"bgra", k525, kImx30, kSecondFieldOnly, kActive},
      {"argb", k625, kImx40, kFirstFieldOnly, kWithOffsetLines},
      {"bgra-16", k525, kImx50, kInterleavedMapped, kWithOffsetLines},
      {"argb-16", k625, kImx30, kSecondThenFirst, kCoded},
      {"bgra-10.6", k625, kImx40, kInterleaved, kActive},
      {"argb-10.6", k525, kImx30, kSecondThenFirst, kWithOffsetLines},
      {"bgra-2.14", k525, kImx50, kFirstThenSecond, kCoded},
      {"argb-2.14", k625, kImx30, kInterleaved, kWithOffsetLines},
      // The frame orders, which a raster of every coded line alone can have.
      {"uyvy", k625, kImx50, kFrame, kCoded},
      {"bgra-16", k525, kImx40, kFrame, kCoded},
      {"yuyv-8+2", k625, kImx30, kFrameEvenThenOdd, kCoded},
      {"v210", k525, kImx50, kFrameEvenThenOdd, kCoded, kFull, true},
      {"argb", k625, kImx40, kFrameOddThenEven, kCoded},
      {"uyvy-float", k525, kImx30, kFrameOddThenEven, kCoded},
      {"yuyv-10.6", k625, kImx50, kFrameEvenOnly, kCoded},
      {"uyvy", k525, kImx40, kFrameEvenOnly, kCoded, kHalf},
      {"yuyv", k625, kImx30, kFrameEvenOnly, kCoded, kQuarter, true},
      {"bgra-2.14", k525, kImx50, kFrameOddOnly, kCoded},
      {"yuyv", k525, kImx30, kFrameOddOnly, kCoded, kHalf, true},
      {"uyvy", k625, kImx40, kFrameOddOnly, kCoded, kQuarter},
      {"uyvy", k525, kImx50, kFirstThenSecond, kCoded, kFull, false, kPadded},
      {"uyvy", k525, kImx50, kFirstThenSecond, kWithOffsetLines, kFull, false, kPadded},
  });
}();

RasterFormat_t RasterOf(const FrameCase& frames) {
  RasterFormat_t raster = NamedRaster(frames.pixels, frames.standard);
  raster.bufferFieldOrder = frames.order;
  raster.rasterGeometry = frames.geometry;
  raster.resolution = frames.resolution;
  if (frames.bt709) raster.colorSpace = DF_ColorSpace_t::kYCbCr709;
  return raster;
}

const CompInfo_t& FormatOf(const FrameCase& frames) {
  return *FindCompressedFormat(frames.compressionId, frames.standard);
}

// The codec encodes whole interlaced frames of BT.601 or RGB alone; the other rows decode what the
// pixel format's plainest raster encodes.
bool Encodes(const FrameCase& frames) {
  return !IsFrameOrder(frames.order) && !HasOneField(frames.order) &&
         frames.resolution == DF_Resolution_t::kFull && !frames.bt709;
}

RasterFormat_t EncodedRasterOf(const FrameCase& frames) {
  return Encodes(frames) ? RasterOf(frames) : NamedRaster(frames.pixels, frames.standard);
}

// A raster's bytes in a buffer with room in it.
struct SpacedRaster {
  SpacedRaster(const RasterFormat_t& raster, const CompInfo_t& format, Spacing room)
      : shape(ShapeOf(raster, format)),
        spacing(room),
        bytes(Slopes(shape.bytes + shape.lines * room.rowPadding + room.fieldGap)) {}

  FrameBuffer Buffer() {
    const uint32_t rowBytes = spacing.rowPadding != 0 ? shape.rowBytes + spacing.rowPadding : 0;
    return {bytes.data(), static_cast<uint32_t>(bytes.size()), rowBytes, spacing.fieldGap};
  }

  RasterShape shape;  // packed
  Spacing spacing;
  Bytes bytes;
};

// The plug-in takes its code path from what the processor reports, and the SIMD classes take
// their forms from the instruction set.
struct CodePathForm {
  const char* name;
  bool simd;
  InstructionSet instructions;
};
constexpr CodePathForm kCodePathForms[] = {{"portable", false, InstructionSet::kSse2},
                                           {"SSE2", true, InstructionSet::kSse2},
                                           {"AVX2", true, InstructionSet::kAvx2}};

class ReportedProcessor {
 public:
  explicit ReportedProcessor(const CodePathForm& form) : limit(form.instructions) {
    DetectCpuFeatures();
    CpuHasSimd = form.simd;
  }
  ~ReportedProcessor() { CpuHasSimd = true; }

 private:
  InstructionSetLimit limit;
};

TEST(Memory, AComponentTakesUnder8MBAndNothingForAFrame) {
  StandInHost host;
  const RunningPlugin plugin(host, LinkedEntryPoints());
  for (const CodePathForm& form : kCodePathForms) {
    const ReportedProcessor processor(form);
    ASSERT_EQ(BestCodePath(), form.simd ? CodePath::kSimd : CodePath::kPortable);
    for (const FrameCase& frames : kFrameCases) {
      const RasterFormat_t raster = RasterOf(frames), source = EncodedRasterOf(frames);
      const CompInfo_t& format = FormatOf(frames);
      // The encoder sees the row's spacing only where it encodes the row's own raster.
      SpacedRaster picture(source, format, Encodes(frames) ? frames.spacing : Spacing{});
      SpacedRaster decoded(raster, format, frames.spacing);
      Bytes frame(format.frameSize);
      SCOPED_TRACE(testing::Message() << form.name << ", row " << &frames - kFrameCases.data()
                                      << ", " << frames.pixels);

      g_heap = {};
      Session session(plugin);
      const auto requestsFor = [&](const FrameBuffer& input, const FrameBuffer& output) {
        const int64_t before = g_heap.requests;
        EXPECT_EQ(session.Process(input, output), CM_ERR_NONE);
        return g_heap.requests - before;
      };
      const FrameBuffer coded = FrameBuffer::Of(frame);
      ASSERT_EQ(session.ConfigureEncode(source, format), CM_ERR_NONE);
      EXPECT_EQ(requestsFor(picture.Buffer(), coded) + requestsFor(picture.Buffer(), coded), 0);
      ASSERT_EQ(session.ConfigureDecode(raster, format), CM_ERR_NONE);
      EXPECT_EQ(requestsFor(coded, decoded.Buffer()) + requestsFor(coded, decoded.Buffer()), 0);
      // A raster without all the coded lines takes a work buffer that holds them.
      if (frames.geometry != DF_RasterGeometryType_t::kCoded) {
        EXPECT_GT(g_heap.peakBytes, decoded.shape.bytes);
      }
      EXPECT_LT(g_heap.peakBytes, 8'000'000);
    }
  }
}

}  // namespace
}  // namespace imx::test
