// Steers the coding pass: chooses each macroblock's scale so that the frame returns to its plan.
#pragma once

#include <cstdint>
#include <span>

#include "Source/MPEG2IMX/encoder/frame_store.h"

namespace imx {

// The scale at which the model comes closest to the target.
int ChooseQuantiserFromModel(const BitModel& model, double targetBits);

// Serves one frame. A picture whose planned sizes fall into two distinct classes is steered by
// class: the large macroblocks give up a reserve of bits, and the small ones receive it.
class RateControl {
 public:
  RateControl(std::span<const MacroblockRecord> plan, int32_t targetBits, bool fitsAtScaleOne);

  // For each macroblock in order: choose, code, then account for its actualBits.
  int ChooseQuantiser(const MacroblockRecord& record) const;
  void Account(const MacroblockRecord& record);

  int32_t ActualBitsSum() const { return actualBitsSum; }

 private:
  enum class Mode { kScaleOne, kPlain, kByClass };

  struct SizeClass {
    int32_t remaining = 0;  // macroblocks not yet coded
    int32_t moved = 0;      // bits of the reserve given up, or received, so far
  };

  void FormClasses(std::span<const MacroblockRecord> plan);
  bool IsLarge(const MacroblockRecord& record) const;
  int32_t Deviation() const;
  int ChoosePlain(const MacroblockRecord& record) const;
  double LargeTarget(int32_t plannedBits) const;
  double SmallTarget(int32_t plannedBits) const;

  Mode mode;
  int32_t averageBits;
  SizeClass large;
  SizeClass small;
  double reserve = 0;
  int64_t plannedBitsSum = 0;
  int32_t actualBitsSum = 0;
};

}  // namespace imx
