// A host that may state anything about its formats and buffers, as long as each buffer really is
// as large as stated. It starts from valid statements and lets the input spoil them.
#include <algorithm>
#include <map>
#include <tuple>
#include <type_traits>

#include "fuzz/harness.h"
#include "host/session.h"

namespace imx::fuzz {
namespace {

// 16 MiB. Spoil can return almost any 32-bit number, so Allocate caps sizes here to keep memory
// use bounded.
constexpr uint32_t kLargestBuffer = 16 << 20;
constexpr uint8_t kFlatSample = 100;  // every byte of a picture that is sure to fit

uint32_t Spoil(FuzzedDataProvider& input, uint32_t valid) {
  // Twelve of the sixteen draws keep the valid value, among them the 0 that exhausted input gives.
  // A negative change wraps in unsigned arithmetic: 0 changed by -1 becomes 4294967295.
  switch (input.ConsumeIntegralInRange(0, 15)) {
    case 1: return valid + input.ConsumeIntegralInRange(-40, 40);
    case 2: return 1u << input.ConsumeIntegralInRange(0, 31);
    case 3: return input.ConsumeIntegralInRange(0, 6000);
    case 4: return input.ConsumeIntegral<uint32_t>();
    default: return valid;
  }
}

// Changes or removes a few of the format's 32-bit attributes.
void SpoilAttributes(FuzzedDataProvider& input, DataFormat& format, auto& record) {
  for (int changes = input.ConsumeIntegralInRange(0, 3); changes > 0; --changes) {
    // The index counts down as the fields are visited, and the field that meets 0 is the one
    // spoiled. The record's size tells which of the two formats it is, and so the range to draw
    // from.
    int chosen = input.ConsumeIntegralInRange(0, sizeof record == sizeof(RasterFormat_t) ? 12 : 48);
    ForEachAttribute(record, [&]<class Field>(const auto& key, Field& field) {
      if (chosen-- != 0) return;
      if constexpr (sizeof(Field) == sizeof(uint32_t)) {
        // The new value also goes into the caller's record, which is why Negotiate saves its
        // copies first.
        field = static_cast<Field>(Spoil(input, static_cast<uint32_t>(field)));
        format.Put(key, field);
      }
      if (input.ConsumeIntegralInRange(0, 7) == 7) format.Remove(key);
    });
  }
}

// One session is kept through several negotiations, so that state left by one can show in the
// next. Negotiate must come first: Process and Recover use the shape, frame and stated formats
// that it sets.
class Host {
 public:
  Host(FuzzedDataProvider& choices, const RunningPlugin& running)
      : input(choices), plugin(running), session(running) {}

  void Negotiate() {
    using enum DF_RasterGeometryType_t;
    encodes = input.ConsumeBool();
    compressed = Pick(input, CompInfoTable);
    raster = PickRaster(input, compressed.signalStandard,
                        encodes ? CodecOperation_t::kEncode : CodecOperation_t::kDecode);
    raster.rasterGeometry = Pick(input, {kActive, kWithOffsetLines, kCoded});
    shape = ShapeOf(raster, compressed);
    frame = &ValidFrame(compressed);
    // Taken before SpoilAttributes changes the records; Recover negotiates with these copies.
    statedRaster = raster;
    statedCompressed = compressed;

    const auto rasterFormat = plugin.Host().NewFormat(raster);
    const auto compressedFormat = plugin.Host().NewFormat(compressed);
    SpoilAttributes(input, *rasterFormat, raster);
    SpoilAttributes(input, *compressedFormat, compressed);
    // The flag serves as the index: encoding takes formats[1], the raster, as input and formats[0]
    // as output, and decoding the reverse.
    ICMDataFormat* formats[] = {compressedFormat.Get(), rasterFormat.Get()};
    negotiated = session.Codec().SetInputOutputDataFormats(formats[encodes], formats[!encodes]) ==
                 CM_ERR_NONE;
  }

