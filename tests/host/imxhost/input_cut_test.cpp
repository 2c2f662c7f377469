// A regular input cut short under the run, wherever the cut falls, ends the run with a word, never
// with a silent end of the input or a signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/imxhost/file.h"
#include "host/imxhost/frame_reader.h"
#include "host/imxhost/guarded_mapping.h"
#include "host/plugin_library.h"

namespace imx::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kFrameBytes = 3 * 4096 + 100;  // pages and a part of one
constexpr int kFrames = 6;

// Six frames, each of one value: 1 to 6.
class InputCut : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream stream(path, std::ios::binary);
    for (int frame = 1; frame <= kFrames; ++frame) {
      stream << std::string(kFrameBytes, static_cast<char>(frame));
    }
  }
  void TearDown() override { fs::remove(path); }

  void ExpectCut(const std::function<void()>& use, uint64_t to) {
    try {
      use();
      ADD_FAILURE() << "no cut was seen";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "cannot read " + path.string() + ": it was cut from " +
                                               std::to_string(kFrames * kFrameBytes) + " to " +
                                               std::to_string(to) + " bytes while it was read");
    }
  }

  const fs::path path = ProgramFolder() / "input_cut_test_in";
};

TEST_F(InputCut, AReadSeesACutBelowOrAheadOfIt) {
  // The cut falls at the edge of a frame: behind what was read, ahead of it, or ahead and grown
  // again to less than the file held.
  const std::vector<std::pair<uint64_t, uint64_t>> cuts = {
      {kFrameBytes, kFrameBytes}, {4 * kFrameBytes, 4 * kFrameBytes}, {0, 5 * kFrameBytes}};
  for (const auto& [cut, grown] : cuts) {
    SCOPED_TRACE(std::to_string(cut) + " then " + std::to_string(grown));
    SetUp();
    File file(path.string(), File::Access::kRead);
    file.RegularSize();
    std::vector<uint8_t> frame(kFrameBytes);
    ASSERT_EQ(file.Read(frame), kFrameBytes);
    ASSERT_EQ(file.Read(frame), kFrameBytes);
    fs::resize_file(path, cut);
    fs::resize_file(path, grown);
    ExpectCut([&] { file.Read(frame); }, grown);
  }
}

TEST_F(InputCut, AFileThatGrowsIsReadToItsEnd) {
  File file(path.string(), File::Access::kRead);
  std::vector<uint8_t> all((kFrames + 1) * kFrameBytes);
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(kFrameBytes, '\7');
  EXPECT_EQ(file.Read(all), all.size());
  EXPECT_EQ(all.back(), 7);
}

TEST_F(InputCut, TheFramesOfAMappedFileSeeACutAheadOfThem) {
  File file(path.string(), File::Access::kRead);
  FrameReader reader(file, kFrameBytes);
  ASSERT_EQ(reader.Next()[0], 1);
  fs::resize_file(path, 3 * kFrameBytes);
  ExpectCut([&] { reader.Next(); }, 3 * kFrameBytes);
}

TEST_F(InputCut, FramesAreHandedOutFromWhereTheInputStands) {
  File file(path.string(), File::Access::kRead);
  file.Seek(2 * kFrameBytes);
  FrameReader reader(file, kFrameBytes);
  for (int frame = 3; frame <= kFrames; ++frame) {
    const std::span<const uint8_t> bytes = reader.Next();
    ASSERT_EQ(bytes.size(), kFrameBytes);
    EXPECT_EQ(bytes.front(), frame);
    EXPECT_EQ(bytes.back(), frame);
    reader.RequireWhole();
  }
  EXPECT_TRUE(reader.Next().empty());
}

#ifndef _WIN32
// Pages that a cut takes away from under a mapping would end the program where they are touched.
TEST_F(InputCut, PagesThatACutTakesAwayReadAsZerosAndAreSeen) {
  File file(path.string(), File::Access::kRead);
  GuardedMapping mapping;
  ASSERT_TRUE(mapping.Map(file.Descriptor(), kFrameBytes, kFrameBytes));
  const volatile uint8_t* const bytes = mapping.View().data();
  ASSERT_EQ(bytes[kFrameBytes - 1], 2);
  EXPECT_FALSE(mapping.Lost());
  fs::resize_file(path, kFrameBytes + 10);
  EXPECT_EQ(bytes[kFrameBytes - 1], 0);
  EXPECT_TRUE(mapping.Lost());
  // A new view starts whole.
  ASSERT_TRUE(mapping.Map(file.Descriptor(), 0, 10));
  EXPECT_FALSE(mapping.Lost());
}

TEST_F(InputCut, AFrameWhosePagesWereTakenAwayIsRefused) {
  File file(path.string(), File::Access::kRead);
  FrameReader reader(file, kFrameBytes);
  reader.Next();
  const std::span<const uint8_t> frame = reader.Next();
  reader.RequireWhole();
  // Cut, touched, and grown again, so that only the lost pages tell.
  fs::resize_file(path, 0);
  EXPECT_EQ(static_cast<const volatile uint8_t*>(frame.data())[4096], 0);
  fs::resize_file(path, kFrames * kFrameBytes);
  try {
    reader.RequireWhole();
    ADD_FAILURE() << "the lost pages were not seen";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "the input was cut short while its frame was read");
  }
  // Cut for good within the next frame's first page, which reads as zeros beyond the cut without a
  // fault, and is said as such.
  const std::span<const uint8_t> next = reader.Next();
  fs::resize_file(path, 2 * kFrameBytes);
  EXPECT_EQ(static_cast<const volatile uint8_t*>(next.data())[0], 0);
  ExpectCut([&] { reader.RequireWhole(); }, 2 * kFrameBytes);
}
#endif

}  // namespace
}  // namespace imx::test
