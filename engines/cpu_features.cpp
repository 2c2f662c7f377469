#include "engines/cpu_features.h"

#include <cpuid.h>

#include <algorithm>
#include <string_view>

namespace imx {
namespace {

constexpr uint32_t kMmxBit = 1u << 23;
constexpr uint32_t kSseBit = 1u << 25;
constexpr uint32_t kSse2Bit = 1u << 26;
constexpr uint32_t kAmdMmxExtBit = 1u << 22;

std::atomic<InstructionSet> g_instructionSetLimit{InstructionSet::kAvx2};

struct CpuIdLeaf {
  explicit CpuIdLeaf(uint32_t leaf) { __get_cpuid_count(leaf, 0, &eax, &ebx, &ecx, &edx); }
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

constexpr bool HasAll(uint32_t word, uint32_t bits) { return (word & bits) == bits; }

// The operating system must save the upper halves of the registers too.
bool SystemSavesAvxState() {
  constexpr uint32_t kXmmAndYmmState = 0b110;
  uint32_t low = 0, high = 0;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return HasAll(low, kXmmAndYmmState);
}

bool CanRunAvx2() {
  return HasAll(CpuIdLeaf(1).ecx, bit_OSXSAVE | bit_AVX | bit_POPCNT | bit_MOVBE) &&
         HasAll(CpuIdLeaf(7).ebx, bit_AVX2 | bit_BMI | bit_BMI2) &&
         HasAll(CpuIdLeaf(0x80000001).ecx, bit_LZCNT) && SystemSavesAvxState();
}

}  // namespace

std::atomic<bool> CpuFeaturesKnown;
std::atomic<bool> CpuHasSimd;
std::atomic<bool> CpuHasMMX;
std::atomic<bool> CpuHasSSE;
std::atomic<bool> CpuHasSSE2;
std::atomic<bool> CpuHasAmdMmxExt;

uint32_t QueryCpuId(uint32_t& features, uint32_t& /*extendedFeatures*/, CpuVendor& vendor) {
  vendor = {"UnknownVendr"};
  features = kMmxBit | kSseBit | kSse2Bit;
  return 1;
}

bool DetectCpuFeatures() {
  if (CpuFeaturesKnown) return CpuHasSimd;

  // Two threads that get here together store the same values. No trial instruction confirms a
  // feature: none could fault, and a fault handler does not belong in the host's process.
  uint32_t features = 0;
  uint32_t extendedFeatures = 0;
  CpuVendor vendor{};
  QueryCpuId(features, extendedFeatures, vendor);
  CpuHasMMX = HasAll(features, kMmxBit);
  CpuHasSSE = HasAll(features, kSseBit);
  CpuHasSSE2 = HasAll(features, kSse2Bit);
  CpuHasSimd = CpuHasMMX && CpuHasSSE;
  CpuHasAmdMmxExt =
      std::string_view(vendor.data()) == "AuthenticAMD" && HasAll(extendedFeatures, kAmdMmxExtBit);
  CpuFeaturesKnown = true;
  return CpuHasSimd;
}

InstructionSet BestInstructionSet() {
  static const InstructionSet best = CanRunAvx2() ? InstructionSet::kAvx2 : InstructionSet::kSse2;
  return std::min(best, g_instructionSetLimit.load());
}

void LimitInstructionSet(InstructionSet limit) { g_instructionSetLimit = limit; }

}  // namespace imx
