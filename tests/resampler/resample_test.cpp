// Whole pictures through the four resamplers, into planes and into real output formatters.
#include <gtest/gtest.h>

#include "engines/factory/formatter_factory.h"
#include "resampler/quality_poly_line.h"
#include "tests/support/formatter_info.h"
#include "tests/support/random.h"
#include "tests/support/ycbcr_raster_model.h"

namespace imx::test {
namespace {

using enum DF_BufferFieldOrder_t;
using enum DF_ComponentType_t;
using enum ResamplerFilterKind_t;

// Tests also use this value as a condition, to choose between QualityParams and DraftParams, so
// the draft kind has to stay zero and the quality kind non-zero.
constexpr int32_t kDraft = 0;
constexpr int32_t kQuality = CFormatterFactory::kQualityResampler;
constexpr int kHeight = 6;

// A planar 4:2:2 picture of noise.
template <class Sample>
struct Picture {
  // The buffer holds 2 x width x kHeight samples: full luma and two chroma planes of half the
  // width. The second argument puts it one sample off alignment, so filters cannot count on
  // aligned loads. Tests rely on equal arguments giving equal noise, since they build a second
  // picture to feed the reference filter.
  Picture(int lumaWidth, int low, int high)
      : width(lumaWidth), buffer(2 * width * kHeight * sizeof(Sample), sizeof(Sample)) {
    Random().Fill(std::span(buffer.Data<Sample>(), 2 * width * kHeight), low, high);
  }

  // Components count luma, Cb, Cr.
  std::span<Sample> Line(int component, int row) const {
    // The planes follow one another without gaps. With a width of 48, luma takes samples 0 to 287,
    // Cb starts at 2 x 24 x 6 = 288 and Cr at 3 x 24 x 6 = 432, ending at 576. The span is
    // writable even from a const picture, which is how FilterLines fills a const one.
    const size_t length = component == 0 ? width : width / 2;
    const size_t plane = component == 0 ? 0 : (component + 1) * length * kHeight;
    return {buffer.Data<Sample>() + plane + row * length, length};
  }

  // Has to stay ahead of buffer: members are initialised in order of declaration, and the size of
  // the buffer is computed from width.
  int width;
  GuardedBuffer buffer;
};

// Stands in for a formatter, and keeps what it is given.
struct Recorder : CDCTOutputFormatter {
  struct Call {
    std::array<std::vector<uint8_t>, 3> lines;
    uint8_t* destination;
    uint32_t first;
    MacroblockParams_t record;
  };

  // Copies codedWidth bytes of luma and half as many of either chroma line, which covers whole
  // lines for 8-bit samples alone. The contents are copied because the caller may reuse its line
  // buffers for the next row. The destination is kept as an address and is not written to.
  int32_t PackLines(void* luma, void* cb, void* cr, void* destination, uint32_t first,
                    uint32_t count, const MacroblockParams_t* params) override {
    EXPECT_EQ(count, 1u);
    const auto copy = [](void* line, size_t length) {
      return std::vector(static_cast<uint8_t*>(line), static_cast<uint8_t*>(line) + length);
    };
    calls.push_back({{copy(luma, codedWidth), copy(cb, codedWidth / 2), copy(cr, codedWidth / 2)},
                     static_cast<uint8_t*>(destination),
                     first,
                     params ? *params : MacroblockParams_t{}});
    // A failing result is returned after the call has been recorded, so a test can count the rows
    // tried before the resampler gave up.
    return result;
  }

  std::vector<Call> calls;
  int32_t result = status::kOk;
};

// 360 samples at 3 to 4 give 480 outputs. The divisor 2048 is 2 to the power 11, the scale that
// DraftLine removes with its shift.
ResamplerParams_t DraftParams() {
  return {.width = 360,
          .height = kHeight,
          .resolution = DF_Resolution_t::kQuarter,
          .filterKind = k3To4,
          .destWidth = 480,
          .phases = 4,
          .step = 3,
          .divisor = 2048,
          .draftTaps = 8};
}

// 64 pixels do not fill the groups of a v210 row.
ResamplerParams_t QualityParams() {
  return {.mode = kResampleToRaster,
          .width = 48,
          .height = kHeight,
          .filterKind = k3To4,
          .destWidth = 64,
          .bufferFieldOrder = kInterleaved,
          .offsetBinary = 1};
}

class Resample : public testing::TestWithParam<bool> {
 protected:
  // The parameter is false for the SSE2 classes and true for the portable ones. It is applied here
  // because the factory must know it before a test body asks for a resampler or formatter.
  Resample() { factory.SetUsePortable(IsPortable()); }

  static bool IsPortable() { return GetParam(); }

