// The three forms of the code that a frame can go through: the portable path, and the SIMD path
// held to SSE2 or given AVX2.
#pragma once

#include <ostream>

#include "Source/MPEG2IMX/code_path.h"
#include "tests/support/instruction_sets.h"

namespace imx::test {

struct CodeForm {
  CodePath path;
  InstructionSet limit;
  const char* name;
};

inline constexpr CodeForm kCodeForms[] = {{CodePath::kPortable, InstructionSet::kAvx2, "Portable"},
                                          {CodePath::kSimd, InstructionSet::kSse2, "Sse2"},
                                          {CodePath::kSimd, InstructionSet::kAvx2, "Avx2"}};

inline void PrintTo(const CodeForm& form, std::ostream* out) { *out << form.name; }

}  // namespace imx::test
