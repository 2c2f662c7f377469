// Bases for the RGB formatters that refuse an operation, rather than keep the empty body that
// CDCTOutputFormatter gives it.
#pragma once

#include <cstdint>

#include "engines/output_formatter.h"

namespace imx {

class CRefusesPlanarLines : public CDCTOutputFormatter {
 public:
  int32_t PackLines(void* /*luma*/, void* /*cb*/, void* /*cr*/, void* /*destination*/,
                    uint32_t /*first*/, uint32_t /*count*/,
                    const MacroblockParams_t* /*params*/) override {
    return Refusal();
  }

 protected:
  int32_t Refusal() const { return initialised ? status::kNotSupported : status::kNotInitialised; }
};

class CRefusesAllLines : public CRefusesPlanarLines {
 public:
  int32_t PackSemiPlanarLines(const void* /*luma*/, const void* /*CbCr*/, void* /*destination*/,
                              uint64_t /*spare*/, uint32_t /*count*/,
                              const MacroblockParams_t* /*params*/) override {
    return Refusal();
  }
};

// Takes twelve RGB blocks a macroblock. `Base` is one of the two above.
template <class Base>
class CRgbBlockOutputFormatter : public Base {
 public:
  int32_t ReservedOp() override { return Base::Refusal(); }
};

}  // namespace imx
