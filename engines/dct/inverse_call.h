// One call of an inverse engine's Transform, with its arguments checked.
#pragma once

#include <cstdint>

#include "engines/dct/inverse_dct.h"
#include "engines/lanes.h"

namespace imx::dct {

// DctParams_t::outputMode: place the samples in planes.
inline constexpr uint32_t kDirectPlacement = 1;
// The value at which a flag of DctParams_t takes effect, where not 0 is not enough.
inline constexpr uint32_t kFlagSet = 1;

IMX_INLINE bool Dequantises(const DctParams_t& params) { return params.dequantise == kFlagSet; }

struct InverseCall {
  const DctParams_t& params;
  const int16_t* coefficients;
  uint16_t* output;
  int blockCount;
  const BlockKind* kinds;
  const BlockPlacement_t& placement;

  IMX_INLINE const int16_t* Input(int block) const { return coefficients + block * kBlockEntries; }
  IMX_INLINE uint16_t* Output(int block) const { return output + block * kBlockEntries; }
  IMX_INLINE BlockKind Kind(unsigned block) const { return kinds[block % kBlocksPerMacroblock]; }
  IMX_INLINE const int16_t* Matrix(BlockKind kind) const {
    return kind == BlockKind::kLuma ? params.lumaMatrix : params.chromaMatrix;
  }
  IMX_INLINE bool PlacesDirectly() const { return params.outputMode == kDirectPlacement; }
  IMX_INLINE bool Dequantises() const { return dct::Dequantises(params); }

  // At reduced size: 1 if the raster holds the odd lines, otherwise 0.
  IMX_INLINE int FieldParity() const {
    return params.fieldOrder == DF_BufferFieldOrder_t::kSecondFieldOnly ||
           params.fieldOrder == DF_BufferFieldOrder_t::kFrameOddOnly;
  }

  // Whether the options are the decoder's, which are the ones that the 16-bit kernels serve.
  IMX_INLINE bool HasDecoderOptions() const {
    return Dequantises() && params.permuteInput != kFlagSet && params.rowOrderInput != kFlagSet &&
           params.saturate != kFlagSet && params.signedOutput == 0 && !PlacesDirectly() &&
           params.useFieldOrder != 0;
  }
};

}  // namespace imx::dct
