// Both slice decoders, watched through what they hand to the inverse DCT.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Source/MPEG2IMX/decoder/decoder.h"
#include "Source/MPEG2IMX/decoder/level_decoder.h"
#include "Source/MPEG2IMX/decoder/slice_syntax.h"
#include "tests/Source/MPEG2IMX/decoder/stream_builder.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

using Macroblock = std::array<int16_t, kMacroblockEntries>;

// Stands in for the inverse DCT. Each call keeps a copy of the macroblock's coefficients and
// leaves the sample buffer alone, so a test sees exactly what a slice decoder handed over, in
// order. A nonzero `result` plays a failing transform.
struct RecordingIdct : CInverseDCT {
  int32_t Transform(const int16_t* coefficients, uint16_t*, uint16_t, const BlockKind*,
                    const BlockPlacement_t*) override {
    std::copy_n(coefficients, kMacroblockEntries, received.emplace_back().begin());
    // The new entry is already in `received`, so a size of 1 means the first macroblock since the
    // list was cleared. The matrices are copied then because `params` may hold other weights by
    // the end of the frame.
    if (received.size() == 1 && params.dequantise) {
      std::copy_n(params.lumaMatrix, 64, firstWeights[0].begin());
      std::copy_n(params.chromaMatrix, 64, firstWeights[1].begin());
    }
    return result;
  }

  std::vector<Macroblock> received;
  std::array<std::array<int16_t, 64>, 2> firstWeights{};  // luma and chroma, if it dequantises
  int32_t result = 0;
};

// Writes nothing, so the output buffer changes only when the decoder itself stores coefficients
// there.
struct IdleFormatter : CDCTOutputFormatter {
  int32_t WriteMacroblock(uint16_t*, void*, uintptr_t, uint32_t, MacroblockParams_t*) override {
    return result;
  }

  int32_t result = 0;
};

struct Rig {
  int32_t Decode(const StreamBuilder& stream, bool simdPath) {
    const RasterFormat_t format{.colorSpace = DF_ColorSpace_t::kYCbCr601,
                                .resolution = DF_Resolution_t::kFull,
                                .signalStandard = DF_SignalStandard_t::k525,
                                .componentType = DF_ComponentType_t::kUChar,
                                .bufferFieldOrder = DF_BufferFieldOrder_t::kInterleaved};
    const GuardedBuffer frame(stream.bytes);
    decoder.AllocateWorkArea();
    idct.received.clear();
    return decoder.DecodeFrame(frame.Bytes(), output.Data(),
                               {simdPath, format, {}, idct, formatter});
  }

  MPEG2IMXDecoder decoder{nullptr};
  RecordingIdct idct;
  IdleFormatter formatter;
  // Room for the coefficients of all 1440 macroblocks (32 rows of 45), which the coefficient
  // output needs.
  GuardedBuffer output{1440 * sizeof(Macroblock)};
};

// Writes eight random blocks, and gives their DC values and levels in scan order.
Macroblock PutRandomBlocks(StreamBuilder& stream, Random& random) {
  Macroblock levels{};
  std::array<int, 3> predictors{};
  for (int block = 0; block < 8; ++block) {
    // Blocks 0 to 3 share the luma predictor, 4 and 6 the second, 5 and 7 the third. They start at
    // zero, so each call must open a new slice.
    int& predictor = predictors[block < 4 ? 0 : 1 + block % 2];
    // The random shift makes small DC values as common as large ones, so that short and long DC
    // codes both occur.
    const int dc = random.Between(-1024, 1023) >> random.Between(0, 10);
    stream.Dc(block, dc - predictor);
    levels[64 * block] = predictor = dc;

    // One draw in thirteen ends the block, so blocks range from empty to nearly full.
    for (int position = 0; random.Between(0, 12) != 0;) {
      const int kind = random.Between(0, 9);
      // Kind 0 takes a tolerated code, 1 to 5 one of the first six rows, 6 to 8 any of 111 rows.
      // Kind 9 draws a row too, but writes an escape instead.
      const RunLevelCode& row = kind == 0
                                    ? ToleratedCoefficientCodeTable[random.Between(0, 9)]
                                    : CoefficientCodeTable[random.Between(0, kind < 6 ? 5 : 110)];
      const bool escape = kind == 9;
      const bool negative = random.Between(0, 1) != 0;
      const int run = escape ? random.Between(0, 62) : row.run;
      const int level = (escape ? random.Between(1, 2047) : row.level) * (negative ? -1 : 1);
      // The coefficient would land on position + run + 1, which may be 63 at most. From position
      // 60 a run of 2 reaches 63 and is kept, while a run of 3 is dropped and drawn again.
      if (position + run >= 63) continue;

      position += run + 1;
      levels[64 * block + position] = level;
      if (escape) {
        stream.Escape(run, level);
      } else {
        // The sign follows the code as one more bit, 1 for negative.
        stream.Put(row.code.bits << 1 | negative, row.code.length + 1);
      }
    }
    stream.Put(kEndOfBlock);
  }
  return levels;
}

