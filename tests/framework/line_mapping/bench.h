// Compressed formats, and a bench on which a transmogrifier runs without an engine.
#pragma once

#include "framework/line_mapping/lm_transmogrifier.h"
#include "host/rasters.h"
#include "host/stand_in_host.h"

namespace imx::test {

// With two fields, `lines` counts the rows of one field: 256 stands for a coded frame of 512 rows.
inline CompInfo_t CodedFormat(DF_SignalStandard_t standard, uint32_t fields, uint32_t lines,
                              uint32_t firstLineField1, uint32_t firstLineField2) {
  return {.fieldCount = fields,
          .firstLineField1 = firstLineField1,
          .firstLineField2 = firstLineField2,
          .signalStandard = standard,
          .rasterWidth = 720,
          .rasterHeight = lines};
}

inline const CompInfo_t kImx525 = CodedFormat(DF_SignalStandard_t::k525, 2, 256, 7, 270);
inline const CompInfo_t kImx625 = CodedFormat(DF_SignalStandard_t::k625, 2, 304, 7, 320);

template <class Transmogrifier = CLMTransmogrifier>
struct Bench {
  uint32_t SetFormats(const RasterFormat_t& raster, const CompInfo_t& compressed,
                      CodecOperation_t mode = CodecOperation_t::kDecode) {
    return mapper.SetDataFormats(host.NewFormat(compressed).Get(), host.NewFormat(raster).Get(),
                                 mode);
  }

  // The attributes stay on hostBuffer, so a plain Describe() presents them again, less those that
  // a test has since removed.
  uint32_t Describe(const FrameBuffer& buffer) {
    hostBuffer->Describe(buffer);
    return Describe();
  }
  // When encoding, this call already fills the codec buffer. When decoding with the line mapping
  // it must come before Transform, which fails without it.
  uint32_t Describe() { return mapper.DescribeBuffer(hostBuffer.Get(), codecBuffer.Get()); }
  uint32_t Transform() { return mapper.TransformOutput(codecBuffer.Get(), hostBuffer.Get()); }

  // Declared first because it makes the buffers below, which also means that it is destroyed after
  // them.
  StandInHost host;
  CQOBPtr<BufferDescriptor> hostBuffer = host.NewBuffer();
  CQOBPtr<BufferDescriptor> codecBuffer = host.NewBuffer();
  Transmogrifier mapper;
};

}  // namespace imx::test
