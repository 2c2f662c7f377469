// Reads the headers before a frame's first slice, and warns where they depart from IMX.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "Source/MPEG2IMX/decoder/bit_reader.h"
#include "Source/MPEG2IMX/frame_format.h"
#include "engines/scan_order.h"
#include "platform/message_sinks.h"

namespace imx {

// The engine result of a frame that ends its sequence before any slice.
inline constexpr int32_t kEndOfSequence = 2;

// Scan position to the entry at which the inverse DCT expects the coefficient.
inline constexpr CoefficientOrder ScanToIdctTable = [] {
  CoefficientOrder table{};
  for (int k = 0; k < kBlockEntries; ++k) table[k] = BitReverse6Table[ZigZagScanTable[k]];
  return table;
}();

// The intra quantiser matrices, in the form that each path works with.
struct IntraMatrices {
  // For the portable path, in scan order.
  IntraMatrix lumaIntraMatrix{};
  IntraMatrix chromaIntraMatrix{};

  // For the SIMD path, in the inverse DCT's order.
  using IdctMatrix = std::array<int16_t, kBlockEntries>;
  IdctMatrix idctLumaMatrix{};
  IdctMatrix idctChromaMatrix{};
  bool chromaMatrixLoaded = false;  // until then the luma matrix serves chroma too
};

// What the headers said of the stream.
struct StreamDescription {
  enum HeaderBit : uint32_t { kSequenceHeaderSeen = 1, kSequenceExtensionSeen = 2 };

  const VideoStandard* streamStandard = nullptr;  // by the height in the leading headers
  uint32_t horizontalSize = 0;
  uint32_t verticalSize = 0;
  uint32_t streamAspectRatio = 0;
  uint32_t streamFrameRateCode = 0;
  uint32_t streamFrameRateExtN = 0;
  uint32_t streamFrameRateExtD = 0;
  double streamFrameRate = 0;  // frames/s
  uint32_t streamBitRateValue = 0;
  double streamBitRate = 0;  // bit/s
  uint32_t streamProfileAndLevel = 0;
  bool streamImxProfile = false;
  bool streamLoadIntraMatrix = false;
  bool streamLoadChromaMatrix = false;
  uint32_t streamHeadersSeen = 0;  // after the leading ones

  struct {
    uint32_t videoFormat = 0;
    bool colourDescription = false;
    uint32_t colourPrimaries = 0;
    uint32_t transferCharacteristics = 0;
    uint32_t matrixCoefficients = 0;
    uint32_t displayHorizontalSize = 0;
    uint32_t displayVerticalSize = 0;
  } streamDisplayInfo;
};

// Serves one frame. A warning never stops decoding, which goes on as if the IMX value stood there.
class HeaderParser : public StreamDescription, public IntraMatrices {
 public:
  // The sink may be null.
  HeaderParser(BitReader& frameReader, ICMDebugSink* sink) : reader(frameReader), debugSink(sink) {}

  // Reads the sequence header and extension that open the frame, without a warning, and shortens
  // the frame to the size that they imply. Refuses a picture size that is not of IMX.
  int32_t ParseLeadingHeaders();

  // Reads on until the window holds the first slice's start code.
  int32_t ParseHeaders();

 private:
  // The fields of a sequence extension that only the warnings look at.
  struct SequenceOptions {
    bool progressiveSequence;
    uint32_t chromaFormat;
    uint32_t bitRateExtension;
  };

  // Each begins after its start code, or after its extension's identifier.
  void ParseSequenceHeader();
  void ParsePictureHeader();
  void ParseExtension();
  void ParseSequenceExtension();
  void ParseSequenceDisplayExtension();
  void ParseQuantMatrixExtension();
  void ParseCopyrightExtension();
  void ParsePictureCodingExtension();

  void ReadSequenceHeader();
  SequenceOptions ReadSequenceExtension();
  IntraMatrix ReadMatrix();
  void SkipMatrixIfLoaded();

  void Expect(bool conforms, const char* warning, uint32_t level = kWarningLevel,
              int line = __builtin_LINE()) const;

  BitReader& reader;
  ICMDebugSink* debugSink;
};

// Whether the bytes begin an IMX frame, as an engine result.
int32_t ProbeStream(std::span<const uint8_t> bytes);

}  // namespace imx
