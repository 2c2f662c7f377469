// The portable slice decoder: the readable definition of how slices become coefficients.
#pragma once

#include <array>
#include <cstdint>

#include "Source/MPEG2IMX/decoder/bit_reader.h"
#include "Source/MPEG2IMX/decoder/header_parser.h"
#include "Source/MPEG2IMX/decoder/output_stage.h"

namespace imx {

// Serves one frame. A slice may hold any number of macroblocks; each is output as soon as it is
// decoded. Results are engine results.
class SliceDecoder {
 public:
  // The reader's window holds the first slice's start code.
  SliceDecoder(BitReader& frameReader, const HeaderParser& frameHeaders, OutputStage& stage)
      : reader(frameReader), headers(frameHeaders), output(&stage) {}

  // Gives coefficients in place of a picture: 1,024 bytes a macroblock, blocks in raster order.
  SliceDecoder(BitReader& frameReader, const HeaderParser& frameHeaders, uint8_t* coefficients)
      : reader(frameReader), headers(frameHeaders), outputPtr(coefficients) {}

  int32_t DecodeSlices();

 private:
  void ComputeMacroblockGrid();
  int32_t DecodeSlice();
  int32_t DecodeMacroblock(int sliceRow);
  int32_t DecodeBlocksAndOutput();
  int32_t DecodeBlocks();
  int32_t DecodeBlock(int block, int rounding, int16_t* coefficients);

  BitReader& reader;
  const HeaderParser& headers;
  OutputStage* output = nullptr;
  uint8_t* outputPtr = nullptr;

  int decodeMbColumns = 0;
  int decodeMbRows = 0;
  int decodeMbCount = 0;
  int macroblocksLeft = 0;

  int mbX = 0;  // in pixels
  int mbY = 0;  // in coded lines
  int lastSliceRow = 0;
  bool mbDctType = false;  // field DCT
  int mbQuantiserScale = 0;
  std::array<int32_t, 3> sliceDcPredictors{};  // of Y, Cb and Cr, less 512
};

}  // namespace imx
