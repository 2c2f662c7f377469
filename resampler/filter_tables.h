// The coefficients of the resamplers. They are Q11, 2048 being 1.0, unless a table says otherwise.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace imx {

// A polyphase filter. With `edge` copies of its first sample put before a line, output p of group g
// is the sum over i < taps[p] of padded[g x advance + start[p] + i] x pool[offset[p] + i].
struct QualityFilterDescriptor_t {
  static constexpr int32_t kMaxPhases = 11;
  static constexpr int32_t kPoolSize = 63;

  // For a line of `length` samples. A last group that the line does not fill counts in full.
  constexpr int64_t Outputs(int64_t length) const {
    return (length + advance - 1) / advance * phases;
  }

  int32_t phases = 0;   // outputs per group
  int32_t advance = 0;  // inputs per group
  int32_t edge = 0;
  std::array<int32_t, kMaxPhases> start{};
  std::array<int32_t, kMaxPhases> offset{};
  std::array<int32_t, kMaxPhases> taps{};
  std::array<int32_t, kPoolSize> pool{};
};

struct FilterPhase {
  int32_t start;
  std::initializer_list<int32_t> coefficients;
};

constexpr QualityFilterDescriptor_t DescribeFilter(int32_t advance, int32_t edge,
                                                   std::initializer_list<FilterPhase> phases) {
  QualityFilterDescriptor_t table{.advance = advance, .edge = edge};
  int32_t used = 0;
  for (const FilterPhase& phase : phases) {
    const int32_t p = table.phases++;
    table.start[p] = phase.start;
    table.offset[p] = used;
    table.taps[p] = static_cast<int32_t>(phase.coefficients.size());
    std::ranges::copy(phase.coefficients, &table.pool[used]);
    used += table.taps[p];
  }
  return table;
}

// clang-format off
inline constexpr auto QualityFilter3To4Table = DescribeFilter(3, 3, {
    {0, {0, 0, 0, 2048, 0, 0, 0}},
    {0, {-13, 62, -182, 577, 1834, -307, 109, -32}},
    {1, {-30, 117, -333, 1270, 1270, -333, 117, -30}},
    {2, {-32, 109, -307, 1834, 577, -182, 62, -13}}});

inline constexpr auto QualityFilter4To3Table = DescribeFilter(4, 7, {
    {0, {-12, 34, -43, 0, 119, -292, 449, 1538, 449, -292, 119, 0, -43, 34, -12}},
    {1, {-12, 19, 0, -61, 142, -170, 0, 1383, 968, -256, 0, 85, -73, 29, 0, -6}},
    {2, {-6, 0, 29, -73, 85, 0, -256, 968, 1383, 0, -170, 142, -61, 0, 19, -12}}});

inline constexpr auto QualityFilter2To3LumaTable = DescribeFilter(2, 7, {
    {0, {0, 0, 0, 0, 0, 0, 0, 2048, 0, 0, 0, 0, 0, 0, 0}},
    {0, {-6, 16, -33, 59, -100, 170, -312, 836, 1691, -402, 205, -119, 71, -40, 21, -9}},
    {1, {-9, 21, -40, 71, -119, 205, -402, 1691, 836, -312, 170, -100, 59, -33, 16, -6}}});
inline constexpr const auto& QualityFilter2To3ChromaTable = QualityFilter2To3LumaTable;

inline constexpr auto QualityFilter3To2LumaTable = DescribeFilter(3, 7, {
    {0, {11, 0, -47, 82, 0, -248, 546, 1360, 546, -248, 0, 82, -47, 0, 11}},
    {1, {0, 17, -34, 0, 107, -184, 0, 1118, 1118, 0, -184, 107, 0, -34, 17, 0}}});
inline constexpr const auto& QualityFilter3To2ChromaTable = QualityFilter3To2LumaTable;

inline constexpr auto QualityFilter4To1Table = DescribeFilter(4, 7, {
    {0, {-38, -5, 48, 116, 189, 255, 300, 318, 300, 255, 189, 116, 48, -5, -38}}});

// Q9, and laid out for the zero-stuffed line of UpscaleLine4x.
inline constexpr auto QualityFilter1To4Table = DescribeFilter(1, 1, {
    {0, { 0,   0,   0, 23,   0,   0,   0, 466,   0,   0,   0, 23,   0,   0,  0}},
    {1, { 0,   0, -23,  0,   0,   0, 413,   0,   0,   0, 131,  0,   0,   0, -9}},
    {2, { 0, -23,   0,  0,   0, 279,   0,   0,   0, 279,   0,  0,   0, -23,  0}},
    {3, {-9,   0,   0,  0, 131,   0,   0,   0, 413,   0,   0,  0, -23,   0,  0}}});

inline constexpr auto Decimate2xTable = DescribeFilter(2, 3, {
    {0, {8, 160, 503, 706, 503, 160, 8}}});

// Q10.
inline constexpr auto Interpolate2xTable = DescribeFilter(1, 1, {
    {0, {90, 844, 90}},
    {0, {-15, 527, 527, -15}}});

inline constexpr auto Downscale3To2Table = DescribeFilter(3, 0, {
    {0, {498, 1499, 51}},
    {1, {51, 1499, 498}}});

// A row for each phase of a draft filter, newest sample first. The rows sum to 2047..2049.
inline constexpr int32_t kDraftRowSize = 8;

inline constexpr std::array<int16_t, 4 * kDraftRowSize> DraftFilter4PhaseTable = {
     9,   -5, -141, 1402,  960, -203, 26, 0,
    18,  -72,   87, 1667,  478, -157, 28, 0,
    28, -157,  478, 1667,   87,  -72, 18, 0,
    26, -203,  960, 1402, -141,   -5,  9, 0};

inline constexpr std::array<int16_t, 3 * kDraftRowSize> DraftFilter3PhaseTable = {
    10,  -13, -114, 1460,  876, -198, 26, 0,
    22, -112,  263, 1702,  263, -112, 22, 0,
    26, -198,  876, 1460, -114,  -13, 10, 0};
// clang-format on

}  // namespace imx
