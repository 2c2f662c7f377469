/*
 * Reads the headers in front of the slices and warns the debug sink about fields that do not fit
 * IMX. ParseLeadingHeaders must run first: it finds the picture size and standard and cuts the
 * frame to its expected length. ParseHeaders goes on from there to the first slice, taking in
 * later matrices and extensions on the way. A failed check only produces a warning, and parsing
 * continues. ProbeStream stands apart: it uses a reader of its own and only tests for the expected
 * headers.
 */
#include "Source/MPEG2IMX/decoder/header_parser.h"

#include <algorithm>

#include "Source/MPEG2IMX/code_tables.h"
#include "tables/engine_results.h"

// The sink gets a format whose only arguments are the file and the line. One text has no space
// before the dash, so each brings its own.
#define IMX_WARNING(text) \
  "MPEG2IMXCodec:Stream does not macth IMX Spec, " text "- file %s, line %d\n"

namespace imx {
namespace {

constexpr const char* kDecoderFileName = R"(..\..\Source\MPEG2IMX\MPEG2IMXDecoder)";

// ISO/IEC 13818-2 Table 6-4, by frame_rate_code.
constexpr std::array<double, 16> FrameRateTable = {
    0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60, -1, -1, -1, -1, -1, -1,
    -1};

// Matrices are held in the order in which a stream sends them, so the default, printed in raster
// order, is permuted once at compile time.
constexpr IntraMatrix kDefaultMatrixInScanOrder = [] {
  IntraMatrix matrix{};
  for (int k = 0; k < kBlockEntries; ++k) matrix[k] = DefaultIntraMatrix[ZigZagScanTable[k]];
  return matrix;
}();

// Moves the weight of scan position k to the place where the inverse DCT keeps that coefficient.
IntraMatrices::IdctMatrix InIdctOrder(const IntraMatrix& matrix) {
  IntraMatrices::IdctMatrix reordered{};
  for (int k = 0; k < kBlockEntries; ++k) reordered[ScanToIdctTable[k]] = matrix[k];
  return reordered;
}

const VideoStandard* StandardOfSize(uint32_t width, uint32_t height) {
  if (width != kCodedWidth) return nullptr;
  if (height == kStandard525.codedHeight) return &kStandard525;
  return height == kStandard625.codedHeight ? &kStandard625 : nullptr;
}

}  // namespace

// Takes the frame to begin with a sequence header, whose start code is passed over without being
// compared. The next start code has to be an extension.
int32_t HeaderParser::ParseLeadingHeaders() {
  reader.SkipStartCode();
  ReadSequenceHeader();
  idctLumaMatrix = InIdctOrder(lumaIntraMatrix);
  SkipMatrixIfLoaded();

  if (!reader.SearchStartCode() || reader.Read(32) != kExtensionStartCode) {
    return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
  }
  reader.Flush(4);  // the identifier: whatever it says, this is the sequence extension
  ReadSequenceExtension();
  reader.AlignReader();

  // The size is complete only now, because the sequence extension supplies its upper bits.
  streamStandard = StandardOfSize(horizontalSize, verticalSize);
  if (streamStandard == nullptr) return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;

  const BitRate* rate = FindBitRate(&BitRate::bitRateValue, streamBitRateValue);
  // Keeps later searches from running on into bytes behind this frame. A bit rate value that
  // matches no known rate is given the frame size of kBitRate30, and a frame that is already
  // shorter stays as it is.
  reader.ShortenFrame(BudgetOf(*streamStandard, rate != nullptr ? *rate : kBitRate30).frameSize);
  return MPEG2IMXCODEC_SUCCESSFUL;
}

// Leaves the reader on the first slice's start code, which is only peeked at, so that the slice
// decoder can read it. Reaching the end of the frame without a slice is an error; a sequence end
// code gives its own result.
int32_t HeaderParser::ParseHeaders() {
  while (reader.SearchStartCode()) {
    const uint32_t code = reader.Peek(32);
    if (code >= kFirstSliceStartCode && code <= kLastSliceStartCode) {
      return MPEG2IMXCODEC_SUCCESSFUL;
    }
    if (code == kSequenceEndCode) return kEndOfSequence;

    reader.SkipStartCode();
    switch (code) {
      case kSequenceHeaderCode: ParseSequenceHeader(); break;
      case kExtensionStartCode: ParseExtension(); break;
      case kGroupStartCode: reader.Flush(25 + 2); break;  // time_code, closed_gop, broken_link
      case kPictureStartCode: ParsePictureHeader(); break;
      case kSequenceErrorCode: return MPEG2IMXCODEC_ERROR_IN_SEQUENCE;
      default: break;  // user data, and the reserved and system codes
    }
  }
  return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
}

// Handles a sequence header that follows the leading ones. The frame rate check accepts the code
// of either standard, whichever one the picture size selected.
void HeaderParser::ParseSequenceHeader() {
  ReadSequenceHeader();
  reader.Flush(1);  // load_non_intra_quantiser_matrix; the next search passes over the matrix
  streamHeadersSeen |= kSequenceHeaderSeen;
  Expect(streamFrameRateCode == kStandard525.frameRateCode ||
             streamFrameRateCode == kStandard625.frameRateCode,
         IMX_WARNING("Invalid Frame Rate Code "));
}

void HeaderParser::ParsePictureHeader() {
  Expect(reader.Read(10) == 0, IMX_WARNING("Invalid Temporal Reference value "));
  Expect(reader.Read(3) == kIntraPicture, IMX_WARNING("Invalid Picture Coding Type "));
  const uint32_t vbvDelay = reader.Read(16);
  Expect(vbvDelay == kStandard525.vbvDelay || vbvDelay == kStandard625.vbvDelay,
         IMX_WARNING("Invalid VBV Delay value "));
  while (reader.ReadFlag()) reader.Flush(8);  // extra_information_picture
}

// An extension that is unknown or only partly read needs no skipping, as the search in
// ParseHeaders moves on to the next start code.
void HeaderParser::ParseExtension() {
  switch (reader.Read(4)) {
    case kSequenceExtensionId: ParseSequenceExtension(); break;
    case kSequenceDisplayExtensionId: ParseSequenceDisplayExtension(); break;
    case kQuantMatrixExtensionId: ParseQuantMatrixExtension(); break;
    case kCopyrightExtensionId: ParseCopyrightExtension(); break;
    case kPictureCodingExtensionId: ParsePictureCodingExtension(); break;
    default: break;
  }
}

void HeaderParser::ParseSequenceExtension() {
  const SequenceOptions options = ReadSequenceExtension();
  streamHeadersSeen |= kSequenceExtensionSeen;
  Expect(streamProfileAndLevel == kProfile422AtMainLevel,
         IMX_WARNING("Unsupported Profile Level Indication "));
  Expect(!options.progressiveSequence,
         IMX_WARNING("Sequence is progressive, only interlaced are supported "));
  Expect(options.bitRateExtension == 0, IMX_WARNING("Invalid Bit Rate Extension "));
  Expect(options.chromaFormat == kChromaFormat422, IMX_WARNING("Invalid Chroma Format "));
}

void HeaderParser::ParseSequenceDisplayExtension() {
  auto& display = streamDisplayInfo;
  display.videoFormat = reader.Read(3);
  display.colourDescription = reader.ReadFlag();
  // Without a colour description, the three fields keep what they held before.
  if (display.colourDescription) {
    display.colourPrimaries = reader.Read(8);
    display.transferCharacteristics = reader.Read(8);
    display.matrixCoefficients = reader.Read(8);
  }
  display.displayHorizontalSize = reader.Read(14);
  reader.Flush(1);  // marker_bit
  display.displayVerticalSize = reader.Read(14);
}

void HeaderParser::ParseQuantMatrixExtension() {
  streamLoadIntraMatrix = reader.ReadFlag();
  if (streamLoadIntraMatrix) {
    // A luma matrix serves chroma too until a chroma matrix arrives. Luma is therefore handled
    // first: the other order would overwrite a chroma matrix loaded by the same extension.
    lumaIntraMatrix = chromaIntraMatrix = ReadMatrix();
    idctLumaMatrix = InIdctOrder(lumaIntraMatrix);
  }
  SkipMatrixIfLoaded();

  streamLoadChromaMatrix = reader.ReadFlag();
  if (streamLoadChromaMatrix) {
    chromaIntraMatrix = ReadMatrix();
    idctChromaMatrix = InIdctOrder(chromaIntraMatrix);
    chromaMatrixLoaded = true;
  }
  reader.Flush(1);  // load_chroma_non_intra_quantiser_matrix
}

void HeaderParser::ParseCopyrightExtension() {
  reader.Flush(1 + 8 + 1 + 7);     // copyright_flag, its identifier, original_or_copy, reserved
  reader.Flush(3 + 20 + 22 + 22);  // the number, in three parts behind marker bits
}

// The fields are read in stream order and compared, but none is stored, so an unexpected value
// changes no later decoding step. Each read sits in the argument of Expect and so consumes its
// bits even when no sink is set; moving one behind a condition would shift all the fields after
// it.
void HeaderParser::ParsePictureCodingExtension() {
  reader.Flush(4 * 4);  // f_code
  Expect(reader.Read(2) == kIntraDcPrecision, IMX_WARNING("Invalid Intra DC Precision value "),
         kErrorLevel);
  Expect(reader.Read(2) == kFramePicture, IMX_WARNING("Invalid Picture Structure value"));
  Expect(reader.ReadFlag(), IMX_WARNING("Invalid Top Field First value "));
  Expect(!reader.ReadFlag(), IMX_WARNING("Invalid Frame Pred Frame DCT value "));
  reader.Flush(1);  // concealment_motion_vectors
  Expect(reader.ReadFlag(), IMX_WARNING("Invalid Q Scale Type value "));
  Expect(reader.ReadFlag(), IMX_WARNING("Invalid value "));  // intra_vlc_format
  Expect(!reader.ReadFlag(), IMX_WARNING("Invalid Alternate Scan value "));
  Expect(!reader.ReadFlag(), IMX_WARNING("Invalid Repeat First Field value "));
  reader.Flush(1);  // chroma_420_type
  Expect(!reader.ReadFlag(), IMX_WARNING("Invalid Progressive Frame value "));
  if (reader.ReadFlag()) reader.Flush(20);  // the composite display fields
}

// As far as the intra matrix, which goes into the portable form alone.
void HeaderParser::ReadSequenceHeader() {
  horizontalSize = reader.Read(12);
  verticalSize = reader.Read(12);
  streamAspectRatio = reader.Read(4);
  streamFrameRateCode = reader.Read(4);
  streamBitRateValue = reader.Read(18);
  reader.Flush(1 + 10 + 1);  // marker_bit, vbv_buffer_size_value, constrained_parameters_flag
  streamLoadIntraMatrix = reader.ReadFlag();
  lumaIntraMatrix = streamLoadIntraMatrix ? ReadMatrix() : kDefaultMatrixInScanOrder;
  chromaIntraMatrix = lumaIntraMatrix;
}

// Must follow ReadSequenceHeader, which supplies the low 12 bits of both sizes, the bit rate value
// and the frame rate code used here.
HeaderParser::SequenceOptions HeaderParser::ReadSequenceExtension() {
  SequenceOptions options{};
  streamProfileAndLevel = reader.Read(8);
  streamImxProfile |= streamProfileAndLevel == kProfile422AtMainLevel;
  options.progressiveSequence = reader.ReadFlag();
  options.chromaFormat = reader.Read(2);
  // The extension holds the two bits above the header's twelve: 0 leaves a width of 720 as it is,
  // and 1 would make it 4,096 + 720 = 4,816.
  horizontalSize = reader.Read(2) << 12 | (horizontalSize & 0xFFF);
  verticalSize = reader.Read(2) << 12 | (verticalSize & 0xFFF);
  options.bitRateExtension = reader.Read(12);
  reader.Flush(1 + 8 + 1);  // marker_bit, vbv_buffer_size_extension, low_delay
  streamFrameRateExtN = reader.Read(2);
  streamFrameRateExtD = reader.Read(5);

  // The value counts units of 400 bits per second, so 125,000 stands for 50,000,000.
  streamBitRate = streamBitRateValue * 400.0;
  // Both extension fields are stored one less than their meaning, so the divisor is at least 1.
  // Code 4 with both at 0 gives 30000/1001, about 29.97.
  streamFrameRate =
      FrameRateTable[streamFrameRateCode] * (streamFrameRateExtN + 1) / (streamFrameRateExtD + 1);
  return options;
}

IntraMatrix HeaderParser::ReadMatrix() {
  IntraMatrix matrix{};
  for (uint8_t& weight : matrix) weight = reader.Read(8);
  return matrix;
}

void HeaderParser::SkipMatrixIfLoaded() {
  if (reader.ReadFlag()) reader.Flush(8 * kBlockEntries);
}

// Only reports and never changes the parser, so a stream decodes the same with or without a sink.
void HeaderParser::Expect(bool conforms, const char* warning, uint32_t level, int line) const {
  // A field beyond the end of the frame says nothing of the stream.
  if (conforms || debugSink == nullptr || reader.RanOut()) return;
  debugSink->Print(level, warning, kDecoderFileName, line);
}

// The searches only move forward, so the headers must come in this order: sequence header,
// sequence extension, group, picture, picture coding extension.
int32_t ProbeStream(std::span<const uint8_t> bytes) {
  BitReader reader(bytes);
  const auto found = [](int32_t result) { return result == MPEG2IMXCODEC_SUCCESSFUL; };

  if (!found(reader.FindStartCode(kSequenceHeaderCode)) ||
      !found(reader.FindExtension(kSequenceExtensionId)) || reader.BytesLeft() < 2) {
    return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
  }
  // The identifier and the profile and level take 12 bits together, hence the two bytes asked for
  // above. FindExtension has left the identifier unread, so it forms the upper four bits.
  if (reader.Peek(4 + 8) != (kSequenceExtensionId << 8 | kProfile422AtMainLevel)) {
    return MPEG2IMXCODEC_ERROR_NON_IMX_FORMAT;
  }
  if (!found(reader.FindStartCode(kGroupStartCode)) ||
      !found(reader.FindStartCode(kPictureStartCode))) {
    return MPEG2IMXCODEC_ERROR_IN_BITSTREAM;
  }
  return reader.FindExtension(kPictureCodingExtensionId);
}

}  // namespace imx
