/*
 * Chooses a scale for each macroblock by minimising rate times lambda plus a distortion, and
 * searches for the lambda that brings the frame just under its target. The analysis rows hold the
 * bits of each macroblock at every scale, measured at the finest and modelled at the others.
 * AnalyseRateDistortion and AllocateQuantisersRd fill the rows and assign the scales. The Adjust
 * methods then shift single macroblocks from their assigned scale, so they need the rows, models
 * and frame state that an allocation has left behind.
 */
#include "Source/MPEG2IMX/encoder/rate_distortion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace imx {
namespace {

using Choice = RateDistortionAllocator::Choice;

constexpr int kCoarsestIndex = kScaleCount - 1;
constexpr double kLargestLambda = 10000;
constexpr int kSearchRounds = 100;
// The share of the frame's deviation that an adjusted macroblock takes on.
constexpr double kCorrection = 0.85;

struct RateLimits {
  int32_t targetBits525;
  int32_t targetBits625;
  // A picture with more bits than this at scale 1 is dense, and its scales may rise by denseStep.
  int32_t denseBits525;
  int32_t denseBits625;
  int denseStep;
};

// In the order of BitRateIndex.
constexpr RateLimits RateLimitTable[] = {
    {1'560'000, 1'867'000, 4'500'000, 4'800'000, 32},
    {1'248'000, 1'467'000, 3'500'000, 4'100'000, 48},
    {885'000, 1'067'000, 2'400'000, 2'400'000, 56},
};

const RateLimits& LimitsOf(const BitRate& rate) {
  // The index counts from 1, so it must be 1 to 3 to stay within the table.
  return RateLimitTable[static_cast<int>(rate.index) - 1];
}

void FillRates(const BitModel& model, const CodeSize& finest, RateDistortionRow& row) {
  row.rate[0] = finest.totalBits;
  for (int index = 1; index < kScaleCount; ++index) {
    // With a largest level of 5, scales 2 to 4 take their bits from the model, and 5 and coarser
    // take the floor. The finest scale keeps its measured size in either case.
    row.rate[index] = finest.maxLevel > kScales[index] ? ToInt(model.BitsAt(quantiserLogs[index]))
                                                       : finest.FloorBits();
  }
}

// Costs compare in single precision, and a tie goes to the finer scale.
Choice Cheapest(const RateDistortionRow& row, double lambda, auto distortionAt) {
  int best = 0;
  float bestCost = 1e10f;
  for (int index = 0; index < kScaleCount; ++index) {
    const auto cost = static_cast<float>(row.rate[index] * lambda + distortionAt(index));
    if (cost < bestCost) {
      best = index;
      bestCost = cost;
    }
  }
  // The distortion is returned without its rate term, because the search needs the frame's bits
  // and distortion apart to form a slope.
  return {best, row.rate[best], static_cast<float>(distortionAt(best))};
}

struct Totals {
  int32_t bits = 0;
  double distortion = 0;
};

// Adds up the whole frame as it would be if each macroblock made its own choice at one lambda.
Totals Sum(int macroblocks, auto choose) {
  Totals totals;
  for (int macroblock = 0; macroblock < macroblocks; ++macroblock) {
    const Choice choice = choose(macroblock);
    totals.bits += choice.bits;
    totals.distortion += choice.distortion;
  }
  return totals;
}

// The slope of the chord between two points of the frame's curve, nudged so that it is never zero
// and never the one tried last.
double NextLambda(double slope, double previous) {
  // Trying the same lambda twice would give the same totals and stall the search. A slope of 2.5
  // right after a lambda of 2.5 becomes 2.51.
  const double lambda = slope + 1e-20;
  return lambda == previous ? lambda + 0.01 : lambda;
}

bool JustUnder(int32_t bits, int32_t target) {
  // For a target of 1,560,000 the shortfall must be under 15,600 bits; a frame exactly on target
  // does not count.
  return bits < target && target - bits < 0.01 * target;
}

}  // namespace

bool SetRdBudget(StreamSettings& settings) {
  // Without a bit rate the settings stay as they were.
  if (!settings.bitRate) return false;
  // The standard is recognised by its address, and anything other than kStandard525 is taken as
  // 625.
  const bool is525 = settings.videoStandard == &kStandard525;
  const RateLimits& limits = LimitsOf(*settings.bitRate);
  settings.budget.bufferSize =
      BudgetOf(is525 ? kStandard525 : kStandard625, *settings.bitRate).bufferSize;
  settings.budget.targetBits = is525 ? limits.targetBits525 : limits.targetBits625;
  return true;
}

// Quantises each macroblock at all scales for its activity, but counts codes only at the finest.
// The models supply the other rates, while the activity stays in the row for ChooseQuantiserRd;
// the lambda searches do not read it.
void RateDistortionAllocator::MeasureRateDistortion() {
  for (int macroblock = 0; macroblock < Macroblocks(); ++macroblock) {
    const CoefficientBlockBuffer& coefficients = store.Coefficients()[macroblock];
    RateDistortionRow& row = store.Analysis()[macroblock];
    CodeSize finest;
    for (int index = 0; index < kScaleCount; ++index) {
      float activity = 0;
      for (int entry = 0; entry < kMacroblockEntries; entry += kBlockEntries) {
        activity += QuantiseBlockWithActivity(&coefficients[entry], &coder.levels[entry],
                                              coder.quantiser.Matrix(), kScales[index])
                        .activity;
      }
      // Caps the activity at 32,767 before it is stored.
      row.distortion[index] =
          std::min<int32_t>(ToInt(activity), std::numeric_limits<int16_t>::max());
      // The levels are overwritten by the next scale, so the finest ones have to be counted now.
      if (index == 0) finest = CountMacroblockBits(coder.levels);
    }

    MacroblockRecord& record = store.Records()[macroblock];
    record.model = BitModel::Through(finest);
    record.zeroQuantiser = 2 * finest.maxLevel + 1;
    FillRates(record.model, finest, row);
  }
}

// Needs one measurement per macroblock and leaves the rows' distortion alone, since the search by
// weight does not use it.
void RateDistortionAllocator::BuildRateModelTables() {
  for (int macroblock = 0; macroblock < Macroblocks(); ++macroblock) {
    const CodeSize finest =
        coder.RequantiseAndCountSimd(store.Coefficients()[macroblock], kFinestScale);
    MacroblockRecord& record = store.Records()[macroblock];
    record.model = BitModel::Through<double>(finest);
    // This is the largest level itself, not twice it plus one as in MeasureRateDistortion, so
    // Adjust makes a smaller jump when its target is zero or less.
    record.zeroQuantiser = finest.maxLevel;
    FillRates(record.model, finest, store.Analysis()[macroblock]);
  }
}

void RateDistortionAllocator::AnalyseRateDistortion() {
  state.plannedBitsSum = state.actualBitsSum = 0;
  MeasureRateDistortion();
  SearchLambda();
}

int32_t RateDistortionAllocator::AllocateQuantisersRd() {
  state.plannedBitsSum = state.actualBitsSum = 0;
  BuildRateModelTables();
  return AllocateQuantisersRdFromTables();
}

// Deals with the two ends first: a frame that fits at the finest scale needs no search, and one
// too large even at the coarsest has nothing better to find.
void RateDistortionAllocator::SearchLambda() {
  const int32_t target = settings.budget.targetBits;
  state.finestScaleBits = FrameBitsAt(0);
  if (state.finestScaleBits < target) return AssignAll(0);
  if (FrameBitsAt(kCoarsestIndex) > target) return AssignAll(kCoarsestIndex);

  const auto active = std::ranges::count_if(store.Analysis(), [](const RateDistortionRow& row) {
    return row.rate[0] > CodeSize{}.FloorBits();
  });
  // The share is the size each macroblock is drawn towards. Macroblocks already at the floor are
  // not counted: a target of 1,560,000 over 1,200 active ones gives 1,300 bits.
  const double share = static_cast<double>(target) / active;
  const double lambda = SearchTargeted(share);
  for (int macroblock = 0; macroblock < Macroblocks(); ++macroblock) {
    Assign(macroblock, ChooseQuantiserRdTargeted(macroblock, lambda, share).index);
  }
}

// Closes in on the target from two points of the frame's curve, one with many bits and one with
// few. Each round tries the slope of the chord between them and replaces the end on the same side
// of the target. After the last round it returns the lambda tried last, even if that frame is not
// just under the target.
double RateDistortionAllocator::SearchTargeted(double share) const {
  const auto totalsAt = [&](double lambda) {
    return Sum(Macroblocks(), [&](int mb) { return ChooseQuantiserRdTargeted(mb, lambda, share); });
  };
  const int32_t target = settings.budget.targetBits;
  double coarseLambda = kLargestLambda;
  Totals coarse = totalsAt(coarseLambda);
  Totals fine = totalsAt(0);
  double lambda = 0;
  for (int round = 0; round < kSearchRounds; ++round) {
    if (fine.bits == coarse.bits) return coarseLambda;
    // The distortion rises as the bits fall, so the quotient is negative and lambda takes its
    // magnitude. From 2,000,000 bits at distortion 10,000 to 1,000,000 at 60,000 it is 0.05.
    lambda = NextLambda(std::abs((fine.distortion - coarse.distortion) / (fine.bits - coarse.bits)),
                        lambda);
    const Totals totals = totalsAt(lambda);
    // No new point lies between the ends, so the search settles for the few-bits end.
    if (totals.bits == coarse.bits) return coarseLambda;
    if (JustUnder(totals.bits, target)) break;
    (totals.bits > target ? fine : coarse) = totals;
    // Must move together with the coarse totals, as it is the lambda returned for them.
    if (totals.bits <= target) coarseLambda = lambda;
  }
  return lambda;
}

// Measures nothing and reads only the rates already in the rows, so it can run again after a
// change of budget. It returns the number of macroblocks whichever branch is taken.
int32_t RateDistortionAllocator::AllocateQuantisersRdFromTables() {
  state.finestScaleBits = FrameBitsAt(0);
  if (state.finestScaleBits < settings.budget.targetBits) {
    AssignAll(0);
  } else if (FrameBitsAt(kCoarsestIndex) >= settings.budget.targetBits) {
    AssignAll(kCoarsestIndex);
  } else {
    const double lambda = SearchByWeight();
    for (int macroblock = 0; macroblock < Macroblocks(); ++macroblock) {
      Assign(macroblock, ChooseQuantiserByWeight(macroblock, lambda).index);
    }
  }
  return Macroblocks();
}

double RateDistortionAllocator::SearchByWeight() const {
  const auto totalsAt = [&](double lambda) {
    return Sum(Macroblocks(), [&](int mb) { return ChooseQuantiserByWeight(mb, lambda); });
  };
  const int32_t target = settings.budget.targetBits;
  double coarseLambda = kLargestLambda;
  // The bits are those of the coarsest scale throughout, while the distortion comes from the
  // choices at the largest lambda.
  Totals coarse{FrameBitsAt(kCoarsestIndex), totalsAt(coarseLambda).distortion};
  Totals fine = totalsAt(0);
  double lambda = 0;
  for (int round = 0; round < kSearchRounds; ++round) {
    if (fine.bits == coarse.bits) return coarseLambda;
    lambda = NextLambda((coarse.distortion - fine.distortion) / (fine.bits - coarse.bits), lambda);
    const Totals totals = totalsAt(lambda);
    if (JustUnder(totals.bits, target)) break;
    (totals.bits > target ? fine : coarse) = totals;
    if (totals.bits <= target) coarseLambda = lambda;
  }
  return lambda;
}

int32_t RateDistortionAllocator::FrameBitsAt(int index) const {
  int32_t bits = 0;
  for (const RateDistortionRow& row : store.Analysis()) bits += row.rate[index];
  return bits;
}

void RateDistortionAllocator::Assign(int macroblock, int index) {
  // The index remains the planned choice. Adjust later changes only the record's scale, so
  // repeated adjustments start from the same place and do not add up.
  store.Analysis()[macroblock].chosenIndex = index;
  store.Records()[macroblock].quantiserScale = kScales[index];
}

void RateDistortionAllocator::AssignAll(int index) {
  for (int macroblock = 0; macroblock < Macroblocks(); ++macroblock) Assign(macroblock, index);
}

Choice RateDistortionAllocator::ChooseQuantiserRd(int macroblock, double lambda) const {
  const RateDistortionRow& row = store.Analysis()[macroblock];
  return Cheapest(row, lambda, [&](int index) { return row.distortion[index]; });
}

// The distortion depends on the scale alone, so macroblocks differ only in their rates.
Choice RateDistortionAllocator::ChooseQuantiserByWeight(int macroblock, double lambda) const {
  return Cheapest(store.Analysis()[macroblock], lambda,
                  [](int index) { return quantiserSquares[index]; });
}

Choice RateDistortionAllocator::ChooseQuantiserRdTargeted(int macroblock, double lambda,
                                                          double targetBits) const {
  const RateDistortionRow& row = store.Analysis()[macroblock];
  return Cheapest(row, lambda, [&](int index) {
    const double miss = row.rate[index] - targetBits;
    // A size 2,000 bits away from the share adds about 0.04, which mostly decides between scales
    // of nearly equal cost.
    return quantiserSquares[index] + 1e-8f * (miss * miss);
  });
}

int32_t RateDistortionAllocator::AdjustMacroblockQuantiser(int macroblock) {
  // A negative deviation lowers the target here, unlike in RateControl. A positive one is dropped,
  // so the target never exceeds the planned rate.
  return Adjust(macroblock, store.Records()[macroblock].model, std::min(Deviation(), 0),
                StepLimit(settings.videoStandard));
}

int32_t RateDistortionAllocator::AdjustMacroblockQuantiserSigned(int macroblock) {
  return Adjust(macroblock, store.Records()[macroblock].model, Deviation(),
                StepLimit(settings.videoStandard));
}

int32_t RateDistortionAllocator::AdjustMacroblockQuantiserFromTable(int macroblock,
                                                                    int32_t bitsAtCurrentScale) {
  const RateDistortionRow& row = store.Analysis()[macroblock];
  BitModel model = store.Records()[macroblock].model;
  // Draws the slope through the finest scale's size and the real one: logarithms of 9 and 8 at a
  // log scale of 2 give -0.5. The finest scale has a log scale of 0 and cannot be divided by. The
  // model is a copy, so the record keeps its own.
  if (row.chosenIndex != 0) {
    const double fall = SingleLog(bitsAtCurrentScale) - SingleLog(row.rate[0]);
    model.modelSlope = fall / quantiserLogs[row.chosenIndex];
  }
  return Adjust(macroblock, model, std::min(Deviation(), 0), StepLimit(&kStandard525));
}

int RateDistortionAllocator::StepLimit(const VideoStandard* standard) const {
  constexpr int kUsualStep = 4;
  if (!settings.bitRate) return kUsualStep;
  const RateLimits& limits = LimitsOf(*settings.bitRate);
  const int32_t denseBits = standard == &kStandard525 ? limits.denseBits525 : limits.denseBits625;
  // Relies on the frame size that the last allocation stored. In the first row, 4,600,000 bits are
  // dense for 525 lines and allow a rise of 32, but not for 625, where 4 remains.
  return state.finestScaleBits > denseBits ? limits.denseStep : kUsualStep;
}

int32_t RateDistortionAllocator::Adjust(int macroblock, const BitModel& model, int32_t deviation,
                                        int stepLimit) {
  const RateDistortionRow& row = store.Analysis()[macroblock];
  MacroblockRecord& record = store.Records()[macroblock];
  const int scale = kScales[row.chosenIndex];
  const int32_t target = ToInt(row.rate[row.chosenIndex] + kCorrection * deviation);

  double wanted = scale;
  if (target <= 0) {
    // A target of zero or less has no logarithm, so the scale goes halfway to zeroQuantiser: from
    // 8 towards 41 it wants 24.5, before the step limit.
    wanted += (record.zeroQuantiser - scale) * 0.5;
  } else if (model.modelSlope != 0) {
    wanted = Exp(model.LogScaleFor(SingleLog(target)));
  }
  // Only a rise is limited; a fall may go as far as the model asks.
  const int32_t rounded = ToInt(std::min<double>(wanted, scale + stepLimit) + 0.5);
  return record.quantiserScale =
             *std::ranges::lower_bound(kScales, std::min(rounded, kCoarsestScale));
}

}  // namespace imx
