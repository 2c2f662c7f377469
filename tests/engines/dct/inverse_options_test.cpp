// What surrounds the inverse transform: checks, block kinds, input orders and direct placement.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/engines/dct/inverse_runner.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

using Blocks = std::vector<Block>;

// Checks what surrounds the inverse transform's arithmetic: return codes, the matrix each block
// kind selects, input orders, flag values and where direct output lands. A test describes its call
// in a Call, whose Run makes a new engine, initialises it and transforms. Many expected values
// come from a second run that should reach the same samples by a simpler path. CheckPlacement does
// so for planes: it runs to plain blocks, then rebuilds the picture from them with CellOf and
// LineStart. RandomBlocks seeds from count and high, so equal arguments repeat the same blocks.
Blocks RandomBlocks(size_t count, int low, int high) {
  Random random(count + high);
  Blocks blocks(count);
  for (Block& block : blocks) random.Fill(block, low, high);
  return blocks;
}

TEST(InverseDct, RefusedCallsWriteNothing) {
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    const auto dct = engine.create();
    const Block input{};
    std::array<uint16_t, kBlockEntries> output{};
    Call call;
    const BlockKind* kinds = call.kinds.data();
    // Before Init the answer is -1 even though the pointers are null as well, so the missing Init
    // takes precedence over the -2 for bad arguments.
    EXPECT_EQ(dct->Transform(nullptr, nullptr, 1, nullptr, nullptr), -1);

    dct->Init(call);
    EXPECT_EQ(dct->Transform(nullptr, output.data(), 1, kinds, &call.placement), -2);
    EXPECT_EQ(dct->Transform(input.data(), nullptr, 1, kinds, &call.placement), -2);
    EXPECT_EQ(dct->Transform(input.data(), output.data(), 1, nullptr, &call.placement), -2);
    // Without a placement the reduced-size engines refuse even a call for zero blocks, while the
    // full-size ones have nothing to do and report 0 blocks.
    EXPECT_EQ(dct->Transform(input.data(), output.data(), 0, kinds, nullptr),
              engine.reduced ? -2 : 0);
    // The qualified name bypasses virtual dispatch and runs the base class's own Transform.
    EXPECT_EQ(dct->CInverseDCT::Transform(input.data(), output.data(), 1, kinds, nullptr), 1);

    call.outputMode = 1;
    dct->Init(call);
    EXPECT_EQ(dct->Transform(input.data(), output.data(), 1, kinds, nullptr), -2);
    // No Weigh has been called, so dequantising has no matrix to use. Init still accepts this, as
    // Run expects, and the refusal comes from Transform.
    call.dequantise = true;
    EXPECT_EQ(call.Run(engine, input.data(), output.data(), 1), -2);
    EXPECT_EQ(output, decltype(output){});
  }
}

TEST(InverseDct, KindsChooseTheMatrixAndRepeatForEachMacroblock) {
  const Blocks input = RandomBlocks(16, -9, 9);
  const Block luma = Flat(3), chroma = Flat(7);
  for (const Engine& engine : kEngines) {
    Call call;
    call.Weigh(luma).chromaMatrix = chroma.data();
    call.kinds = {kLuma, kSkipped, kCb, kLuma, kCr, kCr, kSkipped, BlockKind{9}};
    call.outputMode = 2;  // counts as 0, as a blocksPerCall of 0 counts as 8
    // Starting from a copy of the input lets the engine work in place, so a skipped block that is
    // left alone still holds its coefficients.
    Blocks output = input;
    ASSERT_EQ(call.Run(engine, output.data(), output.data(), 16), 0);

    for (int n = 0; n < 16; ++n) {
      const BlockKind kind = call.kinds[n % 8];
      Call single;
      // Any kind other than kLuma, the unknown 9 included, is expected to use the chroma matrix.
      // Weigh sets both matrices alike here, so the reference run does not depend on that choice.
      single.Weigh(kind == kLuma ? luma : chroma).kinds[0] = kind == kLuma ? kLuma : kCb;
      Block expected = input[n];
      // The portable full-size engines do not skip: they transform a kSkipped block with the
      // chroma matrix. The other six leave it as it was.
      if (kind != kSkipped || !(engine.simd || engine.reduced)) {
        single.Run(engine, input[n].data(), expected.data(), 1);
      }
      EXPECT_EQ(output[n], expected) << engine.name << ", block " << n;
    }
  }
}

