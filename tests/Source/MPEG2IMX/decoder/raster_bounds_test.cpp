// Every raster that the engine decodes into, at every size, pitch and field order, on every code
// path: a decode writes into the raster's rows and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Source/MPEG2IMX/core.h"
#include "tests/support/code_forms.h"
#include "tests/support/formatter_info.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/media.h"

namespace imx::test {
namespace {

using enum DF_ComponentType_t;

constexpr DF_ColorSpace_t kColourSpaces[] = {DF_ColorSpace_t::kSingleComponent,
                                             DF_ColorSpace_t::kRgb, DF_ColorSpace_t::kYCbCr601,
                                             DF_ColorSpace_t::kYCbCr709};
constexpr DF_Resolution_t kSizes[] = {DF_Resolution_t::kFull, DF_Resolution_t::kHalf,
                                      DF_Resolution_t::kQuarter};
constexpr auto kEveryComponentType = [] {
  std::array<DF_ComponentType_t, 8> types{};
  for (size_t bit = 0; bit < 7; ++bit) types[bit] = DF_ComponentType_t{1 << bit};
  types[7] = kV210;
  return types;
}();
constexpr auto kEveryComponentOrder = [] {
  std::array<DF_ColorComponentOrder_t, 12> orders{};
  for (size_t bit = 0; bit < orders.size(); ++bit) orders[bit] = DF_ColorComponentOrder_t{1 << bit};
  return orders;
}();

// How many bytes a sample takes in a plane; for v210, 0.
size_t SampleBytes(DF_ComponentType_t type) {
  switch (type) {
    case kUChar:
    case k10Bit2_8: return 1;
    case kFloat: return 4;
    case kV210: return 0;
    default: return 2;
  }
}

// A range of a raster's bytes.
struct Span {
  size_t first;
  size_t bytes;
};

// The rows of a raster as its lines, its packed rows and its pitch place them.
struct RasterRows {
  RasterRows(const RasterFormat_t& format, int codedHeight, size_t padding, size_t fieldGap) {
    const int divisor = static_cast<int>(format.resolution);
    const size_t width = kCodedWidth / divisor;
    // A decoded RGB pixel has four samples, whatever the order names.
    const size_t samples = format.colorSpace == DF_ColorSpace_t::kRgb ? 4 : 2;
    // Three 10-bit samples to a word, in groups of 48 pixels.
    packed = format.componentType == kV210 ? (width + 47) / 48 * 128
                                           : width * samples * SampleBytes(format.componentType);
    pitch = packed + padding;

    const DF_BufferFieldOrder_t order = format.bufferFieldOrder;
    const bool apart = HasSeparateFields(order);
    const int fields = apart ? 2 : 1;
    const int lines =
        HasOneField(order) ? codedHeight / std::max(2, divisor) : codedHeight / fields;
    // The 2-bit plane comes first, with room for a quarter of a row for each coded line of the
    // frame, or of the field where the fields are stored apart.
    const bool twoBitPlane = format.componentType == k10Bit2_8;
    const size_t twoBitRoom = twoBitPlane ? codedHeight / fields * (pitch / 4) : 0;
    gap = apart ? fieldGap : 0;
    size_t field = 0;
    for (int f = 0; f < fields; ++f) {
      for (int line = 0; twoBitPlane && line < lines; ++line) {
        rows.push_back({field + line * (pitch / 4), packed / 4});
      }
      for (int line = 0; line < lines; ++line) {
        rows.push_back({field + twoBitRoom + line * pitch, packed});
      }
      field += twoBitRoom + lines * pitch + gap;
    }
    size = rows.back().first + rows.back().bytes;
  }

