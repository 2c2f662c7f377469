// The input stage of each inverse engine: from a block as the caller gives it to coefficients in
// the order and unit of the engine's arithmetic.
#pragma once

#include "engines/dct/inverse_call.h"
#include "engines/dct/work_block.h"

namespace imx::dct {

using InputStage = WorkBlock(const InverseCall& call, int block, BlockKind kind);

// In sixteenths.
InputStage ReadFullPortable, ReadFullSimd, ReadFull10BitPortable, ReadFull10BitSimd;
InputStage ReadReducedPortable, ReadReducedSimd;

// In eighths.
InputStage ReadReduced10BitPortable, ReadReduced10BitSimd;

// The bit of a coefficient in sixteenths that mismatch control toggles.
inline constexpr int kMismatchBit = 16;

}  // namespace imx::dct
