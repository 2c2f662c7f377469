/*
 * Expands the variable-length code tables at compile time into words that hold a whole code and
 * its length, so that a differential, a run with its level or an address increment takes one
 * look-up. The DC and AC length tables are derived from the codeword tables, which keeps counting
 * and writing in step. An index without a code keeps a zero word, of length 0.
 */
#include "Source/MPEG2IMX/encoder/codewords.h"

#include <bit>

namespace imx {
namespace {

constexpr DcTable<Codeword> MakeDcCodes(const DcSizeCodes& sizeCodes) {
  DcTable<Codeword> table{};
  for (uint32_t magnitude = 0; magnitude < table.kCentre; ++magnitude) {
    const uint32_t size = std::bit_width(magnitude);
    // A negative differential is sent as its magnitude with the bits inverted: 5 has size 3 and
    // gives 101, while -5 gives 7 - 5 = 2, or 010.
    const uint32_t complement = (1 << size) - 1 - magnitude;
    table.entries[table.kCentre - magnitude] = Followed(sizeCodes[size], size, complement);
    table.entries[table.kCentre + magnitude] = Followed(sizeCodes[size], size, magnitude);
  }
  return table;
}

constexpr DcTable<uint8_t> LengthsOf(const DcTable<Codeword>& codes) {
  DcTable<uint8_t> table{};
  for (size_t i = 0; i < table.entries.size(); ++i) table.entries[i] = LengthOf(codes.entries[i]);
  return table;
}

constexpr int AcIndex(int level, int run) { return (level + kEscapeLevel) * kBlockEntries + run; }

}  // namespace

constexpr std::array<Codeword, kMbColumns + 1> MacroblockAddressIncrementCodeTable = [] {
  constexpr int kEscapeStep = AddressIncrementCodeTable.size();
  std::array<Codeword, kMbColumns + 1> table{};
  for (int increment = 1; increment <= kMbColumns; ++increment) {
    // Taking 1 off first keeps increment kEscapeStep on the last plain code; the next one is the
    // escape and the code for 1.
    const VariableLengthCode code = AddressIncrementCodeTable[(increment - 1) % kEscapeStep];
    table[increment] = increment > kEscapeStep ? Followed(kMacroblockEscape, code.length, code.bits)
                                               : MakeCodeword(code.length, code.bits);
  }
  return table;
}();

constexpr DcTable<Codeword> LumaDcCodeTable = MakeDcCodes(LumaDcSizeCodeTable);
constexpr DcTable<Codeword> ChromaDcCodeTable = MakeDcCodes(ChromaDcSizeCodeTable);
constexpr DcTable<uint8_t> LumaDcLengthTable = LengthsOf(LumaDcCodeTable);
constexpr DcTable<uint8_t> ChromaDcLengthTable = LengthsOf(ChromaDcCodeTable);

constexpr AcCodes AcCodeTable = [] {
  AcCodes table{};
  for (int level = -kEscapeLevel; level <= kEscapeLevel; ++level) {
    const uint32_t levelBits = level & ((1 << kEscapeLevelBits) - 1);
    for (int run = 0; run < kBlockEntries && level != 0; ++run) {
      table[AcIndex(level, run)] = Followed(kCoefficientEscape, kEscapeRunBits + kEscapeLevelBits,
                                            run << kEscapeLevelBits | levelBits);
    }
  }
  // Has to follow the escapes: a pair with a code of its own replaces the escape, and the last bit
  // is the sign.
  for (const auto& [run, level, code] : CoefficientCodeTable) {
    table[AcIndex(level, run)] = Followed(code, 1, 0);
    table[AcIndex(-level, run)] = Followed(code, 1, 1);
  }
  return table;
}();

constexpr AcLengths AcLengthTable = [] {
  AcLengths table{};
  // Starts at the row of level 0, since the sign does not change a length.
  for (size_t i = 0; i < table.size(); ++i) table[i] = LengthOf(AcCodeTable[AcIndex(0, 0) + i]);
  return table;
}();

}  // namespace imx