  // The result of Init is dropped, so parameters that it refuses show up in the result of the
  // Resample call that follows. RefusesSizesOutOfRange depends on that.
  std::unique_ptr<CResampler> Make(int32_t quality, const ResamplerParams_t& params) const {
    auto resampler = factory.CreateResampler(quality);
    EXPECT_TRUE(resampler->allocOk);
    resampler->Init(params);
    return resampler;
  }

  std::unique_ptr<CDCTOutputFormatter> FormatterFor(DF_ComponentType_t type, bool tenBit,
                                                    const FormatterInfo_t& info) const {
    auto formatter = factory.CreateOutputFormatter(type, info.resolution, tenBit, info.colourSpace);
    formatter->Init(info);
    return formatter;
  }

  // Resamples a blank picture of up to 2,000 x kHeight words into the recorder.
  uint32_t Record(CResampler& resampler, const ResampleRows_t& rows) {
    // Earlier calls are dropped, so counts refer to this run alone. The planes pointer passed
    // below is null, which makes a resampler in plane mode refuse rows with 1.
    recorder.calls.clear();
    std::vector<int16_t> source(4000 * kHeight);
    return resampler.Resample(source.data(), nullptr, &recorder, &rows);
  }

  CFormatterFactory factory;
  Recorder recorder;
  std::vector<uint8_t> memory = std::vector<uint8_t>(1 << 18);  // addresses for the recorder
  // Starts 16,384 bytes in, so that a negative pitch, such as one putting row 3 at -4 x 200, still
  // gives an address inside memory. Has to be declared after memory, into which it points.
  uint8_t* dest = &memory[1 << 14];
};

INSTANTIATE_TEST_SUITE_P(PortableOrNot, Resample, testing::Bool());

// Computes a line from positions instead of stepping an accumulator. Output j sits at u, counted
// in 1/phases of a source sample: u / phases is the newest sample in the window of eight, and u %
// phases picks the table row. With four phases, j = 0 gives u = 14, so row 2 over samples 3, 2, 1,
// 0 and then 0 repeated; j = 1 gives 17, so row 1 from sample 4 down.
std::vector<uint8_t> DraftLine(std::span<const uint8_t> line, int phases) {
  const int16_t* table =
      phases == 4 ? DraftFilter4PhaseTable.data() : DraftFilter3PhaseTable.data();
  const int length = std::ssize(line);
  std::vector<uint8_t> outputs;
  for (int j = 0; j < length * phases / (phases - 1); ++j) {
    // These starts agree with StreamedLine. With four phases its u runs 6, 9, 12, 15, 18, and 18
    // is the first with four samples taken; the newest of those has index 3, so one phase comes
    // off and leaves 14. With three phases it gets to 12, and 12 - 3 = 9.
    const int u = phases == 4 ? 14 + 3 * j : 9 + 2 * j;
    // 1024 is half of 2048, so the shift by 11 rounds to nearest.
    int sum = 1024;
    for (int k = 0; k < 8; ++k) {
      // Positions outside the line repeat its edge sample. With 360 samples the last u is 14 + 3 x
      // 479 = 1451, which asks for sample 362 and gets 359.
      sum += table[u % phases * 8 + k] * line[std::clamp(u / phases - k, 0, length - 1)];
    }
    outputs.push_back(std::clamp(sum >> 11, 0, 255));
  }
  return outputs;
}

TEST_P(Resample, DraftLinesFollowTheirClosedForm) {
  for (const auto kind : {k3To4, k2To3, k3To4Alias}) {
    for (const int divisor : {2, 4}) {
      ResamplerParams_t params = DraftParams();
      params.filterKind = kind;
      params.resolution = DF_Resolution_t{divisor};
      params.phases = kind == k2To3 ? 3 : 4;
      params.step = params.phases - 1;
      params.destWidth = recorder.codedWidth = 1920 / divisor;
      // Works back from the output width: 960 outputs need 960 / 4 x 3 = 720 samples at 3 to 4, or
      // 960 / 3 x 2 = 640 at 2 to 3.
      params.width = params.destWidth / params.phases * params.step;
      params.rowPitch = divisor == 2 ? 40000 : -1;
      const Picture<uint8_t> source(params.width, 0, 255);
      const ResampleRows_t rows{.firstRow = 3, .rowCount = 3, .dest = dest};
      recorder.calls.clear();
      ASSERT_EQ(Make(kDraft, params)->Resample(source.buffer.Data(), nullptr, &recorder, &rows),
                0u);

      ASSERT_EQ(recorder.calls.size(), 3u);
      for (uint32_t row = 3; const Recorder::Call& call : recorder.calls) {
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(call.lines[c], DraftLine(source.Line(c, row), params.phases));
        }
        // dest is the address of row 0, not of the first row asked for, so row 3 lands three
        // pitches in. The pitch of -1 gives way to a packed row, 480 pixels of two bytes. The next
        // check advances row, so this one has to come before it.
        EXPECT_EQ(call.destination - dest, row * (divisor == 2 ? 40000 : 960));
        EXPECT_EQ(call.first, row++);
      }
    }
  }
}

// The streaming filter of any window length and table, told as positions along the line: the
// accumulator stands at u mod L once floor(u / L) samples are taken, and u grows by M an output.
std::vector<uint8_t> StreamedLine(std::span<const uint8_t> line, std::span<const int16_t> table,
                                  int phases, int step, int taps, size_t outputs) {
  const int length = std::ssize(line);
  std::vector<uint8_t> result;
  // With 5 phases, a step of 3 and 4 taps, u = 7 has one sample taken and gives no output. u = 10
  // has two, so the first output uses table row 0 over samples 1, 0, 0, 0.
  for (int u = phases + phases / 2; result.size() < outputs; u += step) {
    const int taken = u / phases;
    if (taken < taps / 2) continue;  // still within the filter's delay
    int sum = 0;
    for (int k = 0; k < taps; ++k) {
      sum += table[u % phases * taps + k] * line[std::clamp(taken - 1 - k, 0, length - 1)];
    }
    // Division truncates toward zero where DraftLine shifts, but the two can differ for negative
    // sums alone, and those clamp to 0 either way.
    result.push_back(std::clamp((sum + 1024) / 2048, 0, 255));
  }
  return result;
}

// Rows of four coefficients: five of them fit a table of twenty, as they would not in rows of
// eight.
TEST_P(Resample, DraftLinesOfShorterWindowsReadRowsOfTheirOwnLength) {
  // clang-format off
  constexpr std::array<int16_t, 20> kTable = {
      -90, 1300,  900,  -62,
        0, 2048,    0,    0,
      -40,  500, 1700, -112,
       30,  900, 1200,  -82,
      -62,  900, 1300,  -90};
  // clang-format on
  ResamplerParams_t params = DraftParams();
  params.filterKind = k1To4;  // keeps the table that it is given
  params.phases = 5;
  params.step = 3;
  params.draftTaps = 4;
  // 360 samples x 5 / 3 = 600 outputs. The recorder needs the same width to copy whole lines.
  params.destWidth = recorder.codedWidth = 600;
  const Picture<uint8_t> source(params.width, 0, 255);
  const auto resampler = Make(kDraft, params);
  // Goes in after Make has run Init. Each row of kTable adds up to 2048, the divisor, so the
  // filter has unit gain.
  resampler->draftTable = kTable;
  const ResampleRows_t rows{.firstRow = 1, .rowCount = 2, .dest = dest};
  ASSERT_EQ(resampler->Resample(source.buffer.Data(), nullptr, &recorder, &rows),
            IsPortable() ? 0u : 3u);  // the SSE2 class knows only its own tables
  if (!IsPortable()) return;

  ASSERT_EQ(recorder.calls.size(), 2u);
  for (uint32_t row = 1; const Recorder::Call& call : recorder.calls) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(call.lines[c],
                StreamedLine(source.Line(c, row), kTable, 5, 3, 4, call.lines[c].size()))
          << "row " << row << ", line " << c;
    }
    ++row;
  }
}

