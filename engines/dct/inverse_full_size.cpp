// The full-size inverse engines: which blocks they transform, and where the samples go.
#include <algorithm>
#include <cstddef>

#include "engines/cpu_features.h"
#include "engines/dct/inverse_arithmetic.h"
#include "engines/dct/inverse_engines.h"
#include "engines/dct/inverse_input.h"
#include "engines/dct/inverse_narrow.h"

namespace imx {
namespace dct {
namespace {

// The order in which the chroma blocks of a macroblock go to the two chroma planes.
enum class ChromaOrder { kFirstPlaneFirst, kSecondPlaneFirst, kAlternating };

// Takes each block through three steps: an input stage brings the coefficients to the engine's
// order and unit, InverseWide transforms them, and the resulting samples go to the block's own
// entries or into picture planes. The portable kernels transform every block, while the SIMD ones
// leave the output of skipped blocks untouched. The 8-bit SIMD kernel passes calls with the
// decoder's options to a 16-bit kernel, which comes back to FullSizeWide for blocks that might
// overflow. The constructors only pick a kernel, and KernelInverseDct checks the arguments before
// running it.
void StoreBlock(const InverseCall& call, int block, const WorkBlock& samples, int shift) {
  uint16_t* const entries = call.Output(block);
  for (int i = 0; i < kBlockEntries; ++i) entries[i] = ToEntry(samples[i] << shift);
}

// The picture is a luma plane and two half-width chroma planes of 16-bit samples. A strip is laid
// out the same for either type of DCT.
void PlaceBlock(const InverseCall& call, int block, BlockKind kind, ChromaOrder order,
                const WorkBlock& samples, int shift) {
  constexpr ptrdiff_t kBlockBytes = kBlockSize * sizeof(uint16_t);
  const bool strip = call.placement.stripLayout;
  const bool fields = call.placement.fieldDct && !strip;
  const ptrdiff_t chromaLine = call.params.outputPitch.placementPitch;
  const ptrdiff_t lumaLine = 2 * chromaLine;
  const ptrdiff_t chromaPlane = chromaLine * call.params.outputPitch.placementLines;
  const ptrdiff_t linesToLowerBlock = fields ? 1 : kBlockSize;

  // The word is read as signed, so an offset can also point backwards from output.
  ptrdiff_t offset = static_cast<int32_t>(call.placement.lumaOffset);
  const int right = block & 1, lower = block >> 1 & 1;
  if (block % kBlocksPerMacroblock < kCb0) {
    offset +=
        right * kBlockBytes + lower * (strip ? 2 * kBlockBytes : linesToLowerBlock * lumaLine);
  } else {
    // In a frame layout, kAlternating puts block 5 at the top of plane 1 and block 6 below block 4
    // in plane 0. kFirstPlaneFirst puts block 5 below block 4 in plane 0 and block 6 at the top of
    // plane 1.
    const int second = order == ChromaOrder::kAlternating ? lower : right;
    const int plane = order == ChromaOrder::kAlternating       ? right
                      : order == ChromaOrder::kFirstPlaneFirst ? lower
                                                               : 1 - lower;
    // Half the luma offset is the same place in a chroma plane, whose lines are half as long. The
    // luma plane takes the room of two chroma planes, hence 2 + plane.
    offset = (offset >> 1) + (2 + plane) * chromaPlane +
             second * (strip ? kBlockBytes : linesToLowerBlock * chromaLine);
  }

  const ptrdiff_t step = (kind == BlockKind::kLuma ? lumaLine : chromaLine) * (fields ? 2 : 1);
  uint8_t* const destination = reinterpret_cast<uint8_t*>(call.output) + offset;
  for (int y = 0; y < kBlockSize; ++y) {
    for (int x = 0; x < kBlockSize; ++x) {
      Store(destination + y * step + x * sizeof(uint16_t),
            ToEntry(samples[y * kBlockSize + x] << shift));
    }
  }
}

// Planes take 10-bit samples, whatever the engine.
constexpr int kPlaneShift8Bit = 2;

// The SIMD engines read blocksPerCall kinds over and over; 0 stands for a macroblock's eight.
int KindPeriod(const InverseCall& call) {
  // The cap keeps the result positive as an int. It changes no lookup, because blockCount comes
  // from 16 bits and so no block number reaches 65535.
  const uint32_t period = call.params.blocksPerCall;
  return period == 0 ? kBlocksPerMacroblock : std::min<uint32_t>(period, UINT16_MAX);
}

// The portable engines skip nothing: kSkipped is chroma to them.
void FullSizePortable(const InverseCall& call) {
  for (int block = 0; block < call.blockCount; ++block) {
    const BlockKind kind = call.Kind(block);
    const auto lines = InverseWide<kFullPortable, int32_t>(ReadFullPortable(call, block, kind));
    // Any value but 0 selects signed output, which takes precedence over placement and is stored
    // unshifted.
    if (call.params.signedOutput != 0) {
      StoreBlock(call, block, SignedSamples(lines, kFullPortable), 0);
    } else if (call.PlacesDirectly()) {
      PlaceBlock(call, block, kind, ChromaOrder::kFirstPlaneFirst, Samples(lines, kFullPortable),
                 kPlaneShift8Bit);
    } else {
      StoreBlock(call, block, Samples(lines, kFullPortable), EntryShift(8));
    }
  }
}

WorkBlock SimdSamples(WorkBlock lines, uint32_t signedOutput) {
  if (signedOutput == 0) return Samples(lines, kFullSimd);
  if (signedOutput == 1) {  // centred on zero, with one fraction bit
    // The subtracted term is 1 on odd lines, such as entries 8 to 15, and 0 on even ones.
    for (int i = 0; i < kBlockEntries; ++i) lines[i] = RoundShift<5>(lines[i] - i / kBlockSize % 2);
    return lines;
  }
  lines = SignedSamples(lines, kFullSimd);
  for (int32_t& sample : lines) sample += 128;
  return lines;
}

template <InverseKernel& kNarrow>
void FullSizeSimd(const InverseCall& call) {
  const int period = KindPeriod(call);
  // The 16-bit kernels look up kinds by position in a macroblock, so another period has to take
  // the loop below.
  if (call.HasDecoderOptions() && period == kBlocksPerMacroblock) return kNarrow(call);
  for (int block = 0; block < call.blockCount; ++block) {
    const BlockKind kind = call.kinds[block % period];
    if (kind != BlockKind::kSkipped) FullSizeWide(call, block, kind);
  }
}

template <class V, InputStage& kRead>
void Transform10Bit(const InverseCall& call, int block) {
  const BlockKind kind = call.Kind(block);
  const WorkBlock lines = InverseWide<kFull10Bit, V>(kRead(call, block, kind));
  // Only the value 1 means signed here, unlike in FullSizePortable.
  const bool isSigned = call.params.signedOutput == 1;
  const WorkBlock samples =
      isSigned ? SignedSamples(lines, kFull10Bit) : Samples(lines, kFull10Bit);
  if (call.PlacesDirectly()) {
    PlaceBlock(call, block, kind, ChromaOrder::kSecondPlaneFirst, samples, 0);
  } else {
    StoreBlock(call, block, samples, isSigned ? 0 : EntryShift(10));
  }
}

void FullSize10BitPortable(const InverseCall& call) {
  for (int block = 0; block < call.blockCount; ++block) {
    Transform10Bit<int32_t, ReadFull10BitPortable>(call, block);
  }
}

void FullSize10BitSimd(const InverseCall& call) {
  for (int block = 0; block < call.blockCount; ++block) {
    // The period decides only which blocks are skipped. Transform10Bit takes the kind that selects
    // the matrix from the block's position in its macroblock.
    if (call.kinds[block % KindPeriod(call)] != BlockKind::kSkipped) {
      Transform10Bit<I32x4, ReadFull10BitSimd>(call, block);
    }
  }
}

}  // namespace

void FullSizeWide(const InverseCall& call, int block, BlockKind kind) {
  const uint32_t signedOutput = call.params.signedOutput;
  const WorkBlock samples =
      SimdSamples(InverseWide<kFullSimd, I32x4>(ReadFullSimd(call, block, kind)), signedOutput);
  if (!call.PlacesDirectly()) {
    return StoreBlock(call, block, samples, signedOutput == 1 ? 0 : EntryShift(8));
  }

  // Kinds Cb, Cr at blocks 4 and 5 show that the chroma blocks alternate between the planes;
  // otherwise blocks 4 and 5 share the first plane.
  const bool alternating = call.Kind(4) == BlockKind::kCb && call.Kind(5) == BlockKind::kCr;
  PlaceBlock(call, block, kind,
             alternating ? ChromaOrder::kAlternating : ChromaOrder::kFirstPlaneFirst, samples,
             kPlaneShift8Bit);
}

}  // namespace dct

CBaseIDCT_8Bit_FullRes_IEEE::CBaseIDCT_8Bit_FullRes_IEEE()
    : KernelInverseDct(Size::kFull, dct::FullSizePortable) {}

// The choice is made once per engine object, and any instruction set other than AVX2 gets the SSE2
// kernel.
COptIDCT_8Bit_FullRes_IEEE::COptIDCT_8Bit_FullRes_IEEE()
    : KernelInverseDct(Size::kFull, BestInstructionSet() == InstructionSet::kAvx2
                                        ? dct::FullSizeSimd<dct::FullSizeNarrowAvx2>
                                        : dct::FullSizeSimd<dct::FullSizeNarrowSse2>) {}

CBaseIDCT_10Bit_FullRes_IEEE::CBaseIDCT_10Bit_FullRes_IEEE()
    : KernelInverseDct(Size::kFull, dct::FullSize10BitPortable) {}

COptIDCT_10Bit_FullRes_IEEE::COptIDCT_10Bit_FullRes_IEEE()
    : KernelInverseDct(Size::kFull, dct::FullSize10BitSimd) {}

}  // namespace imx
