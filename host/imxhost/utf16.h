// UTF-8, in which the driver holds names and messages, and UTF-16, in which Windows takes them.
#pragma once

#include <string>
#include <string_view>

namespace imx {

// A surrogate without its pair, which a name under Windows may hold, takes the three bytes that
// UTF-8 would give its code, so that every such name comes back as it was.
std::string Utf8Of(std::u16string_view text);
// Each byte that starts no character of UTF-8, or of the form above, reads as U+FFFD.
std::u16string Utf16Of(std::string_view text);

}  // namespace imx
