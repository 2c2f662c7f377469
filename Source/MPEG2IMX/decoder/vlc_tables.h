// The standard's code tables turned round for decoding: from the next bits to what they mean.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "Source/MPEG2IMX/code_tables.h"

namespace imx {

// Indexed by the next kBits bits of the stream. Where they begin no code, the length is 0.
template <class Symbol, int kBits>
struct CodeLookup : std::array<Symbol, size_t{1} << kBits> {
  static constexpr int kIndexBits = kBits;

  constexpr void Enter(VariableLengthCode code, Symbol symbol) {
    const int spareBits = kBits - code.length;
    symbol.length = code.length;
    std::fill_n(this->begin() + (code.bits << spareBits), 1 << spareBits, symbol);
  }
};

// The row of a code in its table.
struct NumberSymbol {
  uint8_t number = 0;
  uint8_t length = 0;
};

template <int kBits, size_t kCount>
constexpr auto MakeNumberLookup(const std::array<VariableLengthCode, kCount>& codes) {
  CodeLookup<NumberSymbol, kBits> lookup{};
  uint8_t number = 0;
  for (const VariableLengthCode code : codes) lookup.Enter(code, {number++});
  return lookup;
}

using DcSizeLookup = CodeLookup<NumberSymbol, 10>;

// The dct_dc_differential of `size` bits as a number (ISO/IEC 13818-2 7.2.1); 0 for size 0.
constexpr int32_t DcDifferential(uint32_t bits, int size) {
  const uint32_t range = 1U << size;
  return static_cast<int32_t>(2 * bits >= range ? bits : bits + 1 - range);
}

struct CoefficientSymbol {
  // In place of a run.
  static constexpr uint8_t kEndOfBlockRun = 64;
  static constexpr uint8_t kEscapeRun = 65;

  uint8_t run = 0;
  uint8_t level = 0;   // the magnitude
  uint8_t length = 0;  // without the sign bit
};

// A code has at most eight bits unless it begins with six zeros, and then at most ten more.
class CoefficientLookup {
 public:
  static constexpr int kIndexBits = 16;

  constexpr CoefficientLookup() {
    shortCodes.Enter(kEndOfBlock, {CoefficientSymbol::kEndOfBlockRun});
    shortCodes.Enter(kCoefficientEscape, {CoefficientSymbol::kEscapeRun});
    for (const RunLevelCode& row : CoefficientCodeTable) Enter(row);
    for (const RunLevelCode& row : ToleratedCoefficientCodeTable) Enter(row);
  }

  constexpr CoefficientSymbol operator[](uint32_t bits) const {
    return bits < longCodes.size() ? longCodes[bits] : shortCodes[bits >> 8];
  }

 private:
  constexpr void Enter(const RunLevelCode& row) {
    const CoefficientSymbol symbol{row.run, row.level, row.code.length};
    const int spareBits = kIndexBits - row.code.length;
    if (row.code.length <= shortCodes.kIndexBits) {
      shortCodes.Enter(row.code, symbol);
    } else {
      std::fill_n(longCodes.begin() + (row.code.bits << spareBits), 1 << spareBits, symbol);
    }
  }

  CodeLookup<CoefficientSymbol, 8> shortCodes{};
  std::array<CoefficientSymbol, 1024> longCodes{};
};

inline constexpr struct {
  CodeLookup<NumberSymbol, 11> addressIncrement = MakeNumberLookup<11>(AddressIncrementCodeTable);
  DcSizeLookup lumaDcSize = MakeNumberLookup<10>(LumaDcSizeCodeTable);
  DcSizeLookup chromaDcSize = MakeNumberLookup<10>(ChromaDcSizeCodeTable);
  CoefficientLookup coefficient;
} DecoderVlcTables;

}  // namespace imx
