/*
 * Holds what the calls of every line packer share: the constructor describes the caller's lines as
 * planes, copies the record and finds the destination. It reports trouble through `refusal`, which
 * has to be tested before anything is packed, as the pointers may be null. Reduce then shrinks the
 * row, and Pitch follows the divisor it sets, so the two give different results in a different
 * order. Store puts each row in its place and leaves the pixels to the raster's own store
 * function.
 */
#include "formatters/common/ycbcr_packing.h"

#include <algorithm>

namespace imx {
namespace {

SourcePlanes PlanesOf(const PlanarLineBuffer& lines, ptrdiff_t width, bool words) {
  return {{lines.luma, width, words}, {lines.cb, width / 2, words}, {lines.cr, width / 2, words}};
}

// Cb and Cr alternate, so sample x is byte 2x for Cb and 2x + 1 for Cr, and a chroma line is as
// long as a luma line. This runs before the lines are checked, so a null chroma pointer must stay
// null and not be advanced.
SourcePlanes PlanesOf(const SemiPlanarLineBuffer& lines, ptrdiff_t width) {
  const auto* cb = static_cast<const uint8_t*>(lines.chroma);
  return {{lines.luma, width}, {cb, width, false, 2}, {cb ? cb + 1 : nullptr, width, false, 2}};
}

}  // namespace

template <class Lines>
YCbCrPacking::YCbCrPacking(const CDCTOutputFormatter& format, const PackerCall<Lines>& call,
                           const LinePacker& rules, const SourcePlanes& planes)
    : params(call.params ? *call.params : MacroblockParams_t{}),
      pixels{.planes = planes, .pairs = format.codedWidth / 2u, .rules = rules.samples},
      origin{static_cast<uint8_t*>(call.destination), format.IsChromaFirst()},
      formatter(format),
      packer(rules) {
  if (format.colourConversion != 0 && rules.samples.rematrixes) {
    pixels.matrix.emplace(format.colourSpace);
  }
  // The record's two planes replace the call's destination. If either is missing, samples becomes
  // null, and the one test below covers both.
  if (rules.raster.twoBitPlane) {
    origin.samples = params.secondPlane ? params.position : nullptr;
    origin.lowBits = params.secondPlane;
  }
  if (!format.initialised) {
    refusal = status::kNotInitialised;
  } else if (!call.lines.IsComplete() || !origin.samples) {
    refusal = status::kNullPointer;
  }
}

YCbCrPacking::YCbCrPacking(const CDCTOutputFormatter& format, const PlanarCall& call,
                           const LinePacker& rules, size_t sampleBytes)
    : YCbCrPacking(format, call, rules, PlanesOf(call.lines, format.codedWidth, sampleBytes > 1)) {}

YCbCrPacking::YCbCrPacking(const CDCTOutputFormatter& format, const SemiPlanarCall& call,
                           const LinePacker& rules)
    : YCbCrPacking(format, call, rules, PlanesOf(call.lines, format.codedWidth)) {}

// Call it once at most, since a second call would divide the pairs again. 720 pixels are 360
// pairs, or 90 with a divisor of 4; a remainder is dropped.
bool YCbCrPacking::Reduce() {
  using enum DF_Resolution_t;
  const DF_Resolution_t size = formatter.resolution;
  if (size == kFull || packer.reduction == Reduction::kIgnored) return true;
  if (packer.reduction == Reduction::kRefused || (size != kHalf && size != kQuarter)) return false;

  pixels.divisor = static_cast<size_t>(size);
  pixels.pairs /= pixels.divisor;
  pixels.pairSharesChroma = size == kQuarter && params.chromaPhase != 0 &&
                            !pixels.planes.luma.words &&
                            formatter.sourceFormat == DF_ChromaSubSampling_t::k420;
  return true;
}

bool YCbCrPacking::RefusesWidth() const {
  return formatter.codedWidth % 2 != 0 && !packer.takesOddWidth;
}

size_t YCbCrPacking::Pitch() const {
  const size_t packed = packer.raster.rowBytes(formatter.codedWidth / pixels.divisor);
  // These packers raise a pitch that is too short for a row; the others take it as given.
  if (packer.raster.v210 || (packer.raster.twoBitPlane && pixels.planes.luma.words)) {
    return std::max<size_t>(formatter.outputRowBytes, packed);
  }
  return formatter.OutputPitch(packed);
}

void YCbCrPacking::Store(const RowPixels& rowPixels, const RowPlacement& placement,
                         uint32_t row) const {
  // A copy, so that each row's offset counts from the same origin.
  TargetRow target = origin;
  target.samples += placement.Offset(row);
  if (packer.raster.twoBitPlane) {
    // A row takes a quarter of the bytes in the low-bits plane: a pitch of 1024 becomes 256.
    RowPlacement quartered = placement;
    quartered.pitch /= 4;
    target.lowBits += quartered.Offset(row);
  }
  packer.raster.store(formatter, target, rowPixels);
}

}  // namespace imx