// The plain float formatters pack no lines, and the 8+2-bit ones need a record.
TEST_P(Resample, DraftRowsReachTheYCbCrFamiliesThatTakeThem) {
  const Picture<uint8_t> source(360, 60, 190);
  for (const DF_ComponentType_t type : kYCbCrTypes) {
    SCOPED_TRACE(int(type));
    const FormatterInfo_t info = EngineFormatterInfo(480, kHeight);
    const YCbCrRasterModel raster(type, info);
    ResamplerParams_t params = DraftParams();
    params.componentType = type;
    // v210 packs 6 pixels into 16 bytes, so 480 pixels take 480 / 6 x 16 = 1280. For the other
    // types 0 leaves the resampler to work out the pitch.
    params.rowPitch = type == kV210 ? 1280 : 0;
    const ResampleRows_t rows{.rowCount = kHeight, .dest = raster.buffer.Data()};
    const uint32_t result =
        Make(kDraft, params)
            ->Resample(source.buffer.Data(), nullptr, FormatterFor(type, false, info).get(), &rows);
    ASSERT_EQ(result, type == kFloat || type == k10Bit2_8 ? 3u : 0u);

    for (int row = 0; result == 0 && row < kHeight; ++row) {
      for (int c = 0; c < 3; ++c) {
        for (int x = 0; const uint8_t level : DraftLine(source.Line(c, row), 4)) {
          // Chroma sample x belongs to pixel 2x, so chroma is looked up at even pixels. The raster
          // model reads levels back on an 8-bit scale, whatever the storage type.
          ASSERT_NEAR(raster.Get(row, c == 0 ? x : 2 * x, Component(c)), level, 0.1);
          ++x;
        }
      }
    }
  }
}

