/*
 * Decides whether a write may start, testing the formatter's state, then the call's pointers, then
 * the output size; the first failure is the result.
 */
#include "formatters/common/macroblock_writer.h"

namespace imx {

int32_t CheckWrite(const CDCTOutputFormatter& formatter, const WriteCall& call, Sizes sizes) {
  if (const int32_t result = CheckCall(formatter, call)) return result;
  return CheckSize(formatter, sizes);
}

int32_t CheckCall(const CDCTOutputFormatter& formatter, const WriteCall& call) {
  if (!formatter.initialised) return status::kNotInitialised;
  if (!call.blocks || !call.destination || !call.params) return status::kNullPointer;
  return status::kOk;
}

int32_t CheckSize(const CDCTOutputFormatter& formatter, Sizes sizes) {
  if (formatter.resolution == DF_Resolution_t::kFull) return status::kOk;
  // A reduced size needs both a caller that passes kAll and a one-field order; a full size has
  // already passed.
  return sizes == Sizes::kAll && HasOneField(formatter.fieldOrder) ? status::kOk
                                                                   : status::kNotSupported;
}

}  // namespace imx
