#include <io.h>
#include <windows.h>

#include <string>

#include "host/imxhost/printing.h"
#include "host/imxhost/utf16.h"

namespace imx {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

void WriteBytes(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

void Print(std::FILE* stream, std::string_view text) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) return WriteBytes(stream, text);
  std::fflush(stream);  // what was printed before it comes first
  const std::u16string utf16 = Utf16Of(text);
  std::u16string_view rest = utf16;
  DWORD written = 0;
  while (!rest.empty() &&
         WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(rest.data()),
                       static_cast<DWORD>(rest.size()), &written, nullptr) != 0 &&
         written > 0) {
    rest.remove_prefix(written);
  }
  // What the console would not take goes as bytes, whose failure the stream then records.
  if (!rest.empty()) WriteBytes(stream, Utf8Of(rest));
}

}  // namespace imx
