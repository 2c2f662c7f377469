// The filter tables, and the operations on single lines against a convolution in doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "resampler/draft_poly_line.h"
#include "resampler/quality_poly_line.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/random.h"
#include "tests/support/watched_heap.h"

namespace imx::test {
namespace {

using enum LineComponent;
using Table = QualityFilterDescriptor_t;
using Line = std::vector<int>;

// Stands in where the kind should not decide the result. It is not neutral everywhere: the SSE2
// FilterLine8 is expected to write nothing for it, and the SSE2 10-bit filters to return 3.
constexpr auto kAnyKind = ResamplerFilterKind_t::k1To4;
// A table listed here must have taps that sum to exactly 2048 in each phase, and it also joins the
// 10-bit and the byte filter tests. The SSE2 class skips it in the 10-bit test unless kCarried
// lists it too.
constexpr const Table* kQ11Tables[] = {&QualityFilter3To4Table, &QualityFilter4To3Table,
                                       &QualityFilter2To3LumaTable, &QualityFilter3To2LumaTable,
                                       &QualityFilter4To1Table};

// The tables whose coefficients the SSE2 10-bit filters carry, the enlarging ones for FilterLine10
// and the reducing ones for FilterLineSigned10.
struct Carried {
  // Picks FilterLineSigned10 over FilterLine10, and with it a centre of 0 instead of 512 in the
  // tests below.
  bool isSigned;
  ResamplerFilterKind_t kind;
  // A reference, because the 10-bit test finds a row by comparing the address of this table with
  // those in kQ11Tables. A copy with equal taps would not match.
  const Table& luma;
  const Table& chroma;
};
// The alias rows repeat the tables of k3To4. A search by table stops at the first match and never
// reaches them, so it is the test that walks all rows which covers the alias.
constexpr Carried kCarried[] = {
    {false, ResamplerFilterKind_t::k3To4, QualityFilter3To4Table, QualityFilter3To4Table},
    {false, ResamplerFilterKind_t::k3To4Alias, QualityFilter3To4Table, QualityFilter3To4Table},
    {false, ResamplerFilterKind_t::k2To3, QualityFilter2To3LumaTable, QualityFilter2To3ChromaTable},
    {true, ResamplerFilterKind_t::k3To4, QualityFilter4To3Table, QualityFilter4To3Table},
    {true, ResamplerFilterKind_t::k3To4Alias, QualityFilter4To3Table, QualityFilter4To3Table},
    {true, ResamplerFilterKind_t::k2To3, QualityFilter3To2LumaTable, QualityFilter3To2ChromaTable},
};

// Goes by the dynamic type, since the tests hold both classes through a CResampler reference.
bool IsSse2(const CResampler& resampler) {
  return dynamic_cast<const COptQualityPolyLine*>(&resampler) != nullptr;
}

decltype(&CResampler::FilterLine10) TenBitFilter(bool isSigned) {
  return isSigned ? &CResampler::FilterLineSigned10 : &CResampler::FilterLine10;
}

// Takes the line by value, so the caller's copy keeps its samples. The cast to int drops any
// fraction towards zero, so a function that returns a double has to round first.
template <class Function>
Line Map(Line line, Function function) {
  for (int& sample : line) sample = static_cast<int>(function(sample));
  return line;
}

// The reference that the filters are measured against. It steps through the line by `advance` and
// gives one unscaled sum per phase at each step, also for a last step that is only partly filled:
// 7 samples with an advance of 3 and 4 phases start at 0, 3 and 6 and give 12 sums.
Line Convolve(const Line& line, const Table& table) {
  const int length = std::ssize(line);
  Line sums;
  for (int at = 0; at < length; at += table.advance) {
    for (int p = 0; p < table.phases; ++p) {
      // The new element starts at zero. The reference stays valid because nothing is added to the
      // vector until the next phase.
      int& sum = sums.emplace_back();
      for (int i = 0; i < table.taps[p]; ++i) {
        // Indices outside the line repeat its end samples. With an edge of 3 and a start of 0, the
        // first tap at position 0 asks for sample -3 and gets sample 0.
        sum += table.pool[table.offset[p] + i] *
               line[std::clamp(at - table.edge + table.start[p] + i, 0, length - 1)];
      }
    }
  }
  return sums;
}

struct TenBitLines {
  Line output;
  Line source;  // as the filter leaves it
};

// What a 10-bit filter makes of `line` through `table`, its input centred on `centre`.
TenBitLines TenBitModel(const Line& line, const Table& table, bool isSigned, int centre) {
  // The input is reduced to steps of 4, rounding halves away from zero. With a centre of 512, 513
  // becomes 0 and 514 becomes 4. The clamp comes before the rounding, so the upper limit 507 ends
  // up as 508.
  const Line coarse =
      Map(line, [=](int x) { return 4 * std::round(std::clamp(x - centre, -508, 507) / 4.0); });
  // Dividing by 8192 takes out the gain of 2048 and the step of 4 at once, so that the rounding
  // happens in whole steps; the factor 4 then restores the scale.
  const Line output = Map(Convolve(coarse, table), [=](int sum) {
    const int result = 4 * std::lround(sum / 8192.0);
    // The signed form stays centred on 0, where a result of 508 is cut to 507. The other form
    // moves back to 512 and is held to 4..1016, so 508 gives 1020 and then 1016.
    return isSigned ? std::clamp(result, -508, 507) : std::clamp(result + 512, 4, 1016);
  });
  return {output, coarse};
}

// Sums of offset words times Q11 taps, as bytes about 128 rounded half away from zero.
Line CentredBytes(const Line& sums, long low, long high) {
  // The words are four times the centred byte, hence 8192 = 4 * 2048. A constant line of 255 gives
  // words of 508 and 508 * 2048 / 8192 + 128 = 255, which an upper limit of 254 then cuts. The
  // limits are long to match what lround returns, as std::clamp needs a single type.
  return Map(sums, [=](int sum) { return std::clamp(std::lround(sum / 8192.0) + 128, low, high); });
}

// The 3:4 enlarger written out for an edge of 3: each group of three samples gives its first
// sample and three points between it and the next group. It takes two groups at a time.
Line ThreeToFour(const Line& line, int edge) {
  // Written without any table, so that a wrong coefficient in the tables cannot hide in the
  // expected values. Each row of taps sums to 2048, and the last row is the second one reversed.
  const int length = std::ssize(line);
  Line sums;
  // Samples after the last full six start no group: 13 samples give four groups and 16 outputs,
  // and 5 samples give none.
  for (int at = 0; at < length / 6 * 6; at += 3) {
    const auto s = [&](int k) {
      // Sample k of the group as an offset word, with the ends repeated. An edge other than 3
      // shifts the whole window: at an edge of 5 each tap reads two samples earlier.
      return 4 * line[std::clamp(at + k + 3 - edge, 0, length - 1)] - 512;
    };
    sums.push_back(2048 * s(0));
    sums.push_back(-13 * s(-3) + 62 * s(-2) - 182 * s(-1) + 577 * s(0) + 1834 * s(1) - 307 * s(2) +
                   109 * s(3) - 32 * s(4));
    sums.push_back(-30 * (s(-2) + s(5)) + 117 * (s(-1) + s(4)) - 333 * (s(0) + s(3)) +
                   1270 * (s(1) + s(2)));
    sums.push_back(-32 * s(-1) + 109 * s(0) - 307 * s(1) + 1834 * s(2) + 577 * s(3) - 182 * s(4) +
                   62 * s(5) - 13 * s(6));
  }
  return CentredBytes(sums, 1, 254);
}

// Rounds halves upwards, unlike CentredBytes, which rounds them away from zero about 128. `unity`
// is the sum of the taps, so a constant line comes out unchanged.
Line Bytes(const Line& sums, double unity) {
  return Map(sums, [=](int sum) { return std::clamp(std::floor(sum / unity + 0.5), 0.0, 255.0); });
}

// Noise, much of it at or beyond the limits.
Line Noise(int length, int low, int high) {
  // One generator serves all calls, instead of a new one starting over for each line.
  static Random random;
  Line line(length);
  // The range is widened by half its width on both sides before the clamp. For 0..255 the samples
  // are drawn from about -127..382, so roughly half of an even spread lands on a limit.
  random.Fill(line, low - (high - low) / 2, high + (high - low) / 2);
  return Map(line, [=](int sample) { return std::clamp(sample, low, high); });
}

// Runs a filter between misaligned buffers of the exact size, and updates `line` from its source.
template <class Sample, class Filter>
Line Through(Line& line, size_t outputs, Filter filter) {
  // The exact size matters as much as the misalignment: a filter that reads or writes past its
  // line leaves the buffer at once.
  const GuardedBuffer source(line.size() * sizeof(Sample), sizeof(Sample));
  const GuardedBuffer output(outputs * sizeof(Sample), sizeof(Sample));
  // The copy narrows each int to Sample, so the line must already hold values that fit.
  std::ranges::copy(line, source.Data<Sample>());
  // Success is required here, so tests of a refusal, which returns 3, set up their buffers
  // themselves.
  EXPECT_EQ(filter(source.Data<Sample>(), output.Data<Sample>()), 0u);
  // Brings back what the filter did to its input. The 10-bit tests compare it with the coarse
  // line, and ExpectBytes with the original.
  std::copy_n(source.Data<Sample>(), line.size(), line.begin());
  return {output.Data<Sample>(), output.Data<Sample>() + outputs};
}

// Expects `operation` of `resampler` to turn the bytes of `line` into `expected`.
template <class Operation, class... Arguments>
void ExpectBytes(CResampler& resampler, Operation operation, const Line& line, const Line& expected,
                 const Arguments&... arguments) {
  // Through writes the source back into its argument, so it gets a copy and `line` remains for the
  // comparison at the end.
  Line source = line;
  EXPECT_EQ(Through<uint8_t>(source, expected.size(),
                             [&](uint8_t* from, uint8_t* to) {
                               return (resampler.*operation)(from, to, arguments...);
                             }),
            expected);
  // The byte operations must leave their input alone, whereas the 10-bit filters overwrite theirs.
  EXPECT_EQ(source, line);
}

// Calls check(resampler, component, length) for both classes and lines of many lengths.
void ForEveryLine(const std::function<void(CResampler&, LineComponent, int)>& check) {
  CBaseQualityPolyLine portable;
  COptQualityPolyLine simd;
  for (CResampler* resampler : std::initializer_list<CResampler*>{&portable, &simd}) {
    // The shortest lines are narrower than the reach of the taps, so the repetition at both ends
    // meets within one window. With chroma at half width, the lengths go down to a single sample.
    for (int width : {2, 7, 24, 101, 1920}) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", SSE2 " << (resampler == &simd));
      // The odd widths, 7 and 101, run as offset binary and the even ones do not, so both input
      // forms are met without another loop.
      resampler->Init({.width = width, .filterKind = kAnyKind, .offsetBinary = width % 2});
      check(*resampler, kLuma, width);
      // The filters are given a component but no length, so the line handed over must be as long
      // as the width passed to Init implies: half of it, rounded down, for chroma.
      check(*resampler, kCr, width / 2);
    }
  }
}

