#include "host/imxhost/printing.h"

namespace imx {

// A terminal takes the bytes and shows them in its own encoding.
void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace imx
