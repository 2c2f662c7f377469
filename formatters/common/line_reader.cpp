/*
 * Converts raster lines into the caller's planes of luma, Cb and Cr, in runs of up to sixteen
 * pixels that a RowRead callback decodes. CheckLines comes first: it validates the call and stores
 * the row pitch in the formatter. LineReaderLimits gives the limits that suit the callback's
 * output, and FillPlanes drives the callback through PlaneFiller. Word samples arrive finished and
 * are only copied; byte samples arrive with meanBits of precision and are scaled and limited after
 * any chroma averaging.
 */
#include "formatters/common/line_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace imx {
namespace {

bool HasByteLines(const RasterDescription& format, const LineRules& rules) {
  return rules.simd && format.lineSampleSize == LineSampleSize::kByte;
}

bool Is420(const RasterDescription& format) {
  return format.sourceFormat == DF_ChromaSubSampling_t::k420 ||
         format.sourceFormat == DF_ChromaSubSampling_t::k420Variant;
}

SampleLimits PlaneLimits(const RasterDescription& format, const LineCall& call,
                         const LineRules& rules) {
  const bool unshifted =
      call.params->option == 1 || (rules.plainBytes && HasByteLines(format, rules));
  return SampleLimits::Of(format, rules.simd ? SimdBitDepth(format.bitDepth) : format.bitDepth,
                          !unshifted);
}

// Words go in pairs of lines. Bytes go in fours, with a last pair if that completes the call.
size_t LinesToConvert(const LineCall& call, bool bytes) {
  // The min keeps the unsigned difference from wrapping when firstLine lies past endLine. Of 10
  // byte lines all 10 are converted, but of 11 only 8, as an odd count is cut to whole fours; 11
  // word lines give 10.
  const size_t asked = call.endLine - std::min(call.firstLine, call.endLine);
  return asked - asked % (bytes && asked % 2 != 0 ? 4 : 2);
}

// Up to sixteen pixels of a line.
struct Run {
  std::array<int16_t, kMacroblockSize> luma{};
  std::array<int16_t, kBlockSize> cb{};
  std::array<int16_t, kBlockSize> cr{};
};

// The caller's three planes. Places in them are counted in samples.
struct UnpackedLineBuffer {
  // With 1080 coded lines and a lineOffset of 8 there are 1088 luma rows, or 548 when a plane
  // holds one field. Fixed planes ignore both settings.
  UnpackedLineBuffer(void* planes, const RasterDescription& format, bool fixed, bool halfChroma)
      : start(static_cast<uint8_t*>(planes)),
        width(format.codedWidth),
        lumaRows(fixed
                     ? format.codedHeight
                     : format.codedHeight / (format.fieldPlanes != 0 ? 2 : 1) + format.lineOffset),
        chromaRows(halfChroma ? lumaRows / 2 : lumaRows) {}

  size_t Luma(size_t row, size_t x) const { return row * width + x; }
  // The planes follow one another without gaps. Width 16 with 8 luma and 8 chroma rows puts Cb at
  // sample 128 and Cr at 192.
  size_t Cb(size_t row, size_t x) const { return lumaRows * width + Luma(row, x) / 2; }
  size_t Cr(size_t row, size_t x) const { return Cb(chromaRows + row, x); }

  uint8_t* start;
  size_t width;
  size_t lumaRows;
  size_t chromaRows;
};

class PlaneFiller {
 public:
  PlaneFiller(const CDCTInputFormatter& formatter, const LineCall& call, const LineRules& lineRules,
              const RowRead& rowRead)
      : rules(lineRules),
        read(rowRead),
        limits(PlaneLimits(formatter, call, rules)),
        bytes(HasByteLines(formatter, rules)),
        halfChroma(bytes && Is420(formatter)),
        pairNeighbours(rules.framesPairNeighbours && IsFrameOrder(formatter.fieldOrder)),
        fieldRule(bytes && formatter.fieldPlanes != 0 ? rules.fieldPlanes
                                                      : FieldPlaneRule::kEveryLine),
        firstLine(call.firstLine),
        lines(LinesToConvert(call, bytes)),
        planes(call.planes, formatter, rules.fixedPlanes, halfChroma) {}