// ISO/IEC 13818-2 7.4 for the matrix 16, 17, 18 and so on, but for the rounding and level shift.
Macroblock Dequantised(Macroblock levels, int scale, double rounding) {
  for (int block = 0; block < kMacroblockEntries; block += 64) {
    // DC is doubled, with neither weight nor scale, but it still counts in the parity sum below.
    int sum = levels[block] *= 2;
    for (int k = 1; k < 64; ++k) {
      const double exact = levels[block + k] * (16 + k) * scale / 16.0;
      // Conversion to int truncates towards zero, so `rounding` picks the rule. Level 1 at k = 1
      // with scale 10 gives 170 / 16 = 10.625, which becomes 11 with 0.5 and 10 with 0.
      sum += levels[block + k] =
          std::clamp<int>(exact + (exact < 0 ? -rounding : rounding), -2048, 2047);
    }
    // Mismatch control: an even sum flips the lowest bit of the last coefficient, 5 to 4 or 4 to
    // 5. An empty block thus gets a 1 there. The step cannot leave the range, since 2047 goes down
    // and -2048 goes up.
    if (sum % 2 == 0) levels[block + 63] += levels[block + 63] % 2 != 0 ? -1 : 1;
  }
  return levels;
}

// Moves each coefficient from its scan position to its place in `order` within the same block, and
// multiplies only the DC by `dcFactor`.
Macroblock Reordered(const Macroblock& inScanOrder, const CoefficientOrder& order,
                     int dcFactor = 1) {
  Macroblock reordered{};
  for (int i = 0; i < kMacroblockEntries; ++i) {
    reordered[i / 64 * 64 + order[i % 64]] = inScanOrder[i] * (i % 64 == 0 ? dcFactor : 1);
  }
  return reordered;
}

TEST(SliceDecoders, RecoverRandomBlocksExactly) {
  Random random;
  StreamBuilder stream;
  // Makes the weights 16, 17, 18 and so on, as `Dequantised` assumes.
  stream.departures["intra_matrix"] = 16;
  stream.Headers();
  std::vector<Macroblock> simd, portable, coefficients;
  for (int index = 0; index < 1440; ++index) {
    // Runs through scale codes 1 to 31. Every macroblock gets its own slice headers, so each can
    // have its own code and fresh DC predictors.
    const int code = 1 + index % 31;
    const int scale = NonLinearQuantiserScaleTable[code];
    stream.SliceHeaders(index / 45, code);
    const Macroblock levels = PutRandomBlocks(stream, random);
    // The SIMD path passes undequantised levels. Its DC weight is 1 and the weights are in
    // sixteenths, so a factor of 32 comes to the same doubling: 32 * 1 / 16 = 2.
    simd.push_back(Reordered(levels, ScanToIdctTable, 32));
    portable.push_back(Reordered(Dequantised(levels, scale, 0.5), ScanToIdctTable));
    // The coefficient output truncates where the portable path rounds, and uses zigzag places
    // instead of the transform's order.
    coefficients.push_back(Reordered(Dequantised(levels, scale, 0), ZigZagScanTable));
  }

  Rig rig;
  ASSERT_EQ(rig.Decode(stream, true), 0);
  EXPECT_TRUE(rig.idct.received == simd);
  ASSERT_EQ(rig.Decode(stream, false), 0);
  EXPECT_TRUE(rig.idct.received == portable);

  rig.decoder.coefficientOutput = true;
  ASSERT_EQ(rig.Decode(stream, true), 0);
  EXPECT_TRUE(std::ranges::equal(coefficients, std::span(rig.output.Data<Macroblock>(), 1440)));
}

