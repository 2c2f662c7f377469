// The encoder's forward transform on two blocks at a time.
#include "engines/dct/forward_engines.h"
#include "engines/dct/forward_q15_sse2.h"

namespace imx {

void ForwardDctQ15Avx2(const CForwardDCT& engine, const int16_t* input, int16_t* output,
                       uint16_t count, const BlockKind* /*blockKinds*/,
                       const float* const* /*divisorTables*/) {
  dct::ForwardQ15Lanes<32>::TransformBlocks(input, output, dct::BlockCount(engine, count));
}

}  // namespace imx
