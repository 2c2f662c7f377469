// The flag words of FormatterInfo_t, and the factory's switches, read by each operation's own rule.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <typeinfo>
#include <vector>

#include "engines/factory/formatter_factory.h"
#include "tests/support/formatter_info.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/random.h"

namespace imx {
namespace {

using enum DF_ComponentType_t;
using Bytes = std::vector<uint8_t>;
using Flag = uint32_t RasterDescription::*;

// Two macroblocks each way. The tests compare the outcomes of one operation under different flag
// words, so the picture needs no more than the lines that a single call works on.
constexpr uint16_t kWidth = 32;
constexpr uint16_t kHeight = 32;
// Far more than the picture takes: 32 x 32 pixels of four 16-bit samples are 8192 bytes.
// UnpackLines needs the spare room, as it starts its second plane at the middle.
constexpr size_t kBufferBytes = 64 * 1024;

// The same random bytes on every call.
Bytes Noise(size_t size, uint32_t seed) {
  // The generator is made and seeded anew per call, so the runs of a case get equal input and a
  // difference in outcome can only come from the flag word.
  test::Random random(seed);
  Bytes bytes(size);
  random.Fill(bytes, 0, 255);
  return bytes;
}

// What an operation leaves behind: its result, then the bytes it writes to.
Bytes Outcome(int32_t result, const test::GuardedBuffer& written) {
  // The result goes first, so a run that writes the same bytes but returns another status still
  // compares as different.
  Bytes outcome(sizeof(result));
  std::memcpy(outcome.data(), &result, sizeof(result));
  outcome.insert(outcome.end(), written.Bytes().begin(), written.Bytes().end());
  return outcome;
}

// How to make one formatter. The cases fill it by position, so the order of the fields matters:
// {kUChar, kYCbCr709, 0, 1} sets tenBitInput and {kShort, kRgb, 1} sets rgbBlocks. The space here
// goes to the factory and is separate from the colourSpace of the description given to Init; some
// cases let the two differ.
struct Maker {
  DF_ComponentType_t type;
  DF_ColorSpace_t space = DF_ColorSpace_t::kYCbCr601;
  uint32_t rgbBlocks = 0;
  uint32_t tenBitInput = 0;
  DF_Resolution_t resolution = DF_Resolution_t::kFull;
  bool portable = false;

