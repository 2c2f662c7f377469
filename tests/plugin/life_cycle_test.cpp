/*
 * Drives the codec plug-in through a test host, from registration through coding to unloading, and
 * checks return codes, attributes, logged text, object counts and pictures. The tests take the
 * host, the library and the log from the LoadedPlugin fixture. Those that code pictures build a
 * RunningPlugin on the library's entry points and then a Session on that, so the session is
 * destroyed first. A session is configured for one direction and one format before it processes a
 * frame, and can be configured again for another. Two tests call the entry points without a
 * RunningPlugin, to reach argument checks and aggregation directly.
 */
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "tests/plugin/loaded_plugin.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/media.h"

namespace imx::test {
namespace {

using enum DF_SignalStandard_t;
using LifeCycle = LoadedPlugin;

// Clamps both samples to 1..254 before subtracting, so 0 against 1, or 255 against 254, counts as
// no difference, and 0 against 4 counts as 3. The length of a sets the range: b must be at least
// as long, and whatever it has beyond that is ignored.
int LargestDifference(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    largest =
        std::max(largest, std::abs(std::clamp<int>(a[i], 1, 254) - std::clamp<int>(b[i], 1, 254)));
  }
  return largest;
}

// The expected identifiers, names and numbers are written out here instead of taken from shared
// constants, so that a change to a constant fails the test.
TEST_F(LifeCycle, RegistersThePluginAndItsOneComponent) {
  const RunningPlugin plugin(host, library.Entries());
  const PluginDefinition& definition = plugin.Definition();
  EXPECT_EQ(definition.pluginId, Guid("EAE40C49-57C3-41A7-98C6-468B96C9CE77"));
  EXPECT_EQ(definition.vendorId, Guid("9153ABFE-E9D1-4F16-98D3-0F45CEB63BD4"));
  EXPECT_TRUE(definition.fileName == u"CMQuorMPEG2IMXCodec.qjx");
  EXPECT_TRUE(definition.vendorName == u"Quorwave Systems Inc.");
  EXPECT_TRUE(definition.description == u"MPEG2IMX Codec Plugin");
  EXPECT_EQ(definition.numbers, (std::array<uint32_t, 4>{2, 0, 1, 1}));

  const ComponentDefinition& component = plugin.Component();
  EXPECT_EQ(component.componentId, Guid("971C8213-FB46-43AF-AAE0-0F4914B944D1"));
  EXPECT_EQ(component.componentType, Guid("9CBCD54E-A00D-4B1D-9549-FE3903019983"));
  EXPECT_EQ(component.classId, Guid("A5023921-9D08-49CD-879A-81BD515FD3D1"));
  EXPECT_TRUE(component.name == u"MPEG2IMX Codec");
  EXPECT_EQ(component.numbers, (std::array<uint64_t, 2>{2, 0}));
}

TEST_F(LifeCycle, EntryPointsCheckTheirArguments) {
  const EntryPoints& call = library.Entries();
  // Starts out non-null, so that the null found after the refused registration must have been
  // written by an entry point.
  IQOBUnknown* definition = &host;
  void* out = nullptr;
  EXPECT_EQ(call.registerPlugin(nullptr, &definition), QOB_E_POINTER);
  EXPECT_EQ(call.registerPlugin(&host, nullptr), QOB_E_POINTER);
  EXPECT_EQ(call.registerComponent(nullptr, 1, &definition), QOB_E_POINTER);
  EXPECT_EQ(call.registerComponent(&host, 1, &definition), QOB_E_INVALIDARG);
  host.FailCall(3);  // DefinePlugin
  EXPECT_EQ(call.registerPlugin(&host, &definition), QOB_E_FAIL);
  EXPECT_EQ(definition, nullptr);
  EXPECT_EQ(call.getClassFactory(&host, kVendorId, IID_IQOBClassFactory, nullptr),
            QOB_E_INVALIDARG);
  // The vendor's identifier stands where a class identifier belongs, so the arguments are well
  // formed but name no class that the plug-in can make.
  EXPECT_EQ(call.getClassFactory(&host, kVendorId, IID_IQOBClassFactory, &out),
            QOB_CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(call.canUnloadNow(nullptr), QOB_E_INVALIDARG);

  EXPECT_EQ(call.shutdown(), QOB_S_OK);
  // A start with null succeeds, and starting twice with the same host leaves one live object, not
  // one for each start.
  for (IQOBUnknown* given : std::array<IQOBUnknown*, 3>{nullptr, &host, &host}) {
    EXPECT_EQ(call.startup(given), QOB_S_OK);
  }
  EXPECT_EQ(host.LiveObjects(), 1);
  EXPECT_EQ(call.shutdown(), QOB_S_OK);
}

TEST_F(LifeCycle, ListsSixFormatsThatItEncodesAndDecodes) {
  const RunningPlugin plugin(host, library.Entries());
  CQOBPtr<ICMDataFormat> list;
  ASSERT_EQ(plugin.CreateCodec()->GetDataFormatList(list.Receive()), CM_ERR_NONE);

  using Row = std::array<uint32_t, 8>;
  // Rows are gathered in list order and compared as a whole, so a missing, extra or reordered
  // format fails as surely as a wrong number.
  std::vector<Row> rows;
  for (const DataFormat* format : static_cast<DataFormat&>(*list).Formats()) {
    const CompInfo_t c = format->Compressed();
    rows.push_back({c.compressionId, static_cast<uint32_t>(c.signalStandard), c.bitRate,
                    c.frameSize, c.rasterHeight, c.activeHeight, c.activeLineOffset,
                    c.firstLineField2});
    EXPECT_STREQ(c.familyName, "MPEG");
    EXPECT_STREQ(c.compressionName, "MPEG2IMX");
    EXPECT_EQ(c.flagB, _qobBool::kUnspecified);
    EXPECT_NE(format->Find<double>(kAttrCompInfoExtraDouble), nullptr);
    EXPECT_EQ(format->encoderId, kMPEG2IMXCodecId);
    EXPECT_EQ(format->decoderId, kMPEG2IMXCodecId);
  }
  // The frame sizes agree with the bytes of one frame period rounded up to a multiple of 4096:
  // 50,000,000 bits at 25 frames a second make 250,000 bytes, which become 62 * 4096 = 253,952.
  EXPECT_EQ(rows, (std::vector<Row>{{160, 2, 50000000, 208896, 256, 243, 13, 270},
                                    {160, 8, 50000000, 253952, 304, 288, 16, 320},
                                    {161, 2, 40000000, 167936, 256, 243, 13, 270},
                                    {161, 8, 40000000, 200704, 304, 288, 16, 320},
                                    {162, 2, 30000000, 126976, 256, 243, 13, 270},
                                    {162, 8, 30000000, 151552, 304, 288, 16, 320}}));
}

TEST_F(LifeCycle, DecodesAFrameWrittenElsewhere) {
  const RunningPlugin plugin(host, library.Entries());
  Session session(plugin);
  RasterFormat_t raster = NamedRaster("uyvy", k525);
  raster.rasterGeometry = DF_RasterGeometryType_t::kCoded;
  ASSERT_EQ(session.ConfigureDecode(raster, session.Format(k525, 30)), CM_ERR_NONE);
  const GuardedBuffer frame(ReadFixture("every-code-525-30.imx"), 1);
  // The size is asked for only after the session has been configured for decoding.
  const GuardedBuffer picture(session.OutputBytes());
  ASSERT_EQ(session.Process(frame.Bytes(), picture.Bytes()), CM_ERR_NONE);
  EXPECT_LE(LargestDifference(picture.Bytes(), ReadFixture("every-code-525-30.expected.uyvy")), 2);
}

TEST_F(LifeCycle, OneComponentCodesEveryFormatBothWays) {
  const RunningPlugin plugin(host, library.Entries());
  Session session(plugin);
  EXPECT_FALSE(plugin.CanUnload());
  // The same session goes through every format, encoding and then decoding, so state left over
  // from one configuration would show in the next.
  for (const CompInfo_t& format : session.Formats()) {
    const RasterFormat_t raster = NamedRaster("uyvy", format.signalStandard);
    ASSERT_EQ(session.ConfigureEncode(raster, format), CM_ERR_NONE);
    const GuardedBuffer picture(Slopes(session.InputBytes()), 3);
    const GuardedBuffer frame(format.frameSize);
    BufferDescriptor& output = session.OutputDescriptor();
    // Both start at 9, so a sum of zero afterwards shows that Process has overwritten them.
    for (const auto& key : {kAttrBufferAux1, kAttrBufferAux2}) output.Put(key, 9);
    ASSERT_EQ(session.Process(picture.Bytes(), frame.Bytes()), CM_ERR_NONE);
    EXPECT_EQ(AttributeOf(output, kAttrBufferDataSize), format.frameSize);
    EXPECT_EQ(AttributeOf(output, kAttrBufferPayloadSize), format.frameSize);
    EXPECT_EQ(AttributeOf(output, kAttrBufferAux1) + AttributeOf(output, kAttrBufferAux2), 0u);

    ASSERT_EQ(session.ConfigureDecode(raster, format), CM_ERR_NONE);
    const GuardedBuffer decoded(picture.Size());
    ASSERT_EQ(session.Process(frame.Bytes(), decoded.Bytes()), CM_ERR_NONE);
    // The last line of a 525-line picture is not coded.
    EXPECT_LE(LargestDifference(decoded.Bytes().first(picture.Size() - 1440), picture.Bytes()), 8);
  }
  EXPECT_TRUE(log.TakeDebug().empty());
}

TEST_F(LifeCycle, AnAggregatedComponentCountsOnItsOuterObject) {
  CQOBPtr<IQOBClassFactory> factory;
  factory.ReceiveFrom([&](const Guid& iid, void** out) {
    return library.Entries().getClassFactory(&host, CLSID_CCMQuorMPEG2IMXCodec, iid, out);
  });
  // Declared before the inner object and the interfaces queried from it, so it is destroyed after
  // them and is still there when they release their counts on it.
  const auto outer = host.NewBuffer();
  CQOBPtr<IQOBUnknown> inner;
  ASSERT_EQ(inner.ReceiveFrom([&](const Guid& iid, void** out) {
    return factory->CreateInstance(&host, outer.Get(), iid, out);
  }),
            QOB_S_OK);

  CQOBPtr<ICodec> codec;
  CQOBPtr<ICMDebug> debug;
  CQOBPtr<ICMBufferDescriptor> outerAgain;
  ASSERT_EQ(codec.QueryFrom(*inner), QOB_S_OK);
  ASSERT_EQ(debug.QueryFrom(*inner), QOB_S_OK);
  // The query made on the component's debug interface reaches the outer object, which answers with
  // its own buffer interface.
  EXPECT_EQ(outerAgain.QueryFrom(*debug), QOB_S_OK);
  // The outer count is one for its creation and one each for codec, debug and outerAgain, so this
  // AddRef makes five and the Release on outer brings it back to four. The inner object keeps a
  // separate count, which those references leave at one.
  EXPECT_EQ(codec->AddRef(), 5u);
  EXPECT_EQ(outer->Release(), 4u);
  EXPECT_EQ(inner->AddRef(), 2u);
  EXPECT_EQ(inner->Release(), 1u);
}

TEST_F(LifeCycle, AComponentRestsBetweenShutDownAndTheNextStart) {
  const RunningPlugin plugin(host, library.Entries());
  Session session(plugin);
  const auto configure = [&] {
    return session.ConfigureEncode(NamedRaster("uyvy", k525), session.Format(k525, 30));
  };
  ASSERT_EQ(configure(), CM_ERR_NONE);
  const std::vector<uint8_t> picture = Slopes(session.InputBytes());
  std::vector<uint8_t> frame(session.OutputBytes());
  // Made before the shutdown but never configured, to set beside the session that was already
  // encoding.
  Session idle(plugin);

  library.Entries().shutdown();
  // The 9 is the fallback handed in, so getting it back means that the attribute has not been set
  // yet.
  EXPECT_EQ(AttributeOf(idle.Codec(), kAttrCodecB, 9u), 9u);
  EXPECT_EQ(idle.ConfigureDecode(NamedRaster("uyvy", k525), session.Format(k525, 30)),
            CM_ERR_NOT_INITIALIZED);
  // Drops the text logged by the refused configuration, so that the next comparison sees only what
  // Process logs.
  Errors();
  EXPECT_EQ(AttributeOf(idle.Codec(), kAttrCodecB, 9u), 1u);  // the mode was set all the same
  EXPECT_EQ(session.Process(picture, frame), CM_ERR_ENGINE_NOT_INITIALIZED);
  EXPECT_EQ(Errors(), "MPEG2IMX:Codec Encode Error -8\nEncode frame failed.\n");
  EXPECT_EQ(session.ErrorText(), "MPEG2IMXCODEC ERROR NO INITIALIZATION");
  EXPECT_EQ(configure(), CM_ERR_NOT_INITIALIZED);
  EXPECT_EQ(
      Errors(),
      "MPEG2IMXCodec:Codec not initialized\nTranslate Encode Parameters could not be done.\n");

  plugin.CreateCodec();  // which starts the module by itself
  EXPECT_EQ(configure(), CM_ERR_NONE);
  EXPECT_EQ(session.Process(picture, frame), CM_ERR_NONE);
}

// Whichever call fails, the plug-in survives, leaks nothing and stays inside the buffers.
TEST_F(LifeCycle, SurvivesTheFailureOfAnyOneHostCall) {
  const GuardedBuffer frame(ReadFixture("every-code-525-30.imx"));
  const RasterFormat_t raster = NamedRaster("uyvy", k525);
  const GuardedBuffer picture(1440 * 486);
  int64_t refused = 0;
  int64_t call = 0;
  do {
    // Each pass refuses one host call, the next in number, and the loop ends with the first pass
    // that finishes before reaching its number.
    host.FailCall(++call);
    try {
      const RunningPlugin plugin(host, library.Entries());
      Session session(plugin);
      // When the failure has already struck during set-up, the decode is skipped and only the
      // clean-up is checked.
      if (!host.HasFailedCall()) {
        refused += session.ConfigureDecode(raster, session.Format(k525, 30)) != CM_ERR_NONE;
        // The result is ignored, since the refused call may fall here; what counts is that the
        // buffers and the object count stay right.
        session.Process(frame.Bytes(), picture.Bytes());
      }
    } catch (const std::runtime_error&) {
      ++refused;
    }
    // The plugin and session have gone out of scope by now, on the exception path too, so anything
    // still alive was leaked by this pass.
    ASSERT_EQ(library.Entries().canUnloadNow(&host), QOB_S_OK) << call;
    ASSERT_EQ(host.LiveObjects(), 0) << call;
  } while (host.HasFailedCall());
  // Without this, a loop in which no failure ever took effect would end after one pass and
  // succeed.
  EXPECT_GT(refused, 10);
}

}  // namespace
}  // namespace imx::test
