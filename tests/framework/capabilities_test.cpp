#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/compression_capabilities.h"
#include "host/stand_in_host.h"

namespace imx {
namespace {

using enum CodecOperation_t;
using enum DF_SignalStandard_t;

constexpr Guid kCodec = kMPEG2IMXCodecId;
constexpr Guid kOtherCodec = kVendorId;

// The last record repeats the key of the first, 161 with k525, so the width shows which of the two
// was kept. The kExplicitSize record is published as three other sizes, not as its own 720 by 304.
constexpr CompInfo_t kRecords[] = {
    {.compressionId = 161, .signalStandard = k525, .rasterWidth = 1},
    {.compressionId = 160,
     .signalStandard = kExplicitSize,
     .rasterWidth = 720,
     .rasterHeight = 304,
     .extra11 = 1000},
    {.compressionId = 160, .signalStandard = k625, .rasterWidth = 2},
    {.compressionId = 161, .signalStandard = k525, .rasterWidth = 3},
};
// Four records give five formats: 160 with k625, three sizes of 160, and 161, whose duplicate of
// width 3 is dropped.
constexpr char kPublished[] = "160:2 160:2048 160:3840 160:4096 161:1 ";

std::string Summary(ICMDataFormat& list) {
  std::string summary;
  for (const DataFormat* format : static_cast<DataFormat&>(list).Formats()) {
    const CompInfo_t record = format->Compressed();
    summary +=
        std::to_string(record.compressionId) + ':' + std::to_string(record.rasterWidth) + ' ';
  }
  return summary;
}

class Capabilities : public testing::Test {
 protected:
  CQOBPtr<IQOBComponentFactory> Factory() { return CQOBPtr<IQOBComponentFactory>::Share(&host); }

