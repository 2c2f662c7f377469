#include "Source/MPEG2IMX/encoder/slice_writer.h"

#include "Source/MPEG2IMX/encoder/header_writer.h"
#include "Source/MPEG2IMX/encoder/quantiser_scales.h"

namespace imx {
namespace {

// Table B-2.
constexpr VariableLengthCode kIntra = "1";
constexpr VariableLengthCode kIntraWithQuantiser = "01";

constexpr uint32_t kFrameDct = 0;
constexpr int kScaleCodeBits = 5;

// Nothing tests the output's size while writing: the block codes are kept within the bit budget,
// and this shows that all else, the writer's overshoot included, fits the rest of the frame.
constexpr bool OverheadFits(const VideoStandard& standard) {
  // Start code, scale, extra_bit_slice, the two types, the scale again, and alignment.
  constexpr int kLongestSliceBesideIncrement = 32 + kScaleCodeBits + 1 + 3 + kScaleCodeBits + 7;
  constexpr int kEscapeStep = AddressIncrementCodeTable.size();
  int rowBits = 0;
  for (int column = 0; column < kMbColumns; ++column) {
    rowBits += kLongestSliceBesideIncrement + column / kEscapeStep * kMacroblockEscape.length +
               AddressIncrementCodeTable[column % kEscapeStep].length;
  }
  return kFrameHeaderBytes + standard.MbRows() * rowBits / 8 + 8 < standard.overheadBytes;
}
static_assert(OverheadFits(kStandard525) && OverheadFits(kStandard625));

}  // namespace

void SliceWriter::WriteSliceHeader(int sliceRow, int scale) {
  writer.PutStartCode(kFirstSliceStartCode + sliceRow - 1);
  writer.Put(QuantiserScaleCodeTable[scale] << 1, kScaleCodeBits + 1);  // and extra_bit_slice
}

void SliceWriter::WriteMacroblockHeader(int increment, int scale) {
  const bool quantiserUnchanged = scale == previousQuantiser;
  previousQuantiser = scale;
  Put(MacroblockAddressIncrementCodeTable[increment]);
  Put(quantiserUnchanged ? Followed(kIntra, 1, kFrameDct)
                         : Followed(kIntraWithQuantiser, 1 + kScaleCodeBits,
                                    kFrameDct << kScaleCodeBits | QuantiserScaleCodeTable[scale]));
}

void SliceWriter::WriteBlockCodes(const LevelBuffer& levels) {
  DcPredictors dcPredictors;
  for (int block = 0; block < kBlocksPerMacroblock; ++block) {
    const int16_t* blockLevels = &levels[block * kBlockEntries];
    Put(dcPredictors.Code(ComponentOf(block), blockLevels[0]));
    ForEachAcCode(blockLevels, [this](Codeword word) { Put(word); });
  }
}

void SliceWriter::WriteSliceCodewords(int sliceRow, int increment, int scale,
                                      const CodewordList& list) {
  WriteSliceHeader(sliceRow, scale);
  WriteMacroblockHeader(increment, scale);

  // A local writer stays in registers, which a member that the stored bytes might alias cannot.
  BitWriter local = writer;
  const size_t count = list[0];
  size_t next = 1;
  for (; next + 1 < count; next += 2) {
    const Codeword first = list[next];
    const Codeword second = list[next + 1];
    local.Put(uint64_t{BitsOf(first)} << LengthOf(second) | BitsOf(second),
              LengthOf(first) + LengthOf(second));
  }
  writer = local;
  if (next < count) Put(list[next]);
}

}  // namespace imx
