// What the encoder sees of a forward DCT. Coefficients have the scale of ISO/IEC 13818-2 Annex A.
#pragma once

#include <cstdint>

#include "engines/blocks.h"
#include "engines/records.h"
#include "engines/status.h"

namespace imx {

class CForwardDCT {
 public:
  // The mode in which the 8-bit engines are most accurate. Every other value selects Q14.
  static constexpr int32_t kQ15Mode = 1;

  virtual ~CForwardDCT() = default;

  int32_t Init(const DctParams_t& params) {
    zigZagOutput = params.zigZagOutput;
    blocksPerCall = static_cast<int32_t>(params.blocksPerCall);
    initialised = true;
    return status::kOk;
  }

  // Transforms count x blocksPerCall blocks of level-shifted samples, and so none if either is 0;
  // output may be input. Only ForwardDctQ14Sse2 reads the kinds and the two tables (luma, chroma).
  virtual int32_t Transform(const int16_t* /*input*/, int16_t* /*output*/, uint16_t /*count*/,
                            const BlockKind* /*blockKinds*/,
                            const float* const* /*divisorTables*/) {
    return status::kOk;
  }

  virtual int32_t SetMode(int32_t mode) = 0;

  // Public, because the kernels are free functions. ForwardDctQ14Sse2 and the 10-bit SIMD engine
  // take zigZagOutput as set only when it is 1, the other kernels whenever it is not 0.
  uint8_t zigZagOutput = 1;
  int32_t blocksPerCall = 0;
  bool initialised = false;
};

}  // namespace imx
