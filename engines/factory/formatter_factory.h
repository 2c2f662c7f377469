// Where the codec engine gets its DCT engines and formatters.
#pragma once

#include <cstdint>
#include <memory>

#include "engines/dct/forward_dct.h"
#include "engines/dct/inverse_dct.h"
#include "engines/input_formatter.h"
#include "engines/output_formatter.h"
#include "resampler/resampler.h"

namespace imx {

// Every Create operation gives null when no class fits, or when memory runs out.
class CFormatterFactory {
 public:
  CFormatterFactory();

  int32_t SetUsePortable(uint32_t value);

  std::unique_ptr<CForwardDCT> CreateFDCT8() const;
  std::unique_ptr<CForwardDCT> CreateFDCT10() const;

  // Every resolution but the full one gets the engine for half and quarter size.
  std::unique_ptr<CInverseDCT> CreateIDCT8(DF_Resolution_t resolution) const;
  std::unique_ptr<CInverseDCT> CreateIDCT10(DF_Resolution_t resolution) const;

  std::unique_ptr<CDCTInputFormatter> CreateInputFormatter(DF_ComponentType_t type,
                                                           DF_ColorSpace_t space) const;

  // With `tenBitInput` not 0, a formatter whose PackLines takes 10-bit lines.
  std::unique_ptr<CDCTOutputFormatter> CreateOutputFormatter(DF_ComponentType_t type,
                                                             DF_Resolution_t resolution,
                                                             uint32_t tenBitInput,
                                                             DF_ColorSpace_t space) const;

  // A quality resampler for kQualityResampler; a draft one for every other value.
  static constexpr int32_t kQualityResampler = 1;
  std::unique_ptr<CResampler> CreateResampler(int32_t quality) const;

  uint32_t version = 1;
  uint32_t usePortable;
  uint32_t rgbBlocks = 0;  // not 0: make the formatters whose macroblocks are twelve RGB blocks
};

}  // namespace imx
