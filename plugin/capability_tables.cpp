/*
 * Builds the codec's capability tables as compile-time constants and finds a compressed record by
 * its id and signal standard. ImxRecord and Row fill in one entry each from the few values that
 * vary, and Pair then joins a standard's three records to a run of raster rows. Pairs hold plain
 * indexes into the other two tables, so the position of each record and row matters as much as its
 * contents. Reordering or inserting an entry means correcting the Pair calls as well.
 */
#include "plugin/capability_tables.h"

#include "Source/MPEG2IMX/frame_format.h"
#include "tables/raster_info.h"

namespace imx {
namespace {

using enum DF_SignalStandard_t;

// Both lookups run during compilation. If either returned null for a standard, the table could not
// be a constant expression and the build would stop here.
constexpr CompInfo_t ImxRecord(uint32_t compressionId, DF_SignalStandard_t standard,
                               uint32_t bitRate, uint32_t frameSize) {
  // Per field.
  const uint32_t codedLines = FindVideoStandard(standard)->codedHeight / 2;
  // Asking for the first field alone gives a count in field lines, the same unit as codedLines, so
  // that the two can be subtracted for activeLineOffset.
  const uint32_t activeLines =
      FindRasterInfo(standard, DF_Resolution_t::kFull, DF_BufferFieldOrder_t::kFirstFieldOnly)
          ->activeLines;
  // Heights, active lines and the line offset are all per field, with fieldCount saying that there
  // are two. The frame size covers the whole frame.
  return {
      .compressionId = compressionId,
      .familyName = "MPEG",
      .fieldCount = 2,
      .storedWidth = kCodedWidth,
      .storedHeight = codedLines,
      .compressedFrameType = DF_CompressedFrameType_t::kIntra,
      .compressionName = "MPEG2IMX",
      .bitRate = bitRate,
      .frameSize = frameSize,
      .extra2 = 1,
      .frameLayout = DF_FrameLayout_t::kInterlaced,
      .firstLineField1 = 7,
      .firstLineField2 = standard == k525 ? 270u : 320u,
      .signalStandard = standard,
      .compressionType = DF_CompressionType_t::kLossy,
      .compressionFamily = DF_CompressionFamilyEnum_t::kMpeg,
      .compressionFactorLabel = DF_CompressionFactorLabelType_t::kBitRate,
      .extra3 = 1,
      .componentType = DF_ComponentType_t::kUChar,
      .componentRange = DF_ComponentRangeType_t::kStudio,
      .colorSpace = DF_ColorSpace_t::kYCbCr601,
      .chromaSubSampling = DF_ChromaSubSampling_t::k422,
      .activeHeight = activeLines,
      .activeWidth = kCodedWidth,
      .activeLineOffset = codedLines - activeLines,
      .aspectRatio = DF_AspectRatio_t::k4x3,
      .flagB = _qobBool::kUnspecified,
      .colorSiting = DF_ColorSiting_t::kRec601,
      .rasterWidth = kCodedWidth,
      .rasterHeight = codedLines,
  };
}

// Three 525-line records come first, then three 625-line ones, and Pair relies on that grouping.
// Each frame size is one frame's share of the bit rate, rounded up to a multiple of 4096 bytes: at
// 50 Mbit/s and 25 frames a second, 50,000,000 / 8 / 25 = 250,000, which becomes 62 * 4096 =
// 253952.
constexpr std::array<CompInfo_t, 6> InitCompInfoTable() {
  return {
      ImxRecord(kCompressionIdImx50, k525, 50'000'000, 208896),
      ImxRecord(kCompressionIdImx40, k525, 40'000'000, 167936),
      ImxRecord(kCompressionIdImx30, k525, 30'000'000, 126976),
      ImxRecord(kCompressionIdImx50, k625, 50'000'000, 253952),
      ImxRecord(kCompressionIdImx40, k625, 40'000'000, 200704),
      ImxRecord(kCompressionIdImx30, k625, 30'000'000, 151552),
  };
}

// Where a raster's lines lie.
struct Lines {
  // Either member may hold several values joined by AnyOf.
  DF_BufferFieldOrder_t fieldOrders;
  DF_RasterGeometryType_t geometries;
};

// A row describes a set of rasters, since types, lines and sizes may each combine several values.
// The color space must be a single one, because it decides the component order, chroma sampling
// and alpha flag.
constexpr RasterFormat_t Row(DF_ColorSpace_t space, DF_ComponentType_t types,
                             DF_SignalStandard_t standard, Lines lines,
                             DF_Resolution_t sizes = DF_Resolution_t::kFull) {
  using Order = DF_ColorComponentOrder_t;
  const bool rgb = space == DF_ColorSpace_t::kRgb;
  // This tests for equality, not membership, so v210 needs rows of its own. Mixed with other types
  // it would be offered in both component orders instead of kUyvy alone.
  const Order yCbCrOrders =
      types == DF_ComponentType_t::kV210 ? Order::kUyvy : AnyOf(Order::kYuyv, Order::kUyvy);
  return {
      .colorSpace = space,
      .colorComponentOrder = rgb ? AnyOf(Order::kArgb, Order::kBgra) : yCbCrOrders,
      .chromaSubSampling = rgb ? DF_ChromaSubSampling_t::k4444 : DF_ChromaSubSampling_t::k422,
      .resolution = sizes,
      .signalStandard = standard,
      .componentType = types,
      .componentRange = DF_ComponentRangeType_t::kStudio,
      .bufferFieldOrder = lines.fieldOrders,
      .lineOrientation = DF_BufferLineOrientation_t::kTopDown,
      .rasterGeometry = lines.geometries,
      .alphaFlag = rgb ? _qobBool::kTrue : _qobBool::kFalse,
      .rasterUlong = 16,
      .flagB = rgb ? _qobBool::kTrue : _qobBool::kUnspecified,
  };
}

// The trailing numbers are row indexes, and the pair tables refer to rows by them. A new row is
// best added at the end, where it shifts no others.
constexpr std::array<RasterFormat_t, 34> InitRasterFormatTable() {
  using enum DF_BufferFieldOrder_t;
  using enum DF_ColorSpace_t;
  using enum DF_ComponentType_t;
  using enum DF_RasterGeometryType_t;
  using enum DF_Resolution_t;
  constexpr auto kYCbCrTypes = AnyOf(kUChar, kUShort2_14, k10Bit2_8);
  constexpr auto kRgbTypes = AnyOf(kUChar, kUShort2_14);
  constexpr auto kSequential = AnyOf(kFirstThenSecond, kSecondThenFirst);
  constexpr auto kAnyGeometry = AnyOf(kActive, kWithOffsetLines, kCoded);
  // For 525 lines the interleaved order depends on the geometry: kInterleavedMapped goes with the
  // active and offset geometries, kInterleaved with the coded one. One merged row would also offer
  // the wrong combinations, hence two rows for 525 where kAnyFrame needs one for 625.
  constexpr Lines kMappedFrame{AnyOf(kInterleavedMapped, kSequential),
                               AnyOf(kActive, kWithOffsetLines)};
  constexpr Lines kCodedFrame{AnyOf(kInterleaved, kSequential), kCoded};
  constexpr Lines kAnyFrame{AnyOf(kInterleaved, kSequential), kAnyGeometry};
  constexpr Lines kOneField{AnyOf(kFirstFieldOnly, kSecondFieldOnly), kAnyGeometry};
  return {
      Row(kYCbCr601, kYCbCrTypes, k525, kMappedFrame),  // 0
      Row(kYCbCr601, kYCbCrTypes, k525, kCodedFrame),
      Row(kRgb, kRgbTypes, k525, kMappedFrame),
      Row(kRgb, kRgbTypes, k525, kCodedFrame),
      Row(kYCbCr601, kUChar, k525, kOneField),  // 4
      Row(kRgb, kUChar, k525, kOneField),
      Row(kYCbCr601, kYCbCrTypes, k625, kAnyFrame),  // 6
      Row(kRgb, kRgbTypes, k625, kAnyFrame),
      Row(kYCbCr601, kUChar, k625, kOneField),  // 8
      Row(kRgb, kUChar, k625, kOneField),
      Row(kYCbCr601, kUChar, k525, kOneField, kHalf),  // 10
      Row(kYCbCr601, kUChar, k625, kOneField, kHalf),
      Row(kYCbCr601, kUChar, k525, kOneField, kQuarter),
      Row(kYCbCr601, kUChar, k625, kOneField, kQuarter),
      Row(kYCbCr709, kYCbCrTypes, k525, kMappedFrame),  // 14
      Row(kYCbCr709, kYCbCrTypes, k525, kCodedFrame),
      Row(kYCbCr709, kUChar, k525, kOneField),
      Row(kYCbCr709, kYCbCrTypes, k625, kAnyFrame),  // 17
      Row(kYCbCr709, kUChar, k625, kOneField),
      Row(kRgb, kShort, k525, kMappedFrame),  // 19
      Row(kRgb, kShort, k525, kCodedFrame),
      Row(kRgb, kShort, k625, kAnyFrame),
      Row(kYCbCr709, kUChar, k525, kOneField, AnyOf(kHalf, kQuarter)),  // 22
      Row(kYCbCr709, kUChar, k625, kOneField, AnyOf(kHalf, kQuarter)),
      Row(kYCbCr601, kV210, k525, kMappedFrame),  // 24
      Row(kYCbCr601, kV210, k525, kCodedFrame),
      Row(kYCbCr601, kV210, k525, kOneField),
      Row(kYCbCr709, kV210, k525, kMappedFrame),
      Row(kYCbCr709, kV210, k525, kCodedFrame),
      Row(kYCbCr709, kV210, k525, kOneField),
      Row(kYCbCr601, kV210, k625, kAnyFrame),  // 30
      Row(kYCbCr601, kV210, k625, kOneField),
      Row(kYCbCr709, kV210, k625, kAnyFrame),
      Row(kYCbCr709, kV210, k625, kOneField),
  };
}

// The three records of a standard, with a run of raster rows.
constexpr FormatPair_t Pair(DF_SignalStandard_t standard, uint32_t firstRow, uint32_t lastRow) {
  // Any standard other than k525 selects the second group of records, so only k525 and k625 may be
  // passed.
  const uint32_t firstRecord = standard == k525 ? 0 : 3;
  // Both ends of each range are included: Pair(k625, 6, 7) yields {3, 5, 6, 7}, records 3 to 5
  // with rows 6 and 7.
  return {firstRecord, firstRecord + 2, firstRow, lastRow};
}

}  // namespace

// The extern declarations in the header give these tables external linkage. Without that include,
// a constexpr variable at namespace scope would be local to this source file.
constexpr std::array<CompInfo_t, 6> CompInfoTable = InitCompInfoTable();
constexpr std::array<RasterFormat_t, 34> RasterFormatTable = InitRasterFormatTable();

// Encoding is offered for whole frames at full size only, and not from BT.709.
constexpr std::array<FormatPair_t, 6> EncodePairTable = {
    Pair(k525, 0, 3),   Pair(k625, 6, 7),    // BT.601 and RGB
    Pair(k525, 19, 20), Pair(k625, 21, 21),  // full-range 16-bit RGB
    Pair(k525, 24, 25), Pair(k625, 30, 30),  // BT.601 v210
};

// Together these ranges cover each of the 34 rows exactly once. A row added to the raster table is
// not advertised for decoding until a range here includes it.
constexpr std::array<FormatPair_t, 16> DecodePairTable = {
    Pair(k525, 0, 3),   Pair(k625, 6, 7),    // BT.601 and RGB
    Pair(k525, 4, 5),   Pair(k625, 8, 9),    // one field of them
    Pair(k525, 10, 10), Pair(k625, 11, 11),  // BT.601 at half size
    Pair(k525, 12, 12), Pair(k625, 13, 13),  // BT.601 at quarter size
    Pair(k525, 14, 16), Pair(k625, 17, 18),  // BT.709
    Pair(k525, 22, 22), Pair(k625, 23, 23),  // BT.709 at reduced size
    Pair(k525, 19, 20), Pair(k625, 21, 21),  // full-range 16-bit RGB
    Pair(k525, 24, 29), Pair(k625, 30, 33),  // v210
};

// The id alone is ambiguous, as each occurs once per standard: kCompressionIdImx40 with k625 finds
// record 4, with k525 record 1. The result points into the constant table, so callers may keep it
// and must not free it.
const CompInfo_t* FindCompressedFormat(uint32_t compressionId, DF_SignalStandard_t standard) {
  for (const CompInfo_t& record : CompInfoTable) {
    if (record.compressionId == compressionId && record.signalStandard == standard) return &record;
  }
  return nullptr;
}

}  // namespace imx