  CFormatterFactory Factory() const {
    // The switches are read when a formatter is created, so they have to be set before the factory
    // is handed out.
    CFormatterFactory factory;
    factory.SetUsePortable(portable);
    factory.rgbBlocks = rgbBlocks;
    return factory;
  }
  std::unique_ptr<CDCTInputFormatter> Input(const FormatterInfo_t& info) const {
    // The factory is a temporary that is gone after this statement; the formatter that goes on to
    // Init is owned by the caller alone.
    auto formatter = Factory().CreateInputFormatter(type, space);
    formatter->Init(info);
    return formatter;
  }
  std::unique_ptr<CDCTOutputFormatter> Output(const FormatterInfo_t& info) const {
    auto formatter = Factory().CreateOutputFormatter(type, resolution, tenBitInput, space);
    formatter->Init(info);
    return formatter;
  }
};

using Operation = std::function<Bytes(const FormatterInfo_t&)>;

// Under the pad fill, so that the rows it converts count too.
Operation ReadMacroblock(const Maker& maker) {
  // The maker is captured by value, because the operation is stored in a Case and outlives the
  // caller's copy. Formatter and buffers are made inside the lambda, so nothing carries over from
  // one run to the next.
  return [maker](const FormatterInfo_t& info) {
    const test::GuardedBuffer raster(Noise(kBufferBytes, 1));
    const test::GuardedBuffer blocks(kRgbMacroblockEntries * sizeof(int16_t));
    const MacroblockParams_t params{.mode = kPartialMacroblock};
    return Outcome(
        maker.Input(info)->ReadMacroblock(raster.Data(), blocks.Data<int16_t>(), 0, 1, &params),
        blocks);
  };
}

// The second plane of an 8+2-bit field comes from the record.
Operation UnpackLines(const Maker& maker) {
  return [maker](const FormatterInfo_t& info) {
    const test::GuardedBuffer raster(Noise(kBufferBytes, 2));
    const test::GuardedBuffer planes(kBufferBytes);
    // The second plane begins 32 KiB into the same noise, so it holds other bytes than the first.
    const MacroblockParams_t params{.secondPlane = raster.Data() + kBufferBytes / 2,
                                    .position = raster.Data()};
    return Outcome(maker.Input(info)->UnpackLines(raster.Data(), planes.Data(), 0, 8, &params),
                   planes);
  };
}

// The number of entries is the only difference between the two operations below: one fills the
// blocks of a YCbCr macroblock, the other the larger set of RGB blocks.
Operation WriteEntries(const Maker& maker, size_t entries) {
  return [maker, entries](const FormatterInfo_t& info) {
    std::vector<uint16_t> samples(entries);
    test::Random(3).Fill(samples, 0, 255 * 64);
    const test::GuardedBuffer blocks(
        {reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * sizeof(uint16_t)});
    const test::GuardedBuffer raster(kBufferBytes, 0, 0);
    // The record points at the raster too, so what a formatter writes by way of it also lands in
    // the bytes that Outcome compares.
    MacroblockParams_t params{.secondPlane = raster.Data(), .position = raster.Data()};
    return Outcome(
        maker.Output(info)->WriteMacroblock(blocks.Data<uint16_t>(), raster.Data(), 0, 1, &params),
        raster);
  };
}

Operation WriteMacroblock(const Maker& maker) { return WriteEntries(maker, kMacroblockEntries); }
Operation WriteRgbBlocks(const Maker& maker) { return WriteEntries(maker, kRgbMacroblockEntries); }

// Two lines; the packers of 10-bit lines may re-matrix them in place.
Operation PackLines(const Maker& maker) {
  return [maker](const FormatterInfo_t& info) {
    // The three planes are built within the run, as a packer that changes them in place would
    // otherwise hand altered input to the next run. Each has its own seed, so that mixing up or
    // re-matrixing the components shows in the output.
    const test::GuardedBuffer luma(Noise(kBufferBytes, 4));
    const test::GuardedBuffer cb(Noise(kBufferBytes, 5));
    const test::GuardedBuffer cr(Noise(kBufferBytes, 6));
    const test::GuardedBuffer raster(kBufferBytes, 0, 0);
    const MacroblockParams_t params{.secondPlane = raster.Data(), .position = raster.Data()};
    return Outcome(maker.Output(info)->PackLines(luma.Data(), cb.Data(), cr.Data(), raster.Data(),
                                                 0, 2, &params),
                   raster);
  };
}

Operation PackSemiPlanarLines(const Maker& maker) {
  return [maker](const FormatterInfo_t& info) {
    const test::GuardedBuffer luma(Noise(kBufferBytes, 7));
    const test::GuardedBuffer chroma(Noise(kBufferBytes, 8));
    const test::GuardedBuffer raster(kBufferBytes, 0, 0);
    const MacroblockParams_t params;
    return Outcome(maker.Output(info)->PackSemiPlanarLines(luma.Data(), chroma.Data(),
                                                           raster.Data(), 0, 2, &params),
                   raster);
  };
}

// The base of the descriptions below, which change only what they need. It asks for word line
// samples; ByteLines turns that into bytes.
FormatterInfo_t YCbCr(DF_BufferFieldOrder_t order = DF_BufferFieldOrder_t::kInterleaved) {
  FormatterInfo_t info = test::EngineFormatterInfo(kWidth, kHeight);
  info.fieldOrder = order;
  info.lineOffset = 3;
  info.lineSampleSize = LineSampleSize::kWord;
  return info;
}

FormatterInfo_t Bt709(DF_ChromaSubSampling_t source = DF_ChromaSubSampling_t::k422) {
  FormatterInfo_t info = YCbCr();
  info.colourSpace = DF_ColorSpace_t::kYCbCr709;
  info.sourceFormat = source;
  return info;
}

FormatterInfo_t Rgb(DF_ColorComponentOrder_t order = DF_ColorComponentOrder_t::kBgra) {
  FormatterInfo_t info = YCbCr();
  info.colourSpace = DF_ColorSpace_t::kRgb;
  info.componentOrder = order;
  return info;
}

FormatterInfo_t RgbBlocks() {
  FormatterInfo_t info = Rgb();
  info.sourceFormat = DF_ChromaSubSampling_t::k4444;
  info.blockOrder = BlockOrderCode::kRgb;
  return info;
}

// YCbCr out of twelve RGB blocks.
FormatterInfo_t YCbCrOfRgbBlocks() {
  FormatterInfo_t info = YCbCr();
  info.blockOrder = BlockOrderCode::kRgb;
  return info;
}

// The description is taken by value, so a fresh YCbCr() or Rgb() can be wrapped directly in a
// case.
FormatterInfo_t ByteLines(FormatterInfo_t info) {
  info.lineSampleSize = LineSampleSize::kByte;
  return info;
}

// Reduced sizes go with rasters that hold one field, hence the field order. Colour conversion
// stays on throughout, because the flag under test in this case is framePicture and the
// re-matrixing writer has to be the one that runs.
FormatterInfo_t HalfSize(FormatterInfo_t info) {
  info.resolution = DF_Resolution_t::kHalf;
  info.fieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly;
  info.colourConversion = 1;
  info.colourSpace = DF_ColorSpace_t::kYCbCr709;
  return info;
}

// One flag of one operation. The flag is a pointer to member, so a single test body can set any of
// the words in a copy of info, which holds the values for all the other fields.
struct Case {
  const char* name;
  Flag flag;
  bool anyNonZero;  // otherwise only 1 sets it
  FormatterInfo_t info;
  Operation operation;
};

std::vector<Case> EveryCase() {
  using enum DF_BufferFieldOrder_t;
  using DF_ColorSpace_t::kRgb;
  using DF_ColorSpace_t::kYCbCr709;
  constexpr Flag kFramePicture = &RasterDescription::framePicture;
  constexpr Flag kColourConversion = &RasterDescription::colourConversion;
  constexpr Flag kRgbMatrix601 = &RasterDescription::rgbMatrix601;
  constexpr Flag kTentFilter = &RasterDescription::tentFilter;
  constexpr Flag kFieldPlanes = &RasterDescription::fieldPlanes;
  // Names for Case::anyNonZero, so that each row below states its rule in words.
  constexpr bool kOne = false, kNotZero = true;
  std::vector<Case> cases;
  // Both forms of a class, by the same rule.
  const auto add = [&cases](const char* name, Flag flag, bool anyNonZero,
                            const FormatterInfo_t& info, Maker maker,
                            const std::function<Operation(const Maker&)>& operation) {
    // The maker is a local copy, and the operation copies it once more, so each of the two cases
    // keeps its own value of portable.
    for (const bool portable : {true, false}) {
      maker.portable = portable;
      cases.push_back({name, flag, anyNonZero, info, operation(maker)});
    }
  };

  add("YCbCr ReadMacroblock", kFramePicture, kOne, YCbCr(), {kUChar}, ReadMacroblock);
  add("YCbCr ReadMacroblock", kFramePicture, kOne, YCbCr(kFirstThenSecond), {kUShort10_6},
      ReadMacroblock);
  add("RGB ReadMacroblock", kFramePicture, kOne, Rgb(), {kUChar, kRgb}, ReadMacroblock);
  add("RGB-block ReadMacroblock", kFramePicture, kOne, RgbBlocks(), {kShort, kRgb, 1},
      ReadMacroblock);
  // The rule belongs to the operation and not to the flag: with the same formatter and
  // description, a framePicture of 2 acts as 0 in ReadMacroblock above and as 1 here.
  add("YCbCr UnpackLines", kFramePicture, kNotZero, YCbCr(), {kUChar}, UnpackLines);
  add("8+2-bit UnpackLines", kFramePicture, kNotZero, YCbCr(), {k10Bit2_8}, UnpackLines);
  add("RGB UnpackLines", kFramePicture, kNotZero, Rgb(), {kUShort2_14, kRgb}, UnpackLines);
  for (const DF_BufferFieldOrder_t order : {kInterleaved, kSecondThenFirst, kFirstFieldOnly}) {
    add("WriteMacroblock", kFramePicture, kOne, YCbCr(order), {kUChar}, WriteMacroblock);
  }
  // For this order any word but 0 counts, where the orders in the loop above look for 1.
  add("WriteMacroblock, first field first", kFramePicture, kNotZero, YCbCr(kFirstThenSecond),
      {kUShort2_14}, WriteMacroblock);
  add("RGB WriteMacroblock", kFramePicture, kOne, Rgb(), {kUChar, kRgb}, WriteMacroblock);
  // Pushed directly and not through add, so it runs with portable left false. The maker's
  // resolution has to agree with the half size in the description.
  cases.push_back({"re-matrixing WriteMacroblock at half size", kFramePicture, kOne,
                   HalfSize(YCbCr()),
                   WriteMacroblock({kUChar, kYCbCr709, 0, 0, DF_Resolution_t::kHalf})});

  add("WriteMacroblock", kColourConversion, kNotZero, Bt709(), {kUChar}, WriteMacroblock);
  add("WriteMacroblock", kColourConversion, kNotZero, Bt709(), {kUShort10_6}, WriteMacroblock);
  for (const DF_ComponentType_t type : {kUChar, kUShort10_6, kUShort2_14}) {
    cases.push_back({"PackLines of 8-bit 4:2:2 lines", kColourConversion, kOne, Bt709(),
                     PackLines({type, kYCbCr709})});
  }
  cases.push_back({"v210 PackLines of 8-bit 4:2:2 lines", kColourConversion, kNotZero, Bt709(),
                   PackLines({kV210, kYCbCr709})});
  // The source format alone can change the rule. For kUChar lines a colourConversion of 2 gives
  // the outcome of 0 with 4:2:2 above, and the outcome of 1 with 4:2:0 here.
  cases.push_back({"PackLines of 8-bit 4:2:0 lines", kColourConversion, kNotZero,
                   Bt709(DF_ChromaSubSampling_t::k420), PackLines({kUChar, kYCbCr709})});
  // The trailing 1 is tenBitInput, which makes the factory choose the class for 10-bit lines.
  add("PackLines of 10-bit lines", kColourConversion, kNotZero, Bt709(), {kUChar, kYCbCr709, 0, 1},
      PackLines);
  cases.push_back({"PackSemiPlanarLines", kColourConversion, kNotZero, Bt709(),
                   PackSemiPlanarLines({kUShort10_6, kYCbCr709})});

  add("ReadMacroblock", kRgbMatrix601, kNotZero, Rgb(), {kUChar, kRgb}, ReadMacroblock);
  add("UnpackLines", kRgbMatrix601, kNotZero, Rgb(), {kShort, kRgb}, UnpackLines);
  add("WriteMacroblock", kRgbMatrix601, kNotZero, Rgb(), {kUShort10_6, kRgb}, WriteMacroblock);
  add("PackLines", kRgbMatrix601, kNotZero, Rgb(), {kUChar, kRgb}, PackLines);
  // The maker's rgbBlocks, the RGB block order and the larger entry count of WriteRgbBlocks go
  // together.
  add("RGB-block WriteMacroblock", kRgbMatrix601, kNotZero, YCbCrOfRgbBlocks(),
      {kUChar, DF_ColorSpace_t::kYCbCr601, 1}, WriteRgbBlocks);

  add("ReadMacroblock", kTentFilter, kNotZero, Rgb(), {kUShort10_6, kRgb}, ReadMacroblock);
  add("UnpackLines", kTentFilter, kNotZero, Rgb(), {kUChar, kRgb}, UnpackLines);

  cases.push_back(
      {"UnpackLines of bytes", kFieldPlanes, kNotZero, ByteLines(YCbCr()), UnpackLines({kUChar})});
  cases.push_back({"UnpackLines of bytes", kFieldPlanes, kNotZero, ByteLines(Rgb()),
                   UnpackLines({kUChar, kRgb})});
  return cases;
}

// A word of 2 or more acts as 0 where an operation looks for 1, and as 1 where it looks for not 0.
TEST(FormatterInfo, EachOperationReadsAFlagWordByItsOwnRule) {
  const std::vector<Case> cases = EveryCase();
  for (const Case& c : cases) {
    // Several cases share a name, as do the two forms of a class, so the position tells them
    // apart. The subtraction works only while c is a reference into the vector.
    SCOPED_TRACE(testing::Message() << c.name << ", case " << &c - cases.data());
    const auto run = [&c](uint32_t value) {
      FormatterInfo_t info = c.info;
      info.*c.flag = value;
      return c.operation(info);
    };
    const Bytes off = run(0), on = run(1);
    // Were the two outcomes equal, the flag would have no visible effect and the loop below would
    // pass under either rule.
    ASSERT_NE(off, on);
    // 2 has its lowest bit clear and 3 has it set, so a test of that bit alone would fail one of
    // the rules. 0x80000000 is lost if the word is narrowed to 16 bits, and is negative if read as
    // signed.
    for (const uint32_t value : {2u, 3u, 0x80000000u, 0xFFFFFFFFu}) {
      EXPECT_EQ(run(value), c.anyNonZero ? on : off) << value;
    }
  }
}

TEST(FormatterFactory, TakesAnySwitchButZeroAsSet) {
  using DF_ColorSpace_t::kYCbCr601;
  constexpr DF_Resolution_t kFull = DF_Resolution_t::kFull;
  // typeid of the dereferenced pointer gives the class actually made. The reference stays valid
  // after the formatter is destroyed, since type_info objects last for the whole program; the
  // return type is spelled out because they cannot be copied.
  const auto classOf = [](const auto& made) -> const std::type_info& { return typeid(*made); };
  CFormatterFactory factory;
  const std::type_info& plain = classOf(factory.CreateOutputFormatter(kUChar, kFull, 0, kYCbCr601));
  const std::type_info& tenBit =
      classOf(factory.CreateOutputFormatter(kUChar, kFull, 1, kYCbCr601));
  factory.rgbBlocks = 1;
  const std::type_info& blocks =
      classOf(factory.CreateOutputFormatter(kUChar, kFull, 0, kYCbCr601));
  const std::type_info& input =
      classOf(factory.CreateInputFormatter(kUChar, DF_ColorSpace_t::kRgb));
  ASSERT_NE(plain, tenBit);
  ASSERT_NE(plain, blocks);
  for (const uint32_t value : {2u, 0x80000000u, 0xFFFFFFFFu}) {
    factory.rgbBlocks = value;
    EXPECT_EQ(classOf(factory.CreateOutputFormatter(kUChar, kFull, 0, kYCbCr601)), blocks) << value;
    EXPECT_EQ(classOf(factory.CreateInputFormatter(kUChar, DF_ColorSpace_t::kRgb)), input) << value;
    // Switched off again so that the next line tests the 10-bit switch by itself.
    factory.rgbBlocks = 0;
    EXPECT_EQ(classOf(factory.CreateOutputFormatter(kUChar, kFull, value, kYCbCr601)), tenBit)
        << value;
  }
}

}  // namespace
}  // namespace imx
