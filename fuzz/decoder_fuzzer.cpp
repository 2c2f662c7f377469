// Any bytes as a compressed frame, into any raster, on either path. The last few bytes make the
// choices, so a padded frame serves as a seed.
#include "Source/MPEG2IMX/decoder/header_parser.h"
#include "fuzz/harness.h"
#include "host/stand_in_host.h"

namespace imx::fuzz {
namespace {

void Decode(FuzzedDataProvider& input) {
  const CodePath path = PickCodePath(input);
  const CompInfo_t format = Pick(input, CompInfoTable);
  const RasterFormat_t raster = PickRaster(input, format.signalStandard, CodecOperation_t::kDecode);
  const Bytes frame = input.ConsumeRemainingBytes<uint8_t>();
  if (frame.empty()) return;

  StandInHost host;
  CQOBPtr<ICMDebugSink> sink;
  sink.CreateWith(host, CLSID_CMDebugSink);
  MPEG2IMXCore engine(sink.Get(), path);
  Configure(engine, raster, format, CodecOperation_t::kDecode);

  engine.ProbeStream(frame.data(), static_cast<int32_t>(frame.size()));
  Bytes picture(ShapeOf(raster, format).bytes);
  const int32_t result = engine.DecodeFrame(frame.data(), picture.data(), frame.size());
  Require(result == MPEG2IMXCODEC_SUCCESSFUL || result == kEndOfSequence ||
              result == MPEG2IMXCODEC_ERROR_IN_SEQUENCE ||
              result == MPEG2IMXCODEC_ERROR_IN_BITSTREAM ||
              result == MPEG2IMXCODEC_ERROR_IN_HUFFMAN_DECODE,
          "a frame decodes, or is reported as damaged");
}

}  // namespace
}  // namespace imx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  imx::fuzz::Decode(input);
  return 0;
}