// What a line filter of the portable class makes of every line of a picture.
void FilterLines(const ResamplerParams_t& params, decltype(&CResampler::FilterLine10) filter,
                 const QualityFilterDescriptor_t& table, const Picture<int16_t>& source,
                 const Picture<int16_t>& output) {
  // The portable class is the reference for both test parameters, so the SSE2 filters are held to
  // its output. Its filters overwrite the source lines, which is why callers pass a temporary
  // picture, built like the one under test, and not that picture itself.
  CBaseQualityPolyLine reference;
  reference.Init(params);
  for (int row = 0; row < kHeight; ++row) {
    for (int c = 0; c < 3; ++c) {
      (reference.*filter)(source.Line(c, row).data(), output.Line(c, row).data(),
                          LineComponent{c + 1}, table, params.filterKind);
    }
  }
}

// Bands that start on even and on odd rows, out of order.
constexpr std::pair<int, int> kBands[] = {{3, 3}, {0, 1}, {1, 2}};

// The SSE2 filters carry no fourfold coefficients, so that class refuses to reduce by 4:1 and
// leaves both the source and the planes as they were.
TEST_P(Resample, QualityPlanesAreReducedByTheTableOfTheirKind) {
  // The widths follow from 48 source samples: 48 x 3 / 4 = 36, 48 x 2 / 3 = 32 and 48 / 4 = 12.
  const struct {
    ResamplerFilterKind_t kind;
    const QualityFilterDescriptor_t& table;
    int destWidth;
  } cases[] = {{k3To4, QualityFilter4To3Table, 36},
               {k3To4Alias, QualityFilter4To3Table, 34},  // ends within a group
               {k2To3, QualityFilter3To2LumaTable, 32},
               {k1To4, QualityFilter4To1Table, 12}};
  for (const auto& [kind, table, destWidth] : cases) {
    const ResamplerParams_t params{
        .width = 48, .height = kHeight, .filterKind = kind, .destWidth = destWidth};
    const Picture<int16_t> source(48, -512, 511), planes(destWidth, 0, 0),
        expected(destWidth, 0, 0);
    FilterLines(params, &CResampler::FilterLineSigned10, table, {48, -512, 511}, expected);
    const bool carried = IsPortable() || kind != k1To4;
    const auto unfiltered = source.buffer.Copy();
    const auto blank = planes.buffer.Copy();
    for (const auto& [first, count] : kBands) {
      const ResampleRows_t rows{first, count};
      // A new resampler for each band, so nothing carries over from one to the next. The bands
      // must not overlap: filtering overwrites a source row, which then cannot be filtered afresh.
      EXPECT_EQ(Make(kQuality, params)
                    ->Resample(source.buffer.Data(), planes.buffer.Data<int16_t>(), nullptr, &rows),
                carried ? 0u : 3u);
    }
    // Whole buffers are compared, so a carried kind has to fill all six rows of all three planes
    // and match the reference bit for bit.
    EXPECT_EQ(planes.buffer.Copy(), carried ? expected.buffer.Copy() : blank);
    EXPECT_EQ(source.buffer.Copy() == unfiltered, !carried);
  }
}

// A kind that Init refuses keeps the tables of the kind before it. The portable filters go by
// those; the SSE2 ones carry nothing for such a kind, so that class refuses the rows, writes none
// and consumes no source row.
TEST_P(Resample, QualityRowsOfAKindThatTheSse2FiltersDoNotCarryAreRefused) {
  for (const uint8_t mode : {uint8_t{0}, kResampleToRaster}) {
    SCOPED_TRACE(int(mode));
    ResamplerParams_t params = QualityParams();
    params.mode = mode;
    if (mode == 0) params.destWidth = 36;  // reduced by 4:3
    // Init inside Make succeeds with k3To4 and loads its tables; the second Init fails on kind 7
    // and leaves them in place. Without the first there would be no tables, and the portable class
    // would refuse the rows too.
    const auto resampler = Make(kQuality, params);
    params.filterKind = ResamplerFilterKind_t{7};
    ASSERT_EQ(resampler->Init(params), 3u);

    const Picture<int16_t> source(48, 0, 1023), planes(params.destWidth, 0, 0);
    const auto unfiltered = source.buffer.Copy();
    const auto blank = planes.buffer.Copy();
    const ResampleRows_t rows{.rowCount = kHeight, .dest = dest};
    EXPECT_EQ(
        resampler->Resample(source.buffer.Data(), planes.buffer.Data<int16_t>(), &recorder, &rows),
        IsPortable() ? 0u : 3u);
    EXPECT_EQ(source.buffer.Copy() == unfiltered, !IsPortable());
    // In raster mode the lines go to the formatter and the planes stay untouched, so they change
    // for the portable class in mode 0 alone.
    EXPECT_EQ(planes.buffer.Copy() == blank, !IsPortable() || mode == kResampleToRaster);
    // The recorder is not cleared between the modes. Mode 0 runs first and records nothing, so the
    // count after the second pass is that pass's own six rows.
    EXPECT_EQ(recorder.calls.size(), IsPortable() && mode == kResampleToRaster ? kHeight : 0u);
  }
}

