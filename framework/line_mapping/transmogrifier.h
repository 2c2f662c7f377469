// A transmogrifier stands between the host's raster and the codec buffer, which the engine reads or
// writes. This base class passes the raster through, and has what a mapping of lines needs.
#pragma once

#include <cstdint>

#include "engines/aligned_buffer.h"
#include "platform/data_interfaces.h"
#include "platform/format_records.h"
#include "tables/raster_info.h"

namespace imx {

// Results are CM_ERR_ codes. An attribute that a format lacks keeps its earlier value.
class CTransmogrifier {
 public:
  virtual ~CTransmogrifier() = default;

  // Before every frame: describes the host's raster `sourceBuffer` as the codec buffer
  // `destination`.
  virtual uint32_t DescribeBuffer(ICMBufferDescriptor* sourceBuffer,
                                  ICMBufferDescriptor* destination);
  // After a decode: completes the host's raster `destination` from the codec buffer `sourceBuffer`.
  virtual uint32_t TransformOutput(ICMBufferDescriptor* sourceBuffer,
                                   ICMBufferDescriptor* destination);
  virtual uint32_t SetDataFormats(ICMDataFormat* compressedFormat,
                                  ICMDataFormat* uncompressedFormat, CodecOperation_t operation);

  uint32_t ReadFormats(ICMDataFormat* compressedFormat, ICMDataFormat* uncompressedFormat);
  const RasterInfo_t& RasterInfo() const { return rasterInfo; }

  // 0 for a combination that describes no raster.
  static uint64_t ComputeRowBytes(uint64_t width, DF_ColorSpace_t colorSpace,
                                  DF_ComponentType_t componentType,
                                  DF_ColorComponentOrder_t componentOrder) {
    return PackedRowBytes(colorSpace, componentOrder, componentType, width);
  }

  // Copies rows of destinationPitch bytes, which must not exceed sourcePitch. With swapFields 1
  // the rows of each pair change places.
  static uint32_t CopyRows(const uint8_t* from, int64_t sourcePitch, uint8_t* destination,
                           int64_t destinationPitch, int64_t rows, int32_t swapFields);

  // Fills the whole pixel groups of each row with the black of the uncompressed format.
  uint32_t FillBlack(uint8_t* destination, int64_t width, int64_t rows, int64_t pitch) const;

 protected:
  struct Buffer {
    uint32_t rowBytes = 0;
    uint32_t startOffset = 0;  // the gap between two field blocks
    uint32_t size = 0;         // 0: unknown
    void* data = nullptr;
    _qobBool hasOffsetLines = _qobBool::kTrue;
  };

  // Copies `rowBytes` of each row between independent pitches.
  static void CopyRowBytes(const uint8_t* from, int64_t sourcePitch, uint8_t* destination,
                           int64_t destinationPitch, int64_t rows, int64_t rowBytes);

  static uint32_t ReducedWidth(uint32_t width, DF_Resolution_t resolution) {
    if (resolution == DF_Resolution_t::kFull) return width;
    return width / (resolution == DF_Resolution_t::kHalf ? 2 : 4);
  }

  uint64_t RowBytes(uint64_t width) const;
  void ReadHostBuffer(ICMBufferDescriptor& descriptor);
  void WriteCodecBuffer(ICMBufferDescriptor& descriptor) const;
  // The pass-through set-up.
  void CopyDescriptor() { codec = source; }

  Buffer source;  // the raster of the host, whichever way the frame goes
  Buffer codec{.hasOffsetLines = _qobBool::kFalse};
  RasterFormat_t raster;
  CompInfo_t compressed;
  RasterInfo_t rasterInfo;
  CodecOperation_t mode = CodecOperation_t::kNone;
  CAlignedBuffer workBuffer;

 private:
  _qobBool passFlag = _qobBool::kFalse;
  void (CTransmogrifier::*setup)() = nullptr;
};

}  // namespace imx
