// The draft resamplers: short filters that enlarge 8-bit rows into a half- or quarter-size raster.
// They hand PackLines no record, so they cannot write an 8+2-bit raster.
#pragma once

#include "resampler/resampler.h"

namespace imx {

// Streams each line through a window, at the ratio that the parameters give.
class CBaseDraftPolyLine : public CResampler {
 public:
  uint32_t Resample(void* source, int16_t* planes, CDCTOutputFormatter* formatter,
                    const ResampleRows_t* rows) override;

  // Takes into the window the samples that the accumulator calls for, then gives that window's
  // outputs. `remaining` counts down from `length`, and goes on below zero.
  uint32_t FilterLine(int16_t* window, int32_t phaseCount, int32_t phaseStep, int32_t& accumulator,
                      int32_t& remaining, int32_t length, const uint8_t*& source, uint8_t*& output,
                      int32_t sampleStep, const int16_t* table, int32_t sumDivisor,
                      int32_t& outputCount) override;

  // Entry 0 of the window is the newest sample. A line that is used up repeats its last one.
  static uint32_t ShiftWindow(int16_t* window, int32_t taps, int32_t phaseCount,
                              int32_t& accumulator, int32_t& remaining, const uint8_t*& source,
                              int32_t sampleStep);

 private:
  // Fills the three output lines. Gives the number of whole pixels in them: 0 if it cannot serve
  // the parameters.
  virtual int32_t FilterRow(const PlanarLineBuffer& row);
};

// Knows two ratios, and takes the length of a line from the filter kind and the resolution.
class COptiDraftPolyLine : public CBaseDraftPolyLine {
 public:
  // 1,440 bytes give 960 luma samples; or every second one of them gives 480 chroma samples.
  uint32_t DownscaleLine3To2(const uint8_t* source, uint8_t* output,
                             LineComponent component) override;

 private:
  int32_t FilterRow(const PlanarLineBuffer& row) override;
};

}  // namespace imx
