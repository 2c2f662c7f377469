// The binary contract, written out by hand: the plug-in and the stand-in host share their headers,
// so they would agree with each other in any order.
#include <bit>
#include <cstring>

#include "platform/message_sinks.h"
#include "tests/plugin/loaded_plugin.h"

namespace imx::test {
namespace {

using Slots = LoadedPlugin;

// As a host written in C would call.
template <class... Arguments>
uint32_t Call(void* object, size_t slot, Arguments... arguments) {
  using Function = uint32_t (*)(void*, Arguments...);
  // The first word of the object points to its function table, and the object itself goes in as
  // the first argument. Argument types are deduced from the call, with no conversion to what the
  // callee expects, so callers must spell out the exact width, as in 4u or uint16_t{5}.
  return (*static_cast<Function**>(object))[slot](object, arguments...);
}

// A pointer to a virtual function holds the function's offset in the table, plus one.
size_t SlotOf(auto function) { return std::bit_cast<std::array<size_t, 2>>(function)[0] / 8; }

// Stores a value of type T in the bag, through setSlot or directly when setSlot is 0, and reads it
// back through getSlot. The codec is asked through the same slots and must refuse the key with 42.
template <class T>
void CheckAccessors(BufferDescriptor& bag, ICodec* codec, size_t setSlot, size_t getSlot) {
  SCOPED_TRACE(getSlot);
  // Call takes an untyped pointer, so this cast decides which base's function table is used.
  void* const object = static_cast<ICMUnknown*>(&bag);
  T value{};
  // Filling each byte gives a value that differs from the zeroed one read back later, and a slot
  // of the wrong width would lose part of it. As a double the pattern is an ordinary number, so it
  // compares equal to itself.
  std::memset(&value, 0x3C, sizeof value);
  if (setSlot == 0) {
    bag.Put(Key<T>("00000000-0000-0000-0000-000000000000"), value);
  } else {
    Call(object, setSlot, &kNullGuid, value);
    EXPECT_EQ(Call(codec, setSlot, &kNullGuid, value), 42u);
  }
  T back{};
  EXPECT_TRUE(bag.Find<T>(kNullGuid) && Call(object, getSlot, &kNullGuid, &back) == 0 &&
              back == value);
  EXPECT_EQ(Call(codec, getSlot, &kNullGuid, &back), 42u);
  // With no place for the result the answer is 1 and not 42, so the pointer is checked before the
  // key.
  EXPECT_EQ(Call(codec, getSlot, &kNullGuid, nullptr), 1u);
}

// The comma fold runs from left to right, so the order of Types is the order of the slots. A
// setSlot of 0 suits just a run of one type, because the next type would be given slot 1.
template <class... Types>
void CheckRun(BufferDescriptor& bag, ICodec* codec, size_t setSlot, size_t getSlot) {
  (CheckAccessors<Types>(bag, codec, setSlot++, getSlot++), ...);
}

// The runs join up: setters fill slots 3 to 42 and getters 43 to 83. The long run has 27 types, so
// it takes 5 to 31 and 46 to 72, which leaves 32 and 73 for text. Slot 45 is a getter without a
// setter, so from there on a getter lies 41 above its setter and not 40.
TEST_F(Slots, OfTheAttributeAccessors) {
  const RunningPlugin plugin(host, library.Entries());
  const auto component = plugin.CreateCodec();
  ICodec* codec = component.Get();
  const auto bag = host.NewBuffer();
  CheckRun<AudioChannelType_t, DF_SampleType_t>(*bag, codec, 3, 43);
  CheckRun<IDataFormatType_t>(*bag, codec, 0, 45);
  CheckRun<AudioCompressionType_t, AudioCompressionFamily_t, AudioChannelMode_t, MediaStreamType_t,
           BD_BufferStatus_t, DF_BitRateType_t, DF_Profile_t, DF_Level_t, void*, CodecOperation_t,
           DF_FrameLayout_t, DF_BufferLineOrientation_t, DF_ColorSiting_t, DF_AspectRatio_t,
           DF_ComponentRangeType_t, DF_CompressionFactorLabelType_t, DF_CompressionFamilyEnum_t,
           DF_CompressedFrameType_t, DF_CompressionType_t, DF_RasterGeometryType_t,
           DF_BufferFieldOrder_t, DF_ComponentType_t, DF_SignalStandard_t, DF_Resolution_t,
           DF_ChromaSubSampling_t, DF_ColorComponentOrder_t, DF_ColorSpace_t>(*bag, codec, 5, 46);
  CheckRun<_qobBool, double, int64_t, uint64_t, int32_t, uint32_t, int16_t, uint16_t, int8_t,
           uint8_t>(*bag, codec, 33, 74);

  char text[8]{};
  uint32_t length = sizeof text;
  // The size of 4 counts the terminator of "IMX".
  Call(static_cast<ICMUnknown*>(bag.Get()), 32, &kNullGuid, "IMX", 4u);
  Call(static_cast<ICMUnknown*>(bag.Get()), 73, &kNullGuid, text, &length);
  EXPECT_STREQ(text, "IMX");
  // For text the key is refused before the null pointer is looked at, unlike in the typed getters
  // above.
  EXPECT_EQ(Call(codec, 32, &kNullGuid, nullptr, 0u), 42u);
  EXPECT_EQ(Call(codec, 73, &kNullGuid, nullptr, nullptr), 42u);
}

TEST_F(Slots, OfTheCodecComponent) {
  const RunningPlugin plugin(host, library.Entries());
  const auto component = plugin.CreateCodec();
  ICodec* codec = component.Get();
  const auto buffer = host.NewBuffer();
  ICMBufferDescriptor* descriptor = buffer.Get();

  void* debug = nullptr;
  const uint8_t debugId[] = {0x92, 0xEF, 0x40, 0x0F, 0xE3, 0x6A, 0xE3, 0x45,
                             0xA9, 0xA8, 0x58, 0x97, 0x0E, 0x8B, 0x4A, 0x89};
  const auto iid = std::bit_cast<Guid>(debugId);
  ASSERT_EQ(Call(codec, 0, &iid, &debug), 0u);
  // The component and the debug interface hold one reference each, so a third makes 3. Releasing
  // it through the other interface gives 2, which shows that both share one count.
  EXPECT_EQ(Call(codec, 1), 3u);
  EXPECT_EQ(Call(debug, 2), 2u);
  // The 9 must survive the refused reads below.
  uint32_t number = 9;
  char text[50];
  EXPECT_EQ(Call(debug, 3, &number), 30u);
  EXPECT_EQ(Call(debug, 4, -5, text), 30u);
  EXPECT_EQ(Call(codec, 79, &kAttrCodecB, &number), 32u);
  EXPECT_EQ(Call(codec, 38, &kAttrCodecA, 0u), 32u);
  EXPECT_EQ(Call(codec, 40, &kAttrCodecC, uint16_t{5}), 32u);
  EXPECT_EQ(number, 9u);
  EXPECT_EQ(Call(codec, 86, descriptor, descriptor), 32u);
  // The exact text also shows that the refused calls before slot 86 reported nothing.
  EXPECT_EQ(Errors(), "Invalid Codec operation\n");

  CQOBPtr<ICMDataFormat> list;
  ASSERT_EQ(Call(codec, 87, list.Receive()), 0u);
  static_cast<DataFormat&>(*list).Put(kAttrIsCompressed, _qobBool::kTrue);
  const auto raster = host.NewFormat(NamedRaster("uyvy", DF_SignalStandard_t::k525));
  // Call would pass the host's own class pointer as it is, so the cast to the interface has to be
  // written out.
  ASSERT_EQ(Call(codec, 84, list.Get(), static_cast<ICMDataFormat*>(raster.Get())), 0u);
  EXPECT_EQ(Call(debug, 3, &number), 0u);
  EXPECT_EQ(number, 0u);
  EXPECT_EQ(Call(debug, 4, -5, text), 0u);
  EXPECT_STREQ(text, "MPEG2IMXCODEC ERROR IN HUFFMAN_DECODE");
  EXPECT_EQ(Call(debug, 3, nullptr), 1u);
  EXPECT_EQ(Call(debug, 4, 0, nullptr), 1u);

  EXPECT_EQ(AttributeOf(*codec, kAttrCodecA, 9), 0u);
  EXPECT_EQ(Call(codec, 38, &kAttrCodecA, 0u), 0u);
  EXPECT_EQ(Call(codec, 40, &kAttrCodecC, uint16_t{5}), 0u);
  EXPECT_EQ(Call(codec, 40, &kAttrCodecD, uint16_t{5}), 42u);
  // An accepted write need not be what is read back: kAttrCodecA was given 0 and reads 1, and
  // kAttrCodecC was given 5 and reads 0x7FFF.
  EXPECT_EQ(AttributeOf(*codec, kAttrCodecA), 1u);
  EXPECT_EQ(AttributeOf(*codec, kAttrCodecB), 1u);
  EXPECT_EQ(AttributeOf(*codec, kAttrCodecC), 0x7FFF);
  EXPECT_EQ(AttributeOf(*codec, kAttrCodecD), 0xFFFF);

  for (const size_t reserved : {85, 88, 89, 90, 91, 92, 96, 98}) {
    EXPECT_EQ(Call(codec, reserved), 3u);
  }
  EXPECT_EQ(Call(codec, 93, &kNullGuid, IDataFormatType_t::kList), 42u);
  EXPECT_EQ(Errors(), "");
  // These return 3 just as the reserved slots do, and it is the message about the null pointers
  // that sets them apart.
  for (const size_t extended : {94, 95, 97, 99}) {
    EXPECT_EQ(Call(codec, extended, nullptr, nullptr, nullptr), 3u);
    EXPECT_EQ(Errors(), "Invalid pointer\n");
  }
  EXPECT_EQ(Call(debug, 2), 1u);
}

// Those that the plug-in calls, and those whose results above cannot tell them apart.
TEST(SlotNumbers, OfTheOtherOperations) {
  // The expected slot comes first. For slot 84 the offset is 84 * 8 = 672, the pointer holds 673,
  // and dividing by 8 drops the extra one.
  const std::pair<size_t, size_t> slots[] = {
      {3, SlotOf(&IQOBClassFactory::CreateInstance)},
      {3, SlotOf(&IQOBComponentFactory::CreateInstance)},
      {3, SlotOf(&IQOBPluginDefinition::SetAttribute)},
      {6, SlotOf(&IQOBPluginDefinition::DefinePlugin)},
      {6, SlotOf(&IQOBComponentDefinition::DefineComponent)},
      {3, SlotOf(&ICMErrorSink::Message)},
      {7, SlotOf(&ICMErrorSink::MessageV)},
      {3, SlotOf(&ICMDebugSink::Print)},
      {4, SlotOf(&ICMDebugSink::PrintV)},
      {84, SlotOf(&ICMDataFormat::Clone)},
      {87, SlotOf(&ICMDataFormat::CopyInto)},
      {88, SlotOf(&ICMDataFormat::GetDataFormatType)},
      {3, SlotOf(&ICMDataFormatEdit::EndEdit)},
      {4, SlotOf(&ICMDataFormatEdit::BeginEdit)},
      {3, SlotOf(&ICMDataFormatCodecInfo::SetNextFormat)},
      {4, SlotOf(&ICMDataFormatCodecInfo::GetFormatList)},
      {5, SlotOf(&ICMDataFormatCodecInfo::SetEncoderId)},
      {6, SlotOf(&ICMDataFormatCodecInfo::GetEncoderId)},
      {7, SlotOf(&ICMDataFormatCodecInfo::SetDecoderId)},
      {8, SlotOf(&ICMDataFormatCodecInfo::GetDecoderId)},
      {94, SlotOf(&ICodecExtended::VerifyCDF)},
      {95, SlotOf(&ICodecExtended::SetInputOutputDataFormatsWithMetaData)},
      {97, SlotOf(&ICodecExtended::ProcessFrameWithMetaData)},
      {99, SlotOf(&ICodecExtended::ProcessFrameEx)},
  };
  // The reference is needed, since the row number is worked out from the element's address in the
  // array.
  for (const auto& slot : slots) EXPECT_EQ(slot.second, slot.first) << "row " << &slot - slots;
}

}  // namespace
}  // namespace imx::test
