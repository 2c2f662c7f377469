/*
 * Turns the capability tables, whose rows hold bit masks and index ranges, into a flat list of
 * single rasters, grouped by pixel format and compression. Each table row is copied and expanded
 * mask by mask, then every result is paired with every compressed format in its range, and Add
 * files it under its group. ServedRasters starts from that list and puts further line layouts
 * through the same Add, which drops repeats.
 */
#include "tests/plugin/rasters/offered_rasters.h"

#include <algorithm>
#include <cctype>

#include "host/rasters.h"
#include "plugin/capability_tables.h"

namespace imx::test {
namespace {

using enum DF_BufferFieldOrder_t;
using enum DF_RasterGeometryType_t;

// Replaces each row by one for every bit of its mask.
template <class Enum>
void Expand(std::vector<RasterFormat_t>& rows, Enum RasterFormat_t::*mask) {
  std::vector<RasterFormat_t> expanded;
  for (RasterFormat_t row : rows) {
    // Clearing the lowest set bit each round visits the bits in rising order: a mask of 6 yields a
    // row with 2, then one with 4. A row whose mask is 0 yields nothing and disappears.
    for (auto bits = static_cast<int32_t>(row.*mask); bits != 0; bits &= bits - 1) {
      row.*mask = Enum{bits & -bits};
      expanded.push_back(row);
    }
  }
  rows = expanded;
}

void Add(std::vector<RasterGroup>& groups, const CompInfo_t& format, const RasterFormat_t& raster) {
  RasterFormat_t pixels = raster;
  // Field order and geometry are set to fixed values in the key, so rasters that differ only there
  // share a group.
  pixels.bufferFieldOrder = kInterleaved;
  pixels.rasterGeometry = kCoded;
  auto group = std::find_if(groups.begin(), groups.end(), [&](const RasterGroup& known) {
    return known.pixels == pixels && known.format.compressionId == format.compressionId;
  });
  // insert returns the new element's position, so group stays usable even if the vector has moved
  // its storage.
  if (group == groups.end()) group = groups.insert(group, {format, pixels, {}});
  if (std::count(group->rasters.begin(), group->rasters.end(), raster) == 0)
    group->rasters.push_back(raster);
}

}  // namespace

std::vector<RasterGroup> OfferedRasters(std::span<const FormatPair_t> pairs) {
  std::vector<RasterGroup> groups;
  for (const FormatPair_t& pair : pairs) {
    // rasterLast is inclusive, hence the 1; compLast below is too.
    std::vector rasters(RasterFormatTable.begin() + pair.rasterFirst,
                        RasterFormatTable.begin() + pair.rasterLast + 1);
    Expand(rasters, &RasterFormat_t::colorComponentOrder);
    Expand(rasters, &RasterFormat_t::resolution);
    Expand(rasters, &RasterFormat_t::componentType);
    Expand(rasters, &RasterFormat_t::rasterGeometry);
    Expand(rasters, &RasterFormat_t::bufferFieldOrder);
    for (uint32_t record = pair.compFirst; record <= pair.compLast; ++record) {
      for (const RasterFormat_t& raster : rasters) Add(groups, CompInfoTable[record], raster);
    }
  }
  return groups;
}

std::vector<RasterGroup> ServedRasters(CodecOperation_t mode) {
  const bool encoding = mode == CodecOperation_t::kEncode;
  auto groups = encoding ? OfferedRasters(EncodePairTable) : OfferedRasters(DecodePairTable);
  const CompInfo_t& format = *FindCompressedFormat(kCompressionIdImx30, DF_SignalStandard_t::k525);
  for (const PixelFormat& pixels : PixelFormatTable) {
    const auto add = [&](DF_BufferFieldOrder_t order, DF_RasterGeometryType_t geometry) {
      RasterFormat_t raster = NamedRaster(pixels.name, format.signalStandard);
      raster.bufferFieldOrder = order;
      raster.rasterGeometry = geometry;
      Add(groups, format, raster);
    };
    add(kInterleaved, kActive);
    add(kSecondThenFirst, kWithOffsetLines);
    // One field alone is added only for decoding, and not for the 8+2 type: the refusal tests
    // expect a full-size field to be turned down in both of those cases.
    if (encoding || pixels.type == DF_ComponentType_t::k10Bit2_8) continue;
    add(kFirstFieldOnly, kCoded);
    add(kSecondFieldOnly, kCoded);
  }
  return groups;
}

void PrintTo(const RasterGroup& group, std::ostream* out) {
  const RasterFormat_t& raster = group.pixels;
  *out << (raster.signalStandard == DF_SignalStandard_t::k525 ? "525_" : "625_")
       << group.format.bitRate / 1'000'000 << '_';
  for (const PixelFormat& pixels : PixelFormatTable) {
    if (pixels.type != raster.componentType || pixels.order != raster.colorComponentOrder) continue;
    // The name uyvy-8+2 comes out as uyvy_8_2.
    for (const char c : pixels.name) *out << (std::isalnum(c) ? c : '_');
  }
  if (raster.colorSpace == DF_ColorSpace_t::kYCbCr709) *out << "_709";
  if (raster.resolution == DF_Resolution_t::kHalf) *out << "_half";
  if (raster.resolution == DF_Resolution_t::kQuarter) *out << "_quarter";
}

}  // namespace imx::test
