// What the encoder keeps of every macroblock while it works on a frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "Source/MPEG2IMX/encoder/bit_model.h"

namespace imx {

// Bits are those of the macroblock's block codes alone.
struct MacroblockRecord {
  BitModel model;
  OptimalScale optimum;
  double plannedQuantiser;  // a scale, not yet one that a slice can signal
  double plannedBits;
  int32_t firstPassBits;  // at scale 1
  int32_t zeroQuantiser;  // the scale at which its AC levels vanish
  int32_t quantiserScale;
  int32_t actualBits;
  bool easyMacroblock;  // no AC level exceeds 1 at scale 1, so there is nothing to plan
};

// For the rate-distortion allocator, by index into kScales.
struct RateDistortionRow {
  std::array<int16_t, kScaleCount> rate;
  std::array<int16_t, kScaleCount> distortion;
  int16_t chosenIndex;
};

// Macroblocks in raster order. Each frame writes what it reads, so nothing is initialised, and an
// engine that only decodes never touches the memory.
class FrameStore {
 public:
  // What the heap refused, each whatever the other: a standard may answer a refused coefficient
  // store before it looks at the arrays.
  struct Refusals {
    bool coefficients = false;
    bool macroblockArrays = false;
  };

  // On failure the store is left empty.
  Refusals Allocate(size_t macroblocks) {
    Release();
    coefficientStore.reset(new (std::nothrow) CoefficientBlockBuffer[macroblocks]);
    macroblockRecords.reset(new (std::nothrow) MacroblockRecord[macroblocks]);
    analysisArea.reset(new (std::nothrow) RateDistortionRow[macroblocks]);
    const Refusals refused{.coefficients = !coefficientStore,
                           .macroblockArrays = !macroblockRecords || !analysisArea};
    if (!refused.coefficients && !refused.macroblockArrays) count = macroblocks;
    return refused;
  }
  void Release() { *this = {}; }

  size_t Size() const { return count; }
  std::span<CoefficientBlockBuffer> Coefficients() { return {coefficientStore.get(), count}; }
  std::span<MacroblockRecord> Records() { return {macroblockRecords.get(), count}; }
  std::span<RateDistortionRow> Analysis() { return {analysisArea.get(), count}; }

 private:
  std::unique_ptr<CoefficientBlockBuffer[]> coefficientStore;
  std::unique_ptr<MacroblockRecord[]> macroblockRecords;
  std::unique_ptr<RateDistortionRow[]> analysisArea;
  size_t count = 0;
};

}  // namespace imx
