// A quarter-size decode of one field, for a frame that is mostly field DCT. The eight lines of a
// field-DCT block belong to one field, so each quarter row is the box of two neighbouring lines of
// that field, and its chroma the first of them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Source/MPEG2IMX/core.h"
#include "tests/support/code_forms.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/media.h"

namespace imx::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kLines = 608;
constexpr size_t kRow = 1440;  // UYVY, 720 pixels
constexpr size_t kQuarterLines = kLines / 4;
constexpr size_t kQuarterRow = kRow / 4;

Bytes Decode(const Bytes& frame, CodePath path, DF_Resolution_t size, DF_BufferFieldOrder_t order) {
  CompInfo_t comp;
  comp.compressionId = kCompressionIdImx50;
  comp.chromaSubSampling = DF_ChromaSubSampling_t::k422;
  comp.frameSize = frame.size();
  const RasterFormat_t format{.colorSpace = DF_ColorSpace_t::kYCbCr601,
                              .colorComponentOrder = DF_ColorComponentOrder_t::kUyvy,
                              .resolution = size,
                              .signalStandard = DF_SignalStandard_t::k625,
                              .componentType = DF_ComponentType_t::kUChar,
                              .bufferFieldOrder = order};
  MPEG2IMXCore core(nullptr, path);
  EXPECT_EQ(core.AllocateWorkBuffers(), 0);
  EXPECT_EQ(core.Configure(format, comp, CodecOperation_t::kDecode), 0);
  const auto divisor = static_cast<size_t>(size);  // 1, 2 or 4
  const GuardedBuffer input(frame);
  const GuardedBuffer raster(kLines / divisor * kRow / divisor);
  EXPECT_EQ(core.DecodeFrame(input.Data(), raster.Data()), 0);
  return raster.Copy();
}

// Mean squared differences of a quarter-size UYVY field from a full-size picture: luma from the
// mean of four pixels on two neighbouring lines of the field, chroma from the first pixel pair of
// the four on the upper line.
struct Differences {
  double luma = 0;
  double chroma = 0;
};

Differences FromTheBoxes(const Bytes& quarter, const Bytes& picture, size_t field) {
  Differences sums;
  for (size_t row = 0; row < kQuarterLines; ++row) {
    const uint8_t* upper = &picture[(4 * row + field) * kRow];
    const uint8_t* lower = upper + 2 * kRow;
    for (size_t byte = 0; byte < kQuarterRow; ++byte) {
      const double sample = quarter[row * kQuarterRow + byte];
      if (byte % 2 != 0) {
        double box = 0;
        for (size_t pixel = byte / 2 * 4; pixel < byte / 2 * 4 + 4; ++pixel) {
          box += (upper[2 * pixel + 1] + lower[2 * pixel + 1]) / 8.0;
        }
        sums.luma += (sample - box) * (sample - box);
      } else {
        const double picked = upper[byte / 4 * 16 + byte % 4];
        sums.chroma += (sample - picked) * (sample - picked);
      }
    }
  }
  const double samples = kQuarterLines * kQuarterRow / 2.0;
  return {sums.luma / samples, sums.chroma / samples};
}

Differences Between(const Bytes& a, const Bytes& b) {
  Differences sums;
  for (size_t i = 0; i < a.size(); ++i) {
    const double difference = a[i] - b[i];
    (i % 2 != 0 ? sums.luma : sums.chroma) += difference * difference;
  }
  return {sums.luma / (a.size() / 2.0), sums.chroma / (a.size() / 2.0)};
}

TEST(QuarterSizeFields, HoldTheBoxesOfTheirOwnFieldOnEveryCodeForm) {
  constexpr DF_BufferFieldOrder_t kFields[] = {DF_BufferFieldOrder_t::kFirstFieldOnly,
                                               DF_BufferFieldOrder_t::kSecondFieldOnly};
  const Bytes frame = ReadFixture("foreign-pan-625-50.imx");
  Bytes portable[2];
  for (const CodeForm& form : kCodeForms) {
    const InstructionSetLimit limit(form.limit);
    const Bytes picture =
        Decode(frame, form.path, DF_Resolution_t::kFull, DF_BufferFieldOrder_t::kInterleaved);
    for (size_t field = 0; field < 2; ++field) {
      SCOPED_TRACE(testing::Message() << form.name << " field " << field + 1);
      const Bytes quarter = Decode(frame, form.path, DF_Resolution_t::kQuarter, kFields[field]);
      const Differences fromBoxes = FromTheBoxes(quarter, picture, field);
      EXPECT_LT(fromBoxes.luma, 1.5);
      EXPECT_LT(fromBoxes.chroma, 1.0);

      if (form.path == CodePath::kPortable) {
        portable[field] = quarter;
        continue;
      }
      // The SIMD engine rounds each quarter sample to 8 bits twice, the portable one once.
      const Differences fromPortable = Between(quarter, portable[field]);
      EXPECT_LT(fromPortable.luma, 0.5);
      EXPECT_LT(fromPortable.chroma, 0.25);
    }
  }
}

}  // namespace
}  // namespace imx::test
