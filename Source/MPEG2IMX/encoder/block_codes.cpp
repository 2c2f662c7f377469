/*
 * Measures the coded size of quantised levels by adding up code lengths, without writing a stream.
 */
#include "Source/MPEG2IMX/encoder/block_codes.h"

#include <cstdlib>

namespace imx {

// With null predictors the DC code is left out of the count. The largest level is sought among the
// AC levels only.
CodeSize CountBlockBits(const int16_t* levels, int component, DcPredictors* dcPredictors) {
  CodeSize size;
  if (dcPredictors) size.dcBits = LengthOf(dcPredictors->Code(component, levels[0]));
  size.totalBits = size.dcBits;
  ForEachAcCode(levels, [&](Codeword word) { size.totalBits += LengthOf(word); });
  for (int position = 1; position < kBlockEntries; ++position) {
    size.maxLevel = std::max(size.maxLevel, std::abs(levels[position]));
  }
  return size;
}

CodeSize CountMacroblockBits(const LevelBuffer& levels) {
  CodeSize size;
  // Shared by all the blocks, but new for each macroblock, as if it began a slice.
  DcPredictors dcPredictors;
  for (int block = 0; block < kBlocksPerMacroblock; ++block) {
    size.Add(CountBlockBits(&levels[block * kBlockEntries], ComponentOf(block), &dcPredictors));
  }
  return size;
}

}  // namespace imx
