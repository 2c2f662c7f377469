// The enumerations with which a data format describes a raster, and what follows from their
// values alone. Every value is one bit, so that a capability row can hold a set of them.
#pragma once

#include <cstdint>

namespace imx {

enum class DF_ColorSpace_t : int32_t {
  kSingleComponent = 1,
  kRgb = 2,
  kYCbCr601 = 4,
  kYCbCr709 = 8,
};

// Components in memory order.
enum class DF_ColorComponentOrder_t : int32_t {
  kYuyv = 1,  // Y0 Cb Y1 Cr
  kUyvy = 2,  // Cb Y0 Cr Y1
  kArgb = 4,
  kBgra = 8,
  kRgb = 64,
  kBgr = 128,
  // Only the number of samples per pixel is known of these.
  kYCbCrThreeSamplesA = 16,
  kYCbCrThreeSamplesB = 32,
  kYCbCrFourSamplesA = 256,
  kYCbCrFourSamplesB = 512,
  kRgbFourSamplesA = 2048,
  kRgbFourSamplesB = 4096,
};

enum class DF_ChromaSubSampling_t : int32_t {
  k422 = 1,
  k444 = 2,
  k4444 = 4,
  k420Alternating = 8,  // Cr and Cb come from alternate pairs of lines
  k411 = 32,
  k420 = 256,  // one chroma line for two luma lines
  k420Variant = 512,
};

// The value is the divisor of width and height.
enum class DF_Resolution_t : int32_t { kFull = 1, kHalf = 2, kQuarter = 4 };

enum class DF_SignalStandard_t : int32_t {
  k525 = 2,
  k625 = 8,
  k1080i = 32,
  k1080p = 64,
  k720p = 128,
  kExplicitSize = 1024,
};

enum class DF_ComponentType_t : int32_t {
  kUChar = 1,
  kUCharInWord = 2,  // the 8-bit code in the low byte of a word
  kUShort10_6 = 4,   // the 10-bit code in the top bits of a word
  kUShort2_14 = 8,   // signed fixed point, 16384 = 1.0
  kShort = 16,       // the full 16-bit range
  kFloat = 32,
  k10Bit2_8 = 64,  // a plane of the low 2 bits, then a plane of the high 8 bits
  kV210 = 1024,
};

// The interlaced orders number their lines per field, the frame orders per frame. In memory the
// two families are alike: see FieldLayout.
enum class DF_BufferFieldOrder_t : int32_t {
  kInterleaved = 1,
  kInterleavedMapped = 2,  // as offered for 525-line rasters whose lines are mapped
  kFirstThenSecond = 4,
  kSecondThenFirst = 8,
  kFirstFieldOnly = 16,
  kSecondFieldOnly = 32,
  kFrame = 64,
  kFrameEvenThenOdd = 128,
  kFrameOddThenEven = 256,
  kFrameEvenOnly = 512,
  kFrameOddOnly = 1024,
};

enum class DF_RasterGeometryType_t : int32_t {
  kActive = 1,           // the active lines alone
  kWithOffsetLines = 2,  // a few more lines above them
  kCoded = 4,            // every coded line: the raster is the codec's buffer
};

enum class DF_ComponentRangeType_t : int32_t { kStudio = 1 };
enum class DF_BufferLineOrientation_t : int32_t { kTopDown = 1 };
enum class DF_ColorSiting_t : int32_t { kRec601 = 32 };
enum class DF_AspectRatio_t : int32_t { k4x3 = 1 };
enum class DF_FrameLayout_t : int32_t { kInterlaced = 2 };

// The set that holds the given values.
template <class Enum, class... More>
constexpr Enum AnyOf(Enum first, More... more) {
  return static_cast<Enum>((static_cast<int32_t>(first) | ... | static_cast<int32_t>(more)));
}

constexpr bool IsYCbCr(DF_ColorSpace_t space) {
  return space == DF_ColorSpace_t::kYCbCr601 || space == DF_ColorSpace_t::kYCbCr709;
}

constexpr bool IsPixelPairOrder(DF_ColorComponentOrder_t order) {
  return order == DF_ColorComponentOrder_t::kYuyv || order == DF_ColorComponentOrder_t::kUyvy;
}

constexpr bool IsRgbWithAlphaOrder(DF_ColorComponentOrder_t order) {
  return order == DF_ColorComponentOrder_t::kArgb || order == DF_ColorComponentOrder_t::kBgra;
}

// Where the even and the odd lines of a frame lie in memory.
enum class FieldLayout {
  kUnknown,
  kInterleaved,
  kEvenThenOdd,
  kOddThenEven,
  kEvenOnly,
  kOddOnly,
};

constexpr FieldLayout LayoutOf(DF_BufferFieldOrder_t order) {
  using enum DF_BufferFieldOrder_t;
  switch (order) {
    case kInterleaved:
    case kInterleavedMapped:
    case kFrame: return FieldLayout::kInterleaved;
    case kFirstThenSecond:
    case kFrameEvenThenOdd: return FieldLayout::kEvenThenOdd;
    case kSecondThenFirst:
    case kFrameOddThenEven: return FieldLayout::kOddThenEven;
    case kFirstFieldOnly:
    case kFrameEvenOnly: return FieldLayout::kEvenOnly;
    case kSecondFieldOnly:
    case kFrameOddOnly: return FieldLayout::kOddOnly;
  }
  return FieldLayout::kUnknown;
}

constexpr bool HasSeparateFields(DF_BufferFieldOrder_t order) {
  return LayoutOf(order) == FieldLayout::kEvenThenOdd ||
         LayoutOf(order) == FieldLayout::kOddThenEven;
}

constexpr bool HasOneField(DF_BufferFieldOrder_t order) {
  return LayoutOf(order) == FieldLayout::kEvenOnly || LayoutOf(order) == FieldLayout::kOddOnly;
}

constexpr bool IsFrameOrder(DF_BufferFieldOrder_t order) {
  return LayoutOf(order) != FieldLayout::kUnknown && order >= DF_BufferFieldOrder_t::kFrame;
}

// 0 for a combination that describes no raster.
constexpr uint32_t SamplesPerPixel(DF_ColorSpace_t space, DF_ColorComponentOrder_t order) {
  using enum DF_ColorComponentOrder_t;
  switch (space) {
    case DF_ColorSpace_t::kSingleComponent: return 1;
    case DF_ColorSpace_t::kRgb:
      if (order == kRgb || order == kBgr) return 3;
      if (IsRgbWithAlphaOrder(order)) return 4;
      return order == kRgbFourSamplesA || order == kRgbFourSamplesB ? 4 : 0;
    case DF_ColorSpace_t::kYCbCr601:
    case DF_ColorSpace_t::kYCbCr709:
      if (order == kYCbCrThreeSamplesA || order == kYCbCrThreeSamplesB) return 3;
      return order == kYCbCrFourSamplesA || order == kYCbCrFourSamplesB ? 4 : 2;
  }
  return 0;
}

// For k10Bit2_8 that of the 8-bit plane; 0 for v210, whose samples do not fill whole bytes.
constexpr uint32_t BytesPerSample(DF_ComponentType_t type) {
  using enum DF_ComponentType_t;
  switch (type) {
    case kUChar:
    case k10Bit2_8: return 1;
    case kUCharInWord:
    case kUShort10_6:
    case kUShort2_14:
    case kShort: return 2;
    case kFloat: return 4;
    case kV210: break;
  }
  return 0;
}

// A v210 row holds three samples in four bytes and is padded to whole groups of 48 pixels.
constexpr uint64_t V210RowBytes(uint64_t width, uint32_t samplesPerPixel = 2) {
  return (width + 47) / 48 * 48 * samplesPerPixel * 4 / 3;
}

// The size of a row without padding; 0 for a format that describes no raster.
constexpr uint64_t PackedRowBytes(DF_ColorSpace_t space, DF_ColorComponentOrder_t order,
                                  DF_ComponentType_t type, uint64_t width) {
  const uint32_t samples = SamplesPerPixel(space, order);
  return type == DF_ComponentType_t::kV210 ? V210RowBytes(width, samples)
                                           : width * samples * BytesPerSample(type);
}

}  // namespace imx