TEST(FilterTables, EveryPhaseHasUnityGainItsOwnPositionAndAMirrorImage) {
  for (const Table* table : kQ11Tables) {
    const auto taps = [&](int p) {
      // The taps of all phases lie in one pool, and a phase is the stretch of it given by its
      // offset and count.
      return std::span(table->pool).subspan(table->offset[p], table->taps[p]);
    };
    for (int p = 0; p < table->phases; ++p) {
      EXPECT_EQ(std::accumulate(taps(p).begin(), taps(p).end(), 0), 2048);
      // The centre of gravity of the taps, relative to the first sample of the group, tells where
      // the phase samples the line.
      double centre = table->start[p] - table->edge;
      for (int i = 0; i < table->taps[p]; ++i) centre += i * taps(p)[i] / 2048.0;
      // Phase p belongs at p * advance / phases, which is 0.75 for phase 1 of a 3:4 table.
      // Whole-number taps only come near it: the second row in ThreeToFour gives 1516 / 2048 =
      // 0.740, hence the tolerance.
      EXPECT_NEAR(centre, 1.0 * p * table->advance / table->phases, 0.02);
      // The remainder makes phase 0 its own mirror image. With four phases, 1 pairs with 3, and 2
      // with itself.
      const auto mirror = taps((table->phases - p) % table->phases);
      EXPECT_TRUE(std::equal(taps(p).begin(), taps(p).end(), mirror.rbegin(), mirror.rend()));
    }
  }
}

