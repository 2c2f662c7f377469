// The call that packs lines of 10-bit samples, and what it leaves behind in the caller's planes.
#include <algorithm>
#include <span>

#include "formatters/common/ycbcr_packer.h"
#include "formatters/common/ycbcr_packing.h"

namespace imx {
namespace {

using enum DF_ChromaSubSampling_t;

std::span<uint16_t> Line(void* plane, ptrdiff_t line, size_t samples) {
  return {static_cast<uint16_t*>(plane) + line * static_cast<ptrdiff_t>(samples), samples};
}

class WordPacking {
 public:
  WordPacking(CYCbCrOutputFormatter& format, const PlanarCall& planarCall, const LinePacker& rules)
      : formatter(format),
        call(planarCall),
        packer(rules),
        packing(format, call, rules, sizeof(uint16_t)) {}

  int32_t Pack();

 private:
  bool Reads420() const;
  RowPlacement InRaster() const;

  int32_t Pack422(const RowPlacement& placement) const;
  int32_t Pack420() const;
  int32_t PackV210Field() const;

  std::span<uint16_t> Luma(ptrdiff_t line) const {
    return Line(call.lines.luma, line, formatter.codedWidth);
  }
  std::span<uint16_t> Cb(ptrdiff_t line) const {
    return Line(call.lines.cb, line, formatter.codedWidth / 2);
  }
  std::span<uint16_t> Cr(ptrdiff_t line) const {
    return Line(call.lines.cr, line, formatter.codedWidth / 2);
  }
  void ConvertInPlace(ptrdiff_t line) const;
  void ClampInPlace(const RowSources& lines) const;
  void ConvertLumaInPlace(const RowSources& lines) const;

  CYCbCrOutputFormatter& formatter;
  const PlanarCall& call;
  const LinePacker& packer;
  YCbCrPacking packing;
};

int32_t WordPacking::Pack() {
  if (packing.refusal) return packing.refusal;
  if (!call.destination || (Reads420() && !call.params)) return status::kNullPointer;

  const bool is422 = formatter.sourceFormat == k422;
  if (is422 || packer.checksFieldOrderOf420) {
    const bool known = InRaster().IsKnown();
    // A v210 packer that refuses a field order sets the packed row size alone.
    if (packer.setsRowPitch) {
      formatter.rowPitch = known || !packer.raster.v210
                               ? packing.Pitch()
                               : packer.raster.rowBytes(formatter.codedWidth);
    }
    if (!known) return status::kUnsupportedFieldOrder;
  }
  if (!is422 && !Reads420() && !packer.raster.v210) return packer.otherSourceResult;
  if (!packing.Reduce()) return status::kNotSupported;
  if (packing.RefusesWidth()) return status::kOddCount;

  if (!is422) return packer.raster.v210 ? PackV210Field() : Pack420();
  return Pack422(packing.pixels.divisor == 1 ? InRaster() : RowPlacement::Stepped(packing.Pitch()));
}

// Lines of any other kind are 4:2:0 to the portable v210 packer, and 4:2:2 to the SIMD one.
bool WordPacking::Reads420() const {
  if (packer.raster.v210 && !packer.simd) return formatter.sourceFormat != k422;
  return formatter.sourceFormat == k420;
}

RowPlacement WordPacking::InRaster() const {
  return RowPlacement::InRaster(formatter, packing.Pitch(), call.first, call.count,
                                packer.raster.twoBitPlane);
}

int32_t WordPacking::Pack422(const RowPlacement& placement) const {
  const uint32_t divisor = packing.pixels.divisor;
  RowPlan plan{.fullSize = {LineLayout::kConsecutive422, call.count},
               .count = call.count / divisor,
               .stride = divisor};
  // At quarter size the portable packer makes a row of two or three last lines too.
  if (!packer.simd && call.count % divisor >= 2) ++plan.count;

  return packing.Run(plan, placement, [this](RowPixels& row) {
    if (row.matrix) ConvertInPlace(row.lines.luma);
    row.matrix.reset();
    if (packer.clampsLines) ClampInPlace(row.lines);
  });
}

int32_t WordPacking::Pack420() const {
  RowPlacement placement = packing.SteppedRows();
  if (packer.raster.twoBitPlane) {
    // The rows run on from the call's first or second line, without leaving its stored field.
    placement = InRaster();
    placement.first += packing.params.chromaPhase != 0 ? 1 : 0;
    placement.step = packing.params.lineStep * (placement.SeparatesFields() ? 2 : 1);
  }
  const RowPlan plan = Word420Plan(call.count, packing.pixels.divisor, packing.params);
  return packing.Run(plan, placement, [this](RowPixels& row) {
    if (packer.clampsLines && !row.matrix) ClampInPlace(row.lines);
  });
}

// Every line, the last of an odd count too, goes to the field that starts at the destination.
int32_t WordPacking::PackV210Field() const {
  const size_t step = InRaster().SeparatesFields() ? 1 : 2;
  const RowPlacement placement{
      .pitch = packing.Pitch(), .first = call.first * step / 2, .step = step};
  if (!Reads420()) return Pack422(placement);

  ChromaRows rows(LineLayout::kInterlaced420, call.count, packing.params);
  rows.count = call.count;
  rows.topEdge &= call.first == 0;
  packing.Run({.fullSize = rows}, placement);
  for (uint32_t row = 0; packing.pixels.matrix && row < rows.count; ++row) {
    ConvertLumaInPlace(rows[row]);
  }
  return status::kOk;
}

void WordPacking::ConvertInPlace(ptrdiff_t line) const {
  uint16_t* luma = Luma(line).data();
  uint16_t* cb = Cb(line).data();
  uint16_t* cr = Cr(line).data();
  if (packer.simd) {
    formatter.optConversion.ConvertLine10(luma, cb, cr, luma, cb, cr);
  } else {
    formatter.baseConversion.ConvertLine10(luma, cb, cr, luma, cb, cr);
  }
}

void WordPacking::ClampInPlace(const RowSources& lines) const {
  for (const std::span<uint16_t> line :
       {Luma(lines.luma), Cb(lines.chromaAbove), Cr(lines.chromaAbove), Cb(lines.chromaBelow),
        Cr(lines.chromaBelow)}) {
    std::ranges::transform(line, line.begin(), LegalCode10);
  }
}

// The chroma lines serve several rows, and stay as they are.
void WordPacking::ConvertLumaInPlace(const RowSources& lines) const {
  RowPixels row = packing.pixels;
  row.lines = lines;
  const std::span<uint16_t> luma = Luma(lines.luma);
  for (size_t pair = 0; pair < row.pairs; ++pair) {
    const PixelPair codes = row[pair];
    luma[2 * pair] = codes.y0 / WidenWord(1);
    luma[2 * pair + 1] = codes.y1 / WidenWord(1);
  }
}

}  // namespace

int32_t PackWords(CYCbCrOutputFormatter& formatter, const PlanarCall& call,
                  const LinePacker& packer) {
  return WordPacking(formatter, call, packer).Pack();
}

}  // namespace imx
