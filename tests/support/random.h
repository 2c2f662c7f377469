// Random numbers that are the same on every run and platform.
#pragma once

#include <cstdint>
#include <random>

namespace imx::test {

class Random {
 public:
  explicit Random(uint32_t seed = 1) : generator(seed) {}

  // Both ends included.
  int32_t Between(int32_t low, int32_t high) {
    return static_cast<int32_t>(low +
                                static_cast<int64_t>(generator() % (int64_t{high} - low + 1)));
  }

  template <class Range>
  void Fill(Range&& values, int32_t low, int32_t high) {
    for (auto& value : values) value = Between(low, high);
  }

 private:
  std::mt19937 generator;
};

}  // namespace imx::test