// Gives the raster row that holds a picture row. With separate fields of three rows,
// kFirstThenSecond puts the odd rows in the lower half, so row 3 is stored at 1 + 3 = 4 and row 2
// at 1. The other separate orders put the even rows there: row 2 goes to 4 and row 3 to 1. With
// one field, rows 2 and 3 share stored row 1.
int StoredRow(DF_BufferFieldOrder_t order, int row) {
  if (!HasSeparateFields(order)) return HasOneField(order) ? row / 2 : row;
  return row / 2 + (row % 2 == (order == kFirstThenSecond) ? kHeight / 2 : 0);
}

// Filtered words are on a 10-bit scale and the raster reads back on an 8-bit one, hence the
// division by 4: 700 becomes 175. Pixels 2n and 2n + 1 share chroma sample n. A failed assertion
// leaves this helper alone, and the caller goes on to its next row.
void ExpectRow(const YCbCrRasterModel& raster, int storedRow, const Picture<int16_t>& expected,
               int row) {
  for (int c = 0; c < 3; ++c) {
    for (int x = 0; x < expected.width; ++x) {
      ASSERT_NEAR(raster.Get(storedRow, x, Component(c)),
                  expected.Line(c, row)[c == 0 ? x : x / 2] / 4.0, 0.1)
          << "row " << row;
    }
  }
}

TEST_P(Resample, QualityBandsFindTheirFieldsInEveryYCbCrFamily) {
  for (const DF_ComponentType_t type : kYCbCrTypes) {
    for (const auto order :
         {kInterleaved, kFirstThenSecond, kFrameOddThenEven, kFirstFieldOnly, kSecondFieldOnly}) {
      for (const bool planesGiven : {false, true}) {
        SCOPED_TRACE(testing::Message() << int(type) << ' ' << int(order) << ' ' << planesGiven);
        FormatterInfo_t info = EngineFormatterInfo(64, kHeight);
        ResamplerParams_t params = QualityParams();
        params.componentType = type;
        params.bufferFieldOrder = info.fieldOrder = order;
        const Picture<int16_t> source(48, 300, 700), expected(64, 0, 0);
        FilterLines(params, &CResampler::FilterLine10, QualityFilter3To4Table, {48, 300, 700},
                    expected);

        const YCbCrRasterModel raster(type, info);
        const auto formatter = FormatterFor(type, true, info);
        const auto resampler = Make(kQuality, params);
        for (const auto& [first, count] : kBands) {
          ResampleRows_t rows{first, count, nullptr, raster.buffer.Data()};
          // Without given planes, secondPlane is null and dest is the start of the buffer, from
          // which the resampler has to find both parts of an 8+2-bit raster itself. With them,
          // dest is the position of the main samples. Both ways must give the same raster.
          if (planesGiven) {
            rows.secondPlane = raster.At(0, 0).secondPlane;
            rows.dest = raster.At(0, 0).position;
          }
          ASSERT_EQ(resampler->Resample(source.buffer.Data(), nullptr, formatter.get(), &rows), 0u);
        }
        // In a raster of one field the row written last stays: 1, 2 and 5 with these bands.
        for (int row = 0; row < kHeight; ++row) {
          // Rows 0 and 1 share one stored row, 2 and 3 the next, 4 and 5 the last. The bands write
          // 3, 4, 5, then 0, then 1, 2, so row 5 replaces 4, row 1 replaces 0 and row 2 replaces
          // 3. Changing kBands changes this list.
          if (HasOneField(order) && row != 1 && row != 2 && row != 5) continue;
          ExpectRow(raster, StoredRow(order, row), expected, row);
        }
      }
    }
  }
}

// In order, so that a raster of one field keeps the same row of each pair.
constexpr std::pair<int, int> kOrderedBands[] = {{0, 1}, {1, 2}, {3, 3}};

