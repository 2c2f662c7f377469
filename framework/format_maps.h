// A set of compressed data formats, indexed by what identifies them and chained into the list that
// the host is given. Results are QOB_ codes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/data_interfaces.h"
#include "platform/interface_pointer.h"

namespace imx {

// In a key, the signal standard lies below the compression identifier.
inline constexpr int kSignalStandardBits = 11;

// For every signal standard but kExplicitSize.
constexpr uint32_t MakeFormatKey(uint32_t compressionId, DF_SignalStandard_t standard) {
  return compressionId << kSignalStandardBits | static_cast<uint32_t>(standard);
}

struct ExplicitFormatKey {
  uint32_t compressionId;
  uint32_t rasterSize;

  bool operator<(const ExplicitFormatKey& other) const {
    return std::pair(compressionId, rasterSize) < std::pair(other.compressionId, other.rasterSize);
  }
};

constexpr ExplicitFormatKey MakeExplicitFormatKey(uint32_t compressionId, uint32_t width,
                                                  uint32_t height) {
  return {compressionId, width << 16 | (height & 0xFFFF)};
}

struct RasterSize {
  uint32_t width;
  uint32_t height;
};

std::optional<RasterSize> RasterSizeOf(ICMDataFormat& format);

class CompressionFormatMaps {
 public:
  using Entry = CQOBPtr<ICMDataFormatCodecInfo>;
  using StandardMap = std::map<uint32_t, Entry>;
  using ExplicitMap = std::map<ExplicitFormatKey, Entry>;

  // The set keeps a clone. A format whose key is taken only supplies the encoder or decoder
  // identifier that the entry lacks.
  int32_t AddFormat(ICMDataFormat* format);
  void AddStandardFormat(ICMDataFormat& format, uint32_t key, StandardMap& map);
  void AddExplicitRasterFormat(ICMDataFormat& format, ExplicitFormatKey key, ExplicitMap& map);

  // A null *format receives a clone of the entry, an existing one a copy. QOB_S_FALSE: no entry.
  int32_t FindOrCreateFormat(uint32_t compressionId, DF_SignalStandard_t standard,
                             ICMDataFormat** format) const;
  int32_t FindOrCreateFormat(uint32_t compressionId, uint32_t width, uint32_t height,
                             ICMDataFormat** format) const;

  // The codec that serves a format in the given mode, or kNullGuid.
  Guid GetCodecIdForFormat(ICMDataFormat& format, CodecOperation_t mode) const;
  Guid GetCodecIdForStandardKey(uint32_t compressionId, DF_SignalStandard_t standard,
                                CodecOperation_t mode) const;
  Guid GetCodecIdForExplicitKey(uint32_t compressionId, uint32_t width, uint32_t height,
                                CodecOperation_t mode) const;
  static Guid LookupCodecId(uint32_t key, const StandardMap& map, CodecOperation_t mode);
  static Guid LookupCodecId(ExplicitFormatKey key, const ExplicitMap& map, CodecOperation_t mode);

  uint32_t GetFormatCount() const { return standardFormats.size() + explicitFormats.size(); }

  // A null *list receives a clone of the list, an existing list a copy; a single format is expanded
  // into the list that it heads itself. QOB_S_FALSE: the set is empty.
  int32_t GetCDFList(ICMDataFormat** list) const;

 private:
  template <class Map>
  void Add(ICMDataFormat& format, typename Map::key_type key, Map& map);

  StandardMap standardFormats;
  ExplicitMap explicitFormats;
  // The ends of the chain that runs through both maps' entries in the order of their addition.
  Entry listHead;
  Entry listTail;
};

}  // namespace imx
