// Reaches both forms of the kernels that are built twice.
#pragma once

#include "engines/cpu_features.h"

namespace imx::test {

// Objects made during its lifetime go no further than the given instruction set.
struct InstructionSetLimit {
  explicit InstructionSetLimit(InstructionSet limit) { LimitInstructionSet(limit); }
  ~InstructionSetLimit() { LimitInstructionSet(InstructionSet::kAvx2); }
};

inline constexpr InstructionSet kInstructionSets[] = {InstructionSet::kSse2, InstructionSet::kAvx2};

}  // namespace imx::test
