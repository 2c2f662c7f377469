// The base of the formatters that write a raster, and the line walk that they share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engines/aligned_buffer.h"
#include "engines/cpu_features.h"
#include "engines/formatter.h"

namespace imx {

// What the width and height of the coded picture are divided by in the raster. A resolution that is
// neither full nor half counts as quarter.
constexpr uint16_t SizeDivisor(DF_Resolution_t resolution) {
  if (resolution == DF_Resolution_t::kFull) return 1;
  return resolution == DF_Resolution_t::kHalf ? 2 : 4;
}

// What a writer makes of MacroblockParams_t::wideMacroblock.
enum class WideRule : uint8_t {
  kFrameDctOnly,  // the lower blocks of a frame-DCT macroblock go beside the upper ones
  kFoldFields,    // and with field DCT, each field's last four lines go beside its first four
  kIgnored,
};

// How a writer's raster is measured, and where its walk departs from the plain one.
struct WalkRules {
  uint8_t samplesPerPixel;  // 1 for v210
  uint8_t sampleBytes;      // 1 for v210
  bool twoBitPlane = false;
  WideRule wide = WideRule::kFrameDctOnly;
  // The two passes over a quarter-size block give lines 0 1 and 2 3, not 0 2 and 1 3.
  bool quarterRowsInPairs = false;

  bool operator==(const WalkRules&) const = default;
};

// One line of a macroblock: where its samples are and where they go.
struct PlannedLine {
  size_t offset;        // bytes from the macroblock's position to its row
  size_t twoBitOffset;  // the same in the 2-bit plane, if there is one
  uint8_t entry;        // of the line's first sample within each of its blocks
  bool lowerBlocks;
  bool beside;  // the line goes one macroblock width to the right
};

class LinePlan {
 public:
  void Add(const PlannedLine& line) { lines[count++] = line; }
  std::span<const PlannedLine> Lines() const { return {lines.data(), count}; }

  uint32_t width = 0;  // pixels per line: 16, 8 or 4

 private:
  std::array<PlannedLine, kMacroblockSize> lines{};
  size_t count = 0;
};

// The steps of the walk over a macroblock's lines, which are numbered as at full size.
struct LineGeometry {
  uint16_t extraPasses = 0;  // pass p reads 16p / lineDivisor entries on and writes p rows lower
  uint16_t upperLines = 0;   // lines that come from the upper blocks
  uint16_t lowerLines = 0;   // and those after them, from the lower blocks
  uint16_t lineStep = 1;
  uint16_t sampleStep = 1;
  uint16_t parityAddend = 0;  // frame DCT: (line + parityAddend) & 1 is the line's stored field
  uint16_t lineDivisor = 1;   // lines per row step
  uint16_t firstLine = 0;
  uint16_t rowMultiplier = 0;     // raster rows per row step
  uint16_t blockRowShift = 0;     // a line starts at entry (8 x line) >> blockRowShift
  uint16_t mbStep = 0;            // raster sample units from one macroblock to the next
  bool lowerFieldBlocks = false;  // the upper lines come from the lower blocks
  bool upperFieldSelect = false;  // field DCT: the upper lines go to the second stored field
  bool lowerFieldSelect = false;  // and the same for the lower lines
};

using ComponentPositions = std::array<uint16_t, 4>;

class CDCTOutputFormatter : public Formatter, public LineGeometry {
 public:
  virtual int32_t Init(const FormatterInfo_t& info);

  // Writes `count` neighbouring macroblocks, the first to `destination`. The blocks are 16-byte
  // aligned, and the writer may change them.
  virtual int32_t WriteMacroblock(uint16_t* /*blocks*/, void* /*destination*/,
                                  uintptr_t /*reserved*/, uint32_t /*count*/,
                                  MacroblockParams_t* /*params*/) {
    return status::kOk;
  }

  virtual int32_t ReservedOp() { return status::kOk; }

