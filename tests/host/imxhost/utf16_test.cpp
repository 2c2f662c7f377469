// The conversion between the driver's UTF-8 names and the UTF-16 of the Windows calls.
#include "host/imxhost/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace imx::test {
namespace {

// The code units of each text, as the Unicode standard encodes them.
TEST(Utf16, ConvertsEveryLengthOfCharacterBothWays) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"a.imx", {u'a', u'.', u'i', u'm', u'x'}},
      {"\xD0\xBA\xD0\xBB", {0x043A, 0x043B}},          // кл
      {"\xE5\x87\xBA\xE5\x8A\x9B", {0x51FA, 0x529B}},  // 出力
      {"\xF0\x9F\x8E\x9E", {0xD83C, 0xDF9E}},          // U+1F39E, beyond 16 bits
      {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},          // U+10FFFF, the last
      {"\xEF\xBF\xBD\xC2\x80\xDF\xBF", {0xFFFD, 0x0080, 0x07FF}},
      {"\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},  // either side of the surrogates
      // A surrogate without its pair, which Windows allows in a name.
      {"\xED\xA0\x80x\xED\xBF\xBF", {0xD800, u'x', 0xDFFF}},
      {"\xED\xB0\x80\xED\xA0\x80", {0xDC00, 0xD800}},  // a low one before a high one
  };
  for (const auto& [utf8, utf16] : cases) {
    EXPECT_EQ(Utf16Of(utf8), utf16) << utf8;
    EXPECT_EQ(Utf8Of(utf16), utf8) << utf8;
  }
}

// Each byte that cannot start a character reads as U+FFFD, and the text goes on after it.
TEST(Utf16, ReplacesWhatIsNotUtf8) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"a\x80z", {u'a', 0xFFFD, u'z'}},  // a continuation alone
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},    // an overlong "/"
      {"\xE0\x80\xAF", {0xFFFD}},        // likewise, in three bytes
      {"\xF0\x82\x82\xAC", {0xFFFD}},    // and in four
      {"\xF4\x90\x80\x80", {0xFFFD}},    // beyond U+10FFFF
      {"\xF5\x80", {0xFFFD, 0xFFFD}},    // a lead that no character has
      {"\xE5\x87z", {0xFFFD, u'z'}},     // cut short by another character
      {"z\xE5\x87", {u'z', 0xFFFD}},     // by the end
      {std::string("\0\xFF", 2), {0x0000, 0xFFFD}},
  };
  for (const auto& [utf8, utf16] : cases) EXPECT_EQ(Utf16Of(utf8), utf16) << utf8;
}

}  // namespace
}  // namespace imx::test