TEST(FilterTables, DraftRowsAreCloseToUnityGainAndMirrorEachOther) {
  for (const auto table : {std::span<const int16_t>(DraftFilter4PhaseTable),
                           std::span<const int16_t>(DraftFilter3PhaseTable)}) {
    for (size_t at = 0; at < table.size(); at += kDraftRowSize) {
      const auto row = table.subspan(at, kDraftRowSize);
      // Unlike the Q11 tables, these rows may miss 2048 by one.
      EXPECT_NEAR(std::accumulate(row.begin(), row.end(), 0), 2048, 1);
      // Row r is compared with row r from the end, read backwards. The last entry of each row is
      // left out on both sides, by `end() - 1` here and by the extra 1 on the reverse iterator.
      EXPECT_TRUE(std::equal(row.begin(), row.end() - 1, table.rbegin() + at + 1));
    }
  }
}

// The SSE2 class takes each table that it carries with its kind; the portable one every table.
TEST(LineFilters, TenBitFiltersWorkAtEightBitsAndOverwriteTheirSource) {
  ForEveryLine([](CResampler& resampler, LineComponent component, int length) {
    for (const Table* table : kQ11Tables) {
      for (bool isSigned : {false, true}) {
        // Both the table and the signedness must match, since the SSE2 class carries the enlarging
        // tables for one filter and the reducing ones for the other.
        const auto carried = std::ranges::find_if(
            kCarried, [&](const Carried& c) { return c.isSigned == isSigned && &c.luma == table; });
        const bool isCarried = carried != std::end(kCarried);
        // The SSE2 class refuses such a pair, and Through expects success. The portable class goes
        // on with kAnyKind.
        if (IsSse2(resampler) && !isCarried) continue;
        // Only FilterLine10 heeds offsetBinary; the signed filter is centred on 0 either way.
        const int centre = !isSigned && resampler.offsetBinary ? 512 : 0;
        Line line = Noise(length, centre - 600, centre + 600);
        // Taking 512 from -32768 does not fit in 16 bits. Arithmetic that wrapped would give 32256
        // and end at the upper limit, while the model expects the lower one, -508.
        line.back() = INT16_MIN;
        const TenBitLines expected = TenBitModel(line, *table, isSigned, centre);
        EXPECT_EQ(Through<int16_t>(line, expected.output.size(),
                                   [&](int16_t* from, int16_t* to) {
                                     return (resampler.*TenBitFilter(isSigned))(
                                         from, to, component, *table,
                                         isCarried ? carried->kind : kAnyKind);
                                   }),
                  expected.output);
        // The source must hold the centred, coarse samples afterwards, so a caller cannot use the
        // line again as it was.
        EXPECT_EQ(line, expected.source);
      }
    }
  });
}

// Of the table that they are given they take the advance and the edge alone.
TEST(LineFilters, TheSse2TenBitFiltersCarryTheCoefficientsOfTheirKind) {
  const struct {
    const char* name;
    Table (*given)(const Table& carried);
  } cases[] = {
      {"the taps negated",
       [](const Table& carried) {
         // Taps read from this table would turn the picture about its centre, a difference that
         // noise shows at once.
         Table given = carried;
         for (int32_t& tap : given.pool) tap = -tap;
         return given;
       }},
      {"every phase the same three taps",
       [](const Table& carried) {
         Table given = carried;
         // These three taps also sum to 2048, so the table has unity gain and cannot be told from
         // a usable filter by its sum.
         given.pool = {700, 600, 748};
         for (int p = 0; p < given.phases; ++p) {
           given.start[p] = 1;
           given.offset[p] = 0;
           given.taps[p] = 3;
         }
         return given;
       }},
      {"a wider edge and other taps",
       [](const Table& carried) {
         Table given = carried;
         given.pool = QualityFilter4To1Table.pool;
         // The edge is the one change here that must show in the output, as it shifts the window
         // by two samples.
         given.edge = carried.edge + 2;
         return given;
       }},
  };
  COptQualityPolyLine simd;
  simd.Init({.width = 192, .filterKind = kAnyKind, .offsetBinary = 1});
  for (const Carried& carried : kCarried) {
    for (const LineComponent component : {kLuma, kCb, kCr}) {
      const Table& own = component == kLuma ? carried.luma : carried.chroma;
      for (const auto& [name, given] : cases) {
        SCOPED_TRACE(testing::Message() << name << ", kind " << int(carried.kind) << ", signed "
                                        << carried.isSigned << ", component " << int(component));
        const Table table = given(own);
        // The expected line combines the coefficients of the kind with the edge of the table
        // given. The advance needs no copying because no case changes it.
        Table model = own;
        model.edge = table.edge;
        const int centre = carried.isSigned ? 0 : 512;
        Line line = Noise(component == kLuma ? 192 : 96, centre - 600, centre + 600);
        const TenBitLines expected = TenBitModel(line, model, carried.isSigned, centre);
        EXPECT_EQ(Through<int16_t>(line, expected.output.size(),
                                   [&](int16_t* from, int16_t* to) {
                                     return (simd.*TenBitFilter(carried.isSigned))(
                                         from, to, component, table, carried.kind);
                                   }),
                  expected.output);
        EXPECT_EQ(line, expected.source);
      }
    }
  }
}

