// The decoder's inverse transforms in 16-bit lanes. They serve calls with the decoder's options,
// and hand every block that might overflow such lanes to the wide form, whose results they share.
#pragma once

#include "engines/dct/inverse_call.h"

namespace imx::dct {

void FullSizeNarrowSse2(const InverseCall& call);
void FullSizeNarrowAvx2(const InverseCall& call);
void FullSizeWide(const InverseCall& call, int block, BlockKind kind);

void ReducedSizeNarrowSse2(const InverseCall& call);
void ReducedSizeNarrowAvx2(const InverseCall& call);
void ReducedSizeWide(const InverseCall& call, int block, BlockKind kind);

}  // namespace imx::dct
