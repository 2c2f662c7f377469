// Which vector instructions the codec may use.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace imx {

// All false until DetectCpuFeatures has run, and constant afterwards.
extern std::atomic<bool> CpuFeaturesKnown;
extern std::atomic<bool> CpuHasSimd;  // MMX and SSE
extern std::atomic<bool> CpuHasMMX;
extern std::atomic<bool> CpuHasSSE;
extern std::atomic<bool> CpuHasSSE2;
extern std::atomic<bool> CpuHasAmdMmxExt;

using CpuVendor = std::array<char, 13>;

// Reports MMX, SSE and SSE2 without asking the processor: they are part of x86-64. Returns 1.
uint32_t QueryCpuId(uint32_t& features, uint32_t& extendedFeatures, CpuVendor& vendor);

// Sets the flags on its first call, and returns CpuHasSimd.
bool DetectCpuFeatures();

// A few hot kernels of the SIMD classes are built twice from one source, with identical results.
// kAvx2 includes the bit instructions that came with it (BMI1, BMI2, LZCNT, POPCNT, MOVBE).
enum class InstructionSet { kSse2, kAvx2 };

// The form that an object configured from now on should take.
InstructionSet BestInstructionSet();

// Caps BestInstructionSet, so that tests and benchmarks reach both forms on one machine.
void LimitInstructionSet(InstructionSet limit);

}  // namespace imx
