/*
 * Checks how input formatters unpack whole picture lines into luma, Cb and Cr planes. An Unpacker
 * fills a raster with random codes, runs UnpackLines on it and returns the planes, with untouched
 * samples marked kUnwritten. The tests that compare samples build their expectation with Expect,
 * reading the same raster through Code. ForEveryUnpacker repeats a check for the component types,
 * in the portable and other forms a test asks for. The last two tests cover refusals and empty
 * ranges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engines/factory/formatter_factory.h"
#include "tests/support/formatter_info.h"
#include "tests/support/random.h"
#include "tests/support/ycbcr_raster_model.h"

namespace imx::test {
namespace {

using enum DF_ComponentType_t;
using enum DF_ChromaSubSampling_t;
using enum DF_BufferFieldOrder_t;
using Planes = std::vector<int>;

// Lies above every sample value the tests expect, the largest being the 10-bit limit 1019.
constexpr int kUnwritten = 0x7FFF;

// One class, and a raster of random 10-bit codes for it.
struct Unpacker {
  Unpacker(DF_ComponentType_t type, bool usePortable, const FormatterInfo_t& format)
      : portable(usePortable), info(format), raster(type, format) {
    // 2.14 words only approach a code: aim a little above it, so that truncating finds it too.
    const double margin = type == kUShort2_14 ? 1 / 16.0 : 0;
    Random random;
    // Codes are stored as quarter steps of an 8-bit level, so code 513 becomes 128.25. With a
    // width of 16, i = 50 is row 1, x 0, component 2.
    for (size_t i = 0; i < raster.rows * raster.width * 3; ++i) {
      raster.Set(i / 3 / raster.width, i / 3 % raster.width, Component(i % 3),
                 random.Between(0, 1023) / 4.0 + margin);
    }
  }

  int Code(size_t line, size_t x, Component component) const {
    const bool oddFirst = LayoutOf(info.fieldOrder) == FieldLayout::kOddThenEven;
    const int row = StoredRow(info, info.framePicture ? line : 2 * line + oddFirst);
    return std::lround(4 * raster.Get(row, x, component));
  }

  // Planes of exactly `samples`, with kUnwritten where two calls on different fills disagree.
  Planes Unpack(uint32_t first, uint32_t end, size_t samples, uint32_t option,
                int32_t expected = status::kOk) const {
    CFormatterFactory factory;
    factory.SetUsePortable(portable);
    const auto formatter = factory.CreateInputFormatter(raster.type, info.colourSpace);
    formatter->Init(info);
    MacroblockParams_t params = info.framePicture ? MacroblockParams_t{} : raster.At(0, 0);
    params.option = option;
    params.inputBitPhase = 20;

    const bool bytes = info.lineSampleSize == LineSampleSize::kByte;
    // An untouched sample reads 0 in the first buffer and 255, or -1 as a word, in the second,
    // while a written one agrees in both.
    const GuardedBuffer a(samples * (bytes ? 1 : 2), 1, 0), b(a.Size(), 1, 255);
    for (const GuardedBuffer* planes : {&a, &b}) {
      EXPECT_EQ(formatter->UnpackLines(raster.buffer.Data(), planes->Data(), first, end, &params),
                expected);
    }
    const auto sample = [bytes](const uint8_t* p, size_t i) {
      return bytes ? p[i] : static_cast<int16_t>(p[2 * i] | p[2 * i + 1] << 8);
    };
    Planes planes(samples, kUnwritten);
    for (size_t i = 0; i < samples; ++i) {
      if (sample(a.Data(), i) == sample(b.Data(), i)) planes[i] = sample(a.Data(), i);
    }
    return planes;
  }

  bool portable;
  FormatterInfo_t info;
  YCbCrRasterModel raster;
};

// Each combination gets a new Unpacker, so a check may change its info freely.
void ForEveryUnpacker(const FormatterInfo_t& info, std::initializer_list<bool> forms,
                      const std::function<void(Unpacker&)>& check) {
  for (const DF_ComponentType_t type : kYCbCrTypes) {
    for (const bool portable : forms) {
      SCOPED_TRACE(testing::Message()
                   << "type " << static_cast<int>(type) << ", portable " << portable << ", order "
                   << static_cast<int>(info.fieldOrder) << ", frame " << info.framePicture);
      Unpacker unpacker(type, portable, info);
      check(unpacker);
    }
  }
}

FormatterInfo_t LineInfo(uint16_t width, uint16_t height, LineSampleSize size) {
  FormatterInfo_t info = EngineFormatterInfo(width, height);
  info.lineSampleSize = size;
  return info;
}

// Planes of `rows` and `chromaRows`, from sample(row, x, component).
Planes Expect(size_t width, size_t rows, size_t chromaRows,
              const std::function<int(size_t, size_t, Component)>& sample) {
  Planes planes;
  // Luma comes first, then Cb, then Cr, with one chroma sample for two pixels: width 20 with 8
  // rows and 4 chroma rows gives 160 + 40 + 40. The width must be even, or the step of 2 would
  // drift onto odd x.
  for (const Component component : {kLuma, kCb, kCr}) {
    for (size_t i = 0; i < (component == kLuma ? rows : chromaRows) * width;
         i += component == kLuma ? 1 : 2) {
      planes.push_back(sample(i / width, i % width, component));
    }
  }
  return planes;
}

// Rounds a 10-bit code to an 8-bit level within 1 to 254: 513 gives 128, 514 gives 129, and 1023
// gives 254 instead of 256.
int Level(int code) { return std::clamp((code + 2) >> 2, 1, 254); }

TEST(YCbCrLines, WordsComeFromTheRowsAskedFor) {
  for (const DF_BufferFieldOrder_t order : kEveryFieldOrder) {
    for (const bool framePicture : {true, false}) {
      FormatterInfo_t info = LineInfo(framePicture ? 38 : 32, 12, LineSampleSize::kWord);
      info.fieldOrder = order;
      info.framePicture = framePicture;
      info.componentOrder =
          order == kSecondThenFirst ? DF_ColorComponentOrder_t::kYuyv : info.componentOrder;
      info.rowBytes = order == kFirstThenSecond ? 331 : 0;
      info.startOffset = 21;
      info.lineOffset = 3;
      ForEveryUnpacker(info, {true, false}, [&](Unpacker& u) {
        // The portable 8+2-bit unpacker refuses more field orders, and its planes have the
        // picture's 12 rows where the others add the lineOffset of 3. The row count decides where
        // Cb and Cr begin.
        const bool fixed = u.portable && u.raster.type == k10Bit2_8;
        const bool refused =
            HasOneField(order) || (fixed && (order == kInterleavedMapped || IsFrameOrder(order)));
        const size_t rows = fixed ? 12 : 15;
        const Planes expected =
            Expect(info.codedWidth, rows, rows, [&](size_t row, size_t x, Component c) {
              return !refused && row >= 2 && row < 6 ? Level(u.Code(row, x, c)) - 128 : kUnwritten;
            });
        EXPECT_EQ(u.Unpack(2, 7, expected.size(), 2, refused ? status::kUnsupportedFieldOrder : 0),
                  expected);
      });
    }
  }
}

TEST(YCbCrLines, TenBitWordsFillWholePlanesAtEveryWidth) {
  for (const uint16_t width : {2, 20, 46, 720}) {
    FormatterInfo_t info = LineInfo(width, 2, LineSampleSize::kWord);
    info.bitDepth = 10;
    info.lumaMax = info.chromaMax = 1019;
    ForEveryUnpacker(info, {true, false}, [&](Unpacker& u) {
      // With option 1 at depth 10 the codes arrive unrounded and without an offset taken off, only
      // limited.
      const Planes expected = Expect(width, 2, 2, [&](size_t row, size_t x, Component c) {
        return std::clamp(u.Code(row, x, c), 1, 1019);
      });
      EXPECT_EQ(u.Unpack(0, 2, expected.size(), 1), expected);
    });
  }
}

TEST(YCbCrLines, BytesAverage420ChromaWithinAFieldOrAFrame) {
  for (const DF_BufferFieldOrder_t order : {kInterleaved, kFrameOddThenEven}) {
    FormatterInfo_t info = LineInfo(20, 8, LineSampleSize::kByte);
    info.fieldOrder = order;
    info.sourceFormat = order == kInterleaved ? k420 : k420Variant;
    ForEveryUnpacker(info, {false}, [&](Unpacker& u) {
      const DF_ComponentType_t type = u.raster.type;
      const bool adjacent =
          order != kInterleaved && (type == kUShort10_6 || type == kUShort2_14 || type == kFloat);
      const size_t upper[] = {0, 2, adjacent ? 4u : 3u, 6}, lower[] = {0, adjacent ? 3u : 4u, 5, 7};
      const Planes expected = Expect(20, 8, 4, [&](size_t row, size_t x, Component c) {
        if (row < (c == kLuma ? 2 : 1)) return kUnwritten;
        if (c == kLuma) return Level(u.Code(row, x, c));
        // Rounds twice: codes 513 and 514 average to 514 and give 129, where rounding 513.5 / 4
        // once would give 128.
        return Level((u.Code(upper[row], x, c) + u.Code(lower[row], x, c) + 1) >> 1);
      });
      EXPECT_EQ(u.Unpack(2, 8, expected.size(), 1), expected);
    });
  }
}

TEST(YCbCrLines, AnOddCountOfByteLinesStopsAfterTheGroupsOfFour) {
  ForEveryUnpacker(LineInfo(16, 8, LineSampleSize::kByte), {false}, [&](Unpacker& u) {
    const Planes expected = Expect(16, 8, 8, [&](size_t row, size_t x, Component c) {
      return row < 4 ? std::max(Level(u.Code(row, x, c)) - 128, 0) : kUnwritten;
    });
    const bool silent = u.raster.type == kFloat || u.raster.type == kV210;
    EXPECT_EQ(u.Unpack(0, 7, expected.size(), 0, silent ? 0 : status::kOddCount), expected);
  });
}

TEST(YCbCrLines, RefuseWhatThePlanesCannotHold) {
  const FormatterInfo_t info = LineInfo(16, 4, LineSampleSize::kWord);
  ForEveryUnpacker(info, {true, false}, [&](Unpacker& u) {
    // The buffer holds a single sample, which must stay untouched. Restoring info afterwards makes
    // each change below last for one call.
    const auto expectRefusal = [&](int32_t result, uint32_t first, uint32_t end) {
      EXPECT_EQ(u.Unpack(first, end, 1, 0, result), Planes{kUnwritten});
      u.info = info;
    };
    expectRefusal(status::kOk, 4, 2);
    expectRefusal(status::kOddCount, 1, 4);
    expectRefusal(status::kUnsupportedSampleSize, 0, 6);
    u.info.codedWidth = 15;
    expectRefusal(status::kOddCount, 0, 2);
    if (u.portable && u.raster.type == k10Bit2_8) return;

    u.info.fieldPlanes = true;
    expectRefusal(status::kUnsupportedSampleSize, 0, 4);
    u.info.lineSampleSize = u.portable ? LineSampleSize::kByte : LineSampleSize::kDoubleWord;
    expectRefusal(status::kUnsupportedSampleSize, 0, 2);
    // The sample size is words again here; the same format is accepted as bytes in the averaging
    // test.
    u.info.sourceFormat = k420;
    expectRefusal(status::kUnsupportedSourceFormat, 0, 2);
    if (u.portable) return;

    u.info.lineSampleSize = LineSampleSize::kByte;
    u.info.sourceFormat = k411;
    expectRefusal(status::kUnsupportedSourceFormat, 0, 2);
  });
}

TEST(YCbCrLines, NeedSetUpAndEveryPointer) {
  FormatterInfo_t info = LineInfo(16, 4, LineSampleSize::kWord);
  info.framePicture = false;
  uint8_t byte = 0;
  const MacroblockParams_t params{.position = &byte};
  for (const DF_ComponentType_t type : kYCbCrTypes) {
    const auto formatter = CFormatterFactory().CreateInputFormatter(type, info.colourSpace);
    EXPECT_EQ(formatter->UnpackLines(nullptr, nullptr, 0, 2, nullptr), status::kNotInitialised);
    formatter->Init(info);
    EXPECT_EQ(formatter->UnpackLines(nullptr, &byte, 0, 2, &params), status::kNullPointer);
    EXPECT_EQ(formatter->UnpackLines(&byte, nullptr, 0, 2, &params), status::kNullPointer);
    EXPECT_EQ(formatter->UnpackLines(&byte, &byte, 0, 2, nullptr), status::kNullPointer);
    // The range is empty, yet the 8+2-bit unpacker still reports a null pointer, as params names
    // only position.
    EXPECT_EQ(formatter->UnpackLines(&byte, &byte, 0, 0, &params),
              type == k10Bit2_8 ? status::kNullPointer : status::kOk);
  }
}

}  // namespace
}  // namespace imx::test
