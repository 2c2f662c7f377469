/*
 * Picks the scale for each macroblock during coding, from its plan and from how far the bits spent
 * so far have strayed from the planned ones. The constructor settles on one of three modes;
 * ChooseQuantiser then turns the deviation into a bit target and the model turns that into a
 * scale. Account feeds the real size back, so it must follow each choice before the next one is
 * made.
 */
#include "Source/MPEG2IMX/encoder/rate_control.h"

#include <cmath>

#include "Source/MPEG2IMX/encoder/planner.h"

namespace imx {
namespace {

// How far the scale of a macroblock may rise above its plan to win back an overrun.
constexpr double kLargestRise = 4;
// The share of the frame's deviation that one macroblock takes on.
constexpr double kCorrection = 0.1;
// What a macroblock keeps of its planned bits once the overrun is half their number or more.
constexpr double kShareInLargeOverrun = 0.85;

int32_t PlannedBits(const MacroblockRecord& record) { return ToInt(record.plannedBits); }

}  // namespace

int ChooseQuantiserFromModel(const BitModel& model, double targetBits) {
  // The logarithm needs a positive number.
  if (targetBits <= 0) targetBits = 1;
  const double logScale = model.LogScaleFor(Log(targetBits));
  int index = 0;
  while (index < kScaleCount - 1 && !(logScale <= quantiserLogs[index])) ++index;

  const auto miss = [&](int i) { return std::abs(targetBits - model.BitsAt(quantiserLogs[i])); };
  // The loop stops at the first scale at or above the wanted one, so the finer neighbour may still
  // be closer. If the target is 980 and the two give 900 and 1,100 bits, the misses are 80 and 120
  // and the coarser stays. A tie keeps the coarser as well.
  if (index > 0 && index < kScaleCount - 1 && miss(index) > miss(index - 1)) --index;
  return kScales[index];
}

RateControl::RateControl(std::span<const MacroblockRecord> plan, int32_t targetBits,
                         bool fitsAtScaleOne)
    : mode(fitsAtScaleOne ? Mode::kScaleOne : Mode::kPlain),
      averageBits(targetBits / std::ssize(plan)) {
  // IsLarge compares with averageBits, which the initialisers have set by now. The plan must not
  // be empty, as the average divides by its size.
  if (!fitsAtScaleOne) FormClasses(plan);
}

void RateControl::FormClasses(std::span<const MacroblockRecord> plan) {
  double largeMean = 0;
  double smallMean = 0;
  for (const MacroblockRecord& record : plan) {
    if (record.easyMacroblock) continue;
    ++(IsLarge(record) ? large : small).remaining;
    (IsLarge(record) ? largeMean : smallMean) += PlannedBits(record);
  }
  // An empty class keeps a mean of 0 instead of dividing by 0.
  largeMean /= std::max(large.remaining, 1);
  smallMean /= std::max(small.remaining, 1);

  double scatter = 0;
  for (const MacroblockRecord& record : plan) {
    if (record.easyMacroblock) continue;
    const double distance = PlannedBits(record) - (IsLarge(record) ? largeMean : smallMean);
    scatter += distance * distance;
  }
  constexpr double kLeastSeparation = 0.03;
  const double gap = largeMean - smallMean;
  // The scatter is a sum, not a mean. A gap of 400 bits forms classes only up to a scatter of
  // about 5,333,000.
  if (scatter == 0 || gap * gap / scatter < kLeastSeparation) return;

  // The small class is lifted to 300 bits below the average, or by 5 % if it is there already.
  mode = Mode::kByClass;
  // With an average of 1,000 the floor is 700: 200 small macroblocks with a mean of 500 need a
  // reserve of 40,000 bits, and with a mean of 800 they get 5 %, or 8,000.
  const int32_t floorBits = averageBits - 300;
  reserve = smallMean > floorBits ? small.remaining * 0.05 * smallMean
                                  : floorBits * small.remaining - small.remaining * smallMean;
}

bool RateControl::IsLarge(const MacroblockRecord& record) const {
  return PlannedBits(record) > averageBits;
}

int32_t RateControl::Deviation() const {
  return ToInt(actualBitsSum - plannedBitsSum * kPlanTolerance);
}

int RateControl::ChooseQuantiser(const MacroblockRecord& record) const {
  if (mode == Mode::kScaleOne) return kFinestScale;
  if (record.easyMacroblock) return NearestQuantiserScale(record.plannedQuantiser);
  if (mode == Mode::kPlain) return ChoosePlain(record);
  const int32_t planned = PlannedBits(record);
  return ChooseQuantiserFromModel(record.model,
                                  IsLarge(record) ? LargeTarget(planned) : SmallTarget(planned));
}

int RateControl::ChoosePlain(const MacroblockRecord& record) const {
  const int32_t planned = PlannedBits(record);
  const double plannedScale = record.plannedQuantiser;
  const int32_t deviation = Deviation();
  if (deviation == 0) return NearestQuantiserScale(plannedScale);
  const double corrected = planned - kCorrection * deviation;
  if (deviation < 0) return ChooseQuantiserFromModel(record.model, corrected);

  // For 1,000 planned bits, an overrun of 400 gives a target of 960, and one of 600 gives 850. The
  // target reaches zero only if the planned bits do.
  const double target = deviation < planned / 2 ? corrected : kShareInLargeOverrun * planned;
  if (target <= 0) {
    const int nearest = NearestQuantiserScale(plannedScale);
    const int halfwayToZero = (record.zeroQuantiser - nearest) / 2;
    return NearestQuantiserScale(nearest + std::min<double>(halfwayToZero, kLargestRise));
  }
  const int scale = ChooseQuantiserFromModel(record.model, target);
  // The planned scale may lie between two that a slice can signal, or beyond them all.
  if (scale < plannedScale) return QuantiserScaleAtMost(ToInt(plannedScale));
  if (scale - plannedScale <= kLargestRise) return scale;
  return NearestQuantiserScale(plannedScale + kLargestRise);
}

double RateControl::LargeTarget(int32_t plannedBits) const {
  // Spreads what is still owed over the macroblocks left, the present one included: 30,000 bits
  // over 100 of them lowers each target by 300.
  if (large.moved <= reserve) return plannedBits + (large.moved - reserve) / large.remaining;
  const int32_t excess = ToInt(actualBitsSum - plannedBitsSum + reserve);
  // Once the reserve is given up, large macroblocks only gain: a frame 50,000 bits below plan with
  // a reserve of 40,000 has 10,000 to share out.
  const int32_t share = std::min(excess, 0) / large.remaining;
  return plannedBits - share;
}

double RateControl::SmallTarget(int32_t plannedBits) const {
  if (small.moved < reserve) return plannedBits + (reserve - small.moved) / small.remaining;
  const int32_t share = Deviation() / small.remaining;
  return plannedBits - share;
}

void RateControl::Account(const MacroblockRecord& record) {
  const int32_t planned = PlannedBits(record);
  plannedBitsSum += planned;
  actualBitsSum += record.actualBits;
  // Easy macroblocks count in the frame's sums but belong to no class, just as FormClasses left
  // them out of the remaining counts.
  if (mode != Mode::kByClass || record.easyMacroblock) return;
  if (IsLarge(record)) {
    --large.remaining;
    large.moved += planned - record.actualBits;
  } else {
    --small.remaining;
    small.moved += record.actualBits - planned;
  }
}

}  // namespace imx
