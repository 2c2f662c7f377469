// The host's value types other than the raster enumerations: flags, operations, and what
// describes a compressed format. Any 32-bit value is carried unchanged, named here or not.
#pragma once

#include <cstdint>

namespace imx {

// Only kTrue counts as set.
enum class _qobBool : int32_t { kFalse = 0, kTrue = 1, kUnspecified = 0x7FFFFFFF };

enum class CodecOperation_t : int32_t {
  kNone = 0,
  kEncode = 1,
  kDecode = 2,
  kInsertMetaData = 4,
  kExtractMetaData = 8,
};

// Every value but kSingle stands for a list.
enum class IDataFormatType_t : int32_t { kSingle = 1, kList = 2 };

enum class DF_CompressionType_t : int32_t { kLossy = 2 };
enum class DF_CompressedFrameType_t : int32_t { kIntra = 1 };
enum class DF_CompressionFamilyEnum_t : int32_t { kMpeg = 2048 };
enum class DF_CompressionFactorLabelType_t : int32_t { kBitRate = 1 };
enum class DF_Profile_t : int32_t { kDefault = 0 };
enum class DF_Level_t : int32_t { kDefault = 0 };
enum class DF_BitRateType_t : int32_t { kConstant = 0 };

// The attribute accessors carry these; the codec has no use for any of their values.
enum class DF_SampleType_t : int32_t {};
enum class AudioChannelType_t : int32_t {};
enum class AudioChannelMode_t : int32_t {};
enum class AudioCompressionType_t : int32_t {};
enum class AudioCompressionFamily_t : int32_t {};
enum class MediaStreamType_t : int32_t {};
enum class BD_BufferStatus_t : int32_t {};

}  // namespace imx
