/*
 * Checks how values are written to and read from a component's memory by key. A registry shared by
 * the whole program maps a component and a key to a type name, a byte offset and a read-only flag,
 * and ComponentProperties applies that entry to raw memory. The fixture's byte array plays the
 * component: a test registers kKey with some type, calls one of the two accessors, then looks at
 * the bytes. The order of keys and the table of numeric conversions are tested without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "platform/attribute_keys.h"
#include "platform/identifiers.h"
#include "platform/result_codes.h"
#include "property_store/component_properties.h"

namespace imx {
namespace {

// Any key would do, for the type registered under it changes from test to test.
constexpr Guid kKey = kAttrBitRate;

// A component that is all member, with room to notice a store that is too wide.
class Properties : public testing::Test {
 protected:
  static constexpr size_t kOffset = 8;
  static constexpr char kUntouched = '#';

  // The registry outlives the fixture, and TextRefusalsComeInTheirOrder relies on finding kKey
  // unregistered at its start.
  ~Properties() override { PropertyRegistry.clear(); }

  // Replaces any earlier entry for kKey and wipes the bytes, so a test can call it again with
  // another type or flag.
  template <class T>
  void Register(bool readOnlyAfterInit = false) {
    RegisterProperty({kMPEG2IMXCodecId, kKey}, {TypeName<T>(), kOffset, readOnlyAfterInit});
    bytes.fill(kUntouched);
  }

  // Reads the member after checking the byte on either side of it, so a store that is too wide
  // fails here. The copy avoids reading T from an address that may not be aligned for it.
  template <class T>
  T Member() {
    EXPECT_EQ(bytes[kOffset - 1], kUntouched);
    EXPECT_EQ(bytes[kOffset + sizeof(T)], kUntouched);
    T value;
    std::memcpy(&value, &bytes[kOffset], sizeof value);
    return value;
  }

  template <class T>
  T Widened(auto value) {
    Register<T>();
    EXPECT_EQ(fresh.SetNumeric(kKey, value), CM_ERR_NONE);
    return Member<T>();
  }

  // The longest text ends at 8 + 256 = 264, which leaves room for the byte checked after it.
  std::array<char, 300> bytes{};
  // Both accessors work on the same bytes and differ just in whether the component counts as
  // initialised.
  const ComponentProperties fresh{bytes.data(), kMPEG2IMXCodecId, false};
  const ComponentProperties initialised{bytes.data(), kMPEG2IMXCodecId, true};
};

TEST(PropertyKey, SortsByComponentThenByUnsignedLittleEndianWords) {
  // The second and third values set the first and the fourth of the last eight bytes. As
  // little-endian words these are 1 and 0x01000000, while comparing byte by byte would reverse
  // them. The steps from 7FFF to 8000 and from 7FFFFFFF to 80000000 rule out signed comparison.
  const Guid ascending[] = {
      Guid("00000000-0000-0000-0000-000000000001"), Guid("00000000-0000-0000-0100-000000000000"),
      Guid("00000000-0000-0000-0000-000100000000"), Guid("00000000-0000-0001-0000-000000000000"),
      Guid("00000000-7FFF-0000-0000-000000000000"), Guid("00000000-8000-0000-0000-000000000000"),
      Guid("7FFFFFFF-0000-0000-0000-000000000000"), Guid("80000000-0000-0000-0000-000000000000"),
  };
  for (size_t i = 1; i < std::size(ascending); ++i) {
    const Guid &low = ascending[i - 1], &high = ascending[i];
    // The component decides even when the keys point the other way; the key counts once the
    // components are equal.
    EXPECT_TRUE((PropertyKey_t{low, high} < PropertyKey_t{high, low})) << i;
    EXPECT_TRUE((PropertyKey_t{low, low} < PropertyKey_t{low, high})) << i;
    EXPECT_FALSE((PropertyKey_t{low, high} < PropertyKey_t{low, high})) << i;
  }
}

TEST_F(Properties, TypedAccessNeedsTheComponentTheKeyAndTheExactType) {
  Register<DF_ColorSpace_t>();
  const auto unnamed = static_cast<DF_ColorSpace_t>(-1);
  EXPECT_EQ(fresh.Set(kKey, unnamed), CM_ERR_NONE);
  EXPECT_EQ(fresh.Set(kKey, DF_ComponentType_t::kUChar), CM_ERR_INVALID_ATTRIBUTE_VALUE);
  EXPECT_EQ(fresh.SetNumeric(kKey, int8_t{1}), CM_ERR_INVALID_ATTRIBUTE_VALUE);
  EXPECT_EQ(fresh.Set(kAttrLevel, DF_ColorSpace_t::kRgb), CM_ERR_ATTRIBUTE_NOT_FOUND);
  // The stored -1 has no name in the enumeration and was accepted, and the three refused writes
  // left it alone.
  EXPECT_EQ(Member<int32_t>(), -1);

  // Get is handed the first element, and the second shows that nothing is written beyond it.
  DF_ColorSpace_t space[2]{};
  int32_t number = 7;
  EXPECT_EQ(ComponentProperties(bytes.data(), kVendorId, false).Get(kKey, space),
            CM_ERR_ATTRIBUTE_NOT_FOUND);
  EXPECT_EQ(fresh.Get(kKey, &number), CM_ERR_INVALID_ATTRIBUTE_VALUE);
  EXPECT_EQ(number, 7);
  // The key is not registered either, so this result shows that the null pointer is noticed first.
  EXPECT_EQ(fresh.Get<int32_t>(kAttrLevel, nullptr), CM_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fresh.Get(kKey, space), CM_ERR_NONE);
  EXPECT_EQ(space[0], unnamed);
  EXPECT_EQ(space[1], DF_ColorSpace_t{});
}

TEST_F(Properties, ReadOnlyComesBeforeEveryOtherRefusalAndOnlyAfterInitialisation) {
  Register<void*>(true);
  void* pointer = nullptr;
  EXPECT_EQ(fresh.Set<void*>(kKey, this), CM_ERR_NONE);
  EXPECT_EQ(initialised.Set(kKey, pointer), CM_ERR_ATTRIBUTE_READ_ONLY);
  // This call and the two after it have a wrong type, or a null text with too great a size, and
  // still get the read-only answer.
  EXPECT_EQ(initialised.Set(kKey, _qobBool::kTrue), CM_ERR_ATTRIBUTE_READ_ONLY);
  EXPECT_EQ(initialised.SetNumeric(kKey, 1.0), CM_ERR_ATTRIBUTE_READ_ONLY);
  EXPECT_EQ(initialised.SetString(kKey, nullptr, 300), CM_ERR_ATTRIBUTE_READ_ONLY);
  EXPECT_EQ(initialised.Get(kKey, &pointer), CM_ERR_NONE);
  EXPECT_EQ(pointer, this);

  Register<void*>(false);
  EXPECT_EQ(initialised.Set(kKey, pointer), CM_ERR_NONE);
}

TEST(NumericTypes, OnlyWiden) {
  const char* const types[] = {TypeName<uint8_t>(),  TypeName<int8_t>(),   TypeName<uint16_t>(),
                               TypeName<int16_t>(),  TypeName<uint32_t>(), TypeName<int32_t>(),
                               TypeName<uint64_t>(), TypeName<int64_t>(),  TypeName<double>(),
                               TypeName<float>()};
  // A row for each type of member, a column for each type of value.
  const std::string admitted[] = {"x.........", ".x........", "xxx.......", "xx.x......",
                                  "xxxxx.....", "xxxx.x....", "xxxxxxx...", "xxxxxx.x..",
                                  "xxxxxxxxx.", ".........x"};
  for (size_t member = 0; member < std::size(types); ++member) {
    std::string row;
    for (const char* value : types) {
      row += IsNumericTypeCompatible(value, types[member]) ? 'x' : '.';
    }
    EXPECT_EQ(row, admitted[member]);
  }
}

TEST_F(Properties, NumbersAreConvertedToTheMembersType) {
  EXPECT_EQ(Widened<uint16_t>(int8_t{-1}), 0xFFFF);
  EXPECT_EQ(Widened<uint64_t>(int16_t{-2}), ~uint64_t{1});
  EXPECT_EQ(Widened<int32_t>(uint8_t{200}), 200);
  EXPECT_EQ(Widened<int8_t>(int8_t{-5}), -5);
  EXPECT_EQ(Widened<uint8_t>(uint8_t{200}), 200);
  EXPECT_EQ(Widened<double>(int8_t{-1}), -1.0);
  // 2^53 + 1 has no exact double and rounds to 2^53; in the same way the largest uint64_t becomes
  // 2^64.
  EXPECT_EQ(Widened<double>((int64_t{1} << 53) + 1), 0x1p53);
  EXPECT_EQ(Widened<double>(std::numeric_limits<uint64_t>::max()), 0x1p64);
  // The low bits of the NaN must survive, so a double has to arrive bit for bit.
  const uint64_t nan = 0x7FF8000000001234;
  EXPECT_EQ(std::bit_cast<uint64_t>(Widened<double>(std::bit_cast<double>(nan))), nan);
}

TEST_F(Properties, TextsAreCutToTheStatedSizeAndReadOnlyIntoABufferThatFits) {
  Register<char*>();
  const std::string longText(300, 'a');
  EXPECT_EQ(fresh.SetString(kKey, longText.c_str(), 256), CM_ERR_NONE);
  EXPECT_EQ((Member<std::array<char, 256>>().data()), longText.substr(0, 255));

  const char unterminated[] = {'a', 'b', 'c', 'd'};
  // The size of 4 covers the array exactly, so "abc" and a terminator are stored and nothing past
  // the array may be read.
  EXPECT_EQ(fresh.SetString(kKey, unterminated, 4), CM_ERR_NONE);
  char buffer[] = "??????";
  uint32_t length = 3;
  // Three characters need a length of 4 on the way in, while the length given back is 3, without
  // the terminator.
  EXPECT_EQ(fresh.GetString(kKey, buffer, &length), CM_ERR_BUFFER_TOO_SMALL);
  EXPECT_STREQ(buffer, "??????");
  ++length;
  EXPECT_EQ(fresh.GetString(kKey, buffer, &length), CM_ERR_NONE);
  EXPECT_EQ(std::memcmp(buffer, "abc\0??", sizeof buffer), 0);
  EXPECT_EQ(length, 3u);

  EXPECT_EQ(fresh.SetString(kKey, "xyz", 3), CM_ERR_NONE);
  EXPECT_EQ(std::memcmp(&bytes[kOffset], "xy\0\0", 4), 0);  // the size counts the terminator
  EXPECT_EQ(fresh.SetString(kKey, "", 1), CM_ERR_NONE);
  length = 0;
  EXPECT_EQ(fresh.GetString(kKey, buffer, &length), CM_ERR_BUFFER_TOO_SMALL);
  length = 1;
  EXPECT_EQ(fresh.GetString(kKey, buffer, &length), CM_ERR_NONE);
  // An empty text writes its terminator and leaves the rest of the earlier "abc" in place.
  EXPECT_EQ(std::memcmp(buffer, "\0bc\0??", sizeof buffer), 0);
  EXPECT_EQ(length, 0u);
}

TEST_F(Properties, TextRefusalsComeInTheirOrder) {
  char buffer[8];
  uint32_t length = sizeof buffer;
  EXPECT_EQ(fresh.SetString(kKey, nullptr, 1000), CM_ERR_ATTRIBUTE_NOT_FOUND);
  EXPECT_EQ(fresh.GetString(kKey, nullptr, &length), CM_ERR_ATTRIBUTE_NOT_FOUND);
  Register<int32_t>();
  // Each call mends the fault reported before it, which lays the order bare: an unknown key, a
  // size above 256, a size of 0, a null pointer, and last a member that is not text, which is
  // reported as not found.
  EXPECT_EQ(fresh.SetString(kKey, nullptr, 257), CM_ERR_STRING_TOO_LONG);
  EXPECT_EQ(fresh.SetString(kKey, nullptr, 0), CM_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(fresh.SetString(kKey, nullptr, 10), CM_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fresh.SetString(kKey, "abc", 4), CM_ERR_ATTRIBUTE_NOT_FOUND);
  EXPECT_EQ(fresh.GetString(kKey, nullptr, &length), CM_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fresh.GetString(kKey, buffer, nullptr), CM_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fresh.GetString(kKey, buffer, &length), CM_ERR_ATTRIBUTE_NOT_FOUND);
  EXPECT_EQ(bytes[kOffset], kUntouched);
}

}  // namespace
}  // namespace imx