TEST_P(Resample, BandsOfRowsGiveWhatOneWholeCallGives) {
  const struct {
    int32_t quality;
    uint8_t mode;
    DF_BufferFieldOrder_t order;
    DF_ComponentType_t type;
  } cases[] = {
      {kDraft, 0, kInterleaved, kUChar},
      {kDraft, 0, kInterleaved, kUShort2_14},
      {kQuality, 0, kInterleaved, kUChar},
      {kQuality, kResampleToRaster, kFirstThenSecond, k10Bit2_8},
      {kQuality, kResampleToRaster, kSecondThenFirst, kV210},
      {kQuality, kResampleToRaster, kSecondFieldOnly, kUShort10_6},
  };
  for (const auto& c : cases) {
    // Plain names: clang 14 lets no lambda capture a structured binding.
    const int32_t quality = c.quality;
    const DF_ComponentType_t type = c.type;
    SCOPED_TRACE(testing::Message()
                 << quality << ' ' << int(c.mode) << ' ' << int(c.order) << ' ' << int(type));
    ResamplerParams_t params = quality ? QualityParams() : DraftParams();
    params.mode = c.mode;
    params.componentType = type;
    params.bufferFieldOrder = c.order;
    if (quality && c.mode == 0) params.destWidth = 36;  // reduced by 4:3
    FormatterInfo_t info = EngineFormatterInfo(params.destWidth, kHeight);
    info.fieldOrder = c.order;
    // quality converts to the tenBit flag: the quality filters hand over 10-bit words, the draft
    // ones bytes.
    const auto formatter = FormatterFor(type, quality, info);

    // The quality filters consume their source, so each run starts from a copy.
    const auto run = [&](std::span<const std::pair<int, int>> bands) {
      const Picture<uint8_t> bytes(params.width, 0, 255);
      const Picture<int16_t> words(params.width, 0, 1023), planes(params.destWidth, 0, 0);
      const YCbCrRasterModel raster(type, info);
      // One resampler serves all bands of a run, so state left behind by one band must not alter
      // the rows of the next.
      const auto resampler = Make(quality, params);
      for (const auto& [first, count] : bands) {
        const ResampleRows_t rows{first, count, nullptr, raster.buffer.Data()};
        EXPECT_EQ(resampler->Resample(quality ? words.buffer.Data() : bytes.buffer.Data(),
                                      planes.buffer.Data<int16_t>(), formatter.get(), &rows),
                  0u);
      }
      // Raster and planes are both returned because a case fills one or the other; the one left
      // blank has to be equal as well. They are copied out since the buffers end with the run.
      return std::pair{raster.buffer.Copy(), planes.buffer.Copy()};
    };
    const std::pair<int, int> whole[] = {{0, kHeight}};
    EXPECT_TRUE(run(kOrderedBands) == run(whole));
  }
}

TEST_P(Resample, BothKindsFillTheRgbFamiliesThatTakeTheirLines) {
  for (const DF_ComponentType_t type : {kUChar, kUShort10_6, kUShort2_14, kShort}) {
    for (const int32_t quality : {kDraft, kQuality}) {
      ResamplerParams_t params = quality ? QualityParams() : DraftParams();
      params.componentType = type;
      FormatterInfo_t info = EngineFormatterInfo(params.destWidth, kHeight);
      params.colourSpace = info.colourSpace = DF_ColorSpace_t::kRgb;
      info.componentOrder = DF_ColorComponentOrder_t::kBgra;
      const auto formatter = FormatterFor(type, quality, info);

      // A flat picture stays flat: every row is what the formatter makes of such lines.
      const Picture<uint8_t> bytes(480, 100, 100);
      // The quality filters overwrite words, so the expected rows need a flat line of their own.
      // The bytes are 480 wide to serve as an output line as well as a source for 360; being flat,
      // their layout does not matter.
      const Picture<int16_t> words(48, 400, 400), wordLines(64, 400, 400);
      const size_t pitch = params.destWidth * 4 * BytesPerSample(type);
      const GuardedBuffer raster(pitch * kHeight, 2), expected(pitch * kHeight);
      void* line = quality ? wordLines.buffer.Data() : bytes.buffer.Data();
      for (int row = 0; row < kHeight; ++row) {
        // The result is not checked. In the refused cases the formatter declines these lines too,
        // so expected stays blank and the last comparison still holds.
        formatter->PackLines(line, line, line, expected.Data() + row * pitch, 0, 1, nullptr);
      }
      const ResampleRows_t rows{.rowCount = kHeight, .dest = raster.Data()};
      void* source = quality ? words.buffer.Data() : bytes.buffer.Data();
      const bool refused = IsPortable() && !quality && (type == kUShort10_6 || type == kShort);
      EXPECT_EQ(Make(quality, params)->Resample(source, nullptr, formatter.get(), &rows),
                refused ? 3u : 0u);
      // True for both sides when the rows are refused and the raster is still blank, so a
      // resampler that reports an error after writing fails here.
      EXPECT_EQ(raster.Copy() == GuardedBuffer(raster.Size()).Copy(), refused);
      EXPECT_EQ(raster.Copy(), expected.Copy());
    }
  }
}

using Change = void (*)(ResamplerParams_t&);

