// What the plug-in refuses, with which code and message, and that it is none the worse for it.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "tests/plugin/loaded_plugin.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/media.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

using enum CodecOperation_t;
using enum DF_BufferFieldOrder_t;
using enum DF_SignalStandard_t;
using Order = DF_ColorComponentOrder_t;
using Size = DF_Resolution_t;
using Type = DF_ComponentType_t;

// One negotiation and one frame, both good until a test spoils them.
struct Job {
  // The picture is 512 rows of 1440 bytes, the full coded frame in UYVY. The fixture is what a
  // decoding job reads; for an encoding job it only supplies an output buffer of the right size.
  Job(CodecOperation_t direction, const CompInfo_t& compressed)
      : mode(direction),
        format(compressed),
        picture(Slopes(1440 * 512)),
        frame(ReadFixture("every-code-525-30.imx")) {
    raster.rasterGeometry = DF_RasterGeometryType_t::kCoded;
  }

  uint32_t Configure(Session& session) const {
    return mode == kEncode ? session.ConfigureEncode(raster, format)
                           : session.ConfigureDecode(raster, format);
  }
  uint32_t Process(Session& session) const {
    return mode == kEncode ? session.Process(pictureBuffer, frameBuffer)
                           : session.Process(frameBuffer, pictureBuffer);
  }
  // Copies the whole buffer, so that bytes left unwritten are compared as well.
  std::vector<uint8_t> Output() const { return (mode == kEncode ? frame : picture).Copy(); }

  Job& Mapped() {
    raster.rasterGeometry = DF_RasterGeometryType_t::kActive;
    return *this;
  }
  // Replaces the whole raster, including the kCoded geometry from the constructor, so it has to
  // come before Mapped or OneField in a chain.
  Job& Pixels(std::string_view name) {
    raster = NamedRaster(name, k525);
    return *this;
  }
  void OneField(Size size) {
    raster.bufferFieldOrder = kFirstFieldOnly;
    raster.resolution = size;
  }

  CodecOperation_t mode;
  RasterFormat_t raster = NamedRaster("uyvy", k525);
  CompInfo_t format;
  GuardedBuffer picture;
  GuardedBuffer frame;
  // These two describe the memory above and so must be declared after it. Spoiling one changes the
  // description, not the memory.
  FrameBuffer pictureBuffer = FrameBuffer::Of(picture.Bytes());
  FrameBuffer frameBuffer = FrameBuffer::Of(frame.Bytes());
};

struct Refusal {
  CodecOperation_t mode;
  uint32_t code;
  const char* message;
  void (*spoil)(Job&);
};

constexpr char kNotSet[] =
    "MPEG2IMXCodec: Could not set the input output data types on the codec\n"
    "Configure Codec Failed.\n";
constexpr char kNotMapped[] = "Transmogrifier Set Data Formats Failed.\n";