// The blocks of a macroblock, one code at a time. False if they break the syntax.
bool ReadLevelsPlainly(BitReader& reader, Macroblock& levels) {
  std::array<int, 3> predictors{};
  for (int block = 0; block < 8; ++block) {
    // The stream holds differences, so the running predictor is itself the DC value.
    levels[64 * block] = predictors[ComponentOf(block)] +=
        block < 4 ? DecodeLumaDcDiff(reader) : DecodeChromaDcDiff(reader);
    for (int position = 0;;) {
      const auto [run, level, length] = DecodeRunLevel(reader.Peek(32));
      reader.Flush(length);
      // A level of 0 with a valid length is the end of the block. This must come before the
      // position check, or the end code would be counted as a coefficient.
      if (length != 0 && level == 0) break;
      // Length 0 means that no code matches. Otherwise the position moves past the run, and 64 or
      // more breaks the block.
      if (length == 0 || (position += run + 1) > 63) return false;
      levels[64 * block + position] = level;
    }
  }
  return true;
}

TEST(SliceDecoders, TheAutomatonReadsNoiseAsAPlainDecoderDoes) {
  Random random;
  int whole = 0;
  for (int round = 0; round < 2000; ++round) {
    const GuardedBuffer noise(random.Between(0, 600));
    random.Fill(noise.Bytes(), 0, 255);
    std::vector<SliceLevels> slices(random.Between(1, 7));
    // Positions count bits, so a slice starts somewhere in the first half of the noise. Slices may
    // overlap, and the noise may be empty.
    for (SliceLevels& slice : slices) slice.blocksAt = random.Between(0, 4 * noise.Size());
    DecodeLevels(noise.Bytes(), slices);

    for (const SliceLevels& slice : slices) {
      BitReader reader(noise.Bytes());
      reader.MoveTo(slice.blocksAt);
      Macroblock levels{};
      // Both decoders must agree on which slices are broken. Levels and end position are compared
      // only for whole ones.
      ASSERT_EQ(!slice.broken, ReadLevelsPlainly(reader, levels));
      if (slice.broken) continue;
      ++whole;
      ASSERT_EQ(slice.endAt, reader.Position());
      levels = Reordered(levels, ScanToIdctTable, 32);
      ASSERT_TRUE(std::equal(levels.begin(), levels.end(), slice.levels.begin()));
    }
  }
  // Guards against a run in which nearly all noise is rejected, which would leave the levels
  // hardly compared.
  EXPECT_GT(whole, 500);
}

// A slice whose first block holds these AC codes.
StreamPart WithCodes(const char* codes) {
  // The codes go between a zero DC difference and the end of block 0. Flat blocks from number 1 on
  // complete the macroblock, so only the codes can break it.
  return [codes](StreamBuilder& stream) {
    stream.SliceHeaders(3);
    stream.Dc(0, 0);
    stream.Bits(codes);
    stream.Put(kEndOfBlock);
    stream.FlatBlocks(1);
  };
}

// A slice of flat macroblocks, each after its own header bits.
StreamPart WithHeaders(std::vector<const char*> headers, int row = 3) {
  return [headers, row](StreamBuilder& stream) {
    // Start codes count rows from 0x101, so row 3 is 0x104.
    stream.Start(0x101 + row);
    for (const char* bits : headers) {
      stream.Bits(bits);
      stream.FlatBlocks();
    }
  };
}

// A macroblock whose last bit is the first of a start code, and a broken slice after that code.
void PutMacroblockIntoStartCode(StreamBuilder& stream) {
  WithHeaders({"00001 0  00011 10"})(stream);
  // With the macroblock's last bit, the seven zeros fill a byte, so the stream reads 00 00 01 04,
  // a slice of row 3. Its twelve zeros and 1111 match no coefficient code.
  stream.Bits("0000000 00000000 00000001 00000100  00001 0 1 10  100 000000000000 1111");
}

