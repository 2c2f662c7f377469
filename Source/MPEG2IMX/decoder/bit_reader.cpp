#include "Source/MPEG2IMX/decoder/bit_reader.h"

#include <array>

#include "tables/engine_results.h"

namespace imx {

uint64_t BitReader::LastBytes() const {
  std::array<uint8_t, 8> padded{};
  std::ranges::copy(Rest(), padded.begin());
  return LoadBigEndian64(padded.data());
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

int32_t BitReader::FindExtension(ExtensionId id) {
  while (FindStartCode(kExtensionStartCode) == MPEG2IMXCODEC_SUCCESSFUL) {
    if (Peek(4) == id) return MPEG2IMXCODEC_SUCCESSFUL;
  }
  return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
}

}  // namespace imx
