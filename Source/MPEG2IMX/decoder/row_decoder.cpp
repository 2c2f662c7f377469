/*
 * Decodes a frame one macroblock row at a time, with one slice for each macroblock. The levels go
 * into the work area without being dequantised, beside the quantiser scale and DCT type of their
 * column, and the output stage then takes the whole row. An error ends the frame at once, with the
 * rows before it already output.
 */
#include "Source/MPEG2IMX/decoder/row_decoder.h"

#include "Source/MPEG2IMX/decoder/slice_syntax.h"

namespace imx {
namespace {

int32_t DecodeLevels(BitReader& reader, CoefficientBlockBuffer& levels) {
  // Starts afresh because each macroblock is a slice of its own. Zero stands for a DC value of
  // 512, so a first difference of 3 stores 96.
  std::array<int32_t, 3> predictors{};
  for (int block = 0; block < kBlocksPerMacroblock; ++block) {
    int32_t& predictor = predictors[ComponentOf(block)];
    predictor += block < kLumaBlocks ? DecodeLumaDcDiff(reader) : DecodeChromaDcDiff(reader);
    levels[block * kBlockEntries] = static_cast<int16_t>(32 * predictor);
    for (int position = 0;;) {
      const auto [run, level, length] = DecodeRunLevel(reader.Peek(32));
      reader.Flush(length);
      if (length == 0 || reader.RanOut()) return BrokenBlockResult(reader);
      if (level == 0) break;
      position += run + 1;
      if (position >= kBlockEntries) return BrokenBlockResult(reader);
      levels[block * kBlockEntries + ScanToIdctTable[position]] = static_cast<int16_t>(level);
    }
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

int32_t DecodeRow(BitReader& reader, DecoderWorkArea& work) {
  // DecodeLevels stores only the DC and the coded levels, so what the last row left must go first.
  ClearWorkBlock(work.coefficientRow.data(), sizeof work.coefficientRow, reader.Rest().data());
  for (int column = 0; column < kMbColumns; ++column) {
    if (!reader.SearchStartCode()) return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
    reader.SkipStartCode();
    work.quantiserScales[column] = ReadSliceHeader(reader);
    SkipAddressIncrement(reader);

    // macroblock_type is 1, or 01 with a quantiser. 00 is read as 01.
    const bool hasQuantiser = !reader.ReadFlag();
    // The second bit of the type. Next comes dct_type, and only then the scale that replaces the
    // slice's.
    if (hasQuantiser) reader.Flush(1);
    work.fieldDctFlags[column] = reader.ReadFlag();
    if (hasQuantiser) work.quantiserScales[column] = ReadQuantiserScale(reader);

    if (const int32_t error = DecodeLevels(reader, work.coefficientRow[column])) return error;
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

}  // namespace

int32_t DecodeSliceRowSimd(BitReader& reader, const HeaderParser& headers, DecoderWorkArea& work,
                           OutputStage& output) {
  for (int y = 0; y < headers.streamStandard->codedHeight; y += kMacroblockSize) {
    if (const int32_t error = DecodeRow(reader, work)) return error;
    if (const int32_t error = output.OutputMacroblockRow(headers, y)) return error;
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

}  // namespace imx
