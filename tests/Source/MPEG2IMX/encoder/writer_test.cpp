// The bit writer, and everything that is written with it, against bits spelt out by hand.

#include <gtest/gtest.h>

#include <bitset>
#include <string>

#include "Source/MPEG2IMX/encoder/header_writer.h"
#include "Source/MPEG2IMX/encoder/slice_writer.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/random.h"

namespace imx {
namespace {

std::string Binary(uint64_t value, size_t length) {
  // Keeps the low `length` bits, most significant first, and drops anything above them. The length
  // may be at most 64.
  return std::bitset<64>(value).to_string().substr(64 - length);
}

std::string Spelt(std::string bits) {
  std::erase(bits, ' ');
  return bits;
}

// The bits that `write` puts into a buffer that held something else.
std::string Written(auto write) {
  const test::GuardedBuffer buffer(4096, 1);
  BitWriter writer(buffer.Data());
  write(writer);
  std::string bits;
  // One byte more than BytesWritten() is read to take in a last byte that is only partly filled.
  // The text is then cut to the exact number of bits.
  for (const uint8_t byte : buffer.Bytes().first(writer.BytesWritten() + 1)) {
    bits += Binary(byte, 8);
  }
  return bits.substr(0, writer.BitsWritten());
}

TEST(BitWriter, PutsFieldsOfAnyLengthAndAlignsWithZeros) {
  test::Random random;
  std::string expected;
  const std::string bits = Written([&](BitWriter& writer) {
    for (int field = 0; field < 500; ++field) {
      const int length = random.Between(1, 56);
      // The product wraps at 64 bits and its top `length` bits are kept, so the value always fits
      // its field. A length of at least 1 keeps the shift below 64, where it would be undefined.
      const uint64_t value = random.Between(1, 1 << 30) * 0x9E3779B97F4A7C15u >> (64 - length);
      writer.Put(value, length);
      expected += Binary(value, length);
      if (field % 7 != 0) continue;
      writer.Align();
      // Rounds up to whole bytes, so 13 bits become 16, and a length that is already aligned stays
      // as it is.
      expected.resize((expected.size() + 7) / 8 * 8, '0');
    }
  });
  EXPECT_EQ(bits, expected);
}

TEST(BitWriter, StuffsOnlyAStreamThatIsShort) {
  for (const int size : {1, 2, 20}) {
    const std::string bits = Written([&](BitWriter& writer) {
      writer.Put(0x1FF, 9);
      writer.StuffTo(size);
    });
    // Nine bits already occupy two bytes, so a target of 1 or 2 only completes the second byte
    // with 7 zeros. A target of 20 adds 151.
    EXPECT_EQ(bits, std::string(9, '1') + std::string(std::max(size, 2) * 8 - 9, '0'));
  }
}

TEST(HeaderWriter, WritesTheOptionalExtensions) {
  const std::string start = Binary(0x1B5, 32);
  std::string matrix;
  for (const uint8_t weight : IntraMatrix30) matrix += Binary(weight, 8);

  // After the identifier 0011 come four load flags, each followed by its matrix if it is set. The
  // second pointer belongs to the third flag, and the weights go out in array order.
  EXPECT_EQ(Written([](BitWriter& w) { WriteQuantMatrixExtension(w, nullptr, nullptr); }),
            start + "00110000");
  EXPECT_EQ(Written([](BitWriter& w) { WriteQuantMatrixExtension(w, nullptr, &IntraMatrix30); }),
            start + "0011001" + matrix + "0");
  EXPECT_EQ(Written([](BitWriter& w) { WriteSequenceDisplayExtension(w, kStandard625); }),
            start + "00100000" + Binary(720, 14) + "1" + Binary(608, 14));
  // All fields of the extension are zero. The 1 that ends each of the first three groups is a
  // marker bit, which keeps long runs of zeros from imitating a start code.
  EXPECT_EQ(Written(WriteCopyrightExtension),
            start + "0100" + Binary(1, 18) + Binary(1, 21) + Binary(1, 23) + Binary(0, 22));
}

// The slice as both sets of writers give it.
std::string Slice(int row, int column, int scale, int previousScale, const LevelBuffer& levels) {
  // One path codes the levels while writing, and the other builds a codeword list first and writes
  // it in one call. Both start from the same previousScale, and each use of this helper checks
  // that their bits are identical.
  const std::string fromLevels = Written([&](BitWriter& writer) {
    SliceWriter slices(writer, previousScale);
    slices.WriteSliceHeader(row, scale);
    slices.WriteMacroblockHeader(column, scale);
    slices.WriteBlockCodes(levels);
  });
  CodewordList list;
  BuildMacroblockCodewords(levels, list);
  EXPECT_EQ(Written([&](BitWriter& writer) {
              SliceWriter(writer, previousScale).WriteSliceCodewords(row, column, scale, list);
            }),
            fromLevels);
  return fromLevels;
}

TEST(SliceWriter, WritesHeadersAndPredictsEachComponent) {
  // Eight empty blocks: a DC difference of size 0 is 100 for luma and 00 for chroma, and 0110 ends
  // each block.
  const std::string flat = "100 0110 100 0110 100 0110 100 0110 00 0110 00 0110 00 0110 00 0110";
  EXPECT_EQ(Slice(1, 1, 1, 1, {}), Binary(0x101, 32) + Spelt("00001 0  1  1 0" + flat));
  // Column 34 is an address escape worth 33 followed by a 1. As the scale differs from the
  // previous one, the macroblock type is 01 instead of 1 and the scale code 01001 follows in the
  // macroblock too.
  EXPECT_EQ(Slice(2, 34, 10, 9, {}),
            Binary(0x102, 32) + Spelt("01001 0  00000001000 1  01 0 01001" + flat));

  LevelBuffer levels{};
  int block = 0;
  // Each DC is coded as the difference from the last one of its component, starting from 0. The
  // luma differences are 1, -1, -512 and 1023. Blocks 4 and 6 share one predictor, giving 3 and 0,
  // and blocks 5 and 7 another, giving -4 and 4. A negative difference is written as the low bits
  // of itself minus one, so -4 is 011.
  for (const int dc : {1, 0, -512, 511, 3, -4, 3, 0}) levels[block++ * kBlockEntries] = dc;
  EXPECT_EQ(Slice(38, 45, 112, 112, levels),
            Binary(0x126, 32) + Spelt("11111 0  00000001000 00001001  1 0"
                                      "00 1 0110  00 0 0110"
                                      "111111110 0111111111 0110  111111110 1111111111 0110"
                                      "10 11 0110  110 011 0110  00 0110  110 100 0110"));
  // The largest size: 9 bits of size code and 11 of difference.
  EXPECT_EQ(LumaDcSizeBits(-2047), 20);
}

TEST(SliceWriter, WritesTableCodesAndEscapes) {
  // A table code ends in its sign bit. Pairs outside the table, such as run 0 with level 41 or a
  // run of 32, use the escape 000001, then 6 bits of run and 12 of level in two's complement.
  const struct {
    int run;
    int level;
    const char* code;
  } cases[] = {
      {0, 1, "10 0"},
      {0, -1, "10 1"},
      {0, -40, "000000000010000 1"},
      {31, 1, "0000000000011011 0"},
      {0, 41, "000001 000000 000000101001"},
      {0, -42, "000001 000000 111111010110"},
      {2, 6, "000001 000010 000000000110"},
      {32, -1, "000001 100000 111111111111"},
      {62, 2047, "000001 111110 011111111111"},
      {62, -2047, "000001 111110 100000000001"},
  };
  for (const auto& [run, level, code] : cases) {
    LevelBuffer levels{};
    levels[1 + run] = level;
    const std::string expected = Spelt(std::string("100") + code + "0110");
    // The first 41 bits are the start code (32), the scale code and extra bit (6), and the
    // macroblock's address, type and DCT type (3).
    EXPECT_EQ(Slice(1, 1, 1, 1, levels).substr(41, expected.size()), expected)
        << run << " " << level;
  }
}

TEST(BlockCodes, EveryCounterAgreesWithWhatIsWritten) {
  test::Random random;
  for (int round = 0; round < 300; ++round) {
    // From nearly empty to full, and from ones to the largest levels.
    const int sparseness = round % 10 * (round % 10);
    const int largest = std::array{1, 3, 20, 60, 2047}[round / 10 % 5];
    LevelBuffer levels{};
    int maxLevel = 0;
    for (int entry = 0; entry < kMacroblockEntries; ++entry) {
      if (entry % kBlockEntries == 0) {
        levels[entry] = random.Between(-512, 511);
      } else if (random.Between(0, sparseness) == 0) {
        levels[entry] = random.Between(-largest, largest);
        // The DC takes no part in the maximum, however large it is.
        maxLevel = std::max(maxLevel, std::abs(levels[entry]));
      }
    }
    const int32_t bits = Slice(1, 1, 1, 1, levels).size() - 41;
    CodewordList list;
    EXPECT_EQ(BuildMacroblockCodewords(levels, list), bits);

    LevelBuffer dcOnly{};
    for (int entry = 0; entry < kMacroblockEntries; entry += kBlockEntries) {
      dcOnly[entry] = levels[entry];
    }
    for (const CodeSize& size : {CountMacroblockBits(levels), CountMacroblockBitsSimd(levels)}) {
      EXPECT_EQ(size.totalBits, bits);
      // FloorBits is the size that no scale can reduce: the DCs and the end of each block, as if
      // every AC level were zero.
      EXPECT_EQ(size.FloorBits(), BuildMacroblockCodewords(dcOnly, list));
      EXPECT_EQ(size.maxLevel, maxLevel);
    }
    // CountBlockBits leaves the DC to its caller, so a block with only a DC costs just the 4 bits
    // of its end code.
    EXPECT_EQ(CountBlockBits(dcOnly.data(), kLumaComponent, nullptr).totalBits, 4);
  }
}

}  // namespace
}  // namespace imx