TEST_P(Resample, QualityRowsFollowThePitchAndTheFieldSettings) {
  // The lambdas must capture nothing, or they would not convert to the function pointer type
  // Change.
  const struct {
    Change change;
    ptrdiff_t portable;  // where row 3 goes; a packed row has 128 bytes
    ptrdiff_t simd;
  } cases[] = {
      {[](auto& p) { p.fieldFlag = 2; }, 4 * 128, 4 * 128},
      {[](auto& p) { p.fieldFlag = 0; }, 3 * 128, 3 * 128},
      {[](auto& p) { p.fieldFlag = 0, p.bufferFieldOrder = kFrame; }, 6 * 128, 6 * 128},
      {[](auto& p) { p.bufferFieldOrder = kFrameOddOnly; }, 3 * 128, 3 * 128},
      {[](auto& p) { p.rowPitch = 200; }, 4 * 200, 4 * 200},
      {[](auto& p) { p.rowPitch = -200; }, -4 * 200, 4 * 128},
      {[](auto& p) { p.secondFieldRows = 10; }, 4 * 128, 6 * 128},
      {[](auto& p) { p.secondFieldRows = 10, p.secondFieldOffset = 7; }, 4 * 128 + 7, 4 * 128 + 7},
  };
  for (const auto& [change, portable, simd] : cases) {
    ResamplerParams_t params = QualityParams();
    params.bufferFieldOrder = kFirstThenSecond;
    change(params);
    ASSERT_EQ(Record(*Make(kQuality, params), {.firstRow = 3, .rowCount = 1, .dest = dest}), 0u);
    const Recorder::Call& call = recorder.calls.at(0);
    EXPECT_EQ(call.destination - dest, IsPortable() ? portable : simd);
    EXPECT_TRUE(call.record.topEdge && call.record.bottomEdge);
  }
}

TEST_P(Resample, QualityRowsOfAFullSizeRasterGiveTheWorkedPlacement) {
  constexpr int kRows = 486;
  const ResamplerParams_t params{.mode = kResampleToRaster,
                                 .width = 1440,
                                 .height = kRows,
                                 .componentType = kUShort10_6,
                                 .filterKind = k3To4,
                                 .destWidth = 1920,
                                 .bufferFieldOrder = kFirstThenSecond};
  // 1920 pixels x 2 samples x 2 bytes = 7680 for a row, and 243 rows of a field x 7680 = 1866240.
  // Two bits for each of the 1920 x 486 x 2 samples come to 466560 bytes.
  constexpr ptrdiff_t kPitch = 7680, kSecondField = 1866240, kTwoBitRows = 466560;
  std::vector<int16_t> source(2 * 1440 * kRows);
  std::vector<uint8_t> raster(5 * kSecondField / 2);
  const ResampleRows_t rows{.rowCount = 4, .dest = raster.data()};
  ASSERT_EQ(Make(kQuality, params)->Resample(source.data(), nullptr, &recorder, &rows), 0u);

  const ptrdiff_t expected[] = {0, kSecondField, kPitch, kSecondField + kPitch};
  ASSERT_EQ(recorder.calls.size(), 4u);
  for (size_t row = 0; row < 4; ++row) {
    EXPECT_EQ(recorder.calls[row].destination - raster.data(), expected[row]);
  }
  // With no second plane given, the record places the two-bit rows at the start of the buffer and
  // the position right after them.
  EXPECT_EQ(recorder.calls[0].record.secondPlane, raster.data());
  EXPECT_EQ(recorder.calls[0].record.position, raster.data() + kTwoBitRows);
}

