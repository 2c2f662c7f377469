// The transmogrifier that maps the lines of a host raster onto those of the coded frame, by their
// video line numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "framework/line_mapping/line_plan.h"
#include "framework/line_mapping/transmogrifier.h"

namespace imx {

class CLMTransmogrifier : public CTransmogrifier {
 public:
  // Tells what the engine was configured for; call it before SetDataFormats. Formats that would
  // give the engine another buffer than it expects are then refused with
  // CM_ERR_INVALID_DATA_FORMAT, and the host's rasters are measured against the engine's frame.
  void SetEngineFormats(const RasterFormat_t& engineRaster, const CompInfo_t& engineRecord);

  // Once this has succeeded, the engine can run on the codec buffer without leaving it. A null
  // raster, or a pitch that cannot work, gives CM_ERR_INVALID_PARAMETER; a stated size that cannot
  // hold the raster, CM_ERR_BUFFER_TOO_SMALL.
  uint32_t DescribeBuffer(ICMBufferDescriptor* sourceBuffer,
                          ICMBufferDescriptor* destination) override;
  // CM_ERR_TRANSFORM_FAILED when no raster is described, or an exception escapes the transform.
  uint32_t TransformOutput(ICMBufferDescriptor* sourceBuffer,
                           ICMBufferDescriptor* destination) override;
  // After a failure, frames get CM_ERR_CODEC_NOT_READY until a call succeeds.
  uint32_t SetDataFormats(ICMDataFormat* compressedFormat, ICMDataFormat* uncompressedFormat,
                          CodecOperation_t operation) override;

 protected:
  using Operation = void (*)(CLMTransmogrifier&);

  // The set-up runs before every frame, the transform after every decode.
  struct Pair {
    PlanBuilder plan;  // null for the pass-through pair
    Operation lineMapSetup;
    Operation lineMapTransform;
  };

  const Pair* pair = nullptr;  // chosen by SetDataFormats

 private:
  struct Pairs;

  struct CodedFrame {
    uint32_t width;
    uint32_t fieldLines;
    uint32_t fields;
    bool operator==(const CodedFrame&) const = default;
  };

  struct EngineFormats {
    RasterFormat_t raster;
    CodedFrame frame;
  };

  // How a buffer stores its blocks. Each is its plane of low bits, if it has one, then its rows.
  struct Layout {
    int64_t blocks = 1;
    int64_t rows = 0;  // in a block
    int64_t width = 0;
    int64_t rowBytes = 0;
    int64_t pitch = 0;
    int64_t lowBitPitch = 0;  // 0 unless the raster is 8+2-bit
    int64_t lowBitBytes = 0;  // of a block
    int64_t gap = 0;          // bytes between two blocks

    int64_t BlockStart(int64_t block) const { return block * (lowBitBytes + rows * pitch + gap); }
    int64_t RowStart(int64_t block, int64_t row) const {
      return BlockStart(block) + lowBitBytes + row * pitch;
    }
    int64_t Extent() const { return RowStart(blocks - 1, rows - 1) + rowBytes; }
  };
  class Block;

  // lm_transmogrifier.cpp
  uint32_t ChooseCodedFrame();
  uint32_t ChooseLineMapping();
  bool Fits(const MappingPlan& plan) const;
  uint32_t CheckHostBuffer() const;
  int64_t EngineRows() const;
  Layout PassThroughLayout() const;
  Layout HostLayout(const MappingPlan& plan) const;
  Layout WorkLayout(const MappingPlan& plan) const;
  Layout PackedLayout(int64_t blocks, int64_t rows, int64_t width) const;

  // line_map_pairs.cpp
  static const Pair* FindPair(DF_Resolution_t resolution, DF_BufferFieldOrder_t order, bool pad);

  // line_map_routines.cpp
  bool IsView(const MappingPlan& plan) const;
  void SetUp(const MappingPlan& plan);
  void Finish(const MappingPlan& plan);
  void DescribeView(const MappingPlan& plan);
  void DescribeWorkBuffer(const MappingPlan& plan);
  int64_t StatedWorkBytes(const MappingPlan& plan) const;
  void PadForEncoding(const MappingPlan& plan, size_t block);
  void PadForDecoding(const MappingPlan& plan, size_t block);
  void CropForEncoding(const MappingPlan& plan, size_t block);
  void CropForDecoding(const MappingPlan& plan, size_t block);
  Block HostBlock(const MappingPlan& plan, size_t block) const;
  Block WorkBlock(const MappingPlan& plan, size_t block) const;
  int64_t CarriedOffsetLines(const MappingPlan& plan, size_t block) const;

  std::optional<EngineFormats> engine;
  CodedFrame frame{};
  MappingGeometry geometry;
};

}  // namespace imx
