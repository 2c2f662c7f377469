// What all inverse engines do before they transform.
#include "engines/dct/inverse_engines.h"

#include "engines/dct/inverse_call.h"

namespace imx {

// Turns away calls made before Init or without a needed pointer, then bundles the arguments into
// an InverseCall and runs the kernel that the constructor was given.
int32_t KernelInverseDct::Transform(const int16_t* coefficients, uint16_t* output,
                                    uint16_t blockCount, const BlockKind* blockKinds,
                                    const BlockPlacement_t* placement) {
  if (!initialised) return status::kNotInitialised;
  const bool needsPlacement = size == Size::kReduced || params.outputMode == dct::kDirectPlacement;
  if (!coefficients || !output || !blockKinds || (needsPlacement && !placement)) {
    return status::kNullPointer;
  }
  // A dequantising call needs both matrices, even if its blocks are all of one kind.
  if (dct::Dequantises(params) && !(params.lumaMatrix && params.chromaMatrix)) {
    return status::kNullPointer;
  }

  static constexpr BlockPlacement_t kUnused;
  kernel({params, coefficients, output, blockCount, blockKinds, placement ? *placement : kUnused});
  return status::kOk;
}

}  // namespace imx
