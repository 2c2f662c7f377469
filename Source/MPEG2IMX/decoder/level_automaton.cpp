/*
 * Builds the constant step tables and cursor maps that the level decoder walks through. Build
 * first reserves a place for each table, since a step names its successor by index, then fills the
 * tables by decoding each window, and last maps the cursors, which needs the places of the DC and
 * idle tables. A code too long for one step is split: the first half names a second table, whose
 * step stores the level. A forbidden code drives the cursor off its block, from where the resume
 * map leads to kFailed.
 */
#include "Source/MPEG2IMX/decoder/level_automaton.h"

#include "Source/MPEG2IMX/decoder/header_parser.h"
#include "Source/MPEG2IMX/decoder/slice_syntax.h"

namespace imx {
namespace {

// `stepFor` gets each index at the top of a 32-bit window.
template <class StepFor>
constexpr void FillTable(LevelAutomaton& automaton, LevelAutomaton::Table table, StepFor stepFor) {
  const int bits = 64 - table % 64;
  for (uint32_t i = 0; i < 1U << bits; ++i) automaton.steps[table + i] = stepFor(i << (32 - bits));
}

class AutomatonBuilder : LevelAutomaton {
 public:
  constexpr AutomatonBuilder() : LevelAutomaton{} {}

  constexpr LevelAutomaton Build() {
    PlaceTables();
    const auto fill = [this](Table table, auto stepFor) { FillTable(*this, table, stepFor); };
    fill(coefficients, [&](uint32_t window) { return CoefficientStep(window); });
    fill(longCodes, [&](uint32_t window) { return SecondHalf(0, kLongCodeZeros, window); });
    fill(escapeLevels, [&](uint32_t window) {
      return SecondHalf(kCoefficientEscape.bits << kEscapeRunBits, kEscapeHeadBits, window);
    });
    for (int size = kShortestSplitDcSize; size < std::ssize(differentials); ++size) {
      fill(differentials[size], [&](uint32_t window) { return DifferentialStep(0, size, window); });
    }
    fill(lumaDc, [&](uint32_t window) { return DcStep(DecoderVlcTables.lumaDcSize, window); });
    fill(chromaDc, [&](uint32_t window) { return DcStep(DecoderVlcTables.chromaDcSize, window); });
    fill(idle, [&](uint32_t) { return OneLevel(0, 0, 0, idle); });
    MapCursors();
    return *this;
  }

 private:
  // Every code too long for one step, but for the escape, begins with so many zeros.
  static constexpr int kLongCodeZeros = 7;
  static constexpr int kLongCodeBits = CoefficientLookup::kIndexBits + 1 - kLongCodeZeros;
  static constexpr int kEscapeHeadBits = kEscapeLength - kEscapeLevelBits;
  // Smaller differentials fit one look-up together with their size.
  static constexpr int kShortestSplitDcSize = 6;

  // Those that kNextBlock may stand for come last.
  constexpr void PlaceTables() {
    coefficients = Reserve(kMaxStepBits);
    longCodes = Reserve(kLongCodeBits);
    escapeLevels = Reserve(kEscapeLevelBits);
    for (int size = kShortestSplitDcSize; size < std::ssize(differentials); ++size) {
      differentials[size] = Reserve(size);
    }
    // idle must lie lower than both DC tables: after a forbidden code a step names idle, and the
    // lesser of that and the block's nextBlock entry has to remain idle.
    idle = Reserve(1);
    lumaDc = start = Reserve(DcSizeLookup::kIndexBits);
    chromaDc = Reserve(DcSizeLookup::kIndexBits);
  }

  // At the next free index whose low six bits are 64 - bits.
  constexpr Table Reserve(int bits) {
    // With nothing used yet and 12 bits, first is 52 and used becomes 4148. The mask turns a
    // negative difference into the distance up to the next fitting index.
    const int first = used + ((64 - bits - used) & 63);
    used = first + (1 << bits);
    return first;
  }

  // A lone level goes into the second slot, which has 16 bits where the first has 8. The first
  // slot then stores a zero at the same entry, just before the level overwrites it.
  static constexpr Step OneLevel(uint8_t length, uint8_t advance, int16_t level, Table next) {
    return {length, advance, 0, 0, level, next};
  }

