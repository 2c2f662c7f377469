// The geometry of every raster that a data format can name by signal standard, resolution and
// field order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/raster_enums.h"

namespace imx {

// Derives the geometry of each supported raster at compile time from a few constants per signal
// standard. InitRasterInfoTable passes each standard, resolution and field order that it lists to
// SignalGeometry::Row, and the rows it gets back become RasterInfoTable. FindRasterInfo searches
// that constant table by the same three values, so a combination that is not listed has no
// geometry. A new combination needs both an entry in a list and a larger table size.
struct RasterInfo_t {
  DF_SignalStandard_t signalStandard{};
  int32_t numFields = 0;
  int32_t activeLines = 0;  // per field where there are two
  int32_t activeWidth = 0;
  DF_Resolution_t resolution{};
  DF_BufferFieldOrder_t fieldOrder{};
  int32_t hasLineOffset = 0;
  int32_t lineOffset = 0;       // lines above the active picture in a kWithOffsetLines raster
  int32_t firstLine = 0;        // video line number of the first active line
  int32_t firstLineField2 = 0;  // 0 in the frame orders
};

// What the rows of one signal standard are derived from.
struct SignalGeometry {
  DF_SignalStandard_t standard;
  int32_t width;
  // Half the lines of a whole frame, even for the progressive signals: 360 for k720p gives 2 * 360
  // = 720.
  int32_t fieldLines;
  // Given rather than computed, because it is not always fieldLines / 2: k525 has 120, where 243 /
  // 2 would give 121.
  int32_t quarterSizeLines;
  // A nonzero value also marks the signal as standard definition in Row, where it decides
  // numFields and hasLineOffset.
  int32_t fieldLineOffset;
  int32_t firstLineField1;
  int32_t firstLineField2;
  int32_t firstFrameLine;

  constexpr RasterInfo_t Row(DF_Resolution_t resolution, DF_BufferFieldOrder_t order) const {
    const bool frameOrder = IsFrameOrder(order);
    const int32_t fieldsInPicture = frameOrder && !HasOneField(order) ? 2 : 1;
    const bool standardDefinition = fieldLineOffset != 0;
    // A full-size standard-definition row counts two fields even where the raster holds one.
    const bool twoFields = !frameOrder && resolution == DF_Resolution_t::kFull &&
                           (standardDefinition || !HasOneField(order));
    return {
        .signalStandard = standard,
        .numFields = twoFields ? 2 : 1,
        .activeLines = resolution == DF_Resolution_t::kQuarter ? quarterSizeLines
                                                               : fieldLines * fieldsInPicture,
        .activeWidth = width / static_cast<int32_t>(resolution),
        .resolution = resolution,
        .fieldOrder = order,
        .hasLineOffset = standardDefinition,
        .lineOffset = fieldLineOffset * fieldsInPicture,
        .firstLine = frameOrder ? firstFrameLine : firstLineField1,
        .firstLineField2 = frameOrder ? 0 : firstLineField2,
    };
  }
};

// Holds 11 + 11 + 5 + 5 + 5 full-size rows and 14 for each of the two smaller sizes, 65 in all.
// One row too many fails to compile, but one too few would leave a zeroed row at the end.
constexpr std::array<RasterInfo_t, 65> InitRasterInfoTable() {
  using enum DF_BufferFieldOrder_t;
  using enum DF_Resolution_t;
  constexpr SignalGeometry k525{DF_SignalStandard_t::k525, 720, 243, 120, 5, 21, 283, 41};
  constexpr SignalGeometry k625{DF_SignalStandard_t::k625, 720, 288, 144, 8, 23, 336, 45};
  constexpr SignalGeometry k1080i{DF_SignalStandard_t::k1080i, 1920, 540, 270, 0, 21, 584, 0};
  constexpr SignalGeometry k1080p{DF_SignalStandard_t::k1080p, 1920, 540, 270, 0, 0, 0, 42};
  constexpr SignalGeometry k720p{DF_SignalStandard_t::k720p, 1280, 360, 180, 0, 0, 0, 26};

  std::array<RasterInfo_t, 65> table{};
  size_t rows = 0;
  const auto add = [&](const SignalGeometry& signal, DF_Resolution_t resolution,
                       std::initializer_list<DF_BufferFieldOrder_t> orders) {
    for (const auto order : orders) table[rows++] = signal.Row(resolution, order);
  };

  add(k525, kFull,
      {kInterleaved, kInterleavedMapped, kFirstThenSecond, kSecondThenFirst, kFirstFieldOnly,
       kSecondFieldOnly, kFrame, kFrameEvenThenOdd, kFrameOddThenEven, kFrameEvenOnly,
       kFrameOddOnly});
  add(k625, kFull,
      {kInterleaved, kInterleavedMapped, kFirstThenSecond, kSecondThenFirst, kFirstFieldOnly,
       kSecondFieldOnly, kFrame, kFrameEvenOnly, kFrameOddOnly, kFrameEvenThenOdd,
       kFrameOddThenEven});
  add(k1080i, kFull,
      {kInterleaved, kFirstThenSecond, kSecondThenFirst, kFirstFieldOnly, kSecondFieldOnly});
  for (const SignalGeometry& signal : {k1080p, k720p}) {
    add(signal, kFull,
        {kFrame, kFrameEvenOnly, kFrameOddOnly, kFrameEvenThenOdd, kFrameOddThenEven});
  }
  // The smaller sizes are listed only in orders that hold a single field, so for k525 activeLines
  // is 243 at kHalf and 120 at kQuarter.
  for (const DF_Resolution_t size : {kHalf, kQuarter}) {
    add(k525, size, {kFirstFieldOnly, kSecondFieldOnly, kFrameEvenOnly, kFrameOddOnly});
    add(k625, size, {kFirstFieldOnly, kSecondFieldOnly, kFrameEvenOnly, kFrameOddOnly});
    add(k1080i, size, {kFirstFieldOnly, kSecondFieldOnly});
    add(k1080p, size, {kFrameEvenOnly, kFrameOddOnly});
    add(k720p, size, {kFrameEvenOnly, kFrameOddOnly});
  }
  return table;
}

inline constexpr auto RasterInfoTable = InitRasterInfoTable();

// Null where the table has no such raster.
constexpr const RasterInfo_t* FindRasterInfo(DF_SignalStandard_t standard,
                                             DF_Resolution_t resolution,
                                             DF_BufferFieldOrder_t order) {
  // The listed combinations are all different, so at most one row matches. The pointer stays valid
  // for the whole program, as the table is static.
  for (const RasterInfo_t& row : RasterInfoTable) {
    if (row.signalStandard == standard && row.resolution == resolution && row.fieldOrder == order) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace imx