// Each output line holds exactly the outputs of the table given.
TEST(LineFilters, TheSse2TenBitFiltersTouchNeitherLineOfAKindOrAPhaseCountTheyDoNotCarry) {
  // The first two rows have a kind that the filters do not carry. The others pair a carried kind
  // with a table of a different phase count, so the filter's own output count would not fit the
  // line: for 192 samples the 4:1 table leaves room for 48 outputs, where 3:4 makes 256.
  const struct {
    ResamplerFilterKind_t kind;
    const Table& enlarging;
    const Table& reducing;
  } cases[] = {
      {ResamplerFilterKind_t::k1To4, QualityFilter1To4Table, QualityFilter4To1Table},
      {ResamplerFilterKind_t{7}, QualityFilter3To4Table, QualityFilter4To3Table},
      {ResamplerFilterKind_t::k3To4, QualityFilter4To1Table, QualityFilter4To1Table},
      {ResamplerFilterKind_t::k2To3, QualityFilter4To1Table, QualityFilter4To1Table},
      {ResamplerFilterKind_t::k2To3, QualityFilter3To4Table, QualityFilter4To3Table},
  };
  COptQualityPolyLine simd;
  simd.Init({.width = 192, .filterKind = kAnyKind, .offsetBinary = 1});
  for (const auto& [kind, enlarging, reducing] : cases) {
    for (const bool isSigned : {false, true}) {
      for (const LineComponent component : {kLuma, kCr}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind) << ", signed " << isSigned
                                        << ", component " << int(component));
        const Table& table = isSigned ? reducing : enlarging;
        const int length = component == kLuma ? 192 : 96;
        // One range that reaches past the limits of both the signed and the offset-binary form.
        const Line line = Noise(length, -600, 1200);
        const GuardedBuffer source(length * sizeof(int16_t), sizeof(int16_t));
        const GuardedBuffer output(table.Outputs(length) * sizeof(int16_t), sizeof(int16_t));
        std::ranges::copy(line, source.Data<int16_t>());
        // A normal run overwrites the source with coarse samples, so an unchanged source shows
        // that the refusal comes before that step.
        const std::vector<uint8_t> unfiltered = source.Copy();
        EXPECT_EQ((simd.*TenBitFilter(isSigned))(source.Data<int16_t>(), output.Data<int16_t>(),
                                                 component, table, kind),
                  3u);
        EXPECT_EQ(source.Copy(), unfiltered);
        EXPECT_EQ(output.Copy(), std::vector<uint8_t>(output.Size(), GuardedBuffer::kUntouched));
      }
    }
  }
}

TEST(LineFilters, ByteFiltersDifferInRoundingAndLimits) {
  ForEveryLine([](CResampler& resampler, LineComponent component, int length) {
    for (const Table* table : kQ11Tables) {
      const Line line = Noise(length, 0, 255);
      // Bytes give words of -512..508, so the wider pair of word limits changes nothing. The pair
      // -508..507 trims both ends: a constant line of 0 becomes -508 and comes out as 1, although
      // the byte limits there would allow 0.
      const auto centred = [&](int lowWord, int highWord, long low, long high) {
        const Line words =
            Map(line, [=](int x) { return std::clamp(4 * x - 512, lowWord, highWord); });
        return CentredBytes(Convolve(words, *table), low, high);
      };
      // The SSE2 class filters no byte line of the fourfold kind.
      const Line limited = IsSse2(resampler)
                               ? Line(table->Outputs(length), GuardedBuffer::kUntouched)
                               : centred(-512, 508, 1, 254);
      ExpectBytes(resampler, &CResampler::FilterLine8, line, limited, component, *table, kAnyKind);
      ExpectBytes(resampler, &CResampler::FilterLine8Centred, line, centred(-508, 507, 0, 255),
                  component, *table, kAnyKind);
      ExpectBytes(resampler, &CResampler::FilterLine8Q11, line, Bytes(Convolve(line, *table), 2048),
                  component, *table);
    }
  });
}

