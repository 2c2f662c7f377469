// The half- and quarter-size inverse engines. The transform gives eight lines of four samples;
// here it is decided which of them are kept, how they are averaged, and where they go.
#include <algorithm>
#include <array>
#include <cstddef>

#include "engines/cpu_features.h"
#include "engines/dct/inverse_arithmetic.h"
#include "engines/dct/inverse_engines.h"
#include "engines/dct/inverse_input.h"
#include "engines/dct/inverse_narrow.h"

namespace imx {
namespace dct {
namespace {

constexpr int kHalfWidth = 4;
constexpr int kQuarterWidth = 2;

enum class Twin { kPortable, kSimd };

// How two vertical neighbours, as entries, become one on the way to quarter size.
using Mean = int32_t(int32_t upper, int32_t lower);
int32_t ExactMean(int32_t upper, int32_t lower) { return (upper + lower) >> 1; }
// The other three give whole 8-bit samples: rounded to 8 bits, rounded to 10 bits and then cut to
// 8, or cut to 8 bits before and after.
int32_t RoundedMean(int32_t upper, int32_t lower) { return (upper + lower + 64) >> 7 << 6; }
int32_t Rounded10BitMean(int32_t upper, int32_t lower) { return (upper + lower + 16) >> 7 << 6; }
int32_t TruncatedMean(int32_t upper, int32_t lower) {
  return ((upper >> 6) + (lower >> 6)) >> 1 << 6;
}

// A block at its final size.
struct Thumbnail {
  int width = 0;
  int height = 0;
  uint16_t entries[kBlockSize][kHalfWidth] = {};
  const int* lineStarts = nullptr;  // in a DecodedBlockBuffer
};

constexpr int HalfOneFieldTable[] = {0, 4, 8, 12};
constexpr int HalfBothFieldsTable[] = {0, 16, 4, 20, 8, 24, 12, 28};
constexpr int QuarterInOrderTable[] = {0, 2, 8, 10};
constexpr int QuarterAlternatingTable[] = {0, 8, 2, 10};

// One call of one engine.
class Reducer {
 public:
  Reducer(const InverseCall& checkedCall, Twin twin, int sampleBits)
      : call(checkedCall), simd(twin == Twin::kSimd), bitDepth(sampleBits) {}

  void Write(int block, const WorkBlock& lines, const Arithmetic& arithmetic) const {
    const bool luma = arithmetic.columns == Columns::kLowPass;
    if (WantsFullBlock()) return Replicate(block, FullBlockSamples(lines, arithmetic), luma);

    Thumbnail thumbnail = HalfSize(Samples(lines, arithmetic));
    if (IsQuarterSize()) thumbnail = QuarterSize(thumbnail, luma);
    if (call.PlacesDirectly()) return Place(block, thumbnail, luma);
    for (int y = 0; y < thumbnail.height; ++y) {
      std::copy_n(thumbnail.entries[y], thumbnail.width,
                  call.Output(block) + thumbnail.lineStarts[y]);
    }
  }

 private:
  bool IsQuarterSize() const {
    return simd ? call.params.resolution != DF_Resolution_t::kHalf
                : call.params.resolution == DF_Resolution_t::kQuarter;
  }

  // Planes have room for all eight lines only where two blocks of field DCT share a place.
  bool KeepsOneField() const {
    if (call.PlacesDirectly()) return !call.placement.fieldDct || call.placement.stripLayout;
    return !call.placement.fieldDct && call.params.useFieldOrder != 0;
  }

  bool WantsFullBlock() const {
    const uint32_t option = call.params.signedOutput;
    return (simd ? option == 1 : option != 0) && !call.placement.fieldDct && !call.PlacesDirectly();
  }

  Thumbnail HalfSize(const WorkBlock& samples) const {
    const bool oneField = KeepsOneField();
    Thumbnail half{.width = kHalfWidth,
                   .height = oneField ? kBlockSize / 2 : kBlockSize,
                   .lineStarts = oneField ? HalfOneFieldTable : HalfBothFieldsTable};
    for (int y = 0; y < half.height; ++y) {
      const int line = oneField ? 2 * y + call.FieldParity() : y;
      for (int x = 0; x < kHalfWidth; ++x) {
        half.entries[y][x] = samples[line * kBlockSize + x] << EntryShift(bitDepth);
      }
    }
    return half;
  }

