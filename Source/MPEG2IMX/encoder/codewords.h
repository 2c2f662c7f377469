// The codes of a macroblock as words that are ready for the bit writer, and the tables of them.
#pragma once

#include <array>
#include <cstdint>

#include "Source/MPEG2IMX/code_tables.h"
#include "Source/MPEG2IMX/frame_format.h"

namespace imx {

// The length, at most 24, in the top byte; the code right-aligned below it.
using Codeword = uint32_t;
inline constexpr int kCodewordLengthShift = 24;

constexpr Codeword MakeCodeword(uint32_t length, uint32_t bits) {
  return length << kCodewordLengthShift | bits;
}
constexpr int LengthOf(Codeword word) { return word >> kCodewordLengthShift; }
constexpr uint32_t BitsOf(Codeword word) { return word & ((1 << kCodewordLengthShift) - 1); }

// A code followed by `length` more bits.
constexpr Codeword Followed(VariableLengthCode code, uint32_t length, uint32_t bits) {
  return MakeCodeword(code.length + length, uint32_t{code.bits} << length | bits);
}

inline constexpr Codeword kEndOfBlockWord = Followed(kEndOfBlock, 0, 0);

// The codewords of one macroblock. The first word counts the words, itself included.
using CodewordList = std::array<Codeword, 1 + kBlocksPerMacroblock*(kBlockEntries + 1)>;

// By increment, from 1.
extern const std::array<Codeword, kMbColumns + 1> MacroblockAddressIncrementCodeTable;

// A table that is indexed by a DC differential, -2048 to 2047.
template <class Entry>
struct DcTable {
  static constexpr int kCentre = 2048;
  constexpr Entry operator[](int differential) const { return entries[kCentre + differential]; }
  std::array<Entry, 2 * kCentre> entries;
};

extern const DcTable<Codeword> LumaDcCodeTable;
extern const DcTable<Codeword> ChromaDcCodeTable;
extern const DcTable<uint8_t> LumaDcLengthTable;
extern const DcTable<uint8_t> ChromaDcLengthTable;

inline int LumaDcSizeBits(int differential) { return LengthOf(LumaDcCodeTable[differential]); }

// From this magnitude on, a level is an escape whatever its run. The two AC tables have a row of
// 64 runs for each level up to it, so that no look-up needs a test for escapes.
inline constexpr int kEscapeLevel = 41;

// By (level + kEscapeLevel) x 64 + run. An escape ends in its level, so adding the excess to the
// word for +-kEscapeLevel gives the word for a level beyond.
using AcCodes = std::array<Codeword, (2 * kEscapeLevel + 1) * kBlockEntries>;
extern const AcCodes AcCodeTable;

// By magnitude x 64 + run. A zero costs nothing.
using AcLengths = std::array<uint8_t, (kEscapeLevel + 1) * kBlockEntries>;
extern const AcLengths AcLengthTable;

}  // namespace imx
