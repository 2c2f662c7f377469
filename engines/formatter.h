// The root of all formatters: a raster description and the block positions that follow from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engines/blocks.h"
#include "engines/records.h"
#include "engines/status.h"

namespace imx {

// The members are public because formatter classes do little themselves: they hand themselves to
// shared walks and kernels, which read the description.
class Formatter : public RasterDescription {
 public:
  Formatter() { lineSampleSize = LineSampleSize::kWord; }
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;
  virtual ~Formatter() = default;

  // Replaces the whole description, row pitch and start offset included.
  void SetFormat(const FormatterInfo_t& info);
  void SetRowPitch(uint32_t bytes) { rowBytes = outputRowBytes = bytes; }
  void SetStartOffset(uint32_t bytes) { startOffset = bytes; }

  // The index of a block's first entry within its macroblock.
  size_t BlockEntry(BlockRole role) const { return size_t{blockOffsets[role]} * kBlockSize; }

  // Whether the block order holds the upper half of a macroblock alone.
  bool HasFourBlocks() const {
    using enum BlockOrderCode;
    return blockOrder == kUpperCrCbAlias || blockOrder == kUpperCrCb || blockOrder == kUpperCbCr;
  }

  // Whether a macroblock's lines alternate between the fields. The macroblock operations take only
  // a framePicture of 1 for it; the line operations, and the writers into a raster that stores the
  // first field first, any value but 0.
  bool HasFrameMacroblocks() const { return framePicture == 1; }
  bool HasFrameLines() const { return framePicture != 0; }

  bool UsesBt601() const { return rgbMatrix601 != 0; }
  bool FiltersChroma() const { return tentFilter != 0; }

  // Whether a 4:2:2 pixel pair is Cb Y0 Cr Y1. Every other order is taken as Y0 Cb Y1 Cr.
  bool IsChromaFirst() const { return componentOrder == DF_ColorComponentOrder_t::kUyvy; }

  // In bytes: the pitch that was given for reading or for writing, or else that of packed rows.
  size_t InputPitch(size_t packed) const { return rowBytes != 0 ? rowBytes : packed; }
  size_t OutputPitch(size_t packed) const { return outputRowBytes != 0 ? outputRowBytes : packed; }

  // In bytes from the first of two separately stored fields to the second. Each field of an
  // 8+2-bit raster has both its planes, so the distance is the same in either.
  size_t SecondFieldStart(size_t pitch, bool twoBitPlane = false) const {
    return codedHeight / 2 * (pitch + (twoBitPlane ? pitch / 4 : 0)) + startOffset;
  }

  // By BlockRole: the block's position in its macroblock, counted in block rows.
  std::array<uint16_t, kBlockRoleCount> blockOffsets{};

  // Left by the last operation, in raster sample units: bytes for 8-bit samples and v210,
  // otherwise whole samples. UnpackLines leaves bytes for every raster.
  uint8_t samplesPerPixel = 0;
  size_t rowPitch = 0;
  size_t secondFieldOffset = 0;  // 0 unless the fields are stored one after the other
};

}  // namespace imx
