/*
 * Handles the end of the frame and the forward search for start codes, byte by byte from an
 * aligned position.
 */
#include "Source/MPEG2IMX/decoder/bit_reader.h"

#include <array>

#include "tables/engine_results.h"

namespace imx {

// Pads with zeros: byte 7 of a 10-byte frame gives three real bytes, then five zeros.
uint64_t LastBytesAt(std::span<const uint8_t> frame, size_t byte) {
  std::array<uint8_t, 8> padded{};
  if (byte < frame.size()) std::ranges::copy(frame.subspan(byte), padded.begin());
  return Load<uint64_t>(padded.data());
}

bool BitReader::SearchStartCode() {
  for (AlignReader(); BytesLeft() >= 4; Flush(8)) {
    if (Peek(24) == 1) return true;
  }
  return false;
}

int32_t BitReader::FindStartCode(StartCode code) {
  while (SearchStartCode()) {
    if (window == code) {
      SkipStartCode();
      return MPEG2IMXCODEC_SUCCESSFUL;
    }
    Flush(8);
  }
  return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
}

// Stops before the 4-bit identifier, which the caller can still read.
int32_t BitReader::FindExtension(ExtensionId id) {
  while (FindStartCode(kExtensionStartCode) == MPEG2IMXCODEC_SUCCESSFUL) {
    if (Peek(4) == id) return MPEG2IMXCODEC_SUCCESSFUL;
  }
  return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
}

}  // namespace imx
