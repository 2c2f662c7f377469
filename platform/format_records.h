// The attributes of a data format as plain records: one for a raster, one for a compressed format.
#pragma once

#include <concepts>
#include <cstdint>

#include "platform/attribute_interface.h"

namespace imx {

// In a capability row, an enumeration may hold several values joined by bitwise OR.
struct RasterFormat_t {
  // Zero is none of the enumerators, so a fresh record describes no raster until its fields are
  // filled; SamplesPerPixel, for example, gives 0 for colour space 0.
  DF_ColorSpace_t colorSpace{};
  DF_ColorComponentOrder_t colorComponentOrder{};
  DF_ChromaSubSampling_t chromaSubSampling{};
  DF_Resolution_t resolution{};
  DF_SignalStandard_t signalStandard{};
  DF_ComponentType_t componentType{};
  DF_ComponentRangeType_t componentRange{};
  DF_BufferFieldOrder_t bufferFieldOrder{};
  DF_BufferLineOrientation_t lineOrientation{};
  DF_RasterGeometryType_t rasterGeometry{};
  _qobBool alphaFlag{};
  uint32_t rasterUlong = 0;
  _qobBool flagB{};

  // Compares field by field and exactly. A set in a capability row does not equal one of its
  // members: colour spaces 4 and 8 joined make 12, which differs from 4. Likewise kInterleaved and
  // kFrame differ here, although LayoutOf maps both to the same memory layout.
  bool operator==(const RasterFormat_t&) const = default;
};
// Thirteen fields at four bytes each make 52. A field added to the record stops the build here; it
// must also get its line in ForEachAttribute, which lists the fields by hand.
static_assert(sizeof(RasterFormat_t) == 52);

// The values of CompInfo_t::compressionId.
inline constexpr uint32_t kCompressionIdImx50 = 160;
inline constexpr uint32_t kCompressionIdImx40 = 161;
inline constexpr uint32_t kCompressionIdImx30 = 162;

// The `extra` fields are published to the host and mean nothing to the codec.
struct CompInfo_t {
  uint32_t compressionId = 0;  // with signalStandard, the key of the record
  char familyName[kTextAttributeSize]{};
  uint32_t fieldCount = 0;  // per frame
  uint32_t storedWidth = 0;
  uint32_t storedHeight = 0;  // coded lines per field
  DF_CompressedFrameType_t compressedFrameType{};
  char compressionName[kTextAttributeSize]{};
  uint32_t bitRate = 0;  // bits per second
  uint32_t extra1 = 0;
  uint32_t frameSize = 0;  // bytes
  uint32_t lineAdjust1 = 0;
  uint32_t lineAdjust2 = 0;
  uint32_t extra2 = 0;
  DF_FrameLayout_t frameLayout{};
  uint32_t firstLineField1 = 0;  // video line number of the first coded line
  uint32_t firstLineField2 = 0;
  DF_SignalStandard_t signalStandard{};
  DF_CompressionType_t compressionType{};
  DF_CompressionFamilyEnum_t compressionFamily{};
  DF_CompressionFactorLabelType_t compressionFactorLabel{};
  uint32_t extra3 = 0;
  DF_ComponentType_t componentType{};
  DF_ComponentRangeType_t componentRange{};
  DF_ColorSpace_t colorSpace{};
  DF_ChromaSubSampling_t chromaSubSampling{};
  uint32_t activeHeight = 0;  // lines per field
  uint32_t activeWidth = 0;
  uint32_t activeLineOffset = 0;  // coded lines above the active picture, per field
  uint32_t extra4 = 0;
  uint32_t extra5 = 0;
  DF_AspectRatio_t aspectRatio{};
  _qobBool alphaFlag{};
  _qobBool flagB{};
  DF_ColorSiting_t colorSiting{};
  uint32_t rasterWidth = 0;
  uint32_t rasterHeight = 0;  // lines per field
  uint32_t extra6 = 0;
  uint32_t extra7 = 0;
  DF_Profile_t profile{};
  DF_Level_t level{};
  DF_BitRateType_t bitRateType{};
  uint32_t extra8 = 0;
  uint32_t extra9 = 0;
  double extraDouble = 0;
  uint32_t extra10 = 0;
  uint32_t extra11 = 0;
  uint32_t extra12 = 0;
  _qobBool extraFlag{};
  uint32_t extra13 = 0;
};
// The sum includes any padding that aligns extraDouble, so a new four-byte field may fit into it
// and leave the size unchanged. ForEachAttribute needs the new field whether or not this check
// fires.
static_assert(sizeof(CompInfo_t) == 712);

// Adding const to a type that is already const changes nothing, so both Record and const Record
// pass. One ForEachAttribute body thus serves visitors that read and visitors that write, while
// another record type is rejected and falls to the other overload.
template <class Record, class Unqualified>
concept MaybeConst = std::same_as<const Record, const Unqualified>;

// Calls visit(key, field) for every field of the record, in order.
void ForEachAttribute(MaybeConst<RasterFormat_t> auto& record, auto visit) {
  // Each field is passed as an lvalue: a visitor taking auto& can write to it, or sees it as const
  // if the record is const. The visitor itself is taken by value, so results that it gathers must
  // live in variables captured by reference.
  visit(kAttrColorSpace, record.colorSpace);
  visit(kAttrColorComponentOrder, record.colorComponentOrder);
  visit(kAttrChromaSubSampling, record.chromaSubSampling);
  visit(kAttrResolution, record.resolution);
  visit(kAttrSignalStandard, record.signalStandard);
  visit(kAttrComponentType, record.componentType);
  visit(kAttrComponentRange, record.componentRange);
  visit(kAttrBufferFieldOrder, record.bufferFieldOrder);
  visit(kAttrLineOrientation, record.lineOrientation);
  visit(kAttrRasterGeometry, record.rasterGeometry);
  visit(kAttrAlphaFlag, record.alphaFlag);
  visit(kAttrRasterUlong, record.rasterUlong);
  visit(kAttrFlagB, record.flagB);
}

void ForEachAttribute(MaybeConst<CompInfo_t> auto& record, auto visit) {
  visit(kAttrCompressionId, record.compressionId);
  // The text fields arrive as whole arrays. A visitor that takes auto& keeps their size, whereas
  // one that takes a plain auto gets only a pointer.
  visit(kAttrCompressionFamilyName, record.familyName);
  visit(kAttrFieldCount, record.fieldCount);
  visit(kAttrStoredWidth, record.storedWidth);
  visit(kAttrStoredHeight, record.storedHeight);
  visit(kAttrCompressedFrameType, record.compressedFrameType);
  visit(kAttrCompressionName, record.compressionName);
  visit(kAttrBitRate, record.bitRate);
  visit(kAttrCompInfoExtra1, record.extra1);
  visit(kAttrFrameSize, record.frameSize);
  visit(kAttrLineAdjust1, record.lineAdjust1);
  visit(kAttrLineAdjust2, record.lineAdjust2);
  visit(kAttrCompInfoExtra2, record.extra2);
  visit(kAttrFrameLayout, record.frameLayout);
  visit(kAttrFirstLineField1, record.firstLineField1);
  visit(kAttrFirstLineField2, record.firstLineField2);
  // This key and those for component type, component range, colour space, chroma subsampling and
  // the two flags also appear in the raster overload, so both kinds of format publish these
  // properties under the same identifiers.
  visit(kAttrSignalStandard, record.signalStandard);
  visit(kAttrCompressionType, record.compressionType);
  visit(kAttrCompressionFamily, record.compressionFamily);
  visit(kAttrCompressionFactorLabel, record.compressionFactorLabel);
  visit(kAttrCompInfoExtra3, record.extra3);
  visit(kAttrComponentType, record.componentType);
  visit(kAttrComponentRange, record.componentRange);
  visit(kAttrColorSpace, record.colorSpace);
  visit(kAttrChromaSubSampling, record.chromaSubSampling);
  visit(kAttrActiveHeight, record.activeHeight);
  visit(kAttrActiveWidth, record.activeWidth);
  visit(kAttrActiveLineOffset, record.activeLineOffset);
  visit(kAttrCompInfoExtra4, record.extra4);
  visit(kAttrCompInfoExtra5, record.extra5);
  visit(kAttrAspectRatio, record.aspectRatio);
  visit(kAttrAlphaFlag, record.alphaFlag);
  visit(kAttrFlagB, record.flagB);
  visit(kAttrColorSiting, record.colorSiting);
  visit(kAttrRasterWidth, record.rasterWidth);
  visit(kAttrRasterHeight, record.rasterHeight);
  visit(kAttrCompInfoExtra6, record.extra6);
  visit(kAttrCompInfoExtra7, record.extra7);
  visit(kAttrProfile, record.profile);
  visit(kAttrLevel, record.level);
  visit(kAttrBitRateType, record.bitRateType);
  visit(kAttrCompInfoExtra8, record.extra8);
  visit(kAttrCompInfoExtra9, record.extra9);
  // The only double in the record. A visitor is instantiated for every field type, so it must
  // compile for this one as well as for integers, enumerations, flags and text.
  visit(kAttrCompInfoExtraDouble, record.extraDouble);
  visit(kAttrCompInfoExtra10, record.extra10);
  visit(kAttrCompInfoExtra11, record.extra11);
  visit(kAttrCompInfoExtra12, record.extra12);
  visit(kAttrCompInfoExtraFlag, record.extraFlag);
  visit(kAttrCompInfoExtra13, record.extra13);
}

// An attribute that the format lacks leaves its field as it was.
void ReadRecord(ICMUnknown& format, auto& record) {
  // The record's type selects the overload, and the generic lambda then calls ReadAttribute with
  // each field's own type. Pass a fresh record to find zero where an attribute is missing, or a
  // prefilled one to supply defaults; a record reused for a second format can keep values of the
  // first.
  ForEachAttribute(record,
                   [&](const auto& key, auto& field) { ReadAttribute(format, key, field); });
}

}  // namespace imx