TEST(SliceDecoders, StopAtDamageAndPassOverOddities) {
  struct Outcome {
    int32_t result;
    size_t macroblocksOutput;
  };
  constexpr Outcome kWhole{0, 1440};
  // The part stands for `replaces` macroblocks from number 150 on, in row 3.
  const struct {
    const char* name;
    StreamPart part;
    // This path hands over macroblocks one by one: damage in number 150 leaves exactly the 150
    // before it.
    Outcome portable;
    // This path hands over whole rows of 45: number 150 lies in row 3, so damage there leaves 3 *
    // 45 = 135, and a gap found at the end leaves 31 * 45 = 1395.
    Outcome simd;
    // With 0 the part is a surplus macroblock, with 2 it takes the place of two grey ones.
    int replaces = 1;
  } kCases[] = {
      {"position 63", WithCodes("000001 111110 000000000001"), kWhole, kWhole},
      {"position 64", WithCodes("000001 111110 000000000001 100"), {-5, 150}, {-5, 135}},
      {"twelve zeros", WithCodes("000000000000 1111"), {-5, 150}, {-5, 135}},
      {"level 0", WithCodes("000001 000000 000000000000"), {-5, 150}, {-5, 135}},
      {"level -2048", WithCodes("000001 000000 100000000000"), {-5, 150}, {-5, 135}},
      {"extra information", WithHeaders({"00001 1 10000000 1 11111111 0  1 10"}), kWhole, kWhole},
      {"wrong address", WithHeaders({"00001 0  00000001000 00000001000 011 10"}), kWhole, kWhole},
      {"two in a slice", WithHeaders({"00001 0 1 10", "1 10"}), kWhole, {-3, 1395}, 2},
      {"into a start code", PutMacroblockIntoStartCode, {-5, 151}, kWhole},
      {"missing slice", [](StreamBuilder&) {}, {-3, 1439}, {-3, 1395}},
      {"46 in a row", WithHeaders({"00001 0 1 10"}), {-3, 180}, kWhole, 0},
      {"33 rows", WithHeaders({"00001 0 1 10"}, 9), {-3, 1350}, kWhole},
  };
  // Shared by all the cases, so whole frames are also decoded after failed ones.
  Rig rig;
  for (const auto& [name, part, portable, simd, replaces] : kCases) {
    StreamBuilder stream;
    stream.Headers();
    stream.GreySlices(0, 150);
    part(stream);
    stream.GreySlices(150 + replaces);
    for (const auto& [simdPath, expected] : {std::pair{false, portable}, {true, simd}}) {
      SCOPED_TRACE(name + std::string(simdPath ? ", SIMD" : ", portable"));
      EXPECT_EQ(rig.Decode(stream, simdPath), expected.result);
      EXPECT_EQ(rig.idct.received.size(), expected.macroblocksOutput);
    }
  }
}

TEST(SliceDecoders, EachReadsTheForbiddenMacroblockTypeInItsOwnWay) {
  // The second zero begins the portable path's first DC code; the SIMD path reads 00 as 01.
  for (const auto& [simdPath, type, dc] : {std::tuple{false, "0", 2}, {true, "00 0 00001", 32}}) {
    StreamBuilder stream;
    stream.Headers();
    stream.Start(0x101);
    // After the type come DC size code 00 (one bit), the bit 1 for a difference of +1, and the end
    // of block 0110. The DC of 1 arrives doubled as 2 on the portable path, and times 32 on the
    // SIMD path. The longer type also carries a DCT type bit and scale code 1.
    stream.Bits(std::string("00001 0  1") + type + "00 1  0110");
    stream.FlatBlocks(1);
    stream.GreySlices(1);
    Rig rig;
    ASSERT_EQ(rig.Decode(stream, simdPath), 0);
    EXPECT_EQ(rig.idct.received[0][0], dc);
  }
}