// Kinds 1 and 3 take no taps from the table given, kind 2 walks it, and the others write nothing.
TEST(LineFilters, TheSse2ByteFilterCarriesTheThreeToFourTaps) {
  using enum ResamplerFilterKind_t;
  // Taps taken from this table would give a negative picture, so a correct result proves that the
  // filter uses its own.
  Table negated = QualityFilter3To4Table;
  for (int32_t& tap : negated.pool) tap = -tap;
  Table wider = negated;
  // Keeps the negated taps and changes the edge, which the filter does take from the table.
  wider.edge = 5;
  const struct {
    ResamplerFilterKind_t kind;
    const char* name;
    const Table& table;
  } cases[] = {
      {k3To4, "the 3:4 table", QualityFilter3To4Table},
      {k3To4, "the 3:4 taps negated", negated},
      {k3To4Alias, "the 3:4 taps negated", negated},
      {k3To4Alias, "a wider edge", wider},
      {k2To3, "the 2:3 table", QualityFilter2To3LumaTable},
      {k2To3, "the 4:1 table", QualityFilter4To1Table},
      {k2To3, "the 3:4 taps negated", negated},
      {k1To4, "the 3:4 table", QualityFilter3To4Table},
      {ResamplerFilterKind_t{0}, "the 3:4 table", QualityFilter3To4Table},
      {ResamplerFilterKind_t{7}, "the 3:4 table", QualityFilter3To4Table},
  };

  COptQualityPolyLine simd;
  // The short widths leave incomplete groups of six: 5 gives no output at all, 9 filters only its
  // first six samples and 13 its first twelve.
  for (const int width : {5, 9, 13, 96, 1440}) {
    simd.Init({.width = width, .filterKind = kAnyKind});
    for (const LineComponent component : {kLuma, kCb}) {
      const int length = component == kLuma ? width : width / 2;
      const Line line = Noise(length, 0, 255);
      for (const auto& [kind, name, table] : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << int(kind) << ", " << name << ", " << length << " samples");
        // The default expectation, for the kinds that write nothing: one untouched byte for each
        // output of the table.
        Line expected(table.Outputs(length), GuardedBuffer::kUntouched);
        // This line can be shorter than the table's own count. Through sizes the output by it, so
        // writing outputs for an incomplete group would run past the buffer.
        if (kind == k3To4 || kind == k3To4Alias) expected = ThreeToFour(line, table.edge);
        if (kind == k2To3) {
          expected =
              CentredBytes(Convolve(Map(line, [](int x) { return 4 * x - 512; }), table), 1, 254);
        }
        ExpectBytes(simd, &CResampler::FilterLine8, line, expected, component, table, kind);
      }
    }
  }
}

// It gives the outputs of the 3:4 table alone, and the line was sized for the table given.
TEST(LineFilters, TheSse2ByteFilterTouchesNeitherLineOfATableOfAnotherShape) {
  COptQualityPolyLine simd;
  simd.Init({.width = 96, .filterKind = kAnyKind});
  const Line line = Noise(96, 0, 255);
  // One table has fewer outputs than 3:4 and one has more. For 96 samples 3:4 makes 128, so the
  // first line would overflow and the second would be left partly unfilled.
  for (const Table* table : {&QualityFilter4To1Table, &QualityFilter1To4Table}) {
    const GuardedBuffer source(line.size()), output(table->Outputs(std::ssize(line)));
    std::ranges::copy(line, source.Data());
    const std::vector<uint8_t> unfiltered = source.Copy();
    EXPECT_EQ(
        simd.FilterLine8(source.Data(), output.Data(), kLuma, *table, ResamplerFilterKind_t::k3To4),
        3u);
    EXPECT_EQ(source.Copy(), unfiltered);
    EXPECT_EQ(output.Copy(), std::vector<uint8_t>(output.Size(), GuardedBuffer::kUntouched));
  }
}

TEST(LineFilters, UpscalingAStuffedLineIsFilteringWithTheTapsThatAreNotZero) {
  // The four phases at one step per sample, each summing to 512. The operation itself is given the
  // 1:4 table, so the expected values rest on these figures and not on that table.
  const Table dense = DescribeFilter(1, 1,
                                     {{0, {23, 466, 23}},
                                      {0, {-23, 413, 131, -9}},
                                      {0, {-23, 279, 279, -23}},
                                      {0, {-9, 131, 413, -23}}});
  ForEveryLine([&](CResampler& resampler, LineComponent component, int length) {
    const Line line = Noise(length, 0, 255);
    ExpectBytes(resampler, &CResampler::UpscaleLine4x, line, Bytes(Convolve(line, dense), 512),
                component, QualityFilter1To4Table);
  });
}

TEST(LineFilters, HalvingAndDoubling) {
  ForEveryLine([](CResampler& resampler, LineComponent component, int length) {
    const Line line = Noise(length, 0, 255);
    Line halved, doubled;
    for (int i = 0; i < length; ++i) {
      const auto s = [&](int k) { return line[std::clamp(i + k, 0, length - 1)]; };
      // Outputs sit on the even samples, so an odd length rounds up: 7 samples give 4.
      if (i % 2 == 0) {
        halved.push_back(8 * (s(-3) + s(3)) + 160 * (s(-2) + s(2)) + 503 * (s(-1) + s(1)) +
                         706 * s(0));
      }
      // The output that falls on a sample is smoothed as well, not copied. Both rows sum to 1024.
      doubled.push_back(90 * (s(-1) + s(1)) + 844 * s(0));
      doubled.push_back(527 * (s(0) + s(1)) - 15 * (s(-1) + s(2)));
    }
    ExpectBytes(resampler, &CResampler::DecimateLine2x, line, Bytes(halved, 2048), component);
    ExpectBytes(resampler, &CResampler::InterpolateLine2x, line, Bytes(doubled, 1024), component);
  });
}

