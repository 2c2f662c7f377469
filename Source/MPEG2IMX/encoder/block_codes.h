// From a macroblock's quantised levels to its DC, AC and end-of-block codes, or just their length.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "Source/MPEG2IMX/encoder/codewords.h"

namespace imx {

// Eight blocks in zig-zag order. DC levels lie within +-1023 and AC levels within +-2047.
using LevelBuffer = BlockBuffer<int16_t>;

// Every macroblock is a slice, and so starts with fresh predictors.
class DcPredictors {
 public:
  // Of the component's next block.
  int Differential(int component, int level) {
    const int differential = level - previous[component];
    previous[component] = level;
    return differential;
  }

  Codeword Code(int component, int level) {
    const auto& table = component == kLumaComponent ? LumaDcCodeTable : ChromaDcCodeTable;
    return table[Differential(component, level)];
  }

 private:
  std::array<int, 3> previous{};
};

// Gives `take` each code of a block after its DC code, the end of block included.
void ForEachAcCode(const int16_t* levels, auto take) {
  int run = 0;
  for (int position = 1; position < kBlockEntries; ++position) {
    const int level = levels[position];
    if (level == 0) {
      ++run;
      continue;
    }
    const int row = std::clamp(level, -kEscapeLevel, kEscapeLevel);
    take(AcCodeTable[(row + kEscapeLevel) * kBlockEntries + run] + (level - row));
    run = 0;
  }
  take(kEndOfBlockWord);
}

// The size of the codes of a block or a macroblock.
struct CodeSize {
  int32_t totalBits = 0;
  int32_t dcBits = 0;
  int32_t maxLevel = 0;  // the largest AC magnitude

  void Add(const CodeSize& other) {
    totalBits += other.totalBits;
    dcBits += other.dcBits;
    maxLevel = std::max(maxLevel, other.maxLevel);
  }

  // What is left of a macroblock once every AC level is zero.
  int32_t FloorBits() const { return dcBits + kBlocksPerMacroblock * kEndOfBlock.length; }
};

// Without predictors, the DC code is left out.
CodeSize CountBlockBits(const int16_t* levels, int component, DcPredictors* dcPredictors);
CodeSize CountMacroblockBits(const LevelBuffer& levels);
CodeSize CountMacroblockBitsSimd(const LevelBuffer& levels);

// Returns the length of all the codes in the list.
int32_t BuildMacroblockCodewords(const LevelBuffer& levels, CodewordList& list);

}  // namespace imx
