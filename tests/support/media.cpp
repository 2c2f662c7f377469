/*
 * Loads whole files as bytes from two folders whose paths are compiled in, and throws when a file
 * cannot be opened.
 */
#include "tests/support/media.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace imx::test {
namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace

std::vector<uint8_t> ReadFixture(const std::string& name) {
  // The folder must be a string literal, since it is joined to the slash before the name is added.
  return ReadFile(IMX_FIXTURE_DIR "/" + name);
}

bool HasMedia() { return !std::string_view(IMX_MEDIA_DIR).empty(); }

std::vector<uint8_t> ReadMedia(const std::string& name) {
  return ReadFile(IMX_MEDIA_DIR "/" + name);
}

}  // namespace imx::test
