/*
 * Reads the two formats and each frame's buffer descriptor into records, and hands the host's own
 * buffer on as the codec buffer. SetDataFormats fills the format records and the raster geometry
 * through ReadFormats, then picks the set-up. After that, DescribeBuffer runs for each frame: it
 * reads the host's descriptor into `source`, lets the set-up derive `codec` from it, and writes
 * `codec` out. The row copies and the black fill stand apart from this path, but FillBlack relies
 * on the raster and mode that SetDataFormats stored.
 */
#include "framework/line_mapping/transmogrifier.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/line_mapping/black_pattern.h"
#include "platform/result_codes.h"

namespace imx {
namespace {

// A host's format is asked for these attributes only; the rest of the record stays zero.
void ReadCompressedFormat(ICMDataFormat& format, CompInfo_t& record) {
  ReadAttribute(format, kAttrCompressionId, record.compressionId);
  ReadAttribute(format, kAttrSignalStandard, record.signalStandard);
  ReadAttribute(format, kAttrCompressionFamilyName, record.familyName);
  ReadAttribute(format, kAttrFieldCount, record.fieldCount);
  ReadAttribute(format, kAttrRasterWidth, record.rasterWidth);
  ReadAttribute(format, kAttrRasterHeight, record.rasterHeight);
  ReadAttribute(format, kAttrCompressedFrameType, record.compressedFrameType);
  ReadAttribute(format, kAttrCompressionName, record.compressionName);
  ReadAttribute(format, kAttrBitRate, record.bitRate);
  ReadAttribute(format, kAttrCompInfoExtra1, record.extra1);
  ReadAttribute(format, kAttrFrameSize, record.frameSize);
  ReadAttribute(format, kAttrLineAdjust1, record.lineAdjust1);
  ReadAttribute(format, kAttrLineAdjust2, record.lineAdjust2);
  ReadAttribute(format, kAttrCompInfoExtra2, record.extra2);
  ReadAttribute(format, kAttrFrameLayout, record.frameLayout);
  ReadAttribute(format, kAttrFirstLineField1, record.firstLineField1);
  ReadAttribute(format, kAttrFirstLineField2, record.firstLineField2);
}

// The geometry of a raster that takes its size from the compressed format.
RasterInfo_t ExplicitRasterInfo(const RasterFormat_t& raster, const CompInfo_t& compressed) {
  const DF_BufferFieldOrder_t order = raster.bufferFieldOrder;
  // The enumerator's own value is the divisor, so a zero resolution must not get here; ReadFormats
  // refuses it first.
  const auto divisor = static_cast<uint32_t>(raster.resolution);
  RasterInfo_t info{
      .signalStandard = DF_SignalStandard_t::kExplicitSize,
      .activeLines = static_cast<int32_t>(compressed.rasterHeight / divisor),
      .activeWidth = static_cast<int32_t>(compressed.rasterWidth / divisor),
      .resolution = raster.resolution,
      .fieldOrder = order,
  };
  // An unknown field layout leaves numFields at the record's default.
  if (LayoutOf(order) != FieldLayout::kUnknown) {
    info.numFields = IsFrameOrder(order) || HasOneField(order) ? 1 : 2;
  }
  if (info.numFields == 2) info.firstLineField2 = info.activeLines;
  return info;
}

}  // namespace

uint32_t CTransmogrifier::DescribeBuffer(ICMBufferDescriptor* sourceBuffer,
                                         ICMBufferDescriptor* destination) {
  // The set-up copies from `source`, so the host's buffer has to be read before it runs. The pass
  // flag is not part of Buffer and goes around the set-up unchanged.
  ReadHostBuffer(*sourceBuffer);
  ReadAttribute(*sourceBuffer, kAttrBufferPassFlag, passFlag);
  // Null until SetDataFormats has first succeeded; `codec` is then written out as it stands.
  if (setup) (this->*setup)();
  WriteCodecBuffer(*destination);
  WriteAttribute(*destination, kAttrBufferPassFlag, passFlag);
  return CM_ERR_NONE;
}

uint32_t CTransmogrifier::TransformOutput(ICMBufferDescriptor* /*sourceBuffer*/,
                                          ICMBufferDescriptor* /*destination*/) {
  // The pass-through codec buffer carries the host's data pointer, so the engine has already
  // written into the host's raster.
  return CM_ERR_NONE;
}

uint32_t CTransmogrifier::SetDataFormats(ICMDataFormat* compressedFormat,
                                         ICMDataFormat* uncompressedFormat,
                                         CodecOperation_t operation) {
  // A refusal leaves mode and setup as they were, though the format records have been overwritten
  // by then.
  if (const uint32_t result = ReadFormats(compressedFormat, uncompressedFormat)) return result;
  mode = operation;
  setup = &CTransmogrifier::CopyDescriptor;
  return CM_ERR_NONE;
}

uint32_t CTransmogrifier::ReadFormats(ICMDataFormat* compressedFormat,
                                      ICMDataFormat* uncompressedFormat) {
  ReadRecord(*uncompressedFormat, raster);
  ReadCompressedFormat(*compressedFormat, compressed);
  // A new format's buffers state their own layout. Whether they carry offset lines is kept, as any
  // attribute that a buffer does not answer.
  source = {.hasOffsetLines = source.hasOffsetLines};

  // An explicit size has no row in the raster table. Its geometry is computed, which needs both a
  // resolution and a field order.
  if (compressed.signalStandard == DF_SignalStandard_t::kExplicitSize) {
    if (raster.resolution == DF_Resolution_t{} ||
        raster.bufferFieldOrder == DF_BufferFieldOrder_t{}) {
      return CM_ERR_RASTER_NOT_FOUND;
    }
    rasterInfo = ExplicitRasterInfo(raster, compressed);
    return CM_ERR_NONE;
  }
  const RasterInfo_t* row =
      FindRasterInfo(raster.signalStandard, raster.resolution, raster.bufferFieldOrder);
  if (row == nullptr) return CM_ERR_RASTER_NOT_FOUND;
  rasterInfo = *row;
  return CM_ERR_NONE;
}

uint32_t CTransmogrifier::CopyRows(const uint8_t* from, int64_t sourcePitch, uint8_t* destination,
                                   int64_t destinationPitch, int64_t rows, int32_t swapFields) {
  if (swapFields != 0 && swapFields != 1) return CM_ERR_NONE;
  // destinationPitch is also the number of bytes copied from each row. Above sourcePitch it would
  // read beyond the source row, and a negative one would turn into a huge size in memcpy.
  if (destinationPitch > sourcePitch || destinationPitch < 0) return CM_ERR_INVALID_PARAMETER;
  if (swapFields == 0) {
    CopyRowBytes(from, sourcePitch, destination, destinationPitch, rows, destinationPitch);
    return CM_ERR_NONE;
  }
  for (int64_t row = 0; row < rows; ++row) {
    // Flipping the lowest bit pairs 0 with 1 and 2 with 3. Of five rows, the destination gets 1,
    // 0, 3, 2, 4: the last would ask for row 5 and is held at 4.
    const int64_t partner = std::min(row ^ 1, rows - 1);  // an odd last row keeps its place
    std::memcpy(destination + row * destinationPitch, from + partner * sourcePitch,
                destinationPitch);
  }
  return CM_ERR_NONE;
}

void CTransmogrifier::CopyRowBytes(const uint8_t* from, int64_t sourcePitch, uint8_t* destination,
                                   int64_t destinationPitch, int64_t rows, int64_t rowBytes) {
  // Without gaps on either side the rows form one run, copied at once. The test of rows keeps a
  // negative count from becoming a huge size.
  if (rows > 0 && sourcePitch == rowBytes && destinationPitch == rowBytes) {
    std::memcpy(destination, from, rows * rowBytes);
    return;
  }
  for (int64_t row = 0; row < rows; ++row) {
    std::memcpy(destination + row * destinationPitch, from + row * sourcePitch, rowBytes);
  }
}

uint32_t CTransmogrifier::FillBlack(uint8_t* destination, int64_t width, int64_t rows,
                                    int64_t pitch) const {
  if (rows < 1) return CM_ERR_NONE;
  BlackPattern black;
  if (const uint32_t result = FindBlackPattern(raster, mode, black)) return result;
  // Dividing first drops an incomplete pixel group: with groups of 2 pixels in 4 bytes, a width of
  // 5 fills 8 bytes and leaves the rest of the row alone. A width below one group writes nothing.
  const int64_t rowBytes = width / black.pixels * black.size;
  if (rowBytes <= 0) return CM_ERR_NONE;

  std::memcpy(destination, black.bytes.data(), black.size);
  // Each pass copies what is already filled, so the pattern stays in step and the ranges never
  // overlap. A 4-byte pattern in a 20-byte row grows to 8, then 16, and the last copy is cut to 4
  // bytes.
  for (int64_t filled = black.size; filled < rowBytes; filled *= 2) {
    std::memcpy(destination + filled, destination, std::min(filled, rowBytes - filled));
  }
  for (int64_t row = 1; row < rows; ++row) {
    // Rows overlap when the pitch is below rowBytes, which memmove permits and memcpy does not.
    std::memmove(destination + row * pitch, destination, rowBytes);
  }
  return CM_ERR_NONE;
}

uint64_t CTransmogrifier::RowBytes(uint64_t width) const {
  return ComputeRowBytes(width, raster.colorSpace, raster.componentType,
                         raster.colorComponentOrder);
}

// The layout and size of a format's buffers may be stated once; the pointer belongs to one frame.
void CTransmogrifier::ReadHostBuffer(ICMBufferDescriptor& descriptor) {
  ReadAttribute(descriptor, kAttrBufferRowBytes, source.rowBytes);
  ReadAttribute(descriptor, kAttrBufferStartOffset, source.startOffset);
  ReadAttribute(descriptor, kAttrBufferSize, source.size);
  source.data = AttributeOf(descriptor, kAttrBufferData);
  ReadAttribute(descriptor, kAttrBufferHasOffsetLines, source.hasOffsetLines);
  // A row size of 0 counts as not stated, and the pitch is then worked out for rows without
  // padding.
  if (source.rowBytes != 0) return;

  // A coded raster takes its width from the compressed format, reduced by the resolution: 720 at
  // kHalf gives 360. Other geometries use the active width found by ReadFormats.
  const uint32_t width = raster.rasterGeometry == DF_RasterGeometryType_t::kCoded
                             ? ReducedWidth(compressed.rasterWidth, raster.resolution)
                             : static_cast<uint32_t>(rasterInfo.activeWidth);
  // The product is 64 bits wide and the field 32. Capping it keeps an oversized row from wrapping
  // round to a small, plausible pitch.
  source.rowBytes = std::min<uint64_t>(RowBytes(width), std::numeric_limits<uint32_t>::max());
}

void CTransmogrifier::WriteCodecBuffer(ICMBufferDescriptor& descriptor) const {
  WriteAttribute(descriptor, kAttrBufferRowBytes, codec.rowBytes);
  WriteAttribute(descriptor, kAttrBufferStartOffset, codec.startOffset);
  WriteAttribute(descriptor, kAttrBufferSize, codec.size);
  WriteAttribute(descriptor, kAttrBufferData, codec.data);
  WriteAttribute(descriptor, kAttrBufferHasOffsetLines, codec.hasOffsetLines);
}

}  // namespace imx