// Two stages can refuse, and the message tells which: kNotSet for the codec's data types,
// kNotMapped for the line mapping. The job is good apart from what the lambda changes, so the code
// belongs to that change. A failure is traced by the row's index, counted from 0.
constexpr Refusal kRefusedFormats[] = {
    {kDecode, 5, kNotSet, [](Job& j) { j.format.compressionId = 163; }},
    {kEncode, 5, kNotSet, [](Job& j) { j.format.signalStandard = k1080i; }},
    {kEncode, 5, kNotSet, [](Job& j) { j.raster.signalStandard = k1080i; }},
    {kDecode, 5, kNotSet, [](Job& j) { j.raster.componentType = Type{128}; }},
    {kDecode, 11, kNotSet,
     [](Job& j) { j.Pixels("bgra").raster.colorComponentOrder = Order::kBgr; }},
    {kEncode, 11, kNotSet,
     [](Job& j) { j.raster.colorComponentOrder = Order::kYCbCrFourSamplesA; }},
    {kDecode, 11, kNotSet,
     [](Job& j) { j.Pixels("yuyv-float").raster.colorComponentOrder = Order::kArgb; }},
    {kEncode, 13, kNotSet, [](Job& j) { j.OneField(Size::kHalf); }},
    {kDecode, 13, kNotSet, [](Job& j) { j.Pixels("bgra").OneField(Size::kHalf); }},
    {kDecode, 13, kNotSet, [](Job& j) { j.Pixels("v210").OneField(Size::kQuarter); }},
    {kDecode, 15, kNotSet, [](Job& j) { j.Pixels("uyvy-8+2").OneField(Size::kFull); }},
    {kEncode, 16, kNotSet, [](Job& j) { j.OneField(Size::kFull); }},
    {kEncode, 16, kNotSet, [](Job& j) { j.raster.bufferFieldOrder = kFrame; }},
    {kDecode, 17, kNotMapped, [](Job& j) { j.Mapped().raster.bufferFieldOrder = kFrame; }},
    {kDecode, 17, kNotMapped, [](Job& j) { j.Mapped().format.firstLineField1 = 300; }},
    {kEncode, 17, kNotMapped, [](Job& j) { j.raster.rasterGeometry = {}; }},
    {kEncode, 23, kNotMapped, [](Job& j) { j.Mapped().format.rasterWidth = 704; }},
    {kDecode, 23, kNotMapped, [](Job& j) { j.Mapped().format.rasterHeight = 0x80000100; }},
    {kDecode, 23, kNotMapped, [](Job& j) { j.Mapped().format.fieldCount = 1; }},
    {kDecode, 26, kNotMapped, [](Job& j) { j.raster.resolution = Size::kHalf; }},
    {kEncode, 40, kNotMapped, [](Job& j) { j.raster.signalStandard = k625; }},
};

constexpr char kNotDescribed[] = "Transform uncompressed to codec input could not be done.\n";

// Unlike the formats above, every job here must still configure without error, even where its
// lambda touches the raster or the format. Several sizes sit just past a limit: a row of 1439
// bytes is one short of a UYVY line, and rows of 1456 need 745472 bytes for 512 lines where the
// buffer has 737280.
constexpr Refusal kRefusedFrames[] = {
    {kEncode, 1, kNotDescribed, [](Job& j) { j.Mapped().pictureBuffer.data = nullptr; }},
    {kDecode, 1, kNotDescribed, [](Job& j) { j.pictureBuffer.data = nullptr; }},
    {kDecode, 1, kNotDescribed, [](Job& j) { j.pictureBuffer.rowBytes = 1439; }},
    {kDecode, 1, kNotDescribed,
     [](Job& j) {
       j.raster.componentType = Type::k10Bit2_8;
       j.raster.bufferFieldOrder = kFirstThenSecond;
       // This is more than the 1440 bytes of high bits in a line, but no multiple of 4, while four
       // samples share each byte of low bits.
       j.pictureBuffer.rowBytes = 1443;
     }},
    {kEncode, 1, "MPEG2IMX: Invalid parameter to encode frame\nEncode frame failed.\n",
     [](Job& j) { j.frameBuffer.data = nullptr; }},
    {kDecode, 1, "MPEG2IMX: Invalid parameter to decode frame\nDecode frame failed.\n",
     [](Job& j) { j.frameBuffer.data = nullptr; }},
    {kEncode, 8, "MPEG2IMX: Buffer is not aligned\nEncode frame failed.\n",
     [](Job& j) { j.frameBuffer.data = j.frame.Data() + 8; }},
    {kDecode, 8, "MPEG2IMX: Buffer is not aligned\nDecode frame failed.\n",
     [](Job& j) { j.pictureBuffer.data = j.picture.Data() + 8; }},
    {kDecode, 36, "MPEG2IMX:Codec Decode Error -3\nDecode frame failed.\n",
     [](Job& j) { j.frameBuffer.size = 20000; }},
    {kDecode, 36, "MPEG2IMX:Codec Decode Error 2\nDecode frame failed.\n",
     [](Job& j) {
       // The MPEG-2 start code of a group of pictures. The fixture must contain one, since the
       // code is overwritten where the search ends.
       const std::array<uint8_t, 4> group{0x00, 0x00, 0x01, 0xB8};
       const auto bytes = j.frame.Bytes();
       const auto code = std::search(bytes.begin(), bytes.end(), group.begin(), group.end());
       code[3] = 0xB7;  // now it ends the sequence
     }},
    {kEncode, 45, "MPEG2IMX: Buffer is too small\nEncode frame failed.\n",
     [](Job& j) { --j.frameBuffer.size; }},
    {kEncode, 45, kNotDescribed, [](Job& j) { j.Mapped().pictureBuffer.size = 1440 * 486 - 1; }},
    {kDecode, 45, kNotDescribed, [](Job& j) { --j.pictureBuffer.size; }},
    {kDecode, 45, kNotDescribed, [](Job& j) { j.pictureBuffer.rowBytes = 1456; }},
    {kDecode, 45, kNotDescribed,
     [](Job& j) {
       j.raster.bufferFieldOrder = kFirstThenSecond;
       // In 32 bits, this offset plus one row of 1440 wraps round to 1424, and a sum that wrapped
       // would seem to fit.
       j.pictureBuffer.startOffset = 0xFFFFFFF0;
     }},
    {kDecode, 45, kNotDescribed,
     [](Job& j) {
       j.format.rasterHeight = 128;  // which does not make the engine write fewer lines
       // Half the buffer is 368640 bytes, exactly the 256 lines that two fields of 128 would fill,
       // so the refusal shows that the format's height is not what is counted.
       j.pictureBuffer.size /= 2;
     }},
    {kEncode, 131, "MPEG2IMX:Codec Encode Error -11\nEncode frame failed.\n",
     [](Job& j) {
       Random random;
       // Random extremes leave the encoder little to compress, so the frame cannot fit its size.
       for (uint8_t& sample : j.picture.Bytes()) sample = random.Between(0, 1) * 255;
     }},
};