  Mean& LumaMean() const {
    if (!simd) return ExactMean;
    if (KeepsOneField()) return bitDepth == 8 ? ExactMean : TruncatedMean;
    if (!call.placement.fieldDct) return ExactMean;
    return bitDepth == 8 ? RoundedMean : Rounded10BitMean;
  }

  // Luma is averaged two by two; chroma keeps the first sample of the four. The eight lines of a
  // field-DCT block are one field, so neighbours pair. Each family's writers expect the quarter
  // rows where its own engines put them.
  Thumbnail QuarterSize(const Thumbnail& half, bool luma) const {
    const bool simdField = simd && call.placement.fieldDct && !KeepsOneField();
    Mean& mean = LumaMean();
    Mean& across = &mean == ExactMean ? ExactMean : RoundedMean;

    Thumbnail quarter{
        .width = kQuarterWidth,
        .height = half.height / 2,
        .lineStarts = simdField || KeepsOneField() ? QuarterInOrderTable : QuarterAlternatingTable};
    for (int y = 0; y < quarter.height; ++y) {
      const auto& upper = half.entries[2 * y];
      const auto& lower = half.entries[2 * y + 1];
      for (int x = 0; x < kHalfWidth; x += 2) {
        quarter.entries[y][x / 2] =
            luma ? across(mean(upper[x], lower[x]), mean(upper[x + 1], lower[x + 1])) : upper[x];
      }
    }
    return quarter;
  }

  // The picture is a luma plane and two half-width chroma planes of bytes, at the reduced size.
  void Place(int block, const Thumbnail& thumbnail, bool luma) const {
    const auto& [strip, lumaOffset, fieldDct] = call.placement;
    const size_t size = thumbnail.width, divisor = kBlockSize / size;
    const size_t lines = call.params.outputPitch.placementLines / divisor;
    const size_t lumaLine = call.params.outputPitch.placementPitch / divisor;
    const size_t linesToLowerBlock = fieldDct ? 0 : size;
    const size_t odd = block & 1, late = block >> 1 & 1;

    size_t offset = bitDepth == 8 ? lumaOffset / 2 : lumaOffset;
    size_t line = lumaLine;
    if (block % kBlocksPerMacroblock < kCb0) {
      offset += odd * size + late * (strip ? 2 * size : linesToLowerBlock * line);
    } else {
      line /= 2;
      const size_t plane = bitDepth == 8 && !strip ? late : 1 - late;
      offset = offset / 2 + (lumaLine + plane * line) * lines +
               odd * (strip ? size : linesToLowerBlock * line);
    }

    const bool evenBytes = luma && size == kQuarterWidth && &LumaMean() == TruncatedMean;
    uint8_t* const destination = reinterpret_cast<uint8_t*>(call.output) + offset;
    for (int y = 0; y < thumbnail.height; ++y) {
      for (size_t x = 0; x < size; ++x) {
        destination[y * line + x] = (thumbnail.entries[y][x] >> 6) & (evenBytes ? 0xFE : 0xFF);
      }
    }
  }

  // signedOutput asks for a whole 8 x 8 block. The 8-bit SIMD engine fills it with ordinary
  // samples.
  bool HasSignedSamples() const { return !simd || bitDepth == 10; }

  WorkBlock FullBlockSamples(WorkBlock lines, const Arithmetic& arithmetic) const {
    if (!HasSignedSamples()) return Samples(lines, arithmetic);
    if (simd) {
      for (int32_t& value : lines) value = (value + 8) >> arithmetic.fractionBits;
      return lines;
    }
    lines = SignedSamples(lines, arithmetic);
    for (int32_t& value : lines) value = std::clamp(value, -255, 255);
    return lines;
  }

