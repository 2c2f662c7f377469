// Plans a quantiser and a size for every macroblock of a transformed frame.
//
// A first pass measures each macroblock at scale 1 and fits its bit model. The models are solved
// together for the frame's target, corrected by a second measurement, and solved again.
#pragma once

#include <cstdint>

#include "Source/MPEG2IMX/encoder/frame_store.h"
#include "Source/MPEG2IMX/encoder/macroblock_coder.h"

namespace imx {

// The plan leaves this much room, and the coding pass counts it as planned.
inline constexpr double kPlanTolerance = 1.004;

// Serves one frame.
class QuantiserPlanner {
 public:
  QuantiserPlanner(FrameStore& frame, MacroblockCoder& macroblockCoder, const FrameBudget& limits)
      : store(frame), coder(macroblockCoder), budget(limits) {}

  // The steps below, in order.
  void PlanFrame(CodePath path);

  void FirstPassAnalysis() { Analyse(CodePath::kPortable); }
  void FirstPassAnalysisSimd() { Analyse(CodePath::kSimd); }
  // Finds the scales that meet the target with the least sum of squares. Unless told not to, it
  // then scales the planned bits down to what the target really allows.
  void SolveQuantiserPlan(bool noScaling);
  void CalibrateQuantiserModel() { Calibrate(CodePath::kPortable); }
  void CalibrateQuantiserModelSimd() { Calibrate(CodePath::kSimd); }
  void RoundPlannedQuantisers();

  // Results of the first pass.
  bool fitsAtScaleOne = false;
  int32_t easyBitsTotal = 0;

 private:
  void Analyse(CodePath path);
  void Calibrate(CodePath path);

  FrameStore& store;
  MacroblockCoder& coder;
  const FrameBudget budget;
};

}  // namespace imx
