// The decoder's inverse transforms in 16-byte vectors.
#include "engines/dct/inverse_narrow_sse2.h"

namespace imx::dct {

void FullSizeNarrowSse2(const InverseCall& call) { InverseLanes<16>::FullSize(call); }
void ReducedSizeNarrowSse2(const InverseCall& call) { InverseLanes<16>::ReducedSize(call); }

}  // namespace imx::dct