  StandInHost host;
  // The host must stay declared above this member, because Factory hands out its address during
  // construction. The flags turn decoding on and encoding off.
  compression_capabilities decoder{Factory(), kRecords, kCodec, true, false};
};

TEST_F(Capabilities, PublishesTheFirstRecordOfEachKeyInKeyOrderWithExplicitSizesExpanded) {
  EXPECT_EQ(decoder.GetCDFList(nullptr), CM_ERR_NONE);
  EXPECT_TRUE(decoder.CreateCDFList());
  EXPECT_EQ(decoder.Formats().GetFormatCount(), 5u);

  CQOBPtr<ICMDataFormat> clone;
  ASSERT_EQ(decoder.GetCDFList(clone.Receive()), CM_ERR_NONE);
  EXPECT_EQ(Summary(*clone), kPublished);

  const auto list = host.NewFormatList();
  const auto single = host.NewFormat(kRecords[3]);
  // A caller may pass its own object instead of a null pointer: the list receives the published
  // formats, while the single format still reads 161:3, not the published 161:1.
  for (ICMDataFormat* target : {list.Get(), single.Get()}) {
    EXPECT_EQ(decoder.GetCDFList(&target), CM_ERR_NONE);
    EXPECT_EQ(Summary(*target), target == list.Get() ? kPublished : "161:3 ");
  }
  host.FailCall(2);  // the clone
  EXPECT_EQ(decoder.GetCDFList(clone.Receive()), CM_ERR_INVALID_PARAMETER);
}

TEST_F(Capabilities, HasNoListWithoutRecordsOrWithoutADirection) {
  // Having no records still counts as a successful build, whereas lacking both directions makes
  // CreateCDFList return false. A null codec id does not keep formats out.
  compression_capabilities empty(Factory(), {}, kCodec, true, true);
  compression_capabilities idle(Factory(), kRecords, kCodec, false, false);
  compression_capabilities nameless(Factory(), kRecords, kNullGuid, false, true);
  ICMDataFormat* list = nullptr;
  EXPECT_TRUE(empty.CreateCDFList());
  EXPECT_FALSE(idle.CreateCDFList());
  EXPECT_TRUE(nameless.CreateCDFList());
  EXPECT_EQ(nameless.Formats().GetFormatCount(), 5u);
  EXPECT_EQ(empty.GetCDFList(&list), CM_ERR_NO_DATA_FORMATS);
  EXPECT_EQ(idle.GetCDFList(&list), CM_ERR_NO_DATA_FORMATS);
  EXPECT_EQ(idle.Formats().GetCDFList(&list), QOB_S_FALSE);
}

TEST_F(Capabilities, ASecondFormatOfAKeyOnlySuppliesTheMissingCodec) {
  ASSERT_TRUE(decoder.CreateCDFList());
  const CompressionFormatMaps& set = decoder.Formats();
  const auto sized = decoder.MakeSizedCompInfo(kRecords[1], 3840, 2160);
  // One record has a standard key and the other an explicit size, so both kinds go through the
  // merge. The null encoder id is filled in, the decoder id already there survives, and metadata
  // insertion follows the encoder while extraction follows the decoder.
  for (const CompInfo_t& record : {kRecords[0], *sized}) {
    const auto format = decoder.CreateDataFormat(record);
    EXPECT_EQ(set.GetCodecIdForFormat(*format, kEncode), kNullGuid);
    EXPECT_TRUE(decoder.BuildCDFList(record, kOtherCodec, kOtherCodec));
    EXPECT_EQ(set.GetCodecIdForFormat(*format, kEncode), kOtherCodec);
    EXPECT_EQ(set.GetCodecIdForFormat(*format, kInsertMetaData), kOtherCodec);
    EXPECT_EQ(set.GetCodecIdForFormat(*format, kDecode), kCodec);
    EXPECT_EQ(set.GetCodecIdForFormat(*format, kExtractMetaData), kCodec);
    EXPECT_EQ(set.GetCodecIdForFormat(*format, kNone), kNullGuid);
  }
  EXPECT_EQ(set.GetFormatCount(), 5u);
  EXPECT_EQ(set.GetCodecIdForStandardKey(161, k625, kDecode), kNullGuid);
  EXPECT_EQ(set.GetCodecIdForExplicitKey(160, 3840, 1080, kDecode), kNullGuid);
}

TEST_F(Capabilities, FindsFormatsByKey) {
  ASSERT_TRUE(decoder.CreateCDFList());
  const CompressionFormatMaps& set = decoder.Formats();
  CQOBPtr<ICMDataFormat> found;
  EXPECT_EQ(set.FindOrCreateFormat(160, k625, nullptr), QOB_E_POINTER);
  EXPECT_EQ(set.FindOrCreateFormat(160, kExplicitSize, found.Receive()), QOB_E_INVALIDARG);
  EXPECT_EQ(set.FindOrCreateFormat(0, 2048, 1080, found.Receive()), QOB_E_INVALIDARG);
  EXPECT_EQ(set.FindOrCreateFormat(160, k525, found.Receive()), QOB_S_FALSE);
  ASSERT_EQ(set.FindOrCreateFormat(160, k625, found.Receive()), QOB_S_OK);
  // For a standard key the result points into the record table itself, so the table has to outlive
  // its users.
  EXPECT_EQ(decoder.FindCompInfo(*found).get(), &kRecords[2]);

  ICMDataFormat* target = found.Get();
  ASSERT_EQ(set.FindOrCreateFormat(160, 3840, 2160, &target), QOB_S_OK);
  const auto sized = decoder.FindCompInfo(*found);
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->storedWidth, 3840u);
  EXPECT_EQ(sized->activeHeight, 2160u);
  // The value scales with raster area and loses its fraction: 1000 * (3840 * 2160) / (720 * 304)
  // is about 37894.7, which gives 37894.
  EXPECT_EQ(sized->extra11, 37894u);
  EXPECT_FALSE(decoder.FindCompInfo(*host.NewFormat(CompInfo_t{.signalStandard = k525})));
}

TEST_F(Capabilities, CopiesOfARecordHoldItsNamesAndNothingAfterThem) {
  CompInfo_t record{.rasterWidth = 720, .rasterHeight = 256};
  std::fill(std::begin(record.familyName), std::end(record.familyName), 'f');
  record.familyName[4] = '\0';
  // With no terminator in the source, the copy gives up the last character for one. The family
  // name covers the opposite case, where text after an early terminator must become zeros.
  std::fill(std::begin(record.compressionName), std::end(record.compressionName), 'c');
  const std::string family = std::string(4, 'f') + std::string(kTextAttributeSize - 4, '\0');
  const std::string compression = std::string(kTextAttributeSize - 1, 'c') + '\0';
  for (const auto& copy : {compression_capabilities::CopyCompInfo(record),
                           decoder.MakeSizedCompInfo(record, 2048, 1080)}) {
    EXPECT_EQ(std::string(copy->familyName, kTextAttributeSize), family);
    EXPECT_EQ(std::string(copy->compressionName, kTextAttributeSize), compression);
  }
}

TEST_F(Capabilities, ExpandsARecordIntoThreeSizesWithItsExtraScaledByArea) {
  const CompInfo_t record{
      .compressionId = 160, .rasterWidth = 720, .rasterHeight = 256, .extra11 = 1000, .extra12 = 7};
  using Sizes = std::array<uint32_t, 9>;
  const auto sizes = [](const CompInfo_t& c) {
    return Sizes{c.compressionId, c.storedWidth,  c.activeWidth, c.rasterWidth, c.storedHeight,
                 c.activeHeight,  c.rasterHeight, c.extra11,     c.extra12};
  };
  // The five null entries must be gone afterwards: expansion replaces the contents of the vector
  // and does not append.
  std::vector<std::shared_ptr<CompInfo_t>> variants(5);
  decoder.ExpandCompInfo(record, variants);
  ASSERT_EQ(variants.size(), 3u);
  std::vector<Sizes> expanded;
  for (const auto& variant : variants) expanded.push_back(sizes(*variant));
  // The source area is 184320, so the three targets are 12, 45 and 48 times as large and turn 1000
  // into 12000, 45000 and 48000. extra12 is carried over unscaled.
  EXPECT_EQ(expanded, (std::vector<Sizes>{{160, 2048, 2048, 2048, 1080, 1080, 1080, 12000, 7},
                                          {160, 3840, 3840, 3840, 2160, 2160, 2160, 45000, 7},
                                          {160, 4096, 4096, 4096, 2160, 2160, 2160, 48000, 7}}));
  EXPECT_EQ(sizes(*decoder.MakeSizedCompInfo(record, 0, 0)), (Sizes{160, 0, 0, 0, 0, 0, 0, 0, 7}));
}

TEST_F(Capabilities, RefusesWhatHasNoUsableSize) {
  EXPECT_FALSE(decoder.MakeSizedCompInfo(kRecords[1], 721, 2));
  // A record given no raster size has no area to divide by, and the scaled value becomes 0.
  EXPECT_EQ(decoder.MakeSizedCompInfo({.extra11 = 1000}, 2048, 1080)->extra11, 0u);

  ASSERT_TRUE(decoder.CreateCDFList());
  const auto format = host.NewFormat(kRecords[1]);
  format->Remove(kAttrRasterHeight);
  EXPECT_FALSE(decoder.FindCompInfo(*format));
  EXPECT_EQ(decoder.Formats().GetCodecIdForFormat(*format, kDecode), kNullGuid);

  CompressionFormatMaps set;
  EXPECT_EQ(set.AddFormat(format.Get()), CM_E_NO_RASTER_SIZE);
  EXPECT_EQ(set.AddFormat(nullptr), QOB_E_POINTER);
  EXPECT_EQ(set.AddFormat(host.NewFormatList().Get()), QOB_E_INVALIDARG);
  EXPECT_EQ(set.GetFormatCount(), 0u);
}

}  // namespace
}  // namespace imx
