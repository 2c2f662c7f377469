// Macroblocks in memory: their 8 x 8 blocks, the order of the blocks, and the three buffers that
// pass between formatters, DCT engines and the codec engine.
#pragma once

#include <array>
#include <cstdint>

namespace imx {

inline constexpr int kBlockSize = 8;
inline constexpr int kBlockEntries = kBlockSize * kBlockSize;
inline constexpr int kMacroblockSize = 16;
inline constexpr int kBlocksPerMacroblock = 8;
inline constexpr int kMacroblockEntries = kBlocksPerMacroblock * kBlockEntries;
inline constexpr int kRgbMacroblockEntries = 12 * kBlockEntries;

// The order of a macroblock's blocks in a buffer. Any other value acts as kCbThenCr.
enum class BlockOrderCode : uint32_t {
  kCbThenCr = 0,        // Y0 Y1 Y2 Y3 Cb0 Cb1 Cr0 Cr1
  kUpperCrCbAlias = 1,  // as kUpperCrCb
  kUpperCrCb = 2,       // Y0 Y1 Cr0 Cb0: the upper half alone
  kCrThenCb = 3,        // Y0 Y1 Y2 Y3 Cr0 Cr1 Cb0 Cb1
  kMpeg2 = 5,           // Y0 Y1 Y2 Y3 Cb0 Cr0 Cb1 Cr1
  kRgb = 7,             // R0 R1 G0 G1 B0 B1 R2 R3 G2 G3 B2 B3
  kUpperCbCr = 8,       // Y0 Y1 Cb0 Cr0: the upper half alone
};

// What a block is to its macroblock; the index into Formatter::blockOffsets. Blocks 0 and 1 of a
// full-resolution component are its upper left and right, 2 and 3 its lower left and right. With
// field DCT the upper blocks hold the first field and the lower blocks the second.
enum BlockRole : uint8_t {
  kY0,
  kY1,
  kY2,
  kY3,
  kCb0,
  kCb1,
  kCr0,
  kCr1,
  kR0,
  kR1,
  kR2,
  kR3,
  kG0,
  kG1,
  kG2,
  kG3,
  kB0,
  kB1,
  kB2,
  kB3,
  kBlockRoleCount
};

// Tells the inverse DCT which matrix a block takes, and where direct placement puts it.
enum class BlockKind : uint8_t { kSkipped = 0, kLuma = 1, kCb = 2, kCr = 3 };
using BlockKinds = std::array<BlockKind, kBlocksPerMacroblock>;

template <class Entry>
struct alignas(32) BlockBuffer : std::array<Entry, kMacroblockEntries> {};

// n-bit samples less 2^(n-1), in frame rows.
using SourceBlockBuffer = BlockBuffer<int16_t>;

// In zig-zag order out of the forward DCT; in bit-reversed order into the inverse DCT.
using CoefficientBlockBuffer = BlockBuffer<int16_t>;

// 8-bit samples x 64, which is 10-bit samples x 16. At half and quarter size a block holds rows
// of four or two samples from its first entry on.
using DecodedBlockBuffer = BlockBuffer<uint16_t>;

}  // namespace imx