class Refusals : public LoadedPlugin {
 protected:
  // The reference outputs come from a new session for each direction, one that has met no refusal.
  // The body runs after plugin and format are initialised, and it needs both.
  Refusals() {
    for (const CodecOperation_t mode : {kEncode, kDecode}) {
      Session fresh(plugin);
      (mode == kEncode ? goodFrame : goodPicture) = RunGoodJob(fresh, mode);
    }
  }

  // Expects no errors to be waiting, so a test reads a refusal's messages before it gets here
  // through ExpectRecovery.
  std::vector<uint8_t> RunGoodJob(Session& through, CodecOperation_t mode) {
    const Job job(mode, format);
    EXPECT_EQ(job.Configure(through), CM_ERR_NONE);
    EXPECT_EQ(job.Process(through), CM_ERR_NONE);
    EXPECT_EQ(Errors(), "");
    return job.Output();
  }

  void ExpectRecovery(CodecOperation_t mode) {
    EXPECT_TRUE(RunGoodJob(session, mode) == (mode == kEncode ? goodFrame : goodPicture));
  }

  // Declaration order matters: the session needs the plug-in, and the format is looked up through
  // the session.
  const RunningPlugin plugin{host, library.Entries()};
  Session session{plugin};
  const CompInfo_t format = session.Format(k525, 30);
  std::vector<uint8_t> goodFrame;
  std::vector<uint8_t> goodPicture;
};

TEST_F(Refusals, OfFormats) {
  // A good job goes first, so that even the first refusal meets a session that was already
  // working.
  ExpectRecovery(kEncode);
  for (const Refusal& refusal : kRefusedFormats) {
    SCOPED_TRACE(&refusal - kRefusedFormats);
    Job job(refusal.mode, format);
    refusal.spoil(job);
    EXPECT_EQ(job.Configure(session), refusal.code);
    EXPECT_EQ(Errors(), refusal.message);
    // The good format of the job before must not remain in force after a refusal.
    EXPECT_EQ(job.Process(session), CM_ERR_CODEC_NOT_READY);
    EXPECT_EQ(Errors(), "Codec Not Ready\n");
    ExpectRecovery(refusal.mode);
  }
}

