// The place where the output is replaced is that of the very file that was found by its name,
// never that of another file that the name leads to by then.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/imxhost/system.h"
#include "host/plugin_library.h"

namespace imx::test {
namespace {

namespace fs = std::filesystem;

class Place : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(folder);
    fs::create_directory(folder);
    for (const char* name : {"a", "b"}) std::ofstream(folder / name) << name;
  }
  void TearDown() override {
    for (const int descriptor : held) system::Close(descriptor);
    fs::remove_all(folder);
  }

  // Of the file of `name` in the folder, or where `name` would be made for `found` -1.
  system::Place Of(const std::string& name, int found) {
    system::Place place = system::PlaceOf(system::NameOf(folder / name), found);
    if (place.folder >= 0) held.push_back(place.folder);
    return place;
  }
  int Found(const std::string& name) {
    const int found = system::Find(system::NameOf(folder / name));
    EXPECT_GE(found, 0) << system::ReasonOf(-found);
    held.push_back(found);
    return found;
  }

  const fs::path folder = ProgramFolder() / "place_test_files";
  std::vector<int> held;
};

TEST_F(Place, IsThatOfTheFileFound) {
  const system::Place a = Of("a", Found("a"));
  ASSERT_GE(a.folder, 0) << system::ReasonOf(a.error);
  EXPECT_EQ(a.name, "a");
  const system::Place made = Of("c", -1);
  ASSERT_GE(made.folder, 0) << system::ReasonOf(made.error);
  EXPECT_EQ(made.name, "c");

  // The name "b" once led to what is now "a"; where nothing was found, something now is.
  const system::Place moved = Of("b", Found("a"));
  const system::Place appeared = Of("b", -1);
#ifdef _WIN32
  // Windows says where a file lies only by the name that led to it, so such a place is refused.
  for (const system::Place& refused : {moved, appeared}) {
    EXPECT_LT(refused.folder, 0);
    EXPECT_NE(system::ReasonOf(refused.error).find("leads to two places"), std::string::npos)
        << system::ReasonOf(refused.error);
  }
#else
  // The system says where the file lies that was found, and there it is replaced.
  ASSERT_GE(moved.folder, 0) << system::ReasonOf(moved.error);
  EXPECT_EQ(moved.name, "a");
  static_cast<void>(appeared);
#endif
}

}  // namespace
}  // namespace imx::test
