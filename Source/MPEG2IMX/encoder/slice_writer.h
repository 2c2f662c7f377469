// Writes macroblocks, each as a slice of its own.
#pragma once

#include "Source/MPEG2IMX/encoder/bit_writer.h"
#include "Source/MPEG2IMX/encoder/block_codes.h"

namespace imx {

// Rows and increments count from 1; a slice's increment is its column.
class SliceWriter {
 public:
  // The first macroblock repeats its quantiser in its header unless that is `previousScale`.
  SliceWriter(BitWriter& stream, int previousScale)
      : writer(stream), previousQuantiser(previousScale) {}

  // A slice in three steps, from levels.
  void WriteSliceHeader(int sliceRow, int scale);
  void WriteMacroblockHeader(int increment, int scale);
  void WriteBlockCodes(const LevelBuffer& levels);

  // The same bytes from a codeword list.
  void WriteSliceCodewords(int sliceRow, int increment, int scale, const CodewordList& list);

 private:
  void Put(Codeword word) { writer.Put(BitsOf(word), LengthOf(word)); }

  BitWriter& writer;
  int previousQuantiser;
};

}  // namespace imx
