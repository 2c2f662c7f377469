// What a codec supports, as tables that it lends for the life of the library.
#pragma once

#include <cstdint>

#include "platform/format_records.h"

namespace imx {

// A run of compressed formats that goes with a run of raster formats; both ends are included.
struct FormatPair_t {
  uint32_t compFirst;
  uint32_t compLast;
  uint32_t rasterFirst;
  uint32_t rasterLast;
};

struct CodecDescription_t {
  Guid codecId;
  uint32_t compInfoCount = 0;
  uint32_t rasterFormatCount = 0;
  uint32_t encodePairCount = 0;
  uint32_t decodePairCount = 0;
  const CompInfo_t* compInfos = nullptr;
  const RasterFormat_t* rasterFormats = nullptr;
  const FormatPair_t* encodePairs = nullptr;
  const FormatPair_t* decodePairs = nullptr;
};

}  // namespace imx
