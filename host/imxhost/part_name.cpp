/*
 * Makes a file under a random name, drawing another while the name is taken, up to sixteen times;
 * any other error ends the search at once.
 */
#include "host/imxhost/part_name.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <random>

namespace imx {

Part MakeNamed(const std::function<int(const std::string&)>& make) {
  constexpr int kAttempts = 16;
  std::random_device random;
  // Lets the loop start.
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    // The name takes 21 characters and a NUL.
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "imxhost-%08" PRIx32 ".part",
                  static_cast<uint32_t>(random()));
    const int made = make(name.data());
    if (made >= 0) return {made, name.data()};
    error = -made;
  }
  return {-1, "", error};
}

}  // namespace imx