// Once the engine exists, it tells why it refused, where before there was nothing to ask.
TEST_F(Refusals, OfAFormatLeaveTheEnginesErrorToRead) {
  CQOBPtr<ICMDebug> debug;
  ASSERT_EQ(debug.QueryFrom(session.Codec()), QOB_S_OK);
  // An arbitrary value, to show that a failing GetLastError leaves its argument alone.
  uint32_t code = 9;
  EXPECT_EQ(debug->GetLastError(&code), CM_ERR_NOT_INITIALIZED);
  EXPECT_EQ(code, 9u);

  Job job(kEncode, format);
  job.raster.signalStandard = k1080i;
  EXPECT_EQ(job.Configure(session), CM_ERR_SET_DATA_TYPES_FAILED);
  EXPECT_EQ(debug->GetLastError(&code), CM_ERR_NONE);
  // The code travels as unsigned; the cast restores the engine's negative number.
  EXPECT_EQ(static_cast<int32_t>(code), -13);
  EXPECT_EQ(session.ErrorText(), "MPEG2IMXCODEC ERROR INVALID VIDEO STANDARD");
  EXPECT_EQ(Errors(), kNotSet);

  // Though the engine names a positive code after its negative, no result of the plug-in is so
  // named.
  for (const auto& [asked, expected] : {std::pair{-5, "MPEG2IMXCODEC ERROR IN HUFFMAN_DECODE"},
                                        {2, ""},
                                        {13, ""},
                                        {17, ""},
                                        {-18, ""},
                                        {INT_MIN, ""}}) {
    // Filled with x so that a byte left unwritten shows. All 50 are compared: the 37 characters of
    // the Huffman text must be followed by 13 zeros, and a code without a text must give 50 zeros.
    std::array<char, 50> text;
    text.fill('x');
    EXPECT_EQ(debug->GetErrorText(asked, text.data()), CM_ERR_NONE);
    EXPECT_EQ(std::string(text.data(), text.size()),
              expected + std::string(text.size() - std::strlen(expected), 0))
        << asked;
  }
}

TEST_F(Refusals, OfFrames) {
  for (const Refusal& refusal : kRefusedFrames) {
    SCOPED_TRACE(&refusal - kRefusedFrames);
    Job job(refusal.mode, format);
    refusal.spoil(job);
    EXPECT_EQ(job.Configure(session), CM_ERR_NONE);
    EXPECT_EQ(job.Process(session), refusal.code);
    EXPECT_EQ(Errors(), refusal.message);
    ExpectRecovery(refusal.mode);
  }
}

TEST_F(Refusals, OfAFrameWhoseRasterPointerIsAbsentThoughTheLastHadOne) {
  Job job(kDecode, format);
  ASSERT_EQ(job.Mapped().Configure(session), CM_ERR_NONE);
  ASSERT_EQ(job.Process(session), CM_ERR_NONE);
  // Only the pointer goes. ProcessFrame is then called directly, with the descriptors as they
  // stand, and a pointer remembered from the good frame would let it succeed.
  session.OutputDescriptor().Remove(kAttrBufferData);
  EXPECT_EQ(session.Codec().ProcessFrame(&session.InputDescriptor(), &session.OutputDescriptor()),
            CM_ERR_INVALID_PARAMETER);
}

TEST_F(Refusals, OfAFrameCutShortByTheBufferSizeOrElseByTheDataSize) {
  Job job(kDecode, format);
  ASSERT_EQ(job.Configure(session), CM_ERR_NONE);
  const auto decode = [&](uint32_t size, uint32_t dataSize) {
    job.frameBuffer.size = size;
    session.InputDescriptor().Put(kAttrBufferDataSize, dataSize);
    return job.Process(session);
  };
  // A buffer size other than 0 wins, so the data size of 100 does no harm here. With a buffer size
  // of 0 the 100 applies and cuts the frame short. With both at 0 the same frame decodes.
  EXPECT_EQ(decode(format.frameSize, 100), CM_ERR_NONE);
  EXPECT_EQ(decode(0, 100), CM_ERR_CODEC_FAILURE);
  EXPECT_EQ(decode(0, 0), CM_ERR_NONE);
}

}  // namespace
}  // namespace imx::test
