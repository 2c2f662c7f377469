/*
 * Gives every macroblock of a frame a quantiser and a bit count that together aim at the frame's
 * target. Analyse measures at the finest scale and fits a model for each macroblock,
 * SolveQuantiserPlan turns the models into a plan through one shared lambda, and Calibrate
 * measures again near that plan and corrects slopes, after which the solve has to run again. The
 * steps pass their results on through the store's records, so their order matters.
 */
#include "Source/MPEG2IMX/encoder/planner.h"

#include <cmath>

namespace imx {
namespace {

// The logarithm of the frame's bits is nearly linear in lambda: one secant step finds it.
double SolveLambda(std::span<const MacroblockRecord> records, int32_t targetBits) {
  constexpr double kProbe = -5;
  double bitsAtZero = 0;
  double bitsAtProbe = 0;
  for (const MacroblockRecord& record : records) {
    if (record.easyMacroblock) continue;
    bitsAtZero += record.model.BitsAt(record.optimum.LogAt(0));
    bitsAtProbe += record.model.BitsAt(record.optimum.LogAt(kProbe));
  }
  const double logAtProbe = Log(bitsAtProbe);
  const double slope = (logAtProbe - Log(bitsAtZero)) / kProbe;
  // With logarithms of 15 at lambda 0 and 16 at -5, the slope is -0.2. A target whose logarithm is
  // 14 then gives (14 - 15) / -0.2 = 5.
  return (SingleLog(targetBits) - (logAtProbe - kProbe * slope)) / slope;
}

}  // namespace

void QuantiserPlanner::PlanFrame(CodePath path) {
  const bool simd = path == CodePath::kSimd;
  simd ? FirstPassAnalysisSimd() : FirstPassAnalysis();
  if (fitsAtScaleOne) {
    for (MacroblockRecord& record : store.Records()) {
      record.plannedQuantiser = kFinestScale;
      record.plannedBits = record.firstPassBits;
    }
    return;
  }
  // Calibration compares the planned bits with a measurement, so they must still be the model's
  // own figures here, not yet scaled to the target.
  SolveQuantiserPlan(/*noScaling=*/true);
  simd ? CalibrateQuantiserModelSimd() : CalibrateQuantiserModel();
  SolveQuantiserPlan(/*noScaling=*/false);
  RoundPlannedQuantisers();
}

void QuantiserPlanner::Analyse(CodePath path) {
  int32_t frameBits = 0;
  easyBitsTotal = 0;
  for (size_t index = 0; index < store.Size(); ++index) {
    const CodeSize size = coder.Measure(path, store.Coefficients()[index], kFinestScale);
    MacroblockRecord& record = store.Records()[index];
    record = {};
    record.model = BitModel::Through(size);
    record.firstPassBits = size.totalBits;
    // At this scale the largest level rounds to zero: a level of 3 comes from a quotient of at
    // most 3.5, and 3.5 / 7 is no more than a half.
    record.zeroQuantiser = 2 * size.maxLevel + 1;
    record.easyMacroblock = size.maxLevel <= 1;
    if (record.easyMacroblock) {
      record.plannedQuantiser = kFinestScale;
      record.plannedBits = size.FloorBits();
      easyBitsTotal += size.FloorBits();
    }
    frameBits += size.totalBits;
  }
  fitsAtScaleOne = frameBits < budget.bitBudget;
}

void QuantiserPlanner::SolveQuantiserPlan(bool noScaling) {
  for (MacroblockRecord& record : store.Records()) {
    if (!record.easyMacroblock) record.optimum = OptimalScale::Of(record.model);
  }
  // Easy macroblocks take no part in the solve, so their fixed bits come off the target first.
  const int32_t availableBits = budget.targetBits - easyBitsTotal;
  const double lambda = SolveLambda(store.Records(), availableBits);

  double plannedBits = 0;
  for (MacroblockRecord& record : store.Records()) {
    if (record.easyMacroblock) continue;
    const double logScale = record.optimum.LogAt(lambda);
    record.plannedQuantiser = Exp(logScale);
    record.plannedBits = record.model.BitsAt(logScale);
    plannedBits += record.plannedBits;
  }

  if (noScaling || plannedBits * kPlanTolerance <= availableBits) return;
  // Only the bits shrink, not the quantisers. With 1,000,000 planned and 990,000 available the
  // factor is about 0.986, and the new sum times 1.004 is 990,000 again.
  const double factor = availableBits / (plannedBits * kPlanTolerance);
  for (MacroblockRecord& record : store.Records()) {
    if (!record.easyMacroblock) record.plannedBits *= factor;
  }
}

void QuantiserPlanner::Calibrate(CodePath path) {
  constexpr double kToleratedBits = 25;
  for (size_t index = 0; index < store.Size(); ++index) {
    MacroblockRecord& record = store.Records()[index];
    // Scale 1 has been measured already, and says nothing about the slope.
    const int nearest = NearestQuantiserScale(record.plannedQuantiser);
    const int scale = std::max(nearest, 2);
    const float logScale = quantiserLogs[QuantiserScaleCodeTable[scale] - 1];
    const double expectedBits =
        scale == nearest ? record.plannedBits : ToInt(record.model.BitsAt(logScale) + 0.5);

    record.quantiserScale = scale;
    const int32_t bits = coder.Measure(path, store.Coefficients()[index], scale).totalBits;
    if (std::abs(bits - expectedBits) <= kToleratedBits) continue;
    // In the intercept's precision, or rounding alone would give an unchanged size a slope.
    const double fall = SingleLog(bits) - record.model.modelIntercept;
    if (fall >= 0) continue;
    // Keeps the intercept and turns the line to pass through the measured size: a fall of -0.7 at
    // a log scale of 1.4 gives a slope of -0.5.
    record.model.modelSlope = path == CodePath::kSimd ? fall * (1 / logScale) : fall / logScale;
  }
}

void QuantiserPlanner::RoundPlannedQuantisers() {
  for (MacroblockRecord& record : store.Records()) {
    // Easy macroblocks are raised too, from 1 to 2. A second call would raise every quantiser
    // again.
    record.plannedQuantiser = ToInt(record.plannedQuantiser + 1);
  }
}

}  // namespace imx
