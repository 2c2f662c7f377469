// What makes an MPEG-2 stream an IMX frame: its start codes, the two video standards, the three
// bit rates with their quantiser matrices, and the sizes that follow from them.
//
// A frame is one intra-coded, interlaced 4:2:2 picture that repeats every header, makes each
// macroblock a slice of its own, and is padded with zeros to a fixed size.
#pragma once

#include <array>
#include <cstdint>

#include "engines/blocks.h"
#include "platform/format_records.h"

namespace imx {

// ISO/IEC 13818-2 Table 6-1, with the prefix 00 00 01.
enum StartCode : uint32_t {
  kPictureStartCode = 0x100,
  kFirstSliceStartCode = 0x101,  // of macroblock row 0
  kLastSliceStartCode = 0x1AF,
  kUserDataStartCode = 0x1B2,
  kSequenceHeaderCode = 0x1B3,
  kSequenceErrorCode = 0x1B4,
  kExtensionStartCode = 0x1B5,
  kSequenceEndCode = 0x1B7,
  kGroupStartCode = 0x1B8,
};

// Table 6-2: the four bits after kExtensionStartCode.
enum ExtensionId : uint32_t {
  kSequenceExtensionId = 1,
  kSequenceDisplayExtensionId = 2,
  kQuantMatrixExtensionId = 3,
  kCopyrightExtensionId = 4,
  kPictureCodingExtensionId = 8,
};

// Header values that every frame shares.
inline constexpr uint32_t kProfile422AtMainLevel = 0x85;
inline constexpr uint32_t kChromaFormat422 = 2;
inline constexpr uint32_t kAspectRatio4x3 = 2;
inline constexpr uint32_t kVbvBufferSizeValue = 124;  // x 16,384 bits
inline constexpr uint32_t kIntraPicture = 1;
inline constexpr uint32_t kFramePicture = 3;
inline constexpr uint32_t kIntraDcPrecision = 2;  // 10 bits

inline constexpr int kCodedWidth = 720;
inline constexpr int kMbColumns = kCodedWidth / kMacroblockSize;

// A macroblock's blocks are Y0 Y1 Y2 Y3 Cb0 Cr0 Cb1 Cr1; its components are 0 = Y, 1 = Cb, 2 = Cr.
inline constexpr int kLumaBlocks = 4;
inline constexpr int kLumaComponent = 0;
constexpr int ComponentOf(int block) {
  return block < kLumaBlocks ? kLumaComponent : 1 + block % 2;
}

struct VideoStandard {
  DF_SignalStandard_t signalStandard;
  int codedHeight;
  uint32_t frameRateCode;
  uint32_t vbvDelay;      // the frame period, in ticks of 90 kHz
  int32_t overheadBytes;  // of a frame, set aside for everything but the blocks' codes

  constexpr int MbRows() const { return codedHeight / kMacroblockSize; }
  constexpr int Macroblocks() const { return MbRows() * kMbColumns; }
};

inline constexpr VideoStandard kStandard525{DF_SignalStandard_t::k525, 512, 4, 3003, 13'096};
inline constexpr VideoStandard kStandard625{DF_SignalStandard_t::k625, 608, 3, 3600, 15'493};
inline constexpr int kMaxMacroblocks = kStandard625.Macroblocks();

// Null for a standard that IMX lacks.
constexpr const VideoStandard* FindVideoStandard(DF_SignalStandard_t standard) {
  if (standard == DF_SignalStandard_t::k525) return &kStandard525;
  return standard == DF_SignalStandard_t::k625 ? &kStandard625 : nullptr;
}

// In zig-zag order, as a sequence header carries it. One matrix serves luma and chroma.
using IntraMatrix = std::array<uint8_t, kBlockEntries>;

// clang-format off
inline constexpr IntraMatrix IntraMatrix50 = {
    32, 16, 16, 19, 16, 16, 17, 17,
    17, 17, 17, 19, 19, 19, 19, 22,
    20, 22, 19, 19, 17, 19, 19, 22,
    20, 19, 23, 23, 31, 29, 25, 25,
    25, 17, 19, 16, 17, 19, 20, 26,
    28, 28, 29, 35, 25, 25, 26, 20,
    19, 22, 22, 28, 31, 33, 31, 35,
    29, 25, 31, 32, 36, 35, 28, 45};

inline constexpr IntraMatrix IntraMatrix30 = {
    32, 16, 16, 19, 16, 16, 17, 18,
    18, 18, 18, 19, 19, 19, 19, 22,
    21, 23, 20, 20, 18, 20, 20, 23,
    22, 21, 26, 26, 34, 33, 28, 28,
    29, 20, 22, 19, 21, 23, 25, 32,
    35, 35, 37, 45, 32, 33, 35, 28,
    26, 30, 31, 39, 44, 49, 45, 52,
    44, 38, 48, 51, 58, 57, 45, 75};
// clang-format on

enum class BitRateIndex : int32_t { kNone = 0, k50 = 1, k40 = 2, k30 = 3 };

struct BitRate {
  BitRateIndex index;
  uint32_t compressionId;  // by which the host knows the format
  uint32_t bitRateValue;   // x 400 bit/s
  IntraMatrix matrix;
};

inline constexpr BitRate kBitRate50{BitRateIndex::k50, kCompressionIdImx50, 125'000, IntraMatrix50};
inline constexpr BitRate kBitRate40{BitRateIndex::k40, kCompressionIdImx40, 100'000, IntraMatrix50};
inline constexpr BitRate kBitRate30{BitRateIndex::k30, kCompressionIdImx30, 75'000, IntraMatrix30};
inline constexpr std::array BitRateTable = {&kBitRate50, &kBitRate40, &kBitRate30};

// The rate with the given value in a field, or null.
template <class Field>
constexpr const BitRate* FindBitRate(Field BitRate::*field, Field value) {
  for (const BitRate* rate : BitRateTable) {
    if (rate->*field == value) return rate;
  }
  return nullptr;
}

struct FrameBudget {
  int32_t frameSize = 0;   // bytes: the bit rate over one frame period
  int32_t bufferSize = 0;  // the same rounded up to 4 KiB, as frames are stored
  int32_t bitBudget = 0;   // for the DC, AC and end-of-block codes of the whole frame
  int32_t targetBits = 0;  // what the rate control aims at
};

constexpr FrameBudget BudgetOf(const VideoStandard& standard, const BitRate& rate) {
  constexpr int32_t kPage = 4096;
  const int64_t bytesPerSecond = int64_t{rate.bitRateValue} * 400 / 8;
  const auto frameSize = static_cast<int32_t>(bytesPerSecond * standard.vbvDelay / 90'000);
  const int32_t bitBudget = (frameSize - standard.overheadBytes) * 8;
  return {frameSize, (frameSize + kPage - 1) / kPage * kPage, bitBudget,
          static_cast<int32_t>(bitBudget * 0.99)};
}

}  // namespace imx
