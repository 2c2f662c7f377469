// Generated pictures to the encoder: each gives a frame of the exact size that decodes without a
// warning, or is reported as too dense to fit.
#include <algorithm>
#include <random>

#include "fuzz/harness.h"
#include "host/stand_in_host.h"

namespace imx::fuzz {
namespace {

// Rows of one texture: two values that alternate by masks of the column and row, under noise.
void PaintBand(FuzzedDataProvider& input, std::span<uint8_t> band, size_t rowBytes) {
  const auto [first, second, columnMask, rowMask, noiseBits, slope] = [&] {
    std::array<uint8_t, 6> values;
    for (uint8_t& value : values) value = input.ConsumeIntegral<uint8_t>();
    return values;
  }();
  std::minstd_rand noise(1 + first);
  const uint32_t noiseMask = (1u << noiseBits % 9) - 1;
  for (size_t y = 0; y < band.size() / rowBytes; ++y) {
    for (size_t x = 0; x < rowBytes; ++x) {
      const bool alternate = (columnMask >> x / 2 % 8 ^ rowMask >> y % 8) & 1;
      band[y * rowBytes + x] =
          (alternate ? second : first) + x * slope / 256 + (noise() >> 8 & noiseMask);
    }
  }
}

// The bytes are painted without regard to the format, so every sample value occurs, NaN included.
Bytes Paint(FuzzedDataProvider& input, const RasterShape& shape) {
  Bytes picture(shape.bytes);
  for (std::span<uint8_t> rest = picture; !rest.empty();) {
    const size_t rows = shape.lines - input.ConsumeIntegralInRange<size_t>(0, shape.lines - 1);
    const auto band = rest.first(std::min(rest.size(), rows * shape.rowBytes));
    PaintBand(input, band, shape.rowBytes);
    rest = rest.subspan(band.size());
  }
  return picture;
}

void Encode(FuzzedDataProvider& input) {
  const CodePath path = PickCodePath(input);
  const CompInfo_t format = Pick(input, CompInfoTable);
  const RasterFormat_t raster = PickRaster(input, format.signalStandard, CodecOperation_t::kEncode);

  StandInHost host([](MessageSink, uint32_t, std::string_view) { Require(false, "no warning"); });
  CQOBPtr<ICMDebugSink> sink;
  sink.CreateWith(host, CLSID_CMDebugSink);
  MPEG2IMXCore engine(sink.Get(), path);
  Configure(engine, raster, format, CodecOperation_t::kEncode);
  engine.SetTentFilter(input.ConsumeBool());

  Bytes picture = Paint(input, ShapeOf(raster, format));
  Bytes frame(format.frameSize, 0xFF);
  const int32_t result = engine.EncodeFrame(picture.data(), frame.data());
  if (result == MPEG2IMXCODEC_ERROR_BUFFER_OVERFLOW) return;
  Require(result == MPEG2IMXCODEC_SUCCESSFUL, "a picture encodes, or overflows");

  const size_t exactSize = engine.GetFrameBudget().frameSize;
  Require(
      std::all_of(frame.begin() + exactSize, frame.end(), [](uint8_t byte) { return byte == 0; }),
      "nothing but padding follows the exact frame size");
  Configure(engine, raster, format, CodecOperation_t::kDecode);
  Require(engine.DecodeFrame(frame.data(), picture.data(), exactSize) == 0, "the frame decodes");
}

}  // namespace
}  // namespace imx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  imx::fuzz::Encode(input);
  return 0;
}
