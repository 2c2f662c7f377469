/*
 * Decodes one frame into a raster, or into dequantised coefficients. The leading headers come
 * first, because they fix the standard that is checked against the configured one. A picture then
 * goes straight to the caller's raster, or through wholeRaster when only some lines are wanted. A
 * nonzero result at any step ends the frame and is handed to the caller.
 */
#include "Source/MPEG2IMX/decoder/decoder.h"

#include <new>

#include "Source/MPEG2IMX/decoder/row_decoder.h"
#include "Source/MPEG2IMX/decoder/slice_decoder.h"
#include "tables/engine_results.h"

namespace imx {

bool MPEG2IMXDecoder::AllocateWorkArea() {
  decoderWorkArea.reset(new (std::nothrow) DecoderWorkArea());
  return decoderWorkArea != nullptr;
}

void MPEG2IMXDecoder::FreeWorkArea() {
  decoderWorkArea.reset();
  wholeRaster.Release();
}

int32_t MPEG2IMXDecoder::DecodeFrame(std::span<const uint8_t> frame, void* output,
                                     const DecodeChain& chain) {
  if (decoderWorkArea == nullptr) return MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION;
  if (output == nullptr) return MPEG2IMXCODEC_ERROR_OPERATION_NOT_SUPPORTED;
  auto* const raster = static_cast<uint8_t*>(output);

  BitReader reader(frame);
  HeaderParser headers(reader, debugSink);
  if (const int32_t error = headers.ParseLeadingHeaders()) return error;
  if (headers.streamStandard->signalStandard != chain.rasterFormat.signalStandard) {
    return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
  }

  // This path writes no pixels, so it needs neither the layout nor the formatter and DCT objects
  // of the chain.
  if (coefficientOutput) {
    if (const int32_t error = headers.ParseHeaders()) return error;
    return SliceDecoder(reader, headers, raster).DecodeSlices();
  }

  DecodeOutputLayout layout;
  if (const int32_t error = layout.Describe(raster, chain.rasterFormat, *this)) return error;
  return layout.partialRange ? DecodeLineRange(reader, headers, chain, layout)
                             : DecodePicture(reader, headers, chain, layout);
}

int32_t MPEG2IMXDecoder::DecodePicture(BitReader& reader, HeaderParser& headers,
                                       const DecodeChain& chain, const DecodeOutputLayout& layout) {
  OutputStage stage(chain, layout, *decoderWorkArea);
  const int32_t setUp = chain.simdPath ? stage.SetupDecodeOutputSimd() : stage.SetupDecodeOutput();
  if (setUp != MPEG2IMXCODEC_SUCCESSFUL) return setUp;
  if (const int32_t error = headers.ParseHeaders()) return error;

  return chain.simdPath ? DecodeSliceRowSimd(reader, headers, *decoderWorkArea, stage)
                        : SliceDecoder(reader, headers, stage).DecodeSlices();
}

// A formatter writes whole macroblocks, so the picture goes by way of a raster that has every line.
int32_t MPEG2IMXDecoder::DecodeLineRange(BitReader& reader, HeaderParser& headers,
                                         const DecodeChain& chain,
                                         const DecodeOutputLayout& layout) {
  // Two more bits for each 8-bit sample add a quarter: 1,000 packed bytes need 1,250. The buffer
  // is kept between frames and replaced only when it is too small.
  const size_t bytes = layout.height * layout.packedRowBytes * 5 / 4;  // with any 2-bit plane
  if (wholeRaster.Size() < bytes && !wholeRaster.Allocate(bytes)) {
    return MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION;
  }
  DecodeOutputLayout whole;
  // Only the line range is given, so the caller's row bytes and start offset do not apply to this
  // raster.
  whole.Describe(wholeRaster.Data(), chain.rasterFormat,
                 {.fieldLineRange = WholeFields(*headers.streamStandard)});

  // Lines that a damaged frame does not reach go back as they came.
  CopyLinesInRange(layout, whole, layout);
  const int32_t result = DecodePicture(reader, headers, chain, whole);
  // Runs after a failed decode too, since the raster must then hold whatever was decoded before
  // the error.
  CopyLinesInRange(whole, layout, layout);
  return result;
}

}  // namespace imx