TEST(InverseDct, FullSizeSimdEnginesReadBlocksPerCallKinds) {
  const Block one = Flat(1);
  for (const Engine& engine : {kOptFull8, kOptFull10}) {
    Call call;
    call.Weigh(one).blocksPerCall = 4;
    call.kinds[1] = kSkipped;
    Blocks blocks(16);
    call.Run(engine, blocks.data(), blocks.data(), 16);
    // An all-zero block becomes mid-level, 8192 = 512 * 16, so 0 marks a block that was skipped.
    // Kinds repeating every four skip blocks 1, 5, 9 and 13; repeating every eight would transform
    // 5 and 13.
    for (int n = 0; n < 16; ++n) EXPECT_EQ(blocks[n], Flat(n % 4 == 1 ? 0 : 8192)) << n;
  }
}

TEST(InverseDct, AFirstKindOfFourGivesEveryBlockTheLumaMatrix) {
  const Block luma = Flat(64), chroma{};
  Call call;
  call.Weigh(luma).chromaMatrix = chroma.data();
  call.kinds[0] = BlockKind{4};
  Blocks blocks(8, Block{10});
  call.Run(kOptFull10, blocks.data(), blocks.data(), 8);
  // A first coefficient of 10 with weight 64 raises mid-level 512 to 522, kept in sixteenths.
  // Blocks 4 to 7 would stay at 512 * 16 if their own kinds chose the all-zero chroma matrix.
  EXPECT_EQ(blocks, Blocks(8, Flat(522 * 16)));
}

TEST(InverseDct, EveryInputOrderGivesTheSamePicture) {
  const Block levels = RandomBlocks(1, -20, 20)[0], weights = RandomBlocks(1, 1, 9)[0];
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    const bool tenBit = engine.bitDepth == 10;
    const bool takesSixteenths = engine.create == kOptFull8.create;
    Block plain, matrix;
    for (int i = 0; i < kBlockEntries; ++i) {
      // Level 3 with weight 5 gives a plain coefficient of 15, or 240 for kOptFull8. The matrix
      // entry is 40 for 10-bit engines, 80 for 8-bit SIMD and 5 for 8-bit portable, and all must
      // lead to the same picture.
      plain[i] = levels[i] * weights[i] * (takesSixteenths ? 16 : 1);
      matrix[i] = weights[i] * (tenBit ? 8 : engine.simd ? 16 : 1);
    }
    Call call;
    call.kinds[0] = kCb;  // which reads all 64
    const Block expected = call.Run(engine, Reordered(plain, BitReverse6Table));

    call.rowOrderInput = true;
    EXPECT_EQ(call.Run(engine, plain), expected);
    call.placement.fieldDct = true;
    // With fieldDct set, all reduced-size engines but kOptSmall8 disregard rowOrderInput, so they
    // still need the bit-reversed order. Only 16 entries are compared, which is one 4 by 4 block
    // at half size.
    const bool ignoresRowOrder = engine.reduced && (tenBit || !engine.simd);
    const Block field =
        call.Run(engine, ignoresRowOrder ? Reordered(plain, BitReverse6Table) : plain);
    EXPECT_TRUE(std::equal(field.begin(), field.begin() + 16, expected.begin()));
    call.placement.fieldDct = false;
    call.rowOrderInput = 0;

    // When dequantising, the order depends on the engine: zigzag for 10-bit, bit-reversed for
    // 8-bit SIMD, raster for 8-bit portable. Only SIMD engines want the matrix reordered along
    // with the levels.
    const CoefficientOrder& order = tenBit ? InverseZigZagTable : BitReverse6Table;
    if (engine.simd) matrix = Reordered(matrix, order);
    EXPECT_EQ(
        call.Weigh(matrix).Run(engine, engine.simd || tenBit ? Reordered(levels, order) : levels),
        expected);
  }
}