  // Rows never fall as the line rises, so testing the last ones covers all. The exit for no lines
  // keeps lines - 1 from wrapping.
  bool Fits() const {
    return lines == 0 || (LumaRow(lines - 1) < planes.lumaRows &&
                          ChromaRow((halfChroma ? lines / 2 : lines) - 1) < planes.chromaRows);
  }

  void Fill() const {
    for (size_t i = 0; i < lines; ++i) {
      if (fieldRule == FieldPlaneRule::kFirstField && i % 2 != 0) continue;
      for (size_t x = 0; x < planes.width; x += kMacroblockSize) {
        const Run run = Read(i, x);
        Write(planes.Luma(LumaRow(i), x), std::span(run.luma).first(Pixels(x)), limits.lumaMin,
              limits.lumaMax);
        if (!halfChroma) WriteChroma(i, x, run);
      }
    }
    // 4:2:0 chroma mixes two source lines, so they are read again in a second pass.
    for (size_t i = 0; halfChroma && i < lines / 2; ++i) {
      for (size_t x = 0; x < planes.width; x += kMacroblockSize) {
        WriteChroma(i, x, MeanChroma(i, x));
      }
    }
  }

 private:
  // The rows of the planes for the call's luma line i and chroma line i.
  size_t LumaRow(size_t i) const { return firstLine + CloseUp(i); }
  size_t ChromaRow(size_t i) const { return (halfChroma ? firstLine / 2 : firstLine) + CloseUp(i); }
  size_t CloseUp(size_t i) const { return fieldRule == FieldPlaneRule::kFirstField ? i / 2 : i; }

  size_t Pixels(size_t x) const { return std::min<size_t>(planes.width - x, kMacroblockSize); }

  Run Read(size_t i, size_t x) const {
    Run run;
    read({.line = firstLine + i, .x = x, .continuesRow = x != 0, .pixels = Pixels(x)},
         {run.luma.data(), run.luma.data() + kBlockSize, run.cb.data(), run.cr.data()});
    return run;
  }

  // Chroma line i of 4:2:0. In each group of four lines, those of one field are averaged (0 with 2,
  // 1 with 3), or else neighbours are. A last pair has only itself.
  Run MeanChroma(size_t i, size_t x) const {
    const size_t group = i / 2 * 4;
    const bool neighbours = pairNeighbours || group + 2 == lines;
    const size_t upper = neighbours ? 2 * i : group + i % 2;
    Run mean = Read(upper, x);
    const Run lower = Read(upper + (neighbours ? 1 : 2), x);
    for (size_t j = 0; j < kBlockSize; ++j) {
      mean.cb[j] = (mean.cb[j] + lower.cb[j] + 1) >> 1;
      mean.cr[j] = (mean.cr[j] + lower.cr[j] + 1) >> 1;
    }
    return mean;
  }

  void WriteChroma(size_t i, size_t x, const Run& run) const {
    // Every rule but kEveryLine drops the odd chroma lines. Only kFirstField closes the gaps;
    // otherwise those rows of the planes keep their old contents.
    if (fieldRule != FieldPlaneRule::kEveryLine && i % 2 != 0) return;
    const size_t cb = planes.Cb(ChromaRow(i), x);
    const size_t cr = planes.Cr(ChromaRow(i), x);
    Write(cb, std::span(run.cb).first(Pixels(x) / 2), limits.chromaMin, limits.chromaMax);
    Write(cr, std::span(run.cr).first(Pixels(x) / 2), limits.chromaMin, limits.chromaMax);
  }

  // The reader has finished words itself; bytes are rounded and limited here, after any mean.
  void Write(size_t firstSample, std::span<const int16_t> samples, int32_t low,
             int32_t high) const {
    if (!bytes) {
      std::memcpy(planes.start + firstSample * sizeof(int16_t), samples.data(),
                  samples.size_bytes());
      return;
    }
    std::ranges::transform(samples, planes.start + firstSample, [&](int32_t v) {
      // Unlike std::clamp, this nesting is defined even if low exceeds high, and then yields high.
      // The limits apply before the level is taken off; the last clamp keeps the result from
      // wrapping in a byte.
      const int32_t limited =
          std::min(std::max(Rescale(v, rules.meanBits, limits.bitDepth), low), high);
      return std::clamp(limited - limits.level, 0, 255);
    });
  }

