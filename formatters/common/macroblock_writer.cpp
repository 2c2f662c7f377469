#include "formatters/common/macroblock_writer.h"

namespace imx {

int32_t CheckWrite(const CDCTOutputFormatter& formatter, const WriteCall& call, Sizes sizes) {
  if (!formatter.initialised) return status::kNotInitialised;
  if (!call.blocks || !call.destination || !call.params) return status::kNullPointer;
  if (formatter.resolution == DF_Resolution_t::kFull) return status::kOk;
  return sizes == Sizes::kAll && HasOneField(formatter.fieldOrder) ? status::kOk
                                                                   : status::kNotSupported;
}

}  // namespace imx
