/*
 * Reads slices until the frame has its count of macroblocks, and turns each block into dequantised
 * coefficients. Depending on the constructor used, a macroblock goes to the output stage as a
 * whole, or its blocks are copied one by one to a buffer. Position, quantiser scale and DC
 * predictors are members, because they carry over from one macroblock to the next.
 */
#include "Source/MPEG2IMX/decoder/slice_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Source/MPEG2IMX/decoder/slice_syntax.h"

namespace imx {

int32_t SliceDecoder::DecodeSlices() {
  ComputeMacroblockGrid();
  for (macroblocksLeft = decodeMbCount; macroblocksLeft > 0;) {
    if (!reader.SearchStartCode()) return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
    if (const int32_t error = DecodeSlice()) return error;
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

// The raster was checked against the leading headers, so no later header may change the grid.
void SliceDecoder::ComputeMacroblockGrid() {
  decodeMbColumns = kMbColumns;
  decodeMbRows = headers.streamStandard->MbRows();
  decodeMbCount = decodeMbColumns * decodeMbRows;
  // One step to the left of the grid, because the first macroblock of slice row 0 moves right
  // before it is placed.
  mbX = -kMacroblockSize;
  mbY = 0;
  lastSliceRow = 0;
}

int32_t SliceDecoder::DecodeSlice() {
  const auto sliceRow = static_cast<int>(reader.Read(32) - kFirstSliceStartCode);
  mbQuantiserScale = ReadSliceHeader(reader);
  sliceDcPredictors = {};
  do {
    if (const int32_t error = DecodeMacroblock(sliceRow)) return error;
  } while (reader.Peek(23) != 0);  // only stuffing and start codes hold so many zeros
  return MPEG2IMXCODEC_SUCCESSFUL;
}

int32_t SliceDecoder::DecodeMacroblock(int sliceRow) {
  --macroblocksLeft;
  SkipAddressIncrement(reader);
  // Only a change of slice row counts, not its number: row 0 followed by row 5 leads to the second
  // row of the grid.
  if (sliceRow == lastSliceRow) {
    mbX += kMacroblockSize;
  } else {
    mbX = 0;
    mbY += kMacroblockSize;
    lastSliceRow = sliceRow;
  }
  // Each macroblock lies further on than the one before, so this also keeps DecodeBlocks from
  // writing more than decodeMbCount macroblocks.
  if (mbX >= decodeMbColumns * kMacroblockSize || mbY >= decodeMbRows * kMacroblockSize) {
    return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
  }

  // macroblock_type is 1, or 01 with a quantiser. 00 is no type of an intra picture.
  if (reader.ReadFlag()) {
    mbDctType = reader.ReadFlag();
  } else if (reader.Peek(1) != 0) {
    reader.Flush(1);
    mbDctType = reader.ReadFlag();
    // Stays in force for the macroblocks that follow in the slice, until one brings its own.
    mbQuantiserScale = ReadQuantiserScale(reader);
  } else {
    mbDctType = false;
  }
  return output != nullptr ? DecodeBlocksAndOutput() : DecodeBlocks();
}

int32_t SliceDecoder::DecodeBlocksAndOutput() {
  CoefficientBlockBuffer coefficients{};
  for (int block = 0; block < kBlocksPerMacroblock; ++block) {
    // A rounding of 8 sixteenths gives the nearest integer; DecodeBlocks passes 0 and so
    // truncates.
    if (const int32_t error = DecodeBlock(block, 8, &coefficients[block * kBlockEntries])) {
      return error;
    }
  }
  return output->OutputCoefficients(coefficients, mbX, mbY, mbDctType);
}

int32_t SliceDecoder::DecodeBlocks() {
  for (int block = 0; block < kBlocksPerMacroblock; ++block) {
    std::array<int16_t, kBlockEntries> coefficients{};
    if (const int32_t error = DecodeBlock(block, 0, coefficients.data())) return error;
    std::memcpy(outputPtr, coefficients.data(), sizeof coefficients);
    outputPtr += sizeof coefficients;
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

// Decodes and dequantises into a zeroed block (ISO/IEC 13818-2 7.2 to 7.4), leaving out the level
// shift. `rounding` is in sixteenths.
int32_t SliceDecoder::DecodeBlock(int block, int rounding, int16_t* coefficients) {
  const bool luma = block < kLumaBlocks;
  const IntraMatrix& matrix = luma ? headers.lumaIntraMatrix : headers.chromaIntraMatrix;

  int32_t& predictor = sliceDcPredictors[ComponentOf(block)];
  predictor += luma ? DecodeLumaDcDiff(reader) : DecodeChromaDcDiff(reader);
  coefficients[0] = static_cast<int16_t>(2 * predictor);

  int sum = 0;  // the DC coefficient is even
  for (int position = 0;;) {
    const auto [run, level, length] = DecodeRunLevel(reader.Peek(32));
    reader.Flush(length);
    if (length == 0 || reader.RanOut()) return BrokenBlockResult(reader);
    if (level == 0) break;

    position += run + 1;
    if (position >= kBlockEntries) return BrokenBlockResult(reader);
    // The matrix is in scan order, like `position`. Rounding the magnitude treats both signs
    // alike: weight 22, scale 2 and level -1 make 44, which gives -3 with a rounding of 8 and -2
    // with 0.
    const int magnitude = (matrix[position] * mbQuantiserScale * std::abs(level) + rounding) >> 4;
    const int value = std::clamp(level < 0 ? -magnitude : magnitude, -2048, 2047);
    coefficients[ZigZagScanTable[position]] = static_cast<int16_t>(value);
    sum += value;
  }
  // Mismatch control: the coefficients must have an odd sum. A block without AC levels sums to 0,
  // so its last coefficient becomes 1.
  if (sum % 2 == 0) coefficients[kBlockEntries - 1] ^= 1;
  return MPEG2IMXCODEC_SUCCESSFUL;
}

}  // namespace imx
