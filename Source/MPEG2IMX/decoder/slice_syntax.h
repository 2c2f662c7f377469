// The elements of a slice (ISO/IEC 13818-2 6.2.4 to 6.2.6) that both slice decoders read alike.
#pragma once

#include <cstdint>

#include "Source/MPEG2IMX/decoder/bit_reader.h"
#include "Source/MPEG2IMX/decoder/vlc_tables.h"
#include "Source/MPEG2IMX/frame_format.h"
#include "tables/engine_results.h"

namespace imx {

inline uint8_t ReadQuantiserScale(BitReader& reader) {
  return QuantiserScaleByteTable[reader.Read(5)];
}

// From after the start code. Gives the slice's quantiser scale.
inline uint8_t ReadSliceHeader(BitReader& reader) {
  const uint8_t scale = ReadQuantiserScale(reader);
  // The intra_slice fields and each byte of extra information are announced by a 1.
  while (reader.ReadFlag()) reader.Flush(8);
  return scale;
}

// Macroblocks are placed in the order in which they come, whatever their address.
inline void SkipAddressIncrement(BitReader& reader) {
  while (reader.Peek(kMacroblockEscape.length) == kMacroblockEscape.bits) {
    reader.Flush(kMacroblockEscape.length);
  }
  const auto& lookup = DecoderVlcTables.addressIncrement;
  reader.Flush(lookup[reader.Peek(lookup.kIndexBits)].length);
}

inline int32_t DecodeDcDiff(BitReader& reader, const DcSizeLookup& sizes) {
  const auto [size, length] = sizes[reader.Peek(DcSizeLookup::kIndexBits)];
  reader.Flush(length);
  return size == 0 ? 0 : DcDifferential(reader.Read(size), size);
}

inline int32_t DecodeLumaDcDiff(BitReader& reader) {
  return DecodeDcDiff(reader, DecoderVlcTables.lumaDcSize);
}

inline int32_t DecodeChromaDcDiff(BitReader& reader) {
  return DecodeDcDiff(reader, DecoderVlcTables.chromaDcSize);
}

// One code of a block's AC coefficients, with its sign bit or escape fields.
struct RunLevel {
  int run = 0;
  int level = 0;   // 0 at the end of the block
  int length = 0;  // 0 for a code that the standard forbids
};

// The code at the top of `window`.
constexpr RunLevel DecodeRunLevel(uint32_t window) {
  const auto [run, level, length] =
      DecoderVlcTables.coefficient[window >> (32 - CoefficientLookup::kIndexBits)];
  if (length == 0 || run == CoefficientSymbol::kEndOfBlockRun) return {.length = length};

  const uint32_t after = window << length;
  if (run != CoefficientSymbol::kEscapeRun) return {run, after >> 31 ? -level : level, length + 1};

  const int escaped = static_cast<int32_t>(after << kEscapeRunBits) >> (32 - kEscapeLevelBits);
  if (escaped == 0 || escaped == -2048) return {};
  return {static_cast<int>(after >> (32 - kEscapeRunBits)), escaped, kEscapeLength};
}

// The result for a block that broke off at the reader's position. So near the end of the frame,
// the fault is that the code was cut short.
inline int32_t BrokenBlockResult(const BitReader& reader) {
  return 8 * reader.BytesLeft() <= kEscapeLength ? MPEG2IMXCODEC_ERROR_IN_BITSTREAM
                                                 : MPEG2IMXCODEC_ERROR_IN_HUFFMAN_DECODE;
}

}  // namespace imx