TEST(LineFilters, DownscalingReadsNothingPastTheLine) {
  COptiDraftPolyLine resampler;
  const Line line = Noise(1440, 0, 255);
  for (int stride : {1, 2}) {
    // Chroma takes every second sample, and the clamp holds the index at the last one of that
    // stride: 1439 for luma, 1438 for chroma. Only x(i + 3) of the last group needs it, as 1440
    // and 720 both divide by 3.
    const auto x = [&](int i) { return line[std::min(i * stride, 1440 - stride)]; };
    Line sums;
    for (int i = 0; i < 1440 / stride; i += 3) {
      sums.push_back(498 * x(i) + 1499 * x(i + 1) + 51 * x(i + 2));
      sums.push_back(51 * x(i + 1) + 1499 * x(i + 2) + 498 * x(i + 3));
    }
    ExpectBytes(resampler, &CResampler::DownscaleLine3To2, line, Bytes(sums, 2048),
                stride == 1 ? kLuma : kCb);
  }
}

// Figures worked out by hand from the coefficients, for both classes.
TEST(LineFilters, GiveTheWorkedFigures) {
  CBaseQualityPolyLine portable;
  COptQualityPolyLine simd;
  for (CResampler* resampler : std::initializer_list<CResampler*>{&portable, &simd}) {
    SCOPED_TRACE(resampler == &simd ? "SSE2" : "portable");
    resampler->Init({.width = 16, .filterKind = ResamplerFilterKind_t::k3To4});

    Line steps(16, 255);
    std::fill_n(steps.begin(), 8, 0);
    // The step lies between samples 7 and 8. Output 3 sits on sample 6 and reaches it with (160 +
    // 8) * 255 / 2048 = 20.9, output 4 gets 1377 * 255 / 2048 = 171.5, just below the half, and
    // output 5 lacks only the outermost tap and gives 254.
    const Line halved{0, 0, 0, 21, 171, 254, 255, 255};
    ExpectBytes(*resampler, &CResampler::DecimateLine2x, steps, halved, kLuma);
    Line doubled(32, 255);
    std::fill_n(doubled.begin(), 14, 0);
    // Output 14 is 90 * 255 / 1024 = 22.4, output 15 is 512 * 255 / 1024 = 127.5 and rounds up,
    // and output 16 is 934 * 255 / 1024 = 232.6. The negative taps would undershoot at 13 and
    // overshoot at 17, where the limits give 0 and 255.
    std::ranges::copy(Line{22, 128, 233}, doubled.begin() + 14);
    ExpectBytes(*resampler, &CResampler::InterpolateLine2x, steps, doubled, kLuma);

    // Offset-binary words through the 3:4 table; phase 0 of a group gives its own sample.
    resampler->Init({.width = 48, .filterKind = ResamplerFilterKind_t::k3To4, .offsetBinary = 1});
    // 1023 is 511 above the centre, is clamped to 507 and rounded to 508, and 1020 is then limited
    // to 1016. 0 is clamped to -508 and comes out as 4.
    const std::pair<int, int> constants[] = {{1023, 1016}, {0, 4}, {512, 512}};
    for (const auto& [in, out] : constants) {
      Line line(48, in);
      EXPECT_EQ(Through<int16_t>(line, 64,
                                 [&](int16_t* from, int16_t* to) {
                                   return resampler->FilterLine10(from, to, kLuma,
                                                                  QualityFilter3To4Table,
                                                                  ResamplerFilterKind_t::k3To4);
                                 }),
                Line(64, out));
    }
    Line nearCentre(48, 512);
    nearCentre[3] = 513;
    nearCentre[6] = 514;
    const Line filtered = Through<int16_t>(nearCentre, 64, [&](int16_t* from, int16_t* to) {
      return resampler->FilterLine10(from, to, kLuma, QualityFilter3To4Table,
                                     ResamplerFilterKind_t::k3To4);
    });
    // Samples 3 and 6 open the second and third groups, so they appear at outputs 4 and 8. One
    // above the centre rounds down to 0, two above rounds up to a full step of 4.
    EXPECT_EQ(filtered[4], 512);
    EXPECT_EQ(filtered[8], 516);
    EXPECT_EQ(nearCentre[3], 0);
    EXPECT_EQ(nearCentre[6], 4);
  }
}

TEST(LineFilters, RefuseWhatTheyCannotFilter) {
  COptQualityPolyLine resampler;
  uint8_t line[8] = {};
  // An output of no size, so a single byte written before a refusal would already be out of
  // bounds.
  const GuardedBuffer nowhere(0);
  EXPECT_EQ(resampler.DecimateLine2x(line, nowhere.Data(), kLuma), 3u) << "no width yet";
  resampler.Init({.width = 8, .filterKind = kAnyKind});
  // A null line has its own result, 1, apart from the 3 for a missing width or an unusable table.
  EXPECT_EQ(resampler.DecimateLine2x(nullptr, nowhere.Data(), kLuma), 1u);

  // Each table has a different thing to refuse: an advance left at its default, twelve phases, a
  // negative start, taps that reach pool entry 63, and a tap of 32768, one more than int16_t can
  // hold.
  for (const Table& table : {Table{.phases = 1}, Table{.phases = 12, .advance = 1},
                             Table{.phases = 1, .advance = 1, .start = {-1}},
                             Table{.phases = 1, .advance = 1, .offset = {60}, .taps = {4}},
                             DescribeFilter(1, 0, {{0, {1 << 15}}})}) {
    EXPECT_EQ(resampler.FilterLine8Q11(line, nowhere.Data(), kLuma, table), 3u);
  }
}

// A line filter on lines of words or of bytes, and the length of its output.
struct AnyFilter {
  const char* name;
  // Decides the sample size, and so how the line is stored and how many bytes both buffers get.
  bool words;
  // Counts samples, not bytes. It must be exact, as the output buffer is made to this size.
  int64_t (*outputs)(int64_t length);
  // Untyped pointers let word and byte filters share one table; each entry casts them back to its
  // own sample type.
  uint32_t (*run)(CResampler&, void* source, void* output, LineComponent);
};