  // Members are initialised in this order, and some need earlier ones: limits needs rules, lines
  // needs bytes, planes needs halfChroma. Both references must outlive the filler.
  const LineRules& rules;
  const RowRead& read;
  SampleLimits limits;
  bool bytes;
  bool halfChroma;
  bool pairNeighbours;
  FieldPlaneRule fieldRule;
  size_t firstLine;
  size_t lines;
  UnpackedLineBuffer planes;
};

// Fixed planes are judged by field order alone. Otherwise kByte without SIMD rules is refused like
// any size but kWord, and 4:2:0 passes only with byte lines.
int32_t CheckPlanes(const RasterDescription& format, const LineRules& rules) {
  if (rules.fixedPlanes) {
    using enum DF_BufferFieldOrder_t;
    const bool basic = format.fieldOrder == kInterleaved || format.fieldOrder == kFirstThenSecond ||
                       format.fieldOrder == kSecondThenFirst;
    return basic ? status::kOk : status::kUnsupportedFieldOrder;
  }
  const bool bytes = HasByteLines(format, rules);
  if (bytes ? rules.plainBytes && format.bitDepth == 10
            : format.lineSampleSize != LineSampleSize::kWord) {
    return status::kUnsupportedSampleSize;
  }
  const bool offered =
      format.sourceFormat == DF_ChromaSubSampling_t::k422 || (bytes && Is420(format));
  return offered ? status::kOk : status::kUnsupportedSourceFormat;
}

}  // namespace

int32_t CheckLines(CDCTInputFormatter& formatter, const LineCall& call, const LineRules& rules,
                   size_t packedRowBytes) {
  const ReadCall pointers{call.source, static_cast<int16_t*>(call.planes), 0, call.params};
  const int32_t result = CheckSource(formatter, pointers, !rules.simd);
  // Even this refusal leaves a pitch behind, that of packed rows.
  if (result == status::kUnsupportedFieldOrder) formatter.rowPitch = packedRowBytes;
  if (result != status::kOk) return result;

  const size_t pitch = formatter.InputPitch(packedRowBytes);
  // Without frame lines a step must also pass over a line of the other field, hence twice the
  // pitch.
  formatter.rowPitch = formatter.HasFrameLines() ? pitch : 2 * pitch;
  if (const int32_t refusal = CheckPlanes(formatter, rules)) return refusal;
  // Even values keep firstLine / 2 and the half-width chroma exact. An odd endLine is not refused
  // here.
  return call.firstLine % 2 != 0 || formatter.codedWidth % 2 != 0 ? status::kOddCount : status::kOk;
}

SampleLimits LineReaderLimits(const CDCTInputFormatter& formatter, const LineCall& call,
                              const LineRules& rules) {
  if (!HasByteLines(formatter, rules)) return PlaneLimits(formatter, call, rules);
  // Byte samples keep their level and the whole int16_t range here, because limiting them before
  // the mean could change it.
  return {rules.meanBits, 0, INT16_MIN, INT16_MAX, INT16_MIN, INT16_MAX};
}

int32_t FillPlanes(const CDCTInputFormatter& formatter, const LineCall& call,
                   const LineRules& rules, const RowRead& read) {
  const PlaneFiller filler(formatter, call, rules, read);
  if (!filler.Fits()) return status::kUnsupportedSampleSize;
  filler.Fill();

  // With firstLine even, endLine has the parity of the count. The whole groups are already
  // converted, so kOddCount from here does not mean untouched planes.
  const bool oddCount = call.endLine > call.firstLine && call.endLine % 2 != 0;
  return oddCount && rules.reportsOddCount && HasByteLines(formatter, rules) ? status::kOddCount
                                                                             : status::kOk;
}

}  // namespace imx
