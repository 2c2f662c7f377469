// Text on a standard stream, as a console shows it.
#pragma once

#include <cstdio>
#include <string_view>

namespace imx {

// Writes the UTF-8 `text` to `stream`: as characters where the stream is a console, whose code
// page may not hold them all, and as the bytes themselves elsewhere.
void Print(std::FILE* stream, std::string_view text);

}  // namespace imx