template <class Sample>
Sample* As(void* line) {
  return static_cast<Sample*>(line);
}

// clang-format off
constexpr AnyFilter kEveryLineFilter[] = {
    {"FilterLine10", true, [](int64_t n) { return QualityFilter3To4Table.Outputs(n); },
     [](CResampler& r, void* from, void* to, LineComponent c) {
       // The kind and the table must belong together in these entries, or the SSE2 class would
       // refuse the call or write nothing, and the heap test would have no work to watch.
       return r.FilterLine10(As<int16_t>(from), As<int16_t>(to), c, QualityFilter3To4Table,
                             ResamplerFilterKind_t::k3To4); }},
    {"FilterLineSigned10", true, [](int64_t n) { return QualityFilter4To3Table.Outputs(n); },
     [](CResampler& r, void* from, void* to, LineComponent c) {
       return r.FilterLineSigned10(As<int16_t>(from), As<int16_t>(to), c, QualityFilter4To3Table,
                                   ResamplerFilterKind_t::k3To4); }},
    {"FilterLine8", false, [](int64_t n) { return QualityFilter3To4Table.Outputs(n); },
     [](CResampler& r, void* from, void* to, LineComponent c) {
       return r.FilterLine8(As<uint8_t>(from), As<uint8_t>(to), c, QualityFilter3To4Table,
                            ResamplerFilterKind_t::k3To4); }},
    {"FilterLine8Centred", false, [](int64_t n) { return QualityFilter4To3Table.Outputs(n); },
     [](CResampler& r, void* from, void* to, LineComponent c) {
       return r.FilterLine8Centred(As<uint8_t>(from), As<uint8_t>(to), c, QualityFilter4To3Table,
                                   kAnyKind); }},
    {"FilterLine8Q11", false, [](int64_t n) { return QualityFilter4To1Table.Outputs(n); },
     [](CResampler& r, void* from, void* to, LineComponent c) {
       return r.FilterLine8Q11(As<uint8_t>(from), As<uint8_t>(to), c, QualityFilter4To1Table); }},
    {"UpscaleLine4x", false, [](int64_t n) { return 4 * n; },
     [](CResampler& r, void* from, void* to, LineComponent c) {
       return r.UpscaleLine4x(As<uint8_t>(from), As<uint8_t>(to), c, QualityFilter1To4Table); }},
    {"DecimateLine2x", false, [](int64_t n) { return (n + 1) / 2; },
     [](CResampler& r, void* from, void* to, LineComponent c) {
       // Rounds up, since an odd last sample still gives an output.
       return r.DecimateLine2x(As<uint8_t>(from), As<uint8_t>(to), c); }},
    {"InterpolateLine2x", false, [](int64_t n) { return 2 * n; },
     [](CResampler& r, void* from, void* to, LineComponent c) {
       return r.InterpolateLine2x(As<uint8_t>(from), As<uint8_t>(to), c); }},
};
// clang-format on

struct Filtered {
  uint32_t result;
  // Requests made to the heap during the call, including those that were refused.
  int requests;
  std::vector<uint8_t> source;
  std::vector<uint8_t> output;
};

// Runs `filter` on `line`, with the heap watched and perhaps refused.
Filtered FilterWatched(CResampler& resampler, const AnyFilter& filter, LineComponent component,
                       const Line& line, bool refused) {
  // Also used as the misalignment of both buffers, so that words start one whole word off.
  const size_t sampleBytes = filter.words ? sizeof(int16_t) : 1;
  const GuardedBuffer source(line.size() * sampleBytes, sampleBytes);
  const GuardedBuffer output(filter.outputs(std::ssize(line)) * sampleBytes, sampleBytes);
  for (size_t i = 0; i < line.size(); ++i) {
    if (filter.words) source.Data<int16_t>()[i] = static_cast<int16_t>(line[i]);
    if (!filter.words) source.Data()[i] = static_cast<uint8_t>(line[i]);
  }
  // The watch starts only after both buffers exist. The count is read and the watch reset before
  // the copies are made, so that allocations of the test itself are neither counted nor refused.
  g_heap = refused ? kRefusingHeap : WatchedHeap{};
  const uint32_t result = filter.run(resampler, source.Data(), output.Data(), component);
  const auto requests = static_cast<int>(g_heap.requests);
  g_heap = {};
  return {result, requests, source.Copy(), output.Copy()};
}

// Expects `filter` to ask the heap for nothing, and to give the same bytes when it is refused.
void ExpectNoHeapNeeded(CResampler& resampler, const AnyFilter& filter, LineComponent component,
                        const Line& line) {
  // The two runs start from the same line, so their bytes can be compared. The source is compared
  // too, as the 10-bit filters write to it.
  const Filtered open = FilterWatched(resampler, filter, component, line, false);
  const Filtered refused = FilterWatched(resampler, filter, component, line, true);
  EXPECT_EQ(open.result, 0u);
  EXPECT_EQ(open.requests, 0);
  EXPECT_EQ(refused.result, 0u);
  EXPECT_EQ(refused.source, open.source);
  EXPECT_EQ(refused.output, open.output);
}

