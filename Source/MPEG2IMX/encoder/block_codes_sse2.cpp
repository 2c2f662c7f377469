// The bit counter and the codeword list builder. Neither branches on a level.

#include <bit>

#include "Source/MPEG2IMX/encoder/block_codes.h"
#include "engines/dct/block_lanes.h"
#include "engines/lanes.h"

namespace imx {
namespace {

constexpr int kLanes = 8;
static_assert(kLanes == kBlocksPerMacroblock);

int32_t CountDcBits(const LevelBuffer& levels) {
  DcPredictors dcPredictors;
  int32_t bits = 0;
  for (int block = 0; block < kBlocksPerMacroblock; ++block) {
    const int component = ComponentOf(block);
    const auto& lengths = component == kLumaComponent ? LumaDcLengthTable : ChromaDcLengthTable;
    bits += lengths[dcPredictors.Differential(component, levels[block * kBlockEntries])];
  }
  return bits;
}

int16_t LargestLane(I16x8 v) {
  v = Max(v, ShiftLanesDown<4>(v));
  v = Max(v, ShiftLanesDown<2>(v));
  return Max(v, ShiftLanesDown<1>(v))[0];
}

// What the list builder needs of a block, by scan position.
struct PreparedBlock {
  // Into AcCodeTable, for a run that reaches back to the start of the block.
  alignas(16) std::array<uint16_t, kBlockEntries> index;
  alignas(16) std::array<int16_t, kBlockEntries> excess;  // of the level over +-kEscapeLevel
  uint64_t coded;  // a bit for each AC level that is not zero
};

void Prepare(const int16_t* levels, PreparedBlock& block) {
  constexpr I16x8 kLaneNumbers = {0, 1, 2, 3, 4, 5, 6, 7};
  uint64_t zeros = 1;
  for (int first = 0; first < kBlockEntries; first += 2 * kLanes) {
    std::array<I16x8, 2> rows;
    for (int half = 0; half < 2; ++half) {
      const int16_t position = first + half * kLanes;
      const auto level = Load<I16x8>(levels + position);
      rows[half] = Clamp(level, -kEscapeLevel, kEscapeLevel);
      Store(&block.excess[position], level - rows[half]);
      Store(&block.index[position],
            (rows[half] + kEscapeLevel) * kBlockEntries + (kLaneNumbers + position));
    }
    zeros |= uint64_t{SignBits(PackSigned(rows[0], rows[1]) == 0)} << first;
  }
  block.coded = ~zeros;
}

}  // namespace

// With a block in each lane, the eight runs of zeros grow side by side, and every level becomes
// one index into AcLengthTable.
CodeSize CountMacroblockBitsSimd(const LevelBuffer& levels) {
  alignas(16) std::array<uint16_t, kMacroblockEntries> indices;
  I16x8 largest{};
  auto runs = Broadcast<I16x8>(-1);  // the DC level passes for a zero that is not counted
  for (int first = 0; first < kBlockEntries; first += kLanes) {
    dct::Line<I16x8> rows;
    for (int block = 0; block < kLanes; ++block) {
      rows[block] = Load<I16x8>(&levels[block * kBlockEntries + first]);
    }
    rows = dct::Transpose(rows);
    if (first == 0) rows[0] = I16x8{};

    for (int step = 0; step < kLanes; ++step) {
      const I16x8 magnitudes = Max(rows[step], -rows[step]);
      largest = Max(largest, magnitudes);
      Store(&indices[(first + step) * kLanes],
            Min(magnitudes, Broadcast<I16x8>(kEscapeLevel)) * kBlockEntries + runs);
      runs = (runs + 1) & (magnitudes == 0);
    }
  }

  CodeSize size{.dcBits = CountDcBits(levels), .maxLevel = LargestLane(largest)};
  size.totalBits = size.FloorBits();
  // Summed by position, so that the compiler unrolls the look-ups; they are bound by their loads.
  for (int entry = kLanes; entry < kMacroblockEntries; entry += kLanes) {
    int32_t bits = 0;
    for (int block = 0; block < kLanes; ++block) bits += AcLengthTable[indices[entry + block]];
    size.totalBits += bits;
  }
  return size;
}

int32_t BuildMacroblockCodewords(const LevelBuffer& levels, CodewordList& list) {
  std::array<PreparedBlock, kBlocksPerMacroblock> prepared;
  for (int block = 0; block < kBlocksPerMacroblock; ++block) {
    Prepare(&levels[block * kBlockEntries], prepared[block]);
  }

  Codeword* next = &list[1];
  int32_t bits = 0;
  const auto append = [&](Codeword word) {
    *next++ = word;
    bits += LengthOf(word);
  };
  DcPredictors dcPredictors;
  for (int block = 0; block < kBlocksPerMacroblock; ++block) {
    append(dcPredictors.Code(ComponentOf(block), levels[block * kBlockEntries]));
    const auto& [index, excess, coded] = prepared[block];
    size_t previous = 0;
    for (uint64_t left = coded; left != 0; left &= left - 1) {
      const size_t position = std::countr_zero(left);
      append(AcCodeTable[index[position] - previous - 1] + excess[position]);
      previous = position;
    }
    append(kEndOfBlockWord);
  }
  list[0] = next - list.data();
  return bits;
}

}  // namespace imx
