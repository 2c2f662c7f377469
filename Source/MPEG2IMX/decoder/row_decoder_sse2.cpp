// The row decoder: finds the slices of a macroblock row, and has them decoded side by side.
#include <bit>

#include "Source/MPEG2IMX/decoder/level_decoder.h"
#include "Source/MPEG2IMX/decoder/row_decoder.h"
#include "Source/MPEG2IMX/decoder/slice_syntax.h"
#include "engines/lanes.h"

namespace imx {
namespace {

// Bit n is set where bytes n to n + 2 are 00 00 01.
uint32_t StartCodePrefixes(const uint8_t* bytes) {
  const U8x16 mismatch = Load<U8x16>(bytes) | Load<U8x16>(bytes + 1) | (Load<U8x16>(bytes + 2) ^ 1);
  return SignBits(As<int8_t>(mismatch == 0));
}

// BitReader::SearchStartCode for a start code that is a whole macroblock away.
bool SearchDistantStartCode(BitReader& reader) {
  const std::span<const uint8_t> frame = reader.Frame();
  size_t byte = (reader.Position() + 7) / 8;
  // A prefix that begins at the last of the 32 bytes reaches two further.
  for (; byte + 32 + 2 <= frame.size(); byte += 32) {
    const uint32_t low = StartCodePrefixes(&frame[byte]);
    const uint32_t found = StartCodePrefixes(&frame[byte + 16]) << 16 | low;
    if (found != 0) {
      reader.MoveTo(8 * (byte + std::countr_zero(found)));
      return reader.BytesLeft() >= 4;
    }
  }
  reader.MoveTo(8 * byte);
  return reader.SearchStartCode();
}

// Reads from a start code to the first block.
void ReadHeaders(BitReader& reader, SliceLevels& slice) {
  slice.startCodeAt = reader.Position();
  reader.SkipStartCode();
  slice.quantiserScale = ReadSliceHeader(reader);
  SkipAddressIncrement(reader);

  // macroblock_type is 1, or 01 with a quantiser; 00 is read as 01. Then comes dct_type.
  const uint32_t bits = reader.Peek(8);
  const bool hasQuantiser = bits < 0x80;
  slice.fieldDct = (bits >> (hasQuantiser ? 5 : 6) & 1) != 0;
  slice.quantiserScale = hasQuantiser ? QuantiserScaleByteTable[bits & 31] : slice.quantiserScale;
  reader.Flush(hasQuantiser ? 8 : 2);
  slice.blocksAt = reader.Position();
}

// The first of `wanted`, as many as the frame still has.
std::span<SliceLevels> FindSlices(BitReader reader, std::span<SliceLevels> wanted) {
  size_t found = 0;
  while (found < wanted.size() && SearchDistantStartCode(reader)) {
    ReadHeaders(reader, wanted[found++]);
  }
  return wanted.first(found);
}

// The slices are found first, so that several can be decoded at once. Only a damaged macroblock
// runs into the next start code; the search then begins again from its end.
int32_t DecodeRow(BitReader& reader, std::span<SliceLevels> wanted) {
  while (!wanted.empty()) {
    ClearWorkBlock(std::as_writable_bytes(wanted), reader.Rest());
    const std::span<SliceLevels> slices = FindSlices(reader, wanted);
    if (slices.empty()) return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
    DecodeLevels(reader.Frame(), slices);

    for (const SliceLevels& slice : slices) {
      if (slice.startCodeAt < reader.Position()) break;
      reader.MoveTo(slice.endAt);
      if (slice.broken || reader.RanOut()) return BrokenBlockResult(reader);
      wanted = wanted.subspan(1);
    }
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

}  // namespace

int32_t DecodeSliceRowSimd(BitReader& reader, const HeaderParser& headers, DecoderWorkArea& work,
                           OutputStage& output) {
  for (int y = 0; y < headers.streamStandard->codedHeight; y += kMacroblockSize) {
    if (const int32_t error = DecodeRow(reader, work.coefficientRow)) return error;
    if (const int32_t error = output.OutputMacroblockRow(headers, y)) return error;
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

}  // namespace imx
