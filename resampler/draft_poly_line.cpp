/*
 * Filters planar rows one at a time and has the formatter pack each into the destination. Resample
 * checks its arguments, then lets the virtual FilterRow fill three shared output lines, which the
 * next row overwrites. The base FilterRow streams samples through a window with FilterLine, paced
 * by an accumulator. COptiDraftPolyLine instead runs whole lines through tables that Unstreamed
 * derives at compile time from the same kind of coefficient rows.
 */
#include "resampler/draft_poly_line.h"

#include <algorithm>
#include <numeric>

#include "resampler/polyphase.h"

namespace imx {
namespace {

// With this many luma outputs the chroma lines fit their blocks too, flushed outputs included.
constexpr int64_t kMaxOutputs = 1953;
// Keeps the counters of a line far from overflow.
constexpr int32_t kMaxStep = 1 << 16;

// One and a half samples' worth: with 4 phases it gives 6, so the first ShiftWindow takes one
// sample and leaves 2, half a sample.
constexpr int32_t FirstAccumulator(int32_t phases) { return phases + phases / 2; }

// One line on its way through FilterLine.
struct LineStream {
  LineStream(const void* line, int32_t samples, const CAlignedBuffer& block, int32_t phases)
      : length(samples),
        remaining(samples),
        accumulator(FirstAccumulator(phases)),
        source(static_cast<const uint8_t*>(line)),
        output(block.Data()) {
    // The samples before the line are taken as copies of its first one, which is read here, so the
    // line must hold at least one sample.
    window.fill(*source);
  }