  // Packs planar lines into raster rows. The lines hold bytes, or 10-bit values in words for the
  // _10BitIn classes; some packers convert them in place.
  virtual int32_t PackLines(void* /*luma*/, void* /*cb*/, void* /*cr*/, void* /*destination*/,
                            uint32_t /*first*/, uint32_t /*count*/,
                            const MacroblockParams_t* /*params*/) {
    return status::kOk;
  }

  // Packs 8-bit luma lines and lines of Cb, Cr pairs into raster rows.
  virtual int32_t PackSemiPlanarLines(const void* /*luma*/, const void* /*CbCr*/,
                                      void* /*destination*/, uint64_t /*spare*/, uint32_t /*count*/,
                                      const MacroblockParams_t* /*params*/) {
    return status::kOk;
  }

  // Fills the LineGeometry, rowPitch and secondFieldOffset; samplesPerPixel must be set.
  int32_t SetupGeometry(const MacroblockParams_t& params, uint8_t sampleBytes);

  // The lines of a macroblock, in the order of the walk. A plan is kept for each DCT type and
  // drawn anew only when something it depends on has changed.
  const LinePlan& PlanLines(MacroblockParams_t& params, const WalkRules& rules) {
    samplesPerPixel = rules.samplesPerPixel;
    params.twoBitPlane = rules.twoBitPlane;
    const PlanInputs inputs{fieldOrder,
                            resolution,
                            framePicture,
                            blockOrder,
                            codedWidth,
                            codedHeight,
                            lineOffset,
                            outputRowBytes,
                            startOffset,
                            params.mode,
                            params.wideMacroblock,
                            rules};
    KeptPlan& kept = keptPlans[params.fieldDct != 0];
    if (kept.inputs != inputs) kept = {inputs, DrawPlan(params, rules)};
    return kept.plan;
  }

  bool HasLineBuffers() const { return crLine.Data() != nullptr; }
  void FreeLineBuffers();

  bool initialised = false;
  const InstructionSet instructionSet = BestInstructionSet();  // for the writers built twice

  // Left by the YCbCr writers: the places of Y0, Cb, Y1 and Cr within a pixel pair. Left by the
  // portable RGB writers: those of A, R, G and B within a pixel, or for RGB blocks without alpha
  // those of R, G and B in the first three.
  ComponentPositions componentPositions{};
  // Left by the portable RGB block writers for pixels with alpha: the places of A, R, G and B.
  ComponentPositions argbPositions{};

  // Scratch for the line operations: codedWidth bytes of luma and half as many of each chroma
  // component, with slack after each.
  CAlignedBuffer lumaLine;
  CAlignedBuffer cbLine;
  CAlignedBuffer crLine;

 private:
  // Everything that a plan depends on: the members are public, and SetFormat may run alone.
  struct PlanInputs {
    DF_BufferFieldOrder_t fieldOrder;
    DF_Resolution_t resolution;
    uint32_t framePicture;
    BlockOrderCode blockOrder;
    uint16_t codedWidth;
    uint16_t codedHeight;
    uint16_t lineOffset;
    uint32_t outputRowBytes;
    uint32_t startOffset;
    uint32_t mode;
    uint8_t wideMacroblock;
    WalkRules rules;

    bool operator==(const PlanInputs&) const = default;
  };
  struct KeptPlan {
    std::optional<PlanInputs> inputs;
    LinePlan plan;
  };

  void SetupOneField(bool fieldDct);
  void TrimToPicture(const MacroblockParams_t& params);
  LinePlan DrawPlan(const MacroblockParams_t& params, const WalkRules& rules);
  PlannedLine PlanLine(uint32_t line, uint32_t pass, const MacroblockParams_t& params,
                       const WalkRules& rules) const;

  // rowPitch and secondFieldOffset in bytes: a host's pitch need not be a whole number of samples.
  size_t rowPitchBytes = 0;
  size_t secondFieldBytes = 0;
  std::array<KeptPlan, 2> keptPlans;
};

}  // namespace imx