  void Process() {
    // A row size of 0 leaves it to the codec to work out the pitch.
    FrameBuffer picture{.rowBytes = Spoil(input, Pick(input, {0u, shape.rowBytes})),
                        .startOffset = Spoil(input, 0),
                        .hasOffsetLines = _qobBool(Spoil(input, 1))};
    // A pitch below the shape's wraps around, and the 32-bit size passed to Allocate still comes
    // out right: 1400 instead of 1440 takes 40 bytes off for each line.
    const uint32_t padding = picture.rowBytes != 0 ? picture.rowBytes - shape.rowBytes : 0;
    Bytes pictureBytes =
        Allocate(picture, shape.bytes + padding * shape.lines + picture.startOffset);
    FrameBuffer coded;
    Bytes codedBytes = Allocate(coded, frame->size());
    // A coded buffer smaller than the frame gets a truncated frame; in a larger one the rest stays
    // zero.
    std::copy_n(frame->begin(), std::min<size_t>(frame->size(), coded.size),
                static_cast<uint8_t*>(coded.data));

    const uint32_t result =
        encodes ? session.Process(picture, coded) : session.Process(coded, picture);
    // Any error code is acceptable for spoiled statements. Only success after a refused
    // negotiation breaks the rule.
    Require(negotiated || result != CM_ERR_NONE, "no frame runs after a failed negotiation");
  }

  // The last formats once more, as they were before the input spoiled them, with buffers of the
  // exact size: whatever went before, the component gives what a fresh one gives.
  void Recover() {
    Session fresh(plugin);
    Require(GoodJob(session) == GoodJob(fresh), "a frame leaves no mark on the next");
  }

 private:
  // The results of the negotiation and of the frame, and the frame's output.
  std::tuple<uint32_t, uint32_t, Bytes> GoodJob(Session& component) const {
    const uint32_t negotiation = encodes
                                     ? component.ConfigureEncode(statedRaster, statedCompressed)
                                     : component.ConfigureDecode(statedRaster, statedCompressed);
    // A refusal is compared too: both sessions must then refuse with the same code.
    if (negotiation != CM_ERR_NONE) return {negotiation, 0, {}};
    const Bytes source = encodes ? Bytes(component.InputBytes(), kFlatSample) : *frame;
    Bytes output(component.OutputBytes());
    return {negotiation, component.Process(source, output), std::move(output)};
  }

  // A size of 0 would mean "unknown", and leave the codec nothing to check.
  Bytes Allocate(FrameBuffer& buffer, uint32_t likelySize) {
    // Moves the data up to 15 bytes off the start of the allocation. The buffer still ends exactly
    // where the vector does, so an access past the stated size leaves the allocation.
    const size_t misalignment = Spoil(input, 0) % 16;
    buffer.size = std::clamp(Spoil(input, likelySize), 1u, kLargestBuffer);
    Bytes bytes(misalignment + buffer.size);
    buffer.data = bytes.data() + misalignment;
    return bytes;
  }

  const Bytes& ValidFrame(const CompInfo_t& format) {
    // Kept between runs, so each pair of standard and bit rate is encoded once. Map entries stay
    // in place when others are added, so the pointer that Negotiate keeps remains valid.
    static std::map<std::pair<DF_SignalStandard_t, uint32_t>, Bytes> frames;
    Bytes& coded = frames[{format.signalStandard, format.bitRate}];
    if (coded.empty()) {
      Session encoder(plugin);
      encoder.ConfigureEncode(NamedRaster("uyvy", format.signalStandard), format);
      coded.resize(encoder.OutputBytes());
      Require(encoder.Process(Bytes(encoder.InputBytes(), kFlatSample), coded) == CM_ERR_NONE,
              "a flat picture encodes");
    }
    return coded;
  }

  FuzzedDataProvider& input;
  const RunningPlugin& plugin;
  Session session;
  bool encodes = false;
  bool negotiated = false;
  CompInfo_t compressed;
  RasterFormat_t raster;
  RasterShape shape;
  const Bytes* frame = nullptr;
  RasterFormat_t statedRaster;
  CompInfo_t statedCompressed;
};

void Run(FuzzedDataProvider& input) {
  StandInHost standIn;
  {
    // The inner block destroys the session and then the plugin before the live objects are
    // counted; the host object has to outlive both.
    const RunningPlugin plugin(standIn, LinkedEntryPoints());
    Host host(input, plugin);
    for (int negotiations = input.ConsumeIntegralInRange(1, 3); negotiations > 0; --negotiations) {
      host.Negotiate();
      for (int frames = input.ConsumeIntegralInRange(1, 2); frames > 0; --frames) host.Process();
    }
    host.Recover();
  }
  Require(standIn.LiveObjects() == 0, "every host object is released");
}

}  // namespace
}  // namespace imx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  imx::fuzz::Run(input);
  return 0;
}
