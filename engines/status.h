// Results of formatter and DCT-engine operations.
#pragma once

#include <cstdint>

namespace imx::status {

// Gives the results that formatter and DCT-engine operations return: zero is success, and refusals
// and failures lie on both sides of it, so a test for negative values alone misses some.
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kNotInitialised = -1;
inline constexpr int32_t kNullPointer = -2;
inline constexpr int32_t kUnsupportedFieldOrder = -3;
inline constexpr int32_t kOutOfMemory = -4;
inline constexpr int32_t kOddCount = -5;
inline constexpr int32_t kUnsupportedSampleSize = -6;
inline constexpr int32_t kCannotConvert = -8;
inline constexpr int32_t kFailed = 1;
inline constexpr int32_t kNotSupported = 3;
inline constexpr int32_t kUnsupportedSourceFormat = 12;

}  // namespace imx::status
