// The decoder's inverse transforms in 32-byte vectors.
#include "engines/dct/inverse_narrow_sse2.h"

namespace imx::dct {

void FullSizeNarrowAvx2(const InverseCall& call) { InverseLanes<32>::FullSize(call); }
void ReducedSizeNarrowAvx2(const InverseCall& call) { InverseLanes<32>::ReducedSize(call); }

}  // namespace imx::dct
