#include "Source/MPEG2IMX/encoder/header_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace imx {
namespace {

// The headers that are the same in all six formats.
namespace HeaderTemplate {

// 4:2:2 Profile at Main Level, interlaced, 4:2:2 sampling, low delay.
constexpr uint8_t kSequenceExtension[] = {0, 0, 1, 0xB5, 0x18, 0x54, 0x00, 0x01, 0x00, 0x80};

// Time code 0, an open group.
constexpr uint8_t kGopHeader[] = {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00};

// 10-bit DC, a frame picture with the top field first, a DCT type in each macroblock, the
// non-linear quantiser scale, Table B-15 and the zig-zag scan.
constexpr uint8_t kPictureCodingExtension[] = {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xFB, 0x98, 0x00};

constexpr auto UserDataTemplate = [] {
  constexpr std::string_view kText = "QUORWAVE SYSTEMS INC. CODEC          ";
  std::array<uint8_t, 4 + kText.size()> block{0, 0, 1, 0xB2};
  std::ranges::copy(kText, block.begin() + 4);
  return block;
}();

// By standard (525, then 625 lines) and within it by rate (30, 40, 50 Mb/s). Each is the frame
// period, whatever the rate.
constexpr std::array<uint16_t, 6> VbvDelayTable = {kStandard525.vbvDelay, kStandard525.vbvDelay,
                                                   kStandard525.vbvDelay, kStandard625.vbvDelay,
                                                   kStandard625.vbvDelay, kStandard625.vbvDelay};

}  // namespace HeaderTemplate

uint16_t VbvDelayOf(const VideoStandard& standard, const BitRate& rate) {
  const size_t standardCode = standard.signalStandard == DF_SignalStandard_t::k525 ? 0 : 1;
  const size_t bitRateCode =
      static_cast<size_t>(BitRateIndex::k30) - static_cast<size_t>(rate.index);
  return HeaderTemplate::VbvDelayTable[standardCode * 3 + bitRateCode];
}

void PutMarkerBit(BitWriter& writer) { writer.Put(1, 1); }

void StartExtension(BitWriter& writer, ExtensionId id) {
  writer.PutStartCode(kExtensionStartCode);
  writer.Put(id, 4);
}

// An intra matrix behind its load flag, and the cleared flag of its non-intra companion.
void PutMatrixPair(BitWriter& writer, const IntraMatrix* matrix) {
  writer.Put(matrix != nullptr, 1);
  if (matrix) {
    for (const uint8_t weight : *matrix) writer.Put(weight, 8);
  }
  writer.Put(0, 1);
}

}  // namespace

void WriteFrameHeaders(BitWriter& writer, const VideoStandard& standard, const BitRate& rate) {
  WriteSequenceHeader(writer, standard, rate);
  WriteGopHeader(writer);
  WritePictureHeader(writer, standard, rate);
  WriteUserData(writer, HeaderTemplate::UserDataTemplate);
}

void WriteSequenceHeader(BitWriter& writer, const VideoStandard& standard, const BitRate& rate) {
  writer.PutStartCode(kSequenceHeaderCode);
  writer.Put(kCodedWidth, 12);
  writer.Put(standard.codedHeight, 12);
  writer.Put(kAspectRatio4x3, 4);
  writer.Put(standard.frameRateCode, 4);
  writer.Put(rate.bitRateValue, 18);
  PutMarkerBit(writer);
  writer.Put(kVbvBufferSizeValue, 10);
  writer.Put(0, 1);  // constrained_parameters_flag
  PutMatrixPair(writer, &rate.matrix);
  writer.PutBytes(HeaderTemplate::kSequenceExtension);
}

void WriteGopHeader(BitWriter& writer) { writer.PutBytes(HeaderTemplate::kGopHeader); }

void WritePictureHeader(BitWriter& writer, const VideoStandard& standard, const BitRate& rate) {
  writer.PutStartCode(kPictureStartCode);
  writer.Put(0, 10);  // temporal_reference
  writer.Put(kIntraPicture, 3);
  writer.Put(VbvDelayOf(standard, rate), 16);
  writer.Put(0, 1);  // extra_bit_picture
  writer.PutBytes(HeaderTemplate::kPictureCodingExtension);
}

void WriteUserData(BitWriter& writer, std::span<const uint8_t> data) { writer.PutBytes(data); }

void WriteSequenceDisplayExtension(BitWriter& writer, const VideoStandard& standard) {
  constexpr uint32_t kComponentVideo = 0;
  StartExtension(writer, kSequenceDisplayExtensionId);
  writer.Put(kComponentVideo, 3);
  writer.Put(0, 1);  // colour_description
  writer.Put(kCodedWidth, 14);
  PutMarkerBit(writer);
  writer.Put(standard.codedHeight, 14);
}

void WriteQuantMatrixExtension(BitWriter& writer, const IntraMatrix* lumaMatrix,
                               const IntraMatrix* chromaMatrix) {
  StartExtension(writer, kQuantMatrixExtensionId);
  PutMatrixPair(writer, lumaMatrix);
  PutMatrixPair(writer, chromaMatrix);
}

void WriteCopyrightExtension(BitWriter& writer) {
  StartExtension(writer, kCopyrightExtensionId);
  writer.Put(0, 1 + 8 + 1 + 7);  // copyright_flag, its identifier, original_or_copy, reserved
  for (const uint32_t numberBits : {20, 22, 22}) {
    PutMarkerBit(writer);
    writer.Put(0, numberBits);
  }
}

}  // namespace imx