  constexpr Step DcStep(const DcSizeLookup& sizes, uint32_t window) const {
    const auto [size, length] = sizes[window >> (32 - DcSizeLookup::kIndexBits)];
    if (size >= kShortestSplitDcSize) return OneLevel(length, 0, 0, differentials[size]);
    return DifferentialStep(length, size, window);
  }

  constexpr Step DifferentialStep(int bitsBefore, int size, uint32_t window) const {
    const uint32_t bits = size == 0 ? 0 : window << bitsBefore >> (32 - size);
    return OneLevel(bitsBefore + size, 0, DcDifferential(bits, size), coefficients);
  }

  constexpr Step CoefficientStep(uint32_t window) const {
    if (window >> (32 - kLongCodeZeros) == 0) return OneLevel(kLongCodeZeros, 1, 0, longCodes);
    if (window >> (32 - kCoefficientEscape.length) == kCoefficientEscape.bits) {
      const uint32_t run = window << kCoefficientEscape.length >> (32 - kEscapeRunBits);
      return OneLevel(kEscapeHeadBits, run + 1, 0, escapeLevels);
    }
    const RunLevel first = DecodeRunLevel(window);
    if (first.level == 0) return OneLevel(first.length, kBlockEnded, 0, kNextBlock);

    Step step = OneLevel(first.length, first.run + 1, first.level, coefficients);
    const RunLevel second = DecodeRunLevel(window << first.length);
    // Below its 12 real bits the window is all zeros. Codes of 5 and 7 bits pair up, but after one
    // of 6 bits a 7-bit code would end in the padding, so it waits for the next step.
    if (second.length == 0 || first.length + second.length > kMaxStepBits) return step;
    step.length += second.length;
    step.firstLevel = first.level;
    step.secondLevel = second.level;
    // If the first run has already passed position 63, the 128 added for a block end gives 192 or
    // more, which resume maps to kFailed and not to the next block.
    step.secondAdvance = second.level != 0 ? second.run + 1 : kBlockEnded;
    step.next = second.level != 0 ? coefficients : kNextBlock;
    return step;
  }

  // The rest of a code that began with `head`, whose step has moved the cursor on by one and by any
  // run in the head.
  constexpr Step SecondHalf(uint32_t head, int headBits, uint32_t window) const {
    const RunLevel code = DecodeRunLevel(head << (32 - headBits) | window >> headBits);
    // Moving on by 64 takes the cursor past position 63 from anywhere in the block, so the next
    // step resumes at kFailed.
    if (code.length == 0) return OneLevel(0, kBlockEntries, 0, idle);
    return OneLevel(code.length - headBits, code.run, code.level, coefficients);
  }

  constexpr void MapCursors() {
    entry.fill(kSpareEntry);
    resume.fill(kFailed);
    nextBlock.fill(idle);
    resume[kFinished] = kFinished;
    for (int block = 0; block < kBlocksPerMacroblock; ++block) {
      const int next = block + 1;
      for (int position = 0; position < kBlockEntries; ++position) {
        const int cursor = block * kBlockStride + position;
        entry[cursor] = block * kBlockEntries + ScanToIdctTable[position];
        resume[cursor] = cursor;
        // Position 10 of block 2 is cursor 522; its block end gives 650, which resumes at 768, the
        // start of block 3. After block 7 the result is 2048, kFinished, where idle steps stay
        // put.
        resume[cursor + kBlockEnded] = next * kBlockStride;
        if (next < kBlocksPerMacroblock) nextBlock[cursor] = next < kLumaBlocks ? lumaDc : chromaDc;
      }
    }
  }

  int used = 0;
  Table coefficients = 0;
  Table longCodes = 0;
  Table escapeLevels = 0;
  std::array<Table, LumaDcSizeCodeTable.size()> differentials{};  // by size
  Table lumaDc = 0;
  Table chromaDc = 0;
};

}  // namespace

constinit const LevelAutomaton SimdDecoderVlcTables = AutomatonBuilder().Build();

}  // namespace imx