  // Repeats each sample over the columns that it stands for. Luma writes the kept lines alone.
  void Replicate(int block, const WorkBlock& samples, bool luma) const {
    const bool averaged = luma && IsQuarterSize();
    const auto columnMean = [&](int index) {
      return RoundShift<1>(std::max(samples[index], -256) +
                           std::max(samples[index + 2 * kBlockSize], -256));
    };
    const int step = averaged ? 4 : luma ? 2 : 1;
    for (int y = luma ? call.FieldParity() : 0; y < kBlockSize; y += step) {
      for (int x = 0; x < kBlockSize; ++x) {
        const int line = y * kBlockSize, pair = line + x / 4 * 2;
        const int32_t sample = averaged ? RoundShift<1>(columnMean(pair) + columnMean(pair + 1))
                                        : samples[line + x / 2];
        call.Output(block)[line + x] =
            ToEntry(HasSignedSamples() ? sample : sample << EntryShift(8));
      }
    }
  }

  const InverseCall& call;
  bool simd;
  int bitDepth;
};

using BlockTransform = void(const InverseCall& call, int block, BlockKind kind);

template <Twin kTwin, InputStage& kRead, const Arithmetic& kLuma, const Arithmetic& kChroma>
void TransformBlock(const InverseCall& call, int block, BlockKind kind) {
  using V = std::conditional_t<kTwin == Twin::kSimd, I32x4, int32_t>;
  const WorkBlock coefficients = kRead(call, block, kind);
  const Reducer reducer(call, kTwin, kLuma.bitDepth);
  if (kind == BlockKind::kLuma) {
    reducer.Write(block, InverseWide<kLuma, V>(coefficients), kLuma);
  } else {
    reducer.Write(block, InverseWide<kChroma, V>(coefficients), kChroma);
  }
}

template <BlockTransform& kTransform>
void EachBlock(const InverseCall& call) {
  for (int block = 0; block < call.blockCount; ++block) {
    if (call.Kind(block) != BlockKind::kSkipped) kTransform(call, block, call.Kind(block));
  }
}

template <InverseKernel& kNarrow>
void ReducedSizeSimd(const InverseCall& call) {
  (call.HasDecoderOptions() ? kNarrow : EachBlock<ReducedSizeWide>)(call);
}

constexpr InverseKernel* kPortableKernel =
    EachBlock<TransformBlock<Twin::kPortable, ReadReducedPortable, kReducedLumaPortable,
                             kReducedChromaPortable>>;

template <Twin kTwin, InputStage& kRead>
constexpr InverseKernel* k10BitKernel =
    EachBlock<TransformBlock<kTwin, kRead, kReducedLuma10Bit, kReducedChroma10Bit>>;

}  // namespace

void ReducedSizeWide(const InverseCall& call, int block, BlockKind kind) {
  TransformBlock<Twin::kSimd, ReadReducedSimd, kReducedLumaSimd, kReducedChromaSimd>(call, block,
                                                                                     kind);
}

}  // namespace dct

CBaseIDCT_8Bit_Half_QuartRes_IEEE::CBaseIDCT_8Bit_Half_QuartRes_IEEE()
    : KernelInverseDct(Size::kReduced, dct::kPortableKernel) {}

COptIDCT_8Bit_Half_QuartRes_IEEE::COptIDCT_8Bit_Half_QuartRes_IEEE()
    : KernelInverseDct(Size::kReduced, BestInstructionSet() == InstructionSet::kAvx2
                                           ? dct::ReducedSizeSimd<dct::ReducedSizeNarrowAvx2>
                                           : dct::ReducedSizeSimd<dct::ReducedSizeNarrowSse2>) {}

CBaseIDCT_10Bit_Half_QuartRes_IEEE::CBaseIDCT_10Bit_Half_QuartRes_IEEE()
    : KernelInverseDct(Size::kReduced,
                       dct::k10BitKernel<dct::Twin::kPortable, dct::ReadReduced10BitPortable>) {}

COptIDCT_10Bit_Half_QuartRes_IEEE::COptIDCT_10Bit_Half_QuartRes_IEEE()
    : KernelInverseDct(Size::kReduced,
                       dct::k10BitKernel<dct::Twin::kSimd, dct::ReadReduced10BitSimd>) {}

}  // namespace imx
