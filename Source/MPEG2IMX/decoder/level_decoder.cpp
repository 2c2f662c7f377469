#include "Source/MPEG2IMX/decoder/level_decoder.h"

#include <algorithm>
#include <array>

#include "Source/MPEG2IMX/decoder/bit_reader.h"
#include "Source/MPEG2IMX/decoder/level_automaton.h"
#include "Source/MPEG2IMX/decoder/slice_syntax.h"

namespace imx {
namespace {

// Each look-up must wait for the length of the code before it. Three slices fill that wait, and
// a fourth would not fit the registers.
constexpr int kSlicesInFlight = 3;
constexpr int kStepsPerRefill = WideBitReader::kBitsPerRefill / LevelAutomaton::kMaxStepBits;

constexpr const LevelAutomaton& kAutomaton = SimdDecoderVlcTables;

// The automaton on its way through one macroblock. Once it has ended, further steps do no harm.
struct Track {
  WideBitReader reader{};
  size_t table = kAutomaton.idle;
  size_t cursor = LevelAutomaton::kFinished;
  SliceLevels* slice = nullptr;

  IMX_INLINE void Begin(SliceLevels& next, std::span<const uint8_t> frame) {
    ClearWorkBlock(next.levels.data(), sizeof(CoefficientBlockBuffer), frame.data());
    *this = {WideBitReader(next.blocksAt), kAutomaton.start, 0, &next};
  }

  IMX_INLINE void Step() {
    const LevelAutomaton::Step& step = kAutomaton.steps[table + (reader.Window() >> table % 64)];
    reader.Consume(step.length);
    table = std::min<size_t>(step.next, kAutomaton.nextBlock[cursor]);
    cursor = size_t{kAutomaton.resume[cursor]} + step.firstAdvance;
    slice->levels[kAutomaton.entry[cursor]] = step.firstLevel;
    cursor += step.secondAdvance;
    slice->levels[kAutomaton.entry[cursor]] = step.secondLevel;
  }

  bool HasEnded() const { return cursor >= LevelAutomaton::kFinished; }

  IMX_INLINE void End() const {
    slice->endAt = reader.Position();
    slice->broken = cursor != LevelAutomaton::kFinished;
  }
};

// Unrolled, so that the tracks live in registers.
template <class Action>
IMX_INLINE void ForEach(std::array<Track, kSlicesInFlight>& tracks, Action action) {
#pragma GCC unroll kSlicesInFlight
  for (Track& track : tracks) action(track);
}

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
  SliceLevels unused;  // takes the stores of a track for which no slice is left
  auto waiting = slices.begin();
  int busy = kSlicesInFlight;
  const auto takeNextSlice = [&](Track & track) __attribute__((always_inline)) {
    if (waiting != slices.end()) return track.Begin(*waiting++, frame);
    track = {.slice = &unused};
    --busy;
  };

  std::array<Track, kSlicesInFlight> tracks;
  ForEach(tracks, takeNextSlice);
  while (busy > 0) {
    ForEach(tracks, [&](Track& track) { track.reader.Refill(frame); });
#pragma GCC unroll kStepsPerRefill
    for (int step = 0; step < kStepsPerRefill; ++step) {
      ForEach(tracks, [](Track& track) { track.Step(); });
    }
    ForEach(
        tracks, [&](Track & track) __attribute__((always_inline)) {
          if (track.HasEnded() && track.slice != &unused) [[unlikely]] {
            track.End();
            takeNextSlice(track);
          }
        });
  }
  std::ranges::for_each(slices, PredictDc);
}

}  // namespace imx
