// Test pictures and frames on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imx::test {

// A file of tests/fixtures/.
std::vector<uint8_t> ReadFixture(const std::string& name);

// A file of the optional media folder, which the CMake option IMX_MEDIA_DIR names.
bool HasMedia();
std::vector<uint8_t> ReadMedia(const std::string& name);

}  // namespace imx::test

#define SKIP_WITHOUT_MEDIA() \
  if (!::imx::test::HasMedia()) GTEST_SKIP() << "no media folder: set IMX_MEDIA_DIR"
