// The base of the formatters that write twelve RGB blocks a macroblock into an RGB raster. They
// pack no lines.
#pragma once

#include <cstdint>

#include "engines/output_formatter.h"

namespace imx {

template <int32_t kSemiPlanarResult>
class CRgbBlockOutputFormatter : public CDCTOutputFormatter {
 public:
  int32_t ReservedOp() override { return status::kNotSupported; }
  int32_t PackLines(void* /*luma*/, void* /*cb*/, void* /*cr*/, void* /*destination*/,
                    uint32_t /*first*/, uint32_t /*count*/,
                    const MacroblockParams_t* /*params*/) override {
    return status::kNotSupported;
  }
  int32_t PackSemiPlanarLines(const void* /*luma*/, const void* /*chroma*/, void* /*destination*/,
                              uint64_t /*spare*/, uint32_t /*count*/,
                              const MacroblockParams_t* /*params*/) override {
    return kSemiPlanarResult;
  }
};

}  // namespace imx
