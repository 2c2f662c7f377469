// The syntax of a macroblock's eight blocks as an automaton that runs without a branch.
//
// Its state is a code table and a cursor. A step looks the next bits up in the table, and finds
// there how many to consume, two levels, how far to move the cursor before storing each, and the
// table for the next step. Short codes thus go two to a step and long ones take two steps. A step
// with less to store stores a zero: where the next level is about to go, or in a spare entry.
#pragma once

#include <array>
#include <cstdint>

#include "engines/blocks.h"

namespace imx {

struct LevelAutomaton {
  static constexpr int kMaxStepBits = 12;

  // The index of a table's first step. Tables are so placed that the low six bits of that index are
  // also the shift that leaves the table's share of a 64-bit window.
  using Table = uint16_t;
  static constexpr Table kNextBlock = UINT16_MAX;

  struct alignas(8) Step {
    uint8_t length;
    uint8_t firstAdvance;
    uint8_t secondAdvance;
    int8_t firstLevel;
    int16_t secondLevel;
    Table next;
  };

  // A cursor is kBlockStride x the block + the scan position of the last level stored. The end of
  // the block adds kBlockEnded; a run or a forbidden code may leave it beyond position 63.
  using Cursor = uint16_t;
  static constexpr Cursor kBlockStride = 256;
  static constexpr Cursor kBlockEnded = 128;
  static constexpr Cursor kFinished = kBlocksPerMacroblock * kBlockStride;
  static constexpr Cursor kFailed = kFinished + kBlockEntries;

  // Where stores go that belong to no coefficient: just after the macroblock.
  static constexpr uint16_t kSpareEntry = kMacroblockEntries;

  // By cursor: the entry of the macroblock that it stands for;
  std::array<uint16_t, kFailed + kBlockStride> entry;
  // the cursor from which the next step moves on, which is the same one inside a block;
  std::array<Cursor, kFailed + kBlockStride> resume;
  // and the table that kNextBlock means there. It lies above every table that a step names, so the
  // lesser of the two is the next table.
  std::array<Table, kFailed + kBlockStride> nextBlock;

  Table start;
  Table idle;  // consumes nothing; a macroblock ends here
  std::array<Step, 16384> steps;
};

// Where the automaton stores a block's DC coefficient, it stores the differential.
extern const LevelAutomaton SimdDecoderVlcTables;

}  // namespace imx