  size_t packed;
  size_t pitch;
  size_t gap;
  std::vector<Span> rows;  // in the order of their places in memory
  size_t size;             // up to the last byte of the last row
};

// The first byte from `from` to `to` that a decode has written, if any.
std::optional<size_t> FirstWritten(const GuardedBuffer& raster, size_t from, size_t to) {
  static const std::vector<uint8_t> kUntouchedBytes(4096, GuardedBuffer::kUntouched);
  for (size_t at = from; at < to; at += kUntouchedBytes.size()) {
    const size_t bytes = std::min(to - at, kUntouchedBytes.size());
    if (std::memcmp(raster.Data() + at, kUntouchedBytes.data(), bytes) == 0) continue;
    return std::find_if(raster.Data() + at, raster.Data() + at + bytes,
                        [](uint8_t byte) { return byte != GuardedBuffer::kUntouched; }) -
           raster.Data();
  }
  return std::nullopt;
}

// What went where: the first byte written outside every row, and the rows left as they were.
struct Writes {
  std::optional<size_t> firstOutside;
  size_t unwrittenRows = 0;
};

Writes WritesInto(const GuardedBuffer& raster, const RasterRows& layout) {
  Writes writes;
  size_t next = 0;  // the first byte after the rows before
  const auto outside = [&](size_t to) {
    if (!writes.firstOutside && next < to) writes.firstOutside = FirstWritten(raster, next, to);
  };
  for (const Span& row : layout.rows) {
    outside(row.first);
    writes.unwrittenRows += !FirstWritten(raster, row.first, row.first + row.bytes);
    next = row.first + row.bytes;
  }
  outside(raster.Size());
  return writes;
}

// By component type, colour space and code form, so that the sweep can be shared among several
// programs.
using SweepPart = std::tuple<DF_ComponentType_t, DF_ColorSpace_t, CodeForm>;
class DecodedRasters : public testing::TestWithParam<SweepPart> {};

std::string NameOf(const testing::TestParamInfo<SweepPart>& part) {
  const auto& [type, space, form] = part.param;
  return std::string(form.name) + "Type" + std::to_string(static_cast<int>(type)) + "Space" +
         std::to_string(static_cast<int>(space));
}

INSTANTIATE_TEST_SUITE_P(EveryType, DecodedRasters,
                         testing::Combine(testing::ValuesIn(kEveryComponentType),
                                          testing::ValuesIn(kColourSpaces),
                                          testing::ValuesIn(kCodeForms)),
                         NameOf);

TEST_P(DecodedRasters, AreWrittenWithinTheirRowsAtEverySizeAndPitch) {
  const auto& [type, space, form] = GetParam();
  const std::vector<uint8_t> frame = ReadFixture("every-code-525-30.imx");
  const GuardedBuffer input(frame);
  CompInfo_t comp;
  comp.compressionId = kCompressionIdImx30;
  comp.chromaSubSampling = DF_ChromaSubSampling_t::k422;
  comp.frameSize = frame.size();

  const InstructionSetLimit limit(form.limit);
  MPEG2IMXCore core(nullptr, form.path);
  ASSERT_EQ(core.AllocateWorkBuffers(), 0);
  for (const DF_ColorComponentOrder_t components : kEveryComponentOrder) {
    for (const DF_Resolution_t size : kSizes) {
      for (const DF_BufferFieldOrder_t order : kEveryFieldOrder) {
        const RasterFormat_t format{.colorSpace = space,
                                    .colorComponentOrder = components,
                                    .chromaSubSampling = DF_ChromaSubSampling_t::k422,
                                    .resolution = size,
                                    .signalStandard = DF_SignalStandard_t::k525,
                                    .componentType = type,
                                    .bufferFieldOrder = order};
        const bool configured = core.Configure(format, comp, CodecOperation_t::kDecode) == 0;
        for (const size_t padding : {0, 20}) {
          const RasterRows layout(format, kStandard525.codedHeight, padding, 52);
          core.SetDecodeRowBytes(padding == 0 ? 0 : static_cast<int32_t>(layout.pitch));
          core.SetDecodeStartOffset(static_cast<uint32_t>(layout.gap));
          const GuardedBuffer raster(layout.size);
          const int32_t result = core.DecodeFrame(input.Data(), raster.Data());
          SCOPED_TRACE(testing::Message()
                       << "components " << static_cast<int>(components) << " size "
                       << static_cast<int>(size) << " order " << static_cast<int>(order)
                       << " pitch " << layout.pitch << " result " << result);
          if (type == kV210 && configured && HasOneField(order)) {
            EXPECT_EQ(result, 0) << "the engine serves v210 at every size";
          }
          if (!configured || result != 0) {
            EXPECT_EQ(FirstWritten(raster, 0, raster.Size()), std::nullopt);
            continue;
          }
          const Writes writes = WritesInto(raster, layout);
          EXPECT_EQ(writes.firstOutside, std::nullopt);
          EXPECT_EQ(writes.unwrittenRows, 0u);
        }
      }
    }
  }
}

}  // namespace
}  // namespace imx::test
