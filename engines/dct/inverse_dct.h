// What the decoder sees of an inverse DCT.
#pragma once

#include <cstdint>

#include "engines/blocks.h"
#include "engines/records.h"
#include "engines/status.h"

namespace imx {

// Where a macroblock goes when the engine places it in planes. The reduced-size engines read
// fieldDct in every output mode. The two flags are words, set by any value but 0.
struct BlockPlacement_t {
  uint32_t stripLayout = 0;  // the blocks lie side by side on eight lines
  uint32_t lumaOffset = 0;   // in bytes
  uint32_t fieldDct = 0;
};

class CInverseDCT {
 public:
  virtual ~CInverseDCT() = default;

  // Cheap enough to run for every macroblock. The matrices stay the caller's.
  int32_t Init(const DctParams_t& record) {
    params = record;
    initialised = true;
    return status::kOk;
  }

  // Transforms blockCount blocks. An output block may lie on its own input or on an earlier one.
  virtual int32_t Transform(const int16_t* /*coefficients*/, uint16_t* /*output*/,
                            uint16_t /*blockCount*/, const BlockKind* /*blockKinds*/,
                            const BlockPlacement_t* /*placement*/) {
    return status::kFailed;
  }

 protected:
  DctParams_t params;
  bool initialised = false;
};

}  // namespace imx
