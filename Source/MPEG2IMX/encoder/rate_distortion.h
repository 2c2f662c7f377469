// An alternative to the planner, which the frame encoder does not use: one Lagrange multiplier for
// the frame, and for each macroblock the scale of least distortion + lambda x bits.
#pragma once

#include <array>
#include <cstdint>

#include "Source/MPEG2IMX/encoder/frame_store.h"
#include "Source/MPEG2IMX/encoder/macroblock_coder.h"
#include "Source/MPEG2IMX/encoder/stream_settings.h"

namespace imx {

// By index into kScales: the weight of each scale, its square. A search that reads on past the
// last scale meets a weight of 0 and then one that no choice outweighs; the rest is 0.
inline constexpr auto quantiserSquares = [] {
  std::array<int32_t, 36> squares{};
  for (int index = 0; index < kScaleCount; ++index) {
    squares[index] = kScales[index] * kScales[index];
  }
  squares[kScaleCount + 1] = 0x0FFFFFFF;
  return squares;
}();

// Replaces targetBits and bufferSize by the allocator's own. False, and no change, without a rate.
bool SetRdBudget(StreamSettings& settings);

// What an allocation leaves for the adjusters of the same frame, and so outlives the allocator.
struct RateDistortionState {
  int32_t finestScaleBits = 0;  // of the frame, left by the searches
  int32_t plannedBitsSum = 0;   // these two are the coding pass's to keep
  int32_t actualBitsSum = 0;
};

// Serves one transformed frame. It leaves each macroblock's scale in its record.
class RateDistortionAllocator {
 public:
  RateDistortionAllocator(const StreamSettings& format, FrameStore& frame,
                          MacroblockCoder& macroblockCoder, RateDistortionState& frameState)
      : state(frameState), settings(format), store(frame), coder(macroblockCoder) {}

  // Each counts a macroblock's bits at scale 1 and takes the other rates from its bit model. Only
  // the first, which is portable and slow, fills in the distortions too.
  void MeasureRateDistortion();
  void BuildRateModelTables();

  // Searches on those tables, by ChooseQuantiserRdTargeted and by ChooseQuantiserByWeight. The
  // second returns the number of macroblocks.
  void SearchLambda();
  int32_t AllocateQuantisersRdFromTables();

  // Fresh sums, the tables and the search in one.
  void AnalyseRateDistortion();
  int32_t AllocateQuantisersRd();

  struct Choice {
    int index;  // into kScales
    int32_t bits;
    double distortion;
  };
  // They take as distortion, in turn: the measured one, the square of the scale, and that square
  // with a slight pull towards targetBits.
  Choice ChooseQuantiserRd(int macroblock, double lambda) const;
  Choice ChooseQuantiserByWeight(int macroblock, double lambda) const;
  Choice ChooseQuantiserRdTargeted(int macroblock, double lambda, double targetBits) const;

  // For a coding pass: a macroblock's scale, corrected for the deviation of the two sums. Only the
  // second spends an underrun; the third refits the slope to a measurement first.
  int32_t AdjustMacroblockQuantiser(int macroblock);
  int32_t AdjustMacroblockQuantiserSigned(int macroblock);
  int32_t AdjustMacroblockQuantiserFromTable(int macroblock, int32_t bitsAtCurrentScale);

  RateDistortionState& state;

 private:
  int Macroblocks() const { return static_cast<int>(store.Size()); }
  int32_t Deviation() const { return state.plannedBitsSum - state.actualBitsSum; }  // < 0: overrun
  int32_t FrameBitsAt(int index) const;
  void Assign(int macroblock, int index);
  void AssignAll(int index);
  double SearchTargeted(double share) const;
  double SearchByWeight() const;
  int StepLimit(const VideoStandard* standard) const;
  int32_t Adjust(int macroblock, const BitModel& model, int32_t deviation, int stepLimit);

  const StreamSettings& settings;
  FrameStore& store;
  MacroblockCoder& coder;
};

}  // namespace imx
