#include "framework/line_mapping/lm_transmogrifier.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

#include "platform/result_codes.h"

namespace imx {
namespace {

using enum DF_RasterGeometryType_t;

// A buffer descriptor states sizes and offsets in 32 bits.
constexpr int64_t kLargestBuffer = std::numeric_limits<uint32_t>::max();
// Of a width or a count of lines. With it no product of a count and a pitch nears 64 bits.
constexpr int64_t kLargestDimension = 1 << 16;

// The attributes that decide which bytes of a codec buffer the engine touches.
auto MemoryLayoutOf(const RasterFormat_t& raster) {
  return std::tuple(raster.colorSpace, raster.colorComponentOrder, raster.componentType,
                    raster.resolution, raster.signalStandard, raster.bufferFieldOrder);
}

}  // namespace

void CLMTransmogrifier::SetEngineFormats(const RasterFormat_t& engineRaster,
                                         const CompInfo_t& engineRecord) {
  engine = {engineRaster,
            {engineRecord.rasterWidth, engineRecord.rasterHeight, engineRecord.fieldCount}};
  pair = nullptr;
}

uint32_t CLMTransmogrifier::SetDataFormats(ICMDataFormat* compressedFormat,
                                           ICMDataFormat* uncompressedFormat,
                                           CodecOperation_t operation) {
  pair = nullptr;
  if (const uint32_t result = ReadFormats(compressedFormat, uncompressedFormat)) return result;
  mode = operation;
  if (raster.signalStandard != compressed.signalStandard) return CM_ERR_SIGNAL_STANDARD_MISMATCH;
  const DF_RasterGeometryType_t kind = raster.rasterGeometry;
  if (kind != kActive && kind != kCoded &&
      !(kind == kWithOffsetLines && rasterInfo.hasLineOffset)) {
    return CM_ERR_INVALID_RASTER_GEOMETRY;
  }
  if (const uint32_t result = ChooseCodedFrame()) return result;
  if (kind != kCoded) return ChooseLineMapping();

  static constexpr Pair kPassThrough{
      nullptr, [](CLMTransmogrifier& self) { self.CopyDescriptor(); }, [](CLMTransmogrifier&) {}};
  pair = &kPassThrough;
  return CM_ERR_NONE;
}

uint32_t CLMTransmogrifier::ChooseCodedFrame() {
  frame = {compressed.rasterWidth, compressed.rasterHeight, compressed.fieldCount};
  if (engine) {
    // A raster that passes through needs no work buffer, so the host's idea of the size is
    // harmless.
    if (raster.rasterGeometry == kCoded) frame = engine->frame;
    if (frame != engine->frame || MemoryLayoutOf(raster) != MemoryLayoutOf(engine->raster)) {
      return CM_ERR_INVALID_DATA_FORMAT;
    }
  }
  const auto within = [](int64_t value, int64_t most) { return value >= 1 && value <= most; };
  const bool usable = within(frame.width, kLargestDimension) &&
                      within(frame.fieldLines, kLargestDimension) && within(frame.fields, 2) &&
                      RowBytes(frame.width) != 0;
  return usable ? CM_ERR_NONE : CM_ERR_INVALID_DATA_FORMAT;
}

uint32_t CLMTransmogrifier::ChooseLineMapping() {
  // The adjustments and line numbers are unsigned, and a negative one wraps.
  const auto linesAbove = [](uint32_t firstActive, uint32_t firstCoded) {
    return static_cast<int32_t>(firstActive - firstCoded);
  };
  geometry = {
      .fieldOrder = raster.bufferFieldOrder,
      .codedLines = frame.fieldLines,
      .codedFields = frame.fields,
      .rasterFields = rasterInfo.numFields,
      .activeLines = rasterInfo.activeLines,
      .lineOffset = raster.rasterGeometry == kWithOffsetLines ? rasterInfo.lineOffset : 0,
      .linesAbove = {linesAbove(rasterInfo.firstLine + compressed.lineAdjust1,
                                compressed.firstLineField1),
                     linesAbove(rasterInfo.firstLineField2 + compressed.lineAdjust1 +
                                    compressed.lineAdjust2,
                                compressed.firstLineField2)},
  };

  using enum DF_Resolution_t;
  if (raster.resolution != kFull && raster.resolution != kHalf && raster.resolution != kQuarter) {
    return CM_ERR_UNSUPPORTED_RESOLUTION;
  }
  const bool pad = geometry.linesAbove[0] + geometry.linesAbove[1] > 0;
  const Pair* found = FindPair(raster.resolution, raster.bufferFieldOrder, pad);
  if (found == nullptr) return CM_ERR_UNSUPPORTED_FIELD_ORDER;

  const MappingPlan plan = found->plan(geometry);
  if (!Fits(plan)) return CM_ERR_INVALID_RASTER_GEOMETRY;
  if (!IsView(plan)) {
    // As large as the size that the codec buffer states.
    const int64_t bytes = std::max(WorkLayout(plan).Extent(), StatedWorkBytes(plan));
    if (bytes > kLargestBuffer || !workBuffer.AllocateFromEither(bytes)) {
      return CM_ERR_OUT_OF_MEMORY;
    }
    std::memset(workBuffer.Data(), 0, bytes);
  }
  pair = found;
  return CM_ERR_NONE;
}

// Whether the plan keeps both its own rows and the engine's inside the two buffers.
bool CLMTransmogrifier::Fits(const MappingPlan& plan) const {
  const int64_t blocks = plan.blocks;
  return plan.StaysWithinBlocks() && plan.HostLines() > 0 && plan.codedLines > 0 &&
         blocks * plan.codedLines >= EngineRows() &&
         blocks * plan.codedLines <= int64_t{frame.fieldLines} * frame.fields &&
         (!IsView(plan) || WorkLayout(plan).width <= rasterInfo.activeWidth);
}

uint32_t CLMTransmogrifier::DescribeBuffer(ICMBufferDescriptor* sourceBuffer,
                                           ICMBufferDescriptor* destination) {
  if (pair == nullptr) return CM_ERR_CODEC_NOT_READY;
  const Buffer stated = source;
  ReadHostBuffer(*sourceBuffer);
  if (const uint32_t result = CheckHostBuffer()) {
    // The next frame goes on from what the earlier ones stated, and there is no raster to finish.
    source = stated;
    source.data = nullptr;
    return result;
  }
  pair->lineMapSetup(*this);
  WriteCodecBuffer(*destination);
  return CM_ERR_NONE;
}

uint32_t CLMTransmogrifier::CheckHostBuffer() const {
  const Layout layout = pair->plan ? HostLayout(pair->plan(geometry)) : PassThroughLayout();
  if (source.data == nullptr || layout.pitch < layout.rowBytes) return CM_ERR_INVALID_PARAMETER;
  // The engine rounds the pitch of the 2-bit rows down, which would draw its second field over the
  // end of its first.
  const bool engineStacksPlanes = !pair->plan && layout.lowBitPitch != 0 && layout.blocks == 2;
  if (engineStacksPlanes && layout.pitch % 4 != 0) return CM_ERR_INVALID_PARAMETER;
  if (source.size != 0 && source.size < layout.Extent()) return CM_ERR_BUFFER_TOO_SMALL;
  return layout.Extent() <= kLargestBuffer ? CM_ERR_NONE : CM_ERR_INVALID_PARAMETER;
}

uint32_t CLMTransmogrifier::TransformOutput(ICMBufferDescriptor* /*sourceBuffer*/,
                                            ICMBufferDescriptor* /*destination*/) {
  if (pair == nullptr) return CM_ERR_CODEC_NOT_READY;
  if (source.data == nullptr) return CM_ERR_TRANSFORM_FAILED;
  // The host's raster keeps whatever rows a failing transform wrote before it threw.
  try {
    pair->lineMapTransform(*this);
  } catch (...) {
    return CM_ERR_TRANSFORM_FAILED;
  }
  return CM_ERR_NONE;
}

// The rows that the engine reads or writes, in all blocks together.
int64_t CLMTransmogrifier::EngineRows() const {
  const int64_t lines = int64_t{frame.fieldLines} * frame.fields;
  if (raster.resolution == DF_Resolution_t::kQuarter) return lines / 4;
  return HasOneField(raster.bufferFieldOrder) ? lines / 2 : lines;
}

// As the engine lays out a raster, with every distance of the 2-bit plane a quarter of the other's.
CLMTransmogrifier::Layout CLMTransmogrifier::PassThroughLayout() const {
  const int64_t blocks = HasSeparateFields(raster.bufferFieldOrder) ? 2 : 1;
  Layout layout =
      PackedLayout(blocks, EngineRows() / blocks, ReducedWidth(frame.width, raster.resolution));
  if (source.rowBytes != 0) layout.pitch = source.rowBytes;
  if (layout.lowBitBytes != 0) layout.lowBitBytes = layout.rows * layout.pitch / 4;
  layout.gap = source.startOffset;
  return layout;
}

CLMTransmogrifier::Layout CLMTransmogrifier::HostLayout(const MappingPlan& plan) const {
  Layout layout = PackedLayout(plan.blocks, plan.HostLines(), rasterInfo.activeWidth);
  layout.pitch = source.rowBytes;
  layout.gap = source.startOffset;
  return layout;
}

CLMTransmogrifier::Layout CLMTransmogrifier::WorkLayout(const MappingPlan& plan) const {
  return PackedLayout(plan.blocks, plan.codedLines, ReducedWidth(frame.width, raster.resolution));
}

CLMTransmogrifier::Layout CLMTransmogrifier::PackedLayout(int64_t blocks, int64_t rows,
                                                          int64_t width) const {
  const int64_t rowBytes = RowBytes(width);
  const bool twoPlanes = raster.componentType == DF_ComponentType_t::k10Bit2_8 &&
                         raster.resolution == DF_Resolution_t::kFull;
  const int64_t lowBitPitch = twoPlanes ? width / 2 : 0;
  return {.blocks = blocks,
          .rows = rows,
          .width = width,
          .rowBytes = rowBytes,
          .pitch = rowBytes,
          .lowBitPitch = lowBitPitch,
          .lowBitBytes = rows * lowBitPitch};
}

}  // namespace imx