// Only the portable fourfold upsampler takes a window from the heap, and it does so at every call.
TEST(LineFilters, NeedNoHeapButForThePortableFourfoldWindow) {
  CBaseQualityPolyLine portable;
  COptQualityPolyLine simd;
  for (CResampler* resampler : std::initializer_list<CResampler*>{&portable, &simd}) {
    // The longer lines do not fit the work block of the padded lines.
    for (int width : {1440, 60000}) {
      resampler->Init({.width = width, .filterKind = kAnyKind});
      for (const AnyFilter& filter : kEveryLineFilter) {
        for (const LineComponent component : {kLuma, kCb}) {
          const int length = component == kLuma ? width : width / 2;
          SCOPED_TRACE(testing::Message() << filter.name << ", " << length << " samples, SSE2 "
                                          << (resampler == &simd));
          const Line line = filter.words ? Noise(length, -600, 600) : Noise(length, 0, 255);
          // Compared by name, so renaming the entry in kEveryLineFilter would send the portable
          // upsampler to the wrong branch.
          if (resampler == &simd || std::string_view(filter.name) != "UpscaleLine4x") {
            ExpectNoHeapNeeded(*resampler, filter, component, line);
            continue;
          }
          const Filtered open = FilterWatched(*resampler, filter, component, line, false);
          const Filtered refused = FilterWatched(*resampler, filter, component, line, true);
          // Exactly one request per call, on the long line as on the short one.
          EXPECT_EQ(std::tuple(open.result, open.requests), std::tuple(0u, 1));
          // The refusal must be reported as 3 after that single request, without a second try, and
          // before anything is written.
          EXPECT_EQ(std::tuple(refused.result, refused.requests), std::tuple(3u, 1));
          EXPECT_EQ(refused.output,
                    std::vector<uint8_t>(refused.output.size(), GuardedBuffer::kUntouched));
        }
      }
    }
  }

  COptiDraftPolyLine draft;
  // Kept out of kEveryLineFilter because it is run on COptiDraftPolyLine, a class that the loop
  // above does not use.
  const AnyFilter downscale{"DownscaleLine3To2", false, [](int64_t n) { return 2 * n / 3; },
                            [](CResampler& r, void* from, void* to, LineComponent c) {
                              return r.DownscaleLine3To2(As<uint8_t>(from), As<uint8_t>(to), c);
                            }};
  ExpectNoHeapNeeded(draft, downscale, kLuma, Noise(1440, 0, 255));
}

// A direct call, with an eight-sample window and an output line of the exact size.
TEST(LineFilters, TheDraftFilterTakesNoWindowLongerThanEight) {
  const std::vector<uint8_t> line(12, 200);
  for (const uint16_t taps : {1, 8, 9, 40, 0}) {
    SCOPED_TRACE(taps);
    CBaseDraftPolyLine draft;
    draft.Init({.width = 12, .draftTaps = taps});
    // The window holds eight words, so a count of 9 or 40 would run past it, and a count of 0
    // leaves nothing to filter.
    const bool usable = taps >= 1 && taps <= 8;
    const GuardedBuffer window(8 * sizeof(int16_t)), output(usable ? 4 : 0);
    std::fill_n(window.Data<int16_t>(), 8, 200);
    // Four rows of equal taps. The maximum keeps the table from being empty when the count is 0.
    const std::vector<int16_t> table(4 * std::max<int>(taps, 1), 256);

    int32_t accumulator = 4, remaining = 12, outputs = 0;
    const uint8_t* source = line.data();
    uint8_t* at = output.Data();
    EXPECT_EQ(draft.FilterLine(window.Data<int16_t>(), 4, 3, accumulator, remaining, 12, source, at,
                               1, table.data(), 2048, outputs),
              usable ? 0u : 3u);
    // A successful call takes one sample from the line, while a refused one leaves the counters as
    // they were.
    EXPECT_EQ(remaining, usable ? 11 : 12);
    // Of the usable counts, 1 gives two outputs from this call and 8 gives none yet.
    EXPECT_EQ(outputs, usable && taps <= 2 ? 2 : 0);
  }
}

TEST(LineFilters, ThoseThatAClassDoesNotOfferTouchNothing) {
  CBaseDraftPolyLine draft;
  const Table& table = QualityFilter3To4Table;
  draft.Init({.width = 6, .filterKind = kAnyKind});
  // Null lines show that these calls do not touch their arguments. They return 0, not a refusal,
  // so a caller cannot tell from the result that nothing was filtered.
  for (uint32_t result : {draft.FilterLine10(nullptr, nullptr, kLuma, table, kAnyKind),
                          draft.FilterLine8(nullptr, nullptr, kLuma, table, kAnyKind),
                          draft.FilterLineSigned10(nullptr, nullptr, kLuma, table, kAnyKind),
                          draft.DownscaleLine3To2(nullptr, nullptr, kLuma),
                          draft.FilterLine8Centred(nullptr, nullptr, kLuma, table, kAnyKind),
                          draft.FilterLine8Q11(nullptr, nullptr, kLuma, table),
                          draft.UpscaleLine4x(nullptr, nullptr, kLuma, table),
                          draft.DecimateLine2x(nullptr, nullptr, kLuma),
                          draft.InterpolateLine2x(nullptr, nullptr, kLuma),
                          draft.CResampler::Resample(nullptr, nullptr, nullptr, nullptr)}) {
    EXPECT_EQ(result, 0u);
  }

  int32_t counter = 0;
  const uint8_t* source = nullptr;
  uint8_t* output = nullptr;
  // The same counter is passed for three reference arguments, which can be done only because this
  // class does nothing in FilterLine. The object has had no Init either.
  EXPECT_EQ(CBaseQualityPolyLine().FilterLine(nullptr, 4, 3, counter, counter, 6, source, output, 1,
                                              nullptr, 2048, counter),
            0u);
}

}  // namespace
}  // namespace imx::test
