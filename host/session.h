// One codec component with the host objects that it takes to run frames through it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/rasters.h"
#include "host/running_plugin.h"

namespace imx {

// Serves one thread at a time. Results are the codec's CM_ERR_ codes.
class Session {
 public:
  // Throws std::runtime_error if the component cannot be made or does not list its formats.
  explicit Session(const RunningPlugin& plugin);

  const std::vector<CompInfo_t>& Formats() const { return formats; }
  // Throws std::runtime_error if the codec lists no such format.
  const CompInfo_t& Format(DF_SignalStandard_t standard, uint32_t megabitsPerSecond) const;

  uint32_t ConfigureEncode(const RasterFormat_t& raster, const CompInfo_t& compressed);
  uint32_t ConfigureDecode(const RasterFormat_t& raster, const CompInfo_t& compressed);

  // The size of one frame on each side of the last configuration, with packed rows. The codec
  // wants its output on a 16-byte boundary, where a std::vector's elements are.
  uint32_t InputBytes() const { return inputBytes; }
  uint32_t OutputBytes() const { return outputBytes; }

  // These allocate nothing.
  uint32_t Process(const FrameBuffer& input, const FrameBuffer& output);
  uint32_t Process(std::span<const uint8_t> input, std::span<uint8_t> output) {
    return Process(FrameBuffer::Of(input), FrameBuffer::Of(output));
  }

  // The engine's text for its last result; empty if that was a success, or there is no engine yet.
  std::string ErrorText() const;

  ICodec& Codec() const { return *codec; }
  BufferDescriptor& InputDescriptor() const { return *inputDescriptor; }
  BufferDescriptor& OutputDescriptor() const { return *outputDescriptor; }

 private:
  StandInHost& host;
  CQOBPtr<ICodec> codec;
  CQOBPtr<BufferDescriptor> inputDescriptor;
  CQOBPtr<BufferDescriptor> outputDescriptor;
  std::vector<CompInfo_t> formats;
  uint32_t inputBytes = 0;
  uint32_t outputBytes = 0;
};

}  // namespace imx