  std::array<int16_t, kDraftRowSize> window;
  int32_t length;
  int32_t remaining;
  // Counted in phases: at `phases` or more a new sample is due, and below that it is the number of
  // the coefficient row.
  int32_t accumulator;
  int32_t outputCount = 0;
  const uint8_t* source;
  uint8_t* output;
};

// What streaming through a draft table comes to, as a filter over the padded line.
constexpr QualityFilterDescriptor_t Unstreamed(std::span<const int16_t> rows, int32_t step) {
  const int32_t phases = std::ssize(rows) / kDraftRowSize;
  QualityFilterDescriptor_t table{.phases = phases, .advance = step, .edge = kDraftRowSize - 1};

  // The accumulator as if nothing were ever taken off it: each `phases` of it is one sample taken.
  int32_t position = FirstAccumulator(phases);
  while (position / phases < kDraftRowSize / 2) position += step;
  // The position is now the first with four samples taken, to match FilterLine's delay. With 4
  // phases and step 3 it is 18: four samples, row 2 and start 3, because sample 3 is the newest
  // and seven padded samples precede the line.
  for (int32_t p = 0; p < phases; ++p, position += step) {
    table.start[p] = position / phases - 1;
    table.offset[p] = p * kDraftRowSize;
    table.taps[p] = kDraftRowSize;
    // Draft rows put the newest sample first, but a descriptor runs from the oldest, so each row
    // is turned round.
    std::ranges::reverse_copy(rows.subspan(position % phases * kDraftRowSize, kDraftRowSize),
                              &table.pool[table.offset[p]]);
  }
  return table;
}

constexpr auto Draft3To4Table = Unstreamed(DraftFilter4PhaseTable, 3);
constexpr auto Draft2To3Table = Unstreamed(DraftFilter3PhaseTable, 2);

uint32_t FilterBytes(const Polyphase& filter, const void* source, int32_t length, int32_t stride,
                     uint8_t* output) {
  return filter.Run(
      length, [&](int64_t i) { return static_cast<const uint8_t*>(source)[i * stride]; },
      [&](int64_t i, int32_t sum) { output[i] = RoundToByte<11>(sum); });
}

}  // namespace

uint32_t CBaseDraftPolyLine::Resample(void* source, int16_t* /*planes*/,
                                      CDCTOutputFormatter* formatter, const ResampleRows_t* rows) {
  if (!source || !formatter || !rows) return status::kFailed;
  if (!initialised) return status::kNotSupported;
  destination = rows->dest;
  if (rows->rowCount <= 0) return status::kOk;
  if (!destination) return status::kFailed;
  if (!lumaLine.Data() || !cbLine.Data() || !crLine.Data() || !LiesInSource(*rows) || width < 2) {
    return status::kNotSupported;
  }

  // Every wider sample counts as a word: float and v210 rasters need their pitch given.
  const int64_t sampleBytes = BytesPerSample(componentType) == 1 ? 1 : 2;
  const int64_t pitch = rowPitch > 0 ? rowPitch : sampleBytes * SamplesPerDestPixel() * destWidth;
  // Rows are numbered from the top for source and destination alike, so `dest` must point at row 0
  // even when firstRow is greater.
  for (int32_t row = rows->firstRow; row < rows->firstRow + rows->rowCount; ++row) {
    const int32_t pixels = FilterRow(RowOf<uint8_t>(source, width, row));
    if (pixels == 0 || pixels < formatter->codedWidth ||
        formatter->PackLines(lumaLine.Data(), cbLine.Data(), crLine.Data(),
                             destination + row * pitch, row, 1, nullptr) != status::kOk) {
      return status::kNotSupported;
    }
  }
  return status::kOk;
}

int32_t CBaseDraftPolyLine::FilterRow(const PlanarLineBuffer& row) {
  // Refuses parameters that would read past the table or write past the output lines. At 3 to 4 a
  // width of 1464 passes, 5856 against 5859, and 1465 does not.
  if (draftTaps < 1 || draftTaps > kDraftRowSize || phases < 1 ||
      phases > std::ssize(draftTable) / draftTaps || step < 1 || step > kMaxStep || divisor < 1 ||
      int64_t{width} * phases > kMaxOutputs * step) {
    return 0;
  }
  LineStream luma(row.luma, width, lumaLine, phases);
  LineStream cb(row.cb, width / 2, cbLine, phases);
  LineStream cr(row.cr, width / 2, crLine, phases);
  const auto advance = [this](LineStream& line) {
    FilterLine(line.window.data(), phases, step, line.accumulator, line.remaining, line.length,
               line.source, line.output, 1, draftTable.data(), divisor, line.outputCount);
  };
  // The filter's delay is flushed by running on past the end of the line.
  const auto unfinished = [&] { return luma.remaining + draftTaps / 2 - 1 > 0; };

  // Chroma lines are half as long, so each of their calls is matched by two of luma's.
  while (unfinished()) {
    advance(cb);
    advance(luma);
    advance(cr);
    if (unfinished()) advance(luma);
  }
  // When enlarging, chroma is one call short: for 720 luma samples and eight taps at 3 to 4 the
  // loop gives it 362 calls, but 360 samples and three flushes need 363.
  if (phases > step) {
    advance(cb);
    advance(cr);
  }
  return std::min(luma.outputCount, 2 * cb.outputCount);
}

uint32_t CBaseDraftPolyLine::FilterLine(int16_t* window, int32_t phaseCount, int32_t phaseStep,
                                        int32_t& accumulator, int32_t& remaining, int32_t length,
                                        const uint8_t*& source, uint8_t*& output,
                                        int32_t sampleStep, const int16_t* table,
                                        int32_t sumDivisor, int32_t& outputCount) {
  // Each window holds eight samples.
  if (phaseCount < 1 || phaseStep < 1 || sumDivisor < 1 || draftTaps < 1 ||
      draftTaps > kDraftRowSize) {
    return status::kNotSupported;
  }
  ShiftWindow(window, draftTaps, phaseCount, accumulator, remaining, source, sampleStep);
  // Outputs wait until half the taps hold samples taken from the line; the accumulator still
  // advances meanwhile, which keeps the phase right.
  const bool pastDelay = length - remaining >= draftTaps / 2;
  for (; accumulator < phaseCount; accumulator += phaseStep) {
    if (!pastDelay) continue;
    const int16_t* row = table + accumulator * draftTaps;
    const int32_t sum = std::inner_product(row, row + draftTaps, window, 0);
    *output = std::clamp((sum + sumDivisor / 2) / sumDivisor, 0, 255);
    output += sampleStep;
    ++outputCount;
  }
  return status::kOk;
}

uint32_t CBaseDraftPolyLine::ShiftWindow(int16_t* window, int32_t taps, int32_t phaseCount,
                                         int32_t& accumulator, int32_t& remaining,
                                         const uint8_t*& source, int32_t sampleStep) {
  for (; accumulator >= phaseCount; accumulator -= phaseCount) {
    std::shift_right(window, window + taps, 1);
    window[0] = *source;
    // The pointer stops on the last sample, so flushing cannot read past the line, while
    // `remaining` goes on down to end FilterRow's loop.
    if (--remaining > 0) source += sampleStep;
  }
  return status::kOk;
}

int32_t COptiDraftPolyLine::FilterRow(const PlanarLineBuffer& row) {
  using enum ResamplerFilterKind_t;
  const Table& table =
      filterKind == k3To4 || filterKind == k3To4Alias ? Draft3To4Table : Draft2To3Table;
  const int32_t pixels = resolution == DF_Resolution_t::kHalf ? 960 : 480;
  // At 3 to 4 this is 720 source samples for 960 pixels or 360 for 480; at 2 to 3 it is 640 or
  // 320.
  const int32_t length = pixels / table.phases * table.advance;
  if (width < length || !paddedLine.Data()) return 0;

  const Polyphase filter(table, DotProductSse2, &paddedLine);
  FilterBytes(filter, row.luma, length, 1, lumaLine.Data());
  FilterBytes(filter, row.cb, length / 2, 1, cbLine.Data());
  FilterBytes(filter, row.cr, length / 2, 1, crLine.Data());
  return pixels;
}

uint32_t COptiDraftPolyLine::DownscaleLine3To2(const uint8_t* source, uint8_t* output,
                                               LineComponent component) {
  if (!source || !output) return status::kFailed;
  constexpr int32_t kSourceBytes = 1440;
  // Chroma takes every second byte from where `source` points, so Cb and Cr are told apart by that
  // address alone.
  const int32_t stride = component == LineComponent::kLuma ? 1 : 2;
  return FilterBytes({Downscale3To2Table, DotProductSse2}, source, kSourceBytes / stride, stride,
                     output);
}

}  // namespace imx