TEST(InverseDct, MismatchControlTogglesTheLastCoefficientOfAnEvenSum) {
  const Block one = Flat(1);
  Call plain, controlled;
  controlled.Weigh(one).mismatchControl = true;
  for (const Block& block : RandomBlocks(40, -200, 200)) {
    int sum = 0;
    for (int16_t value : block) sum += value;
    Block toggled = block;
    // This engine's coefficients are in sixteenths, so one unit is 16. A sum of 40 counts as 2,
    // which is even, and toggles the last entry; -20 counts as 1 and changes nothing. Taking the
    // absolute value first makes both signs round alike.
    if (std::abs(sum) / 16 % 2 == 0) toggled.back() ^= 16;
    EXPECT_EQ(controlled.Run(kOptFull8, block), plain.Run(kOptFull8, toggled));
  }
}

// A flag of 2 or more acts as 0 where an engine looks for 1, and as 1 where it looks for not 0.
TEST(InverseDct, EachEngineReadsAFlagAsItsOwnRuleSays) {
  using Flag = uint32_t DctParams_t::*;
  // Weights start at 2 because a weight of 1 could make dequantising look like no dequantising. A
  // weight of 16 stands for one in the 8-bit SIMD engines, as the matrix scale in the input order
  // test shows.
  const Block weights = RandomBlocks(1, 2, 9)[0], sixteens = Flat(16);
  const struct {
    const char* name;
    Flag flag;
    const Block* matrix;                           // dequantise first, with these weights
    std::vector<std::pair<Engine, bool>> engines;  // true: not 0 is enough
  } cases[] = {
      {"dequantise",
       &DctParams_t::dequantise,
       &weights,
       {{kBaseFull8, false},
        {kOptFull8, false},
        {kBaseFull10, false},
        {kOptFull10, false},
        {kBaseSmall8, false},
        {kOptSmall8, false},
        {kBaseSmall10, false},
        {kOptSmall10, false}}},
      {"rowOrderInput",
       &DctParams_t::rowOrderInput,
       nullptr,
       {{kBaseFull8, true},
        {kOptFull8, false},
        {kBaseFull10, false},
        {kOptFull10, false},
        {kBaseSmall8, true},
        {kOptSmall8, true},
        {kBaseSmall10, true},
        {kOptSmall10, true}}},
      {"permuteInput", &DctParams_t::permuteInput, nullptr, {{kOptFull8, false}}},
      {"permuteInput",
       &DctParams_t::permuteInput,
       &sixteens,
       {{kOptFull8, false}, {kOptSmall8, false}}},
      {"saturate", &DctParams_t::saturate, nullptr, {{kOptFull8, false}}},
      {"saturate", &DctParams_t::saturate, &sixteens, {{kOptFull8, false}, {kOptSmall8, false}}},
      {"mismatchControl", &DctParams_t::mismatchControl, nullptr, {{kOptFull8, false}}},
      {"mismatchControl", &DctParams_t::mismatchControl, &sixteens, {{kOptFull8, false}}},
      {"useFieldOrder",
       &DctParams_t::useFieldOrder,
       &weights,
       {{kBaseSmall8, true}, {kOptSmall8, true}, {kBaseSmall10, true}, {kOptSmall10, true}}},
  };
  const Blocks input = RandomBlocks(8, -40, 40);
  for (const auto& [name, flag, matrix, engines] : cases) {
    for (const auto& [engine, anyNonZero] : engines) {
      SCOPED_TRACE(testing::Message() << name << ", " << engine.name);
      Call call;
      if (matrix) call.Weigh(*matrix);
      call.kinds = {kCb, kCb, kCb, kCb, kCb, kCb, kCb, kCb};  // which read all 64
      // Structured bindings could not be captured before C++20, so init-captures rename flag and
      // engine. Each run alters its own copy of the call, and nothing carries over to the next
      // value.
      const auto run = [&, flag = flag, &engine = engine](uint32_t value) {
        Call with = call;
        with.*flag = value;
        Blocks output(8);
        EXPECT_EQ(with.Run(engine, input.data(), output.data(), 8), 0);
        return output;
      };
      const Blocks off = run(0), on = run(1);
      // If the flag had no effect on this input, matching either result below would prove nothing,
      // so the test stops here.
      ASSERT_NE(off, on);
      // Both even and odd values appear, so an engine that looked only at the lowest bit would be
      // caught by one or the other.
      for (const uint32_t value : {2u, 3u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(run(value), anyNonZero ? on : off) << value;
      }
    }
  }
}

TEST(InverseDct, WithoutFieldOrderAFrameBlockKeepsBothFields) {
  const Block input = RandomBlocks(1, -40, 40)[0];
  for (const Engine& engine : {kBaseSmall8, kOptSmall8, kBaseSmall10, kOptSmall10}) {
    Call frame, field;
    frame.useFieldOrder = false;
    field.placement.fieldDct = true;
    const Block half = field.Run(engine, input);
    EXPECT_EQ(frame.Run(engine, input), half) << engine.name;

    frame.resolution = DF_Resolution_t::kQuarter;
    const Block quarter = frame.Run(engine, input);
    for (int i = 0; i < 8; ++i) {
      // Each quarter-size sample averages two neighbours on a line of one field and the same two
      // in the other field, 16 entries on. For i = 5, y is 2, x is 1 and from is 10, so entry 3
      // averages entries 10, 11, 26 and 27.
      const int y = i / 2, x = i % 2, from = 4 * y + 2 * x;
      EXPECT_EQ(quarter[y % 2 * 8 + y / 2 * 2 + x],
                (half[from] + half[from + 1] + half[from + 16] + half[from + 17]) / 4);
    }
  }
}

// Direct placement.

// Where the blocks lie: the plane, and the column and row in it, counted in blocks.
struct Cell {
  int plane, column, row;
};

// Luma blocks form a 2 by 2 square or, in a strip, a row of four. Chroma pairs lie one above the
// other, or side by side in a strip. Only kOptFull8 lets kinds[5] decide whether the chroma blocks
// alternate between planes: block 5 then moves from the second place of one plane to the first of
// the other.
Cell CellOf(const Engine& engine, const Call& call, int block) {
  const bool strip = call.placement.stripLayout;
  if (block < 4) return strip ? Cell{0, block, 0} : Cell{0, block % 2, block / 2};
  int plane = (block - 4) / 2, index = block % 2;
  if (engine.create == kOptFull8.create && call.kinds[5] == kCr) std::swap(plane, index);
  if (engine.bitDepth == 10 || (engine.reduced && strip)) plane = 1 - plane;
  return strip ? Cell{1 + plane, index, 0} : Cell{1 + plane, 0, index};
}

// The entry that holds the start of a line in the block buffer.
int LineStart(const Engine& engine, int size, bool fieldDct, int y) {
  if (size == 8 || !fieldDct) return size * y;
  if (size == 4) return y % 2 * 16 + y / 2 * 4;
  return engine.simd ? y / 2 * 8 + y % 2 * 2 : y % 2 * 8 + y / 2 * 2;
}

// The macroblock goes to the lower right of the picture, where one step too far shows.
void CheckPlacement(const Engine& engine, Call call, int divisor) {
  // A strip takes no notice of fieldDct, so the reference run clears it there and the direct run
  // keeps it.
  const bool strip = call.placement.stripLayout, fields = call.placement.fieldDct && !strip;
  const Blocks input = RandomBlocks(8, -60, 60);
  Blocks blocks(8);
  call.resolution = static_cast<DF_Resolution_t>(divisor);
  Call toBlocks = call;
  toBlocks.placement.fieldDct = fields;
  toBlocks.Run(engine, input.data(), blocks.data(), 8);

  const int size = 8 / divisor, width = 48 / divisor, bytes = engine.reduced ? 1 : 2;
  const int height = (strip ? 1 : 2) * size, left = width - (strip ? 4 : 2) * size;
  call.outputMode = 1;
  call.outputPitch = {static_cast<uint32_t>(height * divisor), 48};
  // The offset is counted differently: the 10-bit reduced-size engines take it in samples, the
  // others take twice that. At half size without a strip, left is 24 - 8 = 16, passed as 16 or 32.
  call.placement.lumaOffset = engine.reduced && engine.bitDepth == 10 ? left : 2 * left;
  GuardedBuffer picture(2 * width * height * bytes, 2, 0);
  ASSERT_EQ(call.Run(engine, input.data(), picture.Data(), 8), 0);

  std::vector<uint8_t> expected(picture.Size());
  for (int block = 0; block < 8; ++block) {
    const auto [plane, column, row] = CellOf(engine, call, block);
    const int shift = plane == 0 ? 0 : 1;
    // Chroma planes have half the width and the full height. For a 48 by 16 picture, plane 1
    // starts at sample 768 and plane 2 at 1152.
    const int origin = (plane == 0 ? 0 : (plane + 1) * width / 2 * height) + (left >> shift);
    const bool evenBytes = engine.create == kOptSmall10.create && size == 2 && block < 4 && !fields;
    for (int y = 0; y < (fields && engine.reduced ? 2 : 1) * size; ++y) {
      // Full-size field blocks interleave: row 0 fills the even lines and row 1 the odd ones. A
      // reduced-size field block spans the whole macroblock height, so row drops out and the later
      // block of a column overwrites the earlier.
      const int line = !fields ? row * size + y : engine.reduced ? y : 2 * y + row;
      for (int x = 0; x < size; ++x) {
        const int entry = blocks[block][LineStart(engine, size, fields, y) + x];
        const int at = bytes * (origin + line * (width >> shift) + column * size + x);
        // Reduced sizes store one byte and full size two, low byte first. An entry of 8352 becomes
        // 130 as a byte, or 522 as the bytes 10 and 2. The shift binds before the mask.
        expected[at] = engine.reduced ? entry >> 6 & (evenBytes ? ~1 : ~0) : entry >> 4;
        if (!engine.reduced) expected[at + 1] = entry >> 12;
      }
    }
  }
  EXPECT_EQ(picture.Copy(), expected);
}

TEST(InverseDct, DirectPlacementPutsTheSameSamplesInPlanes) {
  for (const Engine& engine : kEngines) {
    for (int layout = 0; layout < 8; ++layout) {
      SCOPED_TRACE(testing::Message() << engine.name << ", layout " << layout);
      Call call;
      call.placement = {.stripLayout = (layout & 1) != 0, .fieldDct = (layout & 2) != 0};
      // Layout bit 4 makes the chroma kinds alternate, and for reduced-size engines it also
      // selects quarter size instead of half.
      if (layout & 4) std::swap(call.kinds[5], call.kinds[6]);
      CheckPlacement(engine, call, !engine.reduced ? 1 : layout & 4 ? 4 : 2);
    }
  }
}

// The full-size engines read the placement only to place blocks directly; the reduced-size ones
// read fieldDct whatever they do. The decoder's options take kernels of their own.
TEST(InverseDct, EveryEngineReadsAPlacementFlagAsNotZero) {
  const struct {
    const char* name;
    uint32_t BlockPlacement_t::*member;
  } flags[] = {{"stripLayout", &BlockPlacement_t::stripLayout},
               {"fieldDct", &BlockPlacement_t::fieldDct}};
  const Blocks input = RandomBlocks(8, -60, 60);
  const Block weights = RandomBlocks(1, 1, 9)[0];
  for (const Engine& engine : kEngines) {
    for (const auto& flag : flags) {
      for (const uint32_t outputMode : {0u, 1u}) {
        for (const bool dequantises : {false, true}) {
          SCOPED_TRACE(testing::Message() << engine.name << ", " << flag.name << ", output mode "
                                          << outputMode << ", dequantising " << dequantises);
          Call call;
          if (dequantises) call.Weigh(weights);
          call.outputMode = outputMode;
          call.outputPitch = {16, 48};  // lines, and luma samples a line
          const auto run = [&](uint32_t value) {
            Call with = call;
            // The dot binds tighter than the pointer-to-member operator, so this selects the
            // member of with.placement that flag.member points to.
            with.placement.*flag.member = value;
            // Room for the planes of a full-size macroblock, or for its eight blocks.
            std::vector<uint16_t> output(3 * 48 * 16, kUnwritten);
            EXPECT_EQ(with.Run(engine, input.data(), output.data(), 8), 0);
            return output;
          };
          const auto set = run(1);
          const bool reads =
              outputMode == 1 || (engine.reduced && flag.member == &BlockPlacement_t::fieldDct);
          // This works both ways: a flag that is read must change some entry, and one that is not
          // read must change none. Entries left unwritten hold the same filler in every run.
          EXPECT_EQ(run(0) != set, reads);
          for (const uint32_t value : {2u, 0x80u, 0xFFFFFFFFu}) {
            EXPECT_EQ(run(value), set) << value;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace imx::test
