// The records with which the codec engine instructs formatters and DCT engines.
#pragma once

#include <cstdint>

#include "engines/blocks.h"
#include "platform/raster_enums.h"

namespace imx {

// The size of a sample in the planar lines of UnpackLines.
enum class LineSampleSize : uint32_t { kUnset = 0, kByte = 1, kWord = 2, kDoubleWord = 3 };

// The part of a FormatterInfo_t that a formatter keeps.
struct RasterDescription {
  DF_ChromaSubSampling_t sourceFormat{};  // of the blocks or lines, not of the raster
  DF_BufferFieldOrder_t fieldOrder{};
  DF_ColorComponentOrder_t componentOrder{};
  DF_Resolution_t resolution{};
  DF_ColorSpace_t colourSpace{};

  // Input samples are limited to these, in units of bitDepth.
  uint16_t lumaMax = 0;
  uint16_t lumaMin = 0;
  uint16_t chromaMax = 0;
  uint16_t chromaMin = 0;
  uint8_t bitDepth = 0;  // of the samples in the blocks

  uint32_t rowBytes = 0;        // when reading; 0 = packed rows
  uint32_t outputRowBytes = 0;  // when writing; 0 = packed rows
  uint32_t startOffset = 0;     // the gap in bytes between separately stored fields

  uint16_t codedHeight = 0;
  uint16_t codedWidth = 0;
  uint16_t mbRows = 0;
  uint16_t mbColumns = 0;
  uint16_t lineOffset = 0;    // lines of a partial macroblock that lie below the picture
  uint32_t framePicture = 1;  // a macroblock's lines alternate between the fields
  BlockOrderCode blockOrder{};

  // The flags are whole words; Formatter says how each operation reads them.
  uint32_t colourConversion = 0;  // re-matrix YCbCr output into colourSpace
  uint32_t rgbMatrix601 = 0;      // RGB converts by BT.601, not BT.709
  uint32_t tentFilter = 0;        // RGB input filters chroma [1 2 1] / 4 before halving it

  // For the line operations alone.
  uint16_t rgbMatrixSet = 0;  // 0 to 8: the coefficients of the semi-planar RGB packers
  LineSampleSize lineSampleSize = LineSampleSize::kUnset;
  uint32_t fieldPlanes = 0;        // an unpacked plane holds one field
  uint32_t semiPlanarRowStep = 0;  // 1 = consecutive source rows; otherwise every second one
};

struct FormatterInfo_t : RasterDescription {
  virtual ~FormatterInfo_t() = default;

  DF_RasterGeometryType_t rasterGeometry{};
  uint32_t extra1 = 0;
};

// A flag is 0 or 1. Engines act on most of them only when they are exactly 1; useFieldOrder and,
// where an engine says so, zigZagOutput and rowOrderInput act whenever they are not 0.
struct DctParams_t {
  uint8_t zigZagOutput = 0;  // of the forward DCT
  uint8_t flag2 = 0;
  DF_BufferFieldOrder_t fieldOrder{};
  DF_Resolution_t resolution{};
  uint32_t useFieldOrder = 1;  // at reduced size, keep only the field that the raster holds

  uint32_t outputMode = 0;  // 1 = place the samples in planes; otherwise write blocks
  struct {
    uint32_t placementLines = 0;  // of the luma plane
    uint32_t placementPitch = 0;  // luma samples per line
  } outputPitch;
  uint32_t extra1 = 0;
  uint32_t extra2 = 0;
  uint32_t extra3 = 0;

  uint32_t dequantise = 0;              // multiply the coefficients by these matrices first
  const int16_t* lumaMatrix = nullptr;  // 64 weights x quantiser scale, in coefficient order
  const int16_t* chromaMatrix = nullptr;
  uint32_t blocksPerCall = 0;  // blocks per macroblock; 0 counts as 8

  uint32_t mismatchControl = 0;
  uint32_t permuteInput = 0;   // the coefficients arrive in zig-zag order
  uint32_t saturate = 0;       // limit the dequantised coefficients to -1024..1023
  uint32_t signedOutput = 0;   // not 0: one of the engine's unclamped output forms
  uint32_t rowOrderInput = 0;  // the coefficients arrive in raster order
  uint32_t tentFilter = 0;
};

// MacroblockParams_t::mode: the macroblock's last lineOffset lines lie outside the picture.
inline constexpr uint32_t kPartialMacroblock = 1;

// Travels with each call of a formatter.
struct MacroblockParams_t {
  uint32_t mode = 0;
  uint32_t fieldDct = 0;  // not 0: the macroblock was coded with field DCT
  // Reading: leave out the level shift. Writing 4:1:1: the two halves of the macroblock are not
  // neighbours, so interpolate no chroma across the seam.
  uint32_t option = 0;
  // Writing: the lower blocks go beside the upper ones (32 x 8). Reading 4:1:1, which is 32 x 8
  // by nature: take 16 x 16 pixels instead.
  uint8_t wideMacroblock = 0;
  uint8_t twoBitPlane = 0;  // set by the writer itself; 1 adds a 2-bit plane after each field

  // The macroblock's place in the 2-bit and in the 8-bit plane of an 8+2-bit raster.
  uint8_t* secondPlane = nullptr;
  uint8_t* position = nullptr;

  // v210: the bit position, 0, 10 or 20, of the macroblock's first sample in its word.
  uint32_t inputBitPhase = 0;
  uint32_t outputBitPhase = 0;

  // For line packing alone. The flags are whole words: any value but 0 sets chromaPhase and the
  // edges, and only exactly 1 sets progressiveChroma.
  uint32_t chromaPhase = 0;        // 4:2:0 chroma lies half a row below the first luma row
  uint32_t progressiveChroma = 0;  // one chroma line per output row, not per pair of rows
  uint8_t lineStep = 1;            // raster rows from one packed line to the next
  uint32_t topEdge = 0;            // no chroma line exists before the first one used
  uint32_t bottomEdge = 0;         // nor after the last
};

}  // namespace imx
