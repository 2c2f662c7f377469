#include "Source/MPEG2IMX/decoder/level_decoder.h"

#include <algorithm>
#include <array>
#include <bit>

#include "Source/MPEG2IMX/decoder/bit_reader.h"
#include "Source/MPEG2IMX/decoder/level_automaton.h"
#include "Source/MPEG2IMX/decoder/slice_syntax.h"

namespace imx {
namespace {

constexpr int kStepsPerRefill = WideBitReader::kBitsPerRefill / LevelAutomaton::kMaxStepBits;
constexpr const LevelAutomaton& kAutomaton = SimdDecoderVlcTables;

// The whole step in one load: its fields then come out of a register, which spares the load ports
// that the tracks share.
IMX_INLINE LevelAutomaton::Step LoadStep(size_t index) {
  return std::bit_cast<LevelAutomaton::Step>(Load<uint64_t>(&kAutomaton.steps[index]));
}

// The automaton on its way through one slice after another.
class Track {
 public:
  // Steps are harmless once a macroblock has ended, so a track without a slice of its own idles.
  explicit Track(SliceLevels& any) : slice(&any) {}

  bool IsBusy() const { return busy; }

  IMX_INLINE void Refill(std::span<const uint8_t> frame) { reader.Refill(frame); }

  IMX_INLINE void Step() {
    const LevelAutomaton::Step step = LoadStep(table + (reader.Window() >> table % 64));
    reader.Consume(step.length);
    table = std::min<size_t>(step.next, kAutomaton.nextBlock[cursor]);
    cursor = size_t{kAutomaton.resume[cursor]} + step.firstAdvance;
    slice->levels[kAutomaton.entry[cursor]] = int16_t{step.firstLevel};
    cursor += step.secondAdvance;
    slice->levels[kAutomaton.entry[cursor]] = step.secondLevel;
  }

  // If the macroblock has ended, reports on it and takes the first of the waiting slices.
  IMX_INLINE void MoveOn(std::span<SliceLevels>& waiting) {
    if (cursor < LevelAutomaton::kFinished) [[likely]] {
      return;
    }
    if (busy) {
      slice->endAt = reader.Position();
      slice->broken = cursor != LevelAutomaton::kFinished;
    }
    busy = !waiting.empty();
    if (!busy) return;

    slice = &waiting.front();
    waiting = waiting.subspan(1);
    reader = WideBitReader(slice->blocksAt);
    table = kAutomaton.start;
    cursor = 0;
  }

 private:
  SliceLevels* slice;
  bool busy = false;
  WideBitReader reader{0};
  size_t table = kAutomaton.idle;
  size_t cursor = LevelAutomaton::kFinished;
};

void PredictDc(SliceLevels& slice) {
  std::array<int32_t, 3> sliceDcPredictors{};
#pragma GCC unroll kBlocksPerMacroblock
  for (int block = 0; block < kBlocksPerMacroblock; ++block) {
    int16_t& dc = slice.levels[block * kBlockEntries];
    dc = static_cast<int16_t>(32 * (sliceDcPredictors[ComponentOf(block)] += dc));
  }
}

}  // namespace

void DecodeLevels(std::span<const uint8_t> frame, std::span<SliceLevels> slices) {
  // Each look-up must wait for the length of the code before it. Three tracks fill that wait; a
  // fourth would not fit the registers.
  Track a(slices.front());
  Track b(slices.front());
  Track c(slices.front());
  for (std::span<SliceLevels> waiting = slices;;) {
    a.MoveOn(waiting);
    b.MoveOn(waiting);
    c.MoveOn(waiting);
    if (!a.IsBusy() && !b.IsBusy() && !c.IsBusy()) break;

    a.Refill(frame);
    b.Refill(frame);
    c.Refill(frame);
#pragma GCC unroll kStepsPerRefill
    for (int step = 0; step < kStepsPerRefill; ++step) {
      a.Step();
      b.Step();
      c.Step();
    }
  }
  std::ranges::for_each(slices, PredictDc);
}

}  // namespace imx
