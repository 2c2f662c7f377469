// The real library, loaded by the stand-in host for the length of one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/session.h"
#include "tests/support/message_log.h"

namespace imx::test {

class LoadedPlugin : public testing::Test {
 protected:
  ~LoadedPlugin() override {
    EXPECT_EQ(library.Entries().canUnloadNow(&host), QOB_S_OK);
    EXPECT_EQ(host.LiveObjects(), 0);
  }

  // Everything that the error sink has heard since it was last asked.
  std::string Errors() {
    std::string joined;
    for (const std::string& text : log.TakeErrors()) joined += text;
    return joined;
  }

  MessageLog log;
  StandInHost host{log.Listener()};
  PluginLibrary library;
};

// Gentle slopes in every byte, which make a picture that codes well in any 8-bit raster.
inline std::vector<uint8_t> Slopes(size_t bytes, size_t rowBytes = 1440) {
  std::vector<uint8_t> picture(bytes);
  for (size_t i = 0; i < bytes; ++i)
    picture[i] = 40 + i % 4 * 20 + i % rowBytes / 32 + i / rowBytes / 8;
  return picture;
}

}  // namespace imx::test
