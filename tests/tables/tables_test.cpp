/*
 * Holds the lookup tables and the packed row size to expected values written out as plain numbers.
 * The raster table is checked in two steps: first its contents, word by word and in order, then
 * the lookup, which must lead a row's key back to that same row and turn sample keys without a row
 * away. The error and sample rate tables are checked by position, since there the index determines
 * the key.
 */
#include <gtest/gtest.h>

#include <bit>
#include <iterator>

#include "tables/audio_sample_rates.h"
#include "tables/engine_results.h"
#include "tables/raster_info.h"

namespace imx {
namespace {

using Words = std::array<int32_t, 10>;

// Takes plain numbers, so that a test can ask for values that no row holds.
const RasterInfo_t* Find(int32_t standard, int32_t resolution, int32_t order) {
  return FindRasterInfo(DF_SignalStandard_t{standard}, DF_Resolution_t{resolution},
                        DF_BufferFieldOrder_t{order});
}

TEST(RasterInfo, HoldsEveryRowInItsPlace) {
  // Words one, five and six are the standard, the resolution and the field order. Rows are not
  // sorted by key: row 18 has field order 512, row 20 has 128. Heights are not always a plain
  // division: at resolution 4, standard 2 has 120, though 486 / 4 is 121.5.
  const std::pair<size_t, Words> rows[] = {
      {0, {2, 2, 243, 720, 1, 1, 1, 5, 21, 283}},
      {1, {2, 2, 243, 720, 1, 2, 1, 5, 21, 283}},
      {2, {2, 2, 243, 720, 1, 4, 1, 5, 21, 283}},
      {3, {2, 2, 243, 720, 1, 8, 1, 5, 21, 283}},
      {4, {2, 2, 243, 720, 1, 16, 1, 5, 21, 283}},
      {5, {2, 2, 243, 720, 1, 32, 1, 5, 21, 283}},
      {6, {2, 1, 486, 720, 1, 64, 1, 10, 41, 0}},
      {7, {2, 1, 486, 720, 1, 128, 1, 10, 41, 0}},
      {8, {2, 1, 486, 720, 1, 256, 1, 10, 41, 0}},
      {9, {2, 1, 243, 720, 1, 512, 1, 5, 41, 0}},
      {10, {2, 1, 243, 720, 1, 1024, 1, 5, 41, 0}},
      {11, {8, 2, 288, 720, 1, 1, 1, 8, 23, 336}},
      {12, {8, 2, 288, 720, 1, 2, 1, 8, 23, 336}},
      {13, {8, 2, 288, 720, 1, 4, 1, 8, 23, 336}},
      {14, {8, 2, 288, 720, 1, 8, 1, 8, 23, 336}},
      {15, {8, 2, 288, 720, 1, 16, 1, 8, 23, 336}},
      {16, {8, 2, 288, 720, 1, 32, 1, 8, 23, 336}},
      {17, {8, 1, 576, 720, 1, 64, 1, 16, 45, 0}},
      {18, {8, 1, 288, 720, 1, 512, 1, 8, 45, 0}},
      {19, {8, 1, 288, 720, 1, 1024, 1, 8, 45, 0}},
      {20, {8, 1, 576, 720, 1, 128, 1, 16, 45, 0}},
      {21, {8, 1, 576, 720, 1, 256, 1, 16, 45, 0}},
      {22, {32, 2, 540, 1920, 1, 1, 0, 0, 21, 584}},
      {23, {32, 2, 540, 1920, 1, 4, 0, 0, 21, 584}},
      {24, {32, 2, 540, 1920, 1, 8, 0, 0, 21, 584}},
      {25, {32, 1, 540, 1920, 1, 16, 0, 0, 21, 584}},
      {26, {32, 1, 540, 1920, 1, 32, 0, 0, 21, 584}},
      {27, {64, 1, 1080, 1920, 1, 64, 0, 0, 42, 0}},
      {28, {64, 1, 540, 1920, 1, 512, 0, 0, 42, 0}},
      {29, {64, 1, 540, 1920, 1, 1024, 0, 0, 42, 0}},
      {30, {64, 1, 1080, 1920, 1, 128, 0, 0, 42, 0}},
      {31, {64, 1, 1080, 1920, 1, 256, 0, 0, 42, 0}},
      {32, {128, 1, 720, 1280, 1, 64, 0, 0, 26, 0}},
      {33, {128, 1, 360, 1280, 1, 512, 0, 0, 26, 0}},
      {34, {128, 1, 360, 1280, 1, 1024, 0, 0, 26, 0}},
      {35, {128, 1, 720, 1280, 1, 128, 0, 0, 26, 0}},
      {36, {128, 1, 720, 1280, 1, 256, 0, 0, 26, 0}},
      {37, {2, 1, 243, 360, 2, 16, 1, 5, 21, 283}},
      {38, {2, 1, 243, 360, 2, 32, 1, 5, 21, 283}},
      {39, {2, 1, 243, 360, 2, 512, 1, 5, 41, 0}},
      {40, {2, 1, 243, 360, 2, 1024, 1, 5, 41, 0}},
      {41, {8, 1, 288, 360, 2, 16, 1, 8, 23, 336}},
      {42, {8, 1, 288, 360, 2, 32, 1, 8, 23, 336}},
      {43, {8, 1, 288, 360, 2, 512, 1, 8, 45, 0}},
      {44, {8, 1, 288, 360, 2, 1024, 1, 8, 45, 0}},
      {45, {32, 1, 540, 960, 2, 16, 0, 0, 21, 584}},
      {46, {32, 1, 540, 960, 2, 32, 0, 0, 21, 584}},
      {47, {64, 1, 540, 960, 2, 512, 0, 0, 42, 0}},
      {48, {64, 1, 540, 960, 2, 1024, 0, 0, 42, 0}},
      {49, {128, 1, 360, 640, 2, 512, 0, 0, 26, 0}},
      {50, {128, 1, 360, 640, 2, 1024, 0, 0, 26, 0}},
      {51, {2, 1, 120, 180, 4, 16, 1, 5, 21, 283}},
      {52, {2, 1, 120, 180, 4, 32, 1, 5, 21, 283}},
      {53, {2, 1, 120, 180, 4, 512, 1, 5, 41, 0}},
      {54, {2, 1, 120, 180, 4, 1024, 1, 5, 41, 0}},
      {55, {8, 1, 144, 180, 4, 16, 1, 8, 23, 336}},
      {56, {8, 1, 144, 180, 4, 32, 1, 8, 23, 336}},
      {57, {8, 1, 144, 180, 4, 512, 1, 8, 45, 0}},
      {58, {8, 1, 144, 180, 4, 1024, 1, 8, 45, 0}},
      {59, {32, 1, 270, 480, 4, 16, 0, 0, 21, 584}},
      {60, {32, 1, 270, 480, 4, 32, 0, 0, 21, 584}},
      {61, {64, 1, 270, 480, 4, 512, 0, 0, 42, 0}},
      {62, {64, 1, 270, 480, 4, 1024, 0, 0, 42, 0}},
      {63, {128, 1, 180, 320, 4, 512, 0, 0, 26, 0}},
      {64, {128, 1, 180, 320, 4, 1024, 0, 0, 26, 0}},
  };
  // Stops the test on a difference in length, because the loop indexes the table and would not
  // notice an added row.
  ASSERT_EQ(std::size(rows), RasterInfoTable.size());
  for (const auto& [index, words] : rows) {
    // The cast compiles only while a row is trivially copyable and exactly ten 32-bit words long.
    EXPECT_EQ(std::bit_cast<Words>(RasterInfoTable[index]), words) << "row " << index;
  }
}

TEST(RasterInfo, EveryRowIsFoundByItsOwnKeyAndNoOtherKeyFindsOne) {
  for (const RasterInfo_t& row : RasterInfoTable) {
    // Addresses are compared, so two rows with the same key fail here: the lookup can return only
    // one of them.
    EXPECT_EQ(FindRasterInfo(row.signalStandard, row.resolution, row.fieldOrder), &row);
  }
  EXPECT_EQ(Find(32, 1, 2), nullptr);
  EXPECT_EQ(Find(32, 2, 512), nullptr);
  // Standard 2 has field order 1 only at resolution 1, in row 0, whose second word is 2 but is not
  // the resolution.
  EXPECT_EQ(Find(2, 2, 1), nullptr);
  EXPECT_EQ(Find(2, 1, 3), nullptr) << "a set of field orders is no key";
  EXPECT_EQ(Find(1024, 1, 1), nullptr);
}

TEST(RowBytes, FollowFromTheFormat) {
  // Type 1024 grows in steps: 720 pixels take 1920 bytes, or 15 blocks of 128, and one more pixel
  // adds a whole block, giving 2048. A combination without a packed size gives 0, as space 2 with
  // order 1 does.
  const struct {
    int32_t space, order, type;
    uint64_t width, bytes;
  } cases[] = {
      {4, 2, 1, 720, 1440},   {8, 1, 64, 720, 1440},   {4, 1, 8, 720, 2880},
      {4, 2, 32, 720, 5760},  {4, 2, 1024, 720, 1920}, {4, 2, 1024, 721, 2048},
      {2, 8, 16, 720, 5760},  {2, 64, 1, 720, 2160},   {2, 1, 1, 720, 0},
      {4, 256, 1, 720, 2880}, {1, 8, 2, 720, 1440},    {16, 2, 1, 720, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PackedRowBytes(DF_ColorSpace_t{c.space}, DF_ColorComponentOrder_t{c.order},
                             DF_ComponentType_t{c.type}, c.width),
              c.bytes)
        << c.space << ' ' << c.order << ' ' << c.type;
  }
}

TEST(EngineErrorMap, PairsEveryEngineErrorWithTheNumberTheHostKnows) {
  const uint32_t expected[] = {36, 36, 36, 36, 36, 36, 2, 31, 36, 8, 131, 3, 43, 36, 3, 43, 1};
  for (int32_t i = 0; i < 17; ++i) {
    // Results count down from -1, so index 6 holds -7, which maps to 2. Several share a number:
    // -12 and -15 both give 3.
    EXPECT_EQ(EngineErrorMapTable[i].engineResult, -1 - i);
    EXPECT_EQ(EngineErrorMapTable[i].frameworkResult, expected[i]);
  }
}

TEST(AudioSampleRates, GiveEachFlagBitItsRate) {
  const int32_t hertz[] = {0, 8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
  ASSERT_EQ(AudioSampleRateTable.size(), std::size(hertz));
  for (size_t i = 0; i < AudioSampleRateTable.size(); ++i) {
    // Index 0 has no bit and is kept out of the shift, where i - 1 would wrap around. Index 8
    // gives 1 << 7, flag 128, for 48000 Hz.
    EXPECT_EQ(AudioSampleRateTable[i].flag, i == 0 ? 0 : 1 << (i - 1));
    EXPECT_EQ(AudioSampleRateTable[i].hertz, hertz[i]) << i;
  }
}

}  // namespace
}  // namespace imx
