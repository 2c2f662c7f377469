// The 16-byte identifier that names every interface, class and attribute.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace imx {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  constexpr Guid() = default;

  // From upper-case hexadecimal digits grouped 8-4-4-4-12.
  constexpr explicit Guid(const char (&text)[37]) {
    const auto number = [&](size_t first, size_t digits) {
      uint32_t value = 0;
      for (const char c : std::string_view(text + first, digits)) {
        // Upper case matters: 'A' gives 10, but 'a' would give 42.
        value = value * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
      }
      return value;
    };
    data1 = number(0, 8);
    data2 = number(9, 4);
    data3 = number(14, 4);
    // The hyphen at position 23 shifts the last six bytes by one character: i = 1 reads from 21, i
    // = 2 from 24 and i = 7 from 34.
    for (size_t i = 0; i < data4.size(); ++i) data4[i] = number((i < 2 ? 19 : 20) + 2 * i, 2);
  }

  bool operator==(const Guid&) const = default;
};
// Four, two, two and eight bytes leave no padding.
static_assert(sizeof(Guid) == 16);

inline constexpr Guid kNullGuid;

}  // namespace imx