TEST(SliceDecoders, EachComponentIsWeightedByItsOwnMatrix) {
  // Matrices by their first weight, the others following on; 0 is none. The weights that the two
  // paths should use for luma and for chroma, and the quantiser_scale.
  const struct {
    const char* name;
    uint32_t leading, extensionLuma, extensionChroma, laterHeader;
    // First weights expected for luma and then chroma. A chroma matrix of its own wins; otherwise
    // chroma follows luma. Only the portable path takes up the later sequence header.
    std::array<uint32_t, 2> portable, simd;
    uint32_t macroblockScaleCode = 0;  // 0: the slice's scale code 4
    int scale = 4;
  } kCases[] = {
      {"both in an extension", 20, 40, 100, 0, {40, 100}, {40, 100}},
      {"luma in an extension", 20, 40, 0, 0, {40, 40}, {40, 40}},
      {"chroma in an extension", 20, 0, 100, 0, {20, 100}, {20, 100}},
      {"a later sequence header", 20, 0, 0, 60, {60, 60}, {20, 20}},
      {"a macroblock quantiser", 20, 0, 0, 0, {20, 20}, {20, 20}, 9, 10},
  };
  // Reverses the six bits of the raster place, so place 1 (000001) becomes 32 (100000). Working it
  // out here keeps the check independent of `ScanToIdctTable`.
  const auto inIdctOrder = [](int position) {
    int reversed = 0;
    for (int bit = 0; bit < 6; ++bit)
      reversed |= (ZigZagScanTable[position] >> bit & 1) << (5 - bit);
    return reversed;
  };

  for (const auto& [name, leading, luma, chroma, later, portable, simd, mbCode, scale] : kCases) {
    StreamBuilder stream;
    stream.departures["intra_matrix"] = leading;
    stream.Headers();
    if (later != 0) {
      stream.departures["intra_matrix"] = later;
      stream.SequenceHeaders();
    } else {
      stream.Extension(3);
      // The order is luma intra, luma non-intra, chroma intra, chroma non-intra. The non-intra
      // ones are left out.
      for (const uint32_t first : {luma, 0U, chroma, 0U}) stream.Matrix(first);
    }
    // Level 1 at scan position 1 of every block.
    stream.Start(0x101);
    stream.Put(4, 5);
    stream.Bits("0 1");  // no extra information, address increment 1
    // 1 is the plain intra type and 01 the one that brings its own scale code. The 0 after either
    // selects frame DCT.
    stream.Bits(mbCode != 0 ? "01 0" : "1 0");
    if (mbCode != 0) stream.Put(mbCode, 5);
    for (int block = 0; block < 8; ++block) {
      stream.Dc(block, 0);
      stream.Bits("10 0");
      stream.Put(kEndOfBlock);
    }
    stream.GreySlices(1);

    Rig rig;
    ASSERT_EQ(rig.Decode(stream, false), 0) << name;
    for (int block = 0; block < 8; ++block) {
      const uint32_t first = portable[block < 4 ? 0 : 1];
      // Scan position 1 has the weight after the first. For 40 and scale 4 that is (41 * 4 + 8) >>
      // 4 = 10, which is 10.25 rounded to nearest.
      EXPECT_EQ(rig.idct.received[0][64 * block + inIdctOrder(1)],
                static_cast<int>(((first + 1) * scale + 8) >> 4))
          << name << ", block " << block;
    }

    ASSERT_EQ(rig.Decode(stream, true), 0) << name;
    for (const int component : {0, 1}) {
      const auto& weights = rig.idct.firstWeights[component];
      // A DC weight of 1 keeps the quantiser scale out of the DC, which already has its factor of
      // 32.
      EXPECT_EQ(weights[0], 1) << name;
      for (int position = 1; position < 64; ++position) {
        // The scale is multiplied into the weights without dividing by 16: 41 * 4 = 164 for a
        // first weight of 40.
        ASSERT_EQ(weights[inIdctOrder(position)],
                  static_cast<int>((simd[component] + position) * scale))
            << name << ", component " << component << ", position " << position;
      }
    }
  }
}

TEST(SliceDecoders, DecodeAsIfTheImxValuesStoodWhereTheHeadersDepart) {
  const auto decode = [](const std::map<std::string, uint32_t>& departures, bool simdPath) {
    Random random;  // the same blocks each time
    StreamBuilder stream;
    stream.departures = departures;
    stream.Headers();
    for (int index = 0; index < 45; ++index) {
      // Varied codes expose a wrong scale table on the portable path, whose coefficients include
      // the scale: code 4 means 4 here, but 8 on the linear scale.
      stream.SliceHeaders(0, 1 + index % 31);
      PutRandomBlocks(stream, random);
    }
    // Fills rows 1 to 31, since a frame with missing macroblocks would be refused.
    stream.GreySlices(45);
    Rig rig;
    EXPECT_EQ(rig.Decode(stream, simdPath), 0);
    return rig.idct.received;
  };
  for (const bool simdPath : {false, true}) {
    // The baseline has no departures. Each case below changes one header field while the block
    // data stay the same.
    const std::vector<Macroblock> conforming = decode({}, simdPath);
    for (const auto& [field, value] :
         std::vector<std::pair<std::string, uint32_t>>{{"intra_dc_precision", 0},
                                                       {"intra_dc_precision", 3},
                                                       {"picture_structure", 1},
                                                       {"q_scale_type", 0},
                                                       {"intra_vlc_format", 0},
                                                       {"alternate_scan", 1},
                                                       {"progressive_frame", 1},
                                                       {"picture_coding_type", 2},
                                                       {"chroma_format", 1}}) {
      EXPECT_TRUE(decode({{field, value}}, simdPath) == conforming) << field << simdPath;
    }
  }
}

TEST(SliceDecoders, AFailingInverseDctOrFormatterFailsTheFrame) {
  StreamBuilder stream;
  stream.Headers();
  stream.GreySlices(0);
  for (const bool simdPath : {false, true}) {
    Rig rig;
    rig.idct.result = -2;
    // The frame's result is -15 whatever nonzero value the stage returned, here -2 from the
    // transform and 3 from the formatter.
    EXPECT_EQ(rig.Decode(stream, simdPath), -15);
    // Clears the first failure, so that the second can come only from the formatter.
    rig.idct.result = 0;
    rig.formatter.result = 3;
    EXPECT_EQ(rig.Decode(stream, simdPath), -15);
  }
}

}  // namespace
}  // namespace imx::test
