// What a host cannot reach, in the copy of the plug-in that this program links.
#include <gtest/gtest.h>

#include <bit>
#include <type_traits>
#include <vector>

#include "host/session.h"
#include "plugin/capability_tables.h"
#include "plugin/codec_component.h"
#include "plugin/module.h"
#include "tests/support/media.h"
#include "tests/support/message_log.h"

namespace imx::test {
namespace {

using enum DF_SignalStandard_t;

// A new section counts as uninitialised, and deleting it in that state still succeeds. The two
// locks come from the same thread and are matched by two unlocks, so a section that could not be
// entered twice would hang or fail here.
TEST(ModuleLock, IsInitialisedFromItsCreationToItsDeletionAndMayBeEnteredTwice) {
  os::CriticalSection section;
  EXPECT_FALSE(IsCriticalSectionInitialized(&section));
  EXPECT_TRUE(SafeDeleteCriticalSection(&section));
  EXPECT_TRUE(SafeInitializeCriticalSection(&section));
  EXPECT_TRUE(LockCriticalSection(&section) && LockCriticalSection(&section));
  EXPECT_TRUE(UnlockCriticalSection(&section) && UnlockCriticalSection(&section));
  EXPECT_TRUE(IsCriticalSectionInitialized(&section));
  EXPECT_TRUE(SafeDeleteCriticalSection(&section));
  EXPECT_FALSE(IsCriticalSectionInitialized(&section));
  // All four functions share one signature, which lets a single loop show that each answers false
  // to a null pointer.
  for (const auto function : {SafeInitializeCriticalSection, SafeDeleteCriticalSection,
                              LockCriticalSection, UnlockCriticalSection}) {
    EXPECT_FALSE(function(nullptr));
  }
}

#ifndef _WIN32  // where the complaint goes to the debugger
TEST(ModuleLock, ComplainsOfASecondInitialisation) {
  os::CriticalSection section;
  testing::internal::CaptureStderr();
  // The second initialisation still answers true, so a caller cannot tell from the result that
  // anything was amiss; the message is the one sign of it.
  EXPECT_TRUE(SafeInitializeCriticalSection(&section) && SafeInitializeCriticalSection(&section));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ASSERT: CriticalSection is already initialized!!!\n");
  SafeDeleteCriticalSection(&section);
}
#endif

// Compares each row of the table, word by word in memory order, with numbers written out here. A
// word can offer several choices at once: 73 is 64 + 8 + 1 and so has three bits set, while
// 0x7FFFFFFF has all but the sign bit. The cast compiles only while a row is exactly 13 words of
// 32 bits, so a new field in the row stops the build until this list is brought up to date.
TEST(CapabilityTables, HoldEveryRasterRowAsMasks) {
  using Words = std::array<int32_t, 13>;
  const std::pair<size_t, Words> rows[] = {
      {0, {4, 3, 1, 1, 2, 73, 1, 14, 1, 3, 0, 16, 0x7FFFFFFF}},
      {1, {4, 3, 1, 1, 2, 73, 1, 13, 1, 4, 0, 16, 0x7FFFFFFF}},
      {2, {2, 12, 4, 1, 2, 9, 1, 14, 1, 3, 1, 16, 1}},
      {3, {2, 12, 4, 1, 2, 9, 1, 13, 1, 4, 1, 16, 1}},
      {4, {4, 3, 1, 1, 2, 1, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {5, {2, 12, 4, 1, 2, 1, 1, 48, 1, 7, 1, 16, 1}},
      {6, {4, 3, 1, 1, 8, 73, 1, 13, 1, 7, 0, 16, 0x7FFFFFFF}},
      {7, {2, 12, 4, 1, 8, 9, 1, 13, 1, 7, 1, 16, 1}},
      {8, {4, 3, 1, 1, 8, 1, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {9, {2, 12, 4, 1, 8, 1, 1, 48, 1, 7, 1, 16, 1}},
      {10, {4, 3, 1, 2, 2, 1, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {11, {4, 3, 1, 2, 8, 1, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {12, {4, 3, 1, 4, 2, 1, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {13, {4, 3, 1, 4, 8, 1, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {14, {8, 3, 1, 1, 2, 73, 1, 14, 1, 3, 0, 16, 0x7FFFFFFF}},
      {15, {8, 3, 1, 1, 2, 73, 1, 13, 1, 4, 0, 16, 0x7FFFFFFF}},
      {16, {8, 3, 1, 1, 2, 1, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {17, {8, 3, 1, 1, 8, 73, 1, 13, 1, 7, 0, 16, 0x7FFFFFFF}},
      {18, {8, 3, 1, 1, 8, 1, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {19, {2, 12, 4, 1, 2, 16, 1, 14, 1, 3, 1, 16, 1}},
      {20, {2, 12, 4, 1, 2, 16, 1, 13, 1, 4, 1, 16, 1}},
      {21, {2, 12, 4, 1, 8, 16, 1, 13, 1, 7, 1, 16, 1}},
      {22, {8, 3, 1, 6, 2, 1, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {23, {8, 3, 1, 6, 8, 1, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {24, {4, 2, 1, 1, 2, 1024, 1, 14, 1, 3, 0, 16, 0x7FFFFFFF}},
      {25, {4, 2, 1, 1, 2, 1024, 1, 13, 1, 4, 0, 16, 0x7FFFFFFF}},
      {26, {4, 2, 1, 1, 2, 1024, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {27, {8, 2, 1, 1, 2, 1024, 1, 14, 1, 3, 0, 16, 0x7FFFFFFF}},
      {28, {8, 2, 1, 1, 2, 1024, 1, 13, 1, 4, 0, 16, 0x7FFFFFFF}},
      {29, {8, 2, 1, 1, 2, 1024, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {30, {4, 2, 1, 1, 8, 1024, 1, 13, 1, 7, 0, 16, 0x7FFFFFFF}},
      {31, {4, 2, 1, 1, 8, 1024, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
      {32, {8, 2, 1, 1, 8, 1024, 1, 13, 1, 7, 0, 16, 0x7FFFFFFF}},
      {33, {8, 2, 1, 1, 8, 1024, 1, 48, 1, 7, 0, 16, 0x7FFFFFFF}},
  };
  for (const auto& [row, words] : rows) {
    EXPECT_EQ(std::bit_cast<Words>(RasterFormatTable[row]), words);
  }
}

// The values that every record shares, seen in the 625-line 40 Mb/s one; the names are in
// LifeCycle.ListsSixFormatsThatItEncodesAndDecodes.
TEST(CapabilityTables, HoldEveryNumberOfACompressedRecord) {
  std::vector<int64_t> numbers;
  ForEachAttribute(CompInfoTable[4], [&]<class T>(const auto&, const T& field) {
    // The field is taken by reference so that an array keeps its array type and is skipped here.
    // Taken by value it would turn into a pointer, which the cast to a number does not accept.
    if constexpr (!std::is_array_v<T>) numbers.push_back(static_cast<int64_t>(field));
  });
  // Comparing the whole list also catches a field that is added, dropped or moved, since the
  // numbers stand in the order in which ForEachAttribute visits the fields.
  EXPECT_EQ(numbers,
            (std::vector<int64_t>{
                161,  2,   720, 304, 1, 40000000, 0, 200704, 0,   0,  1, 2, 7, 320, 8,          2,
                2048, 1,   1,   1,   1, 4,        1, 288,    720, 16, 0, 0, 1, 0,   0x7FFFFFFF, 32,
                720,  304, 0,   0,   0, 0,        0, 0,      0,   0,  0, 0, 0, 0,   0}));
}

// The host reads the pairs in their published order: record runs, then raster runs.
TEST(CapabilityTables, PublishThePairsInTheirOrder) {
  using Pairs = std::vector<std::array<uint32_t, 4>>;
  // Turns each pair into its four words as they lie in memory, so that a swap of two fields in the
  // structure shows up as well.
  const auto rows = [](std::span<const FormatPair_t> pairs) {
    Pairs words;
    for (const FormatPair_t& pair : pairs) words.push_back(std::bit_cast<Pairs::value_type>(pair));
    return words;
  };
  // Both ends of a run are included: {0, 2, 0, 3} joins records 0 to 2 with rows 0 to 3, and {3,
  // 5, 21, 21} joins records 3 to 5 with row 21 alone.
  EXPECT_EQ(rows(EncodePairTable), (Pairs{{0, 2, 0, 3},
                                          {3, 5, 6, 7},
                                          {0, 2, 19, 20},
                                          {3, 5, 21, 21},
                                          {0, 2, 24, 25},
                                          {3, 5, 30, 30}}));
  // The raster runs do not simply ascend: row 22 and row 23 are published before rows 19 to 21.
  // Sorting the table would change what the host sees.
  EXPECT_EQ(rows(DecodePairTable), (Pairs{{0, 2, 0, 3},
                                          {3, 5, 6, 7},
                                          {0, 2, 4, 5},
                                          {3, 5, 8, 9},
                                          {0, 2, 10, 10},
                                          {3, 5, 11, 11},
                                          {0, 2, 12, 12},
                                          {3, 5, 13, 13},
                                          {0, 2, 14, 16},
                                          {3, 5, 17, 18},
                                          {0, 2, 22, 22},
                                          {3, 5, 23, 23},
                                          {0, 2, 19, 20},
                                          {3, 5, 21, 21},
                                          {0, 2, 24, 29},
                                          {3, 5, 30, 33}}));
}

// Counts how often each raster row is offered and checks that every record paired with a row has
// the same signal standard. The counts are kept as digits in a string, one character to a row, so
// a failure shows at a glance which row is missing or offered twice.
TEST(CapabilityTables, PairLikeStandardsAndOfferEveryRowOnceForDecoding) {
  const auto rowsOf = [](std::span<const FormatPair_t> pairs) {
    std::string offers(RasterFormatTable.size(), '0');
    for (const FormatPair_t& pair : pairs) {
      for (uint32_t row = pair.rasterFirst; row <= pair.rasterLast; ++row) {
        // The checked access comes first, so a row beyond the table throws here before the
        // unchecked lookup below can use it.
        ++offers.at(row);
        for (uint32_t record = pair.compFirst; record <= pair.compLast; ++record) {
          EXPECT_EQ(CompInfoTable.at(record).signalStandard, RasterFormatTable[row].signalStandard);
        }
      }
    }
    return offers;
  };
  EXPECT_EQ(rowsOf(DecodePairTable), std::string(34, '1'));
  // Rows 0 to 3, 6, 7, 19 to 21, 24, 25 and 30 can be encoded; the others are for decoding alone.
  EXPECT_EQ(rowsOf(EncodePairTable), "1111001100000000000111001100001000");
}

TEST(EngineWrapper, ExistsOnlyWhileTheLibraryIsReadyAndKeepsItsOwnRules) {
  // An earlier test in the same program may have left the library ready, so it is shut down before
  // the first attempt to create a wrapper.
  ModuleShutdown();
  EXPECT_FALSE(CreateCodecImplementor(nullptr));
  InitializeCodecLibrary();
  const auto wrapper = CreateCodecImplementor(nullptr);
  ASSERT_TRUE(wrapper);

  // The 9s are not among the expected results, so a call that reports success without writing is
  // noticed.
  uint32_t major = 9, minor = 9, value = 9;
  wrapper->GetVersion(&major, &minor);
  EXPECT_EQ(std::pair(major, minor), std::pair(1u, 0u));
  EXPECT_EQ(wrapper->SetThreadCountA(2), -12);
  // The last error keeps the code of the refused call, and the later check for 0 shows that a
  // success clears it.
  EXPECT_EQ(wrapper->GetLastError(), -12);
  EXPECT_EQ(wrapper->SetThreadCountB(1), 0);
  EXPECT_EQ(std::pair(wrapper->GetThreadCountA(), wrapper->GetThreadCountB()), std::pair(1u, 1u));
  EXPECT_EQ(wrapper->SetDecodeRowBytes(100), 0);
  EXPECT_EQ(wrapper->GetLastError(), 0);
  EXPECT_EQ(wrapper->SetParameter(3, 1), 0);
  // A known parameter with a value it does not take gives -16, while an unknown parameter gives
  // -17 whatever the value.
  EXPECT_EQ(wrapper->SetParameter(3, 2), -16);
  EXPECT_EQ(wrapper->SetParameter(4, 0), -17);
  EXPECT_EQ(wrapper->GetParameter(3, &value), 0);
  EXPECT_EQ(wrapper->GetParameter(4, &value), -17);
  // Still 1, so neither the refused write of 2 nor the failed read of parameter 4 left a trace.
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(wrapper->UnsupportedOperation(), -15);
  EXPECT_EQ(std::pair(wrapper->ReservedA(), wrapper->ReservedB()), std::pair(3, 3));

  TerminateCodecLibrary();
  // The wrapper outlives the library but refuses to work. The pointers lead to a single number and
  // not to a frame, so the refusal has to come before any data is read.
  EXPECT_EQ(wrapper->DecodeFrame(&value, &value, {}), -8);
  EXPECT_EQ(wrapper->GetLastError(), -8);
}

TEST(EngineWrapper, ForwardsToItsEngine) {
  InitializeCodecLibrary();
  QuorMPEG2IMXCodec wrapper;
  const std::vector<uint8_t> frame = ReadFixture("every-code-525-30.imx");
  EXPECT_EQ(wrapper.ProbeStream(frame.data(), frame.size()), 0);
  EXPECT_EQ(wrapper.ProbeStream(frame.data(), 3), -3);
  EXPECT_EQ(wrapper.SetVideoStandard(k1080i), -13);
  RasterFormat_t raster = NamedRaster("uyvy", k525);
  raster.bufferFieldOrder = DF_BufferFieldOrder_t::kFirstThenSecond;
  ASSERT_EQ(wrapper.SetInputOutputDataTypes(raster, CompInfoTable[2], CodecOperation_t::kDecode),
            0);
  // The standard was not set directly, as k1080i had been refused; it follows from the data types
  // given above.
  EXPECT_EQ(wrapper.GetVideoStandard(), k525);
  wrapper.SetBitRate(BitRateIndex{2});
  EXPECT_EQ(wrapper.GetBitRate(), BitRateIndex{2});
  wrapper.SetStuffToBufferSize(false);
  EXPECT_FALSE(wrapper.GetStuffToBufferSize());

  std::vector<uint8_t> picture(1440 * 512);
  // Limits the lines that are decoded. The picture starts out as zeros, so a first byte that
  // changed and a last byte that did not show that the limit was kept.
  wrapper.SetFieldLineRange(1, 8, 1, 8);
  EXPECT_EQ(wrapper.DecodeFrame(frame.data(), picture.data(), {}), 0);
  EXPECT_NE(picture.front(), 0);
  EXPECT_EQ(picture.back(), 0);
  TerminateCodecLibrary();
}

TEST(ComponentHooks, RefuseWhatTheBaseNeverAsksOfThem) {
  // Declared before the host, and the host before the codec, so that each is destroyed after
  // whatever reports to it or uses it.
  MessageLog log;
  StandInHost host(log.Listener());
  CCMQuorMPEG2IMXCodec codec(nullptr);
  // A refused Initialize leaves the codec fit for another attempt, which the next line makes.
  EXPECT_EQ(codec.Initialize(nullptr), QOB_E_INVALIDARG);
  ASSERT_EQ(codec.Initialize(&host), QOB_S_OK);
  const auto buffer = host.NewBuffer();
  const auto format = host.NewFormat(CompInfoTable[0]);

  EXPECT_EQ(codec.TranslateParameters(nullptr, *format), CM_ERR_NONE);
  EXPECT_EQ(codec.EncodeFrame(*buffer, *buffer), CM_ERR_CODEC_NOT_READY);
  // Without the library no wrapper can be created, which is what makes ConfigureCodec fail.
  TerminateCodecLibrary();
  EXPECT_EQ(codec.ConfigureCodec(), CM_ERR_CREATE_IMPLEMENTOR_FAILED);
  // Two messages for two failures: the refused null host and the TranslateParameters call with a
  // null format reported nothing.
  EXPECT_EQ(log.TakeErrors(),
            (std::vector<std::string>{"MPEG2IMX: Codec Not Ready\n",
                                      "MPEG2IMX: Couldnt create the implementor\n"}));
  // The six calls are all made, in this order, while the list is built, before the first result is
  // checked.
  for (const uint32_t result :
       {codec.TranslateInsertMetaDataParameters(*format, *format),
        codec.TranslateExtractMetaDataParameters(*format, *format),
        codec.InsertMetaData(*buffer, *buffer), codec.ExtractMetaData(*buffer, *buffer),
        codec.VerifyDataFormat(*format), codec.EncodeFrameEx(*buffer)}) {
    EXPECT_EQ(result, CM_ERR_NOT_SUPPORTED);
  }

  ModuleShutdown();
  ICodec& face = codec;
  // The 9 is the fallback, which comes back because the attribute cannot be read after the
  // shutdown.
  EXPECT_EQ(AttributeOf(face, kAttrCodecB, 9u), 9u);
  EXPECT_EQ(codec.TranslateDecodeParameters(*format, nullptr), CM_ERR_NOT_INITIALIZED);
  EXPECT_EQ(AttributeOf(face, kAttrCodecB, 9u), 1u);  // the mode is set first
  EXPECT_EQ(log.TakeErrors(), std::vector<std::string>{"MPEG2IMXCodec:Codec not initialized\n"});
}

}  // namespace
}  // namespace imx::test
