/*
 * Checks the detected processor flags, and the choice of instruction set against the compiler's
 * own probe.
 */
#include "engines/cpu_features.h"

#include <gtest/gtest.h>

namespace imx {
namespace {

TEST(CpuFeatures, AreThoseOfBaselineX86_64OnEveryProcessor) {
  EXPECT_TRUE(DetectCpuFeatures());
  EXPECT_TRUE(CpuFeaturesKnown && CpuHasMMX && CpuHasSSE && CpuHasSSE2 && CpuHasSimd);
  EXPECT_FALSE(CpuHasAmdMmxExt);
  // Detection can be repeated with the same answer.
  EXPECT_TRUE(DetectCpuFeatures());
}

TEST(InstructionSet, AgreesWithTheCompilersProbeAndCanBeLimited) {
  const bool hasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  EXPECT_EQ(BestInstructionSet() == InstructionSet::kAvx2, hasAvx2);
  LimitInstructionSet(InstructionSet::kSse2);
  EXPECT_EQ(BestInstructionSet(), InstructionSet::kSse2);
  // The limit outlives the call that sets it, so it is raised again for the tests that follow.
  LimitInstructionSet(InstructionSet::kAvx2);
}

}  // namespace
}  // namespace imx
