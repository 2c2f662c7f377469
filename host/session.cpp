#include "host/session.h"

#include <stdexcept>

namespace imx {

Session::Session(const RunningPlugin& plugin)
    : host(plugin.Host()),
      codec(plugin.CreateCodec()),
      inputDescriptor(host.NewBuffer()),
      outputDescriptor(host.NewBuffer()) {
  CQOBPtr<ICMDataFormat> list;
  if (codec->GetDataFormatList(list.Receive()) != CM_ERR_NONE || !list) {
    throw std::runtime_error("the codec does not list its formats");
  }
  for (const DataFormat* format : static_cast<DataFormat&>(*list).Formats()) {
    formats.push_back(format->Compressed());
  }
}

const CompInfo_t& Session::Format(DF_SignalStandard_t standard, uint32_t megabitsPerSecond) const {
  for (const CompInfo_t& format : formats) {
    if (format.signalStandard == standard && format.bitRate == megabitsPerSecond * 1'000'000) {
      return format;
    }
  }
  throw std::runtime_error("the codec has no format of " + std::to_string(megabitsPerSecond) +
                           " Mb/s for this standard");
}

uint32_t Session::ConfigureEncode(const RasterFormat_t& raster, const CompInfo_t& compressed) {
  inputBytes = ShapeOf(raster, compressed).bytes;
  outputBytes = compressed.frameSize;
  return codec->SetInputOutputDataFormats(host.NewFormat(raster).Get(),
                                          host.NewFormat(compressed).Get());
}

uint32_t Session::ConfigureDecode(const RasterFormat_t& raster, const CompInfo_t& compressed) {
  inputBytes = compressed.frameSize;
  outputBytes = ShapeOf(raster, compressed).bytes;
  return codec->SetInputOutputDataFormats(host.NewFormat(compressed).Get(),
                                          host.NewFormat(raster).Get());
}

uint32_t Session::Process(const FrameBuffer& input, const FrameBuffer& output) {
  inputDescriptor->Describe(input);
  outputDescriptor->Describe(output);
  return codec->ProcessFrame(inputDescriptor.Get(), outputDescriptor.Get());
}

std::string Session::ErrorText() const {
  CQOBPtr<ICMDebug> debug;
  uint32_t code = 0;
  char text[ICMDebug::kErrorTextSize + 1]{};
  if (debug.QueryFrom(*codec) == QOB_S_OK && debug->GetLastError(&code) == CM_ERR_NONE &&
      code != 0) {
    debug->GetErrorText(static_cast<int32_t>(code), text);
  }
  return text;
}

}  // namespace imx