TEST_P(Resample, RefusesMissingPointersSetUpAndRows) {
  for (const int32_t quality : {kDraft, kQuality}) {
    // Taken from the factory and not from Make, which would run Init and hide the refusals that
    // come before it.
    const auto resampler = factory.CreateResampler(quality);
    const ResampleRows_t rows{.rowCount = kHeight, .dest = dest};
    EXPECT_EQ(resampler->Resample(dest, nullptr, &recorder, nullptr), 1u);
    EXPECT_EQ(resampler->Resample(nullptr, nullptr, &recorder, &rows), 1u);
    EXPECT_EQ(Record(*resampler, rows), 3u) << "before Init";
    EXPECT_EQ(Record(*resampler, {.rowCount = 1}), 3u) << "a destination matters for rows alone";

    ResamplerParams_t params = quality ? QualityParams() : DraftParams();
    params.filterKind = ResamplerFilterKind_t{5};
    EXPECT_EQ(resampler->Init(params), 3u);
    // The SSE2 draft class has its own tables and does not miss those that the failed Init left
    // unset.
    EXPECT_EQ(Record(*resampler, rows), quality || IsPortable() ? 3u : 0u) << "no tables";
    params.filterKind = k3To4;
    EXPECT_EQ(resampler->Init(params), 0u);

    EXPECT_EQ(resampler->Resample(dest, nullptr, nullptr, &rows), 1u);
    const ResampleRows_t noRows{.dest = dest};
    EXPECT_EQ(resampler->Resample(dest, nullptr, nullptr, &noRows), 1u);
    EXPECT_EQ(Record(*resampler, {.rowCount = 1}), 1u);
    EXPECT_EQ(Record(*resampler, {.firstRow = -1, .rowCount = 1, .dest = dest}), 3u);
    // 1 + INT32_MAX does not fit in 32 bits, so a range check that simply adds the two would
    // overflow.
    EXPECT_EQ(Record(*resampler, {.firstRow = 1, .rowCount = INT32_MAX, .dest = dest}), 3u);
    // A count of zero or less succeeds without rows, yet the destination is still stored, even
    // when it is null. Hence the checks of the member after both calls.
    EXPECT_EQ(Record(*resampler, {.rowCount = -1, .dest = dest + 1}), 0u);
    EXPECT_EQ(resampler->destination, dest + 1);
    EXPECT_EQ(Record(*resampler, {.rowCount = 0}), 0u);
    EXPECT_EQ(resampler->destination, nullptr);

    recorder.codedWidth = params.destWidth + 2;
    EXPECT_EQ(Record(*resampler, rows), 3u) << "the formatter would read past the lines";
    recorder.codedWidth = 0;
    recorder.result = status::kNotInitialised;
    EXPECT_EQ(Record(*resampler, rows), 3u);
    // The resampler stops at the first row that the formatter fails, so one call is recorded out
    // of six.
    EXPECT_EQ(recorder.calls.size(), 1u);
    // The recorder serves both kinds in this loop, so its result and codedWidth have to be put
    // back before the next turn.
    recorder.result = status::kOk;

    EXPECT_EQ(Record(*resampler, rows), 0u);
    resampler->FreeWorkBuffers();
    EXPECT_EQ(Record(*resampler, rows), 3u);
  }
  const auto toPlanes =
      Make(kQuality, {.width = 64, .height = kHeight, .filterKind = k3To4, .destWidth = 48});
  EXPECT_EQ(Record(*toPlanes, {.dest = dest}), 0u) << "no planes, and no rows for them";
}

TEST_P(Resample, RefusesSizesOutOfRange) {
  // The draft cases on phases and taps turn on a table of 4 x 8 = 32 coefficients: 5 x 8 = 40, 4 x
  // 9 = 36 and 9 x 4 = 36 exceed it, while 8 x 4 = 32 just fits. For quality, the output width
  // must match the ratio exactly: 48 samples give 64 at 3 to 4, so 66 is refused, and 72 at 2 to
  // 3.
  const struct {
    int32_t quality;
    Change change;
    uint32_t portable;
    uint32_t simd;
  } cases[] = {
      {kDraft, [](auto& p) { p.width = 0; }, 3, 3},
      {kDraft, [](auto& p) { p.width = 358; }, 0, 3},
      {kDraft, [](auto& p) { p.width = 488, p.step = 1; }, 0, 0},
      {kDraft, [](auto& p) { p.width = 1466; }, 3, 0},
      {kDraft, [](auto& p) { p.step = 0; }, 3, 0},
      {kDraft, [](auto& p) { p.step = INT32_MAX; }, 3, 0},
      {kDraft, [](auto& p) { p.divisor = 0; }, 3, 0},
      {kDraft, [](auto& p) { p.phases = 5; }, 3, 0},
      {kDraft, [](auto& p) { p.draftTaps = 9; }, 3, 0},
      {kDraft, [](auto& p) { p.draftTaps = 4, p.phases = 8; }, 0, 0},  // rows of four
      {kDraft, [](auto& p) { p.draftTaps = 4, p.phases = 9; }, 3, 0},
      {kDraft, [](auto& p) { p.resolution = DF_Resolution_t::kFull; }, 3, 0},
      {kQuality, [](auto& p) { p.width = 1440, p.destWidth = 1920; }, 0, 0},
      {kQuality, [](auto& p) { p.width = 1500, p.destWidth = 2000; }, 3, 3},
      {kQuality, [](auto& p) { p.width = 60000; }, 3, 3},
      {kQuality, [](auto& p) { p.width = 49; }, 3, 3},
      {kQuality, [](auto& p) { p.destWidth = 66; }, 3, 3},
      {kQuality, [](auto& p) { p.filterKind = k2To3, p.destWidth = 72; }, 0, 0},
      {kQuality, [](auto& p) { p.filterKind = k1To4; }, 3, 3},
      {kQuality, [](auto& p) { p.mode = 0; }, 1, 1},  // there are no planes
  };
  for (int index = 0; const auto& [quality, change, portable, simd] : cases) {
    ResamplerParams_t params = quality ? QualityParams() : DraftParams();
    change(params);
    EXPECT_EQ(Record(*Make(quality, params), {.rowCount = 1, .dest = dest}),
              IsPortable() ? portable : simd)
        << "case " << index;
    ++index;
  }
}

}  // namespace
}  // namespace imx::test
