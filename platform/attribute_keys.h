// The keys of the attributes that buffer descriptors, data formats and the codec component carry.
#pragma once

#include <cstdint>

#include "platform/guid.h"
#include "platform/raster_enums.h"
#include "platform/stream_enums.h"

namespace imx {

// An attribute's identifier, together with the one type that its values have.
template <class Value>
struct Key : Guid {
  using Guid::Guid;
};

// The size of a text attribute in bytes, terminator included.
inline constexpr uint32_t kTextAttributeSize = 256;

// Buffer descriptors. Sizes are in bytes; the start offset is the gap between two field blocks.
inline constexpr Key<void*> kAttrBufferData{"74E681BB-2CF5-48D5-A703-77DB0A2E664F"};
inline constexpr Key<uint32_t> kAttrBufferRowBytes{"E4472A18-BBFD-4788-8603-EEB79F730E9F"};
inline constexpr Key<uint32_t> kAttrBufferStartOffset{"B7B56C21-60E3-437E-8DBD-C267D506EE82"};
inline constexpr Key<uint32_t> kAttrBufferSize{"CE9DBA96-F4F5-4995-AD0D-BE1B1ABC5D5E"};
inline constexpr Key<uint32_t> kAttrBufferDataSize{"53CEEE8B-145C-4CBA-B60A-E23F9E64CE2B"};
inline constexpr Key<uint32_t> kAttrBufferPayloadSize{"49A64E4D-F0CB-42C4-A030-4C29EED7EF98"};
inline constexpr Key<uint32_t> kAttrBufferAux1{"016B6665-A099-4A70-B49D-46E0281C21BB"};
inline constexpr Key<uint32_t> kAttrBufferAux2{"84016469-E704-48B2-AF1B-14B0255CDBD5"};
inline constexpr Key<_qobBool> kAttrBufferHasOffsetLines{"ABB6D7A2-3B50-453E-8C83-42BC9EDDAF04"};
inline constexpr Key<_qobBool> kAttrBufferPassFlag{"55FAC038-07DD-4B52-979F-88EAB8238DD5"};

// What kind of data a format describes.
inline constexpr Key<_qobBool> kAttrIsCompressed{"D1B0BA74-AE35-4B90-8B0F-139B233BEBD2"};
inline constexpr Key<_qobBool> kAttrIsMetaData{"E5D719E7-9FB5-40F9-A40B-013428C08CCD"};
inline constexpr Key<_qobBool> kAttrNoPassThrough{"61179C33-4F39-421E-B020-1706D1C35595"};

// Raster formats; compressed formats share some of these.
inline constexpr Key<DF_ColorSpace_t> kAttrColorSpace{"25000E8A-8544-4070-A62B-A64DB022AC54"};
inline constexpr Key<DF_ColorComponentOrder_t> kAttrColorComponentOrder{
    "6ED6CEA1-0896-4C63-ABC7-BEF4E1FF4684"};
inline constexpr Key<DF_ChromaSubSampling_t> kAttrChromaSubSampling{
    "A3DD1C27-36C6-47AD-8187-E79E0B92C685"};
inline constexpr Key<DF_Resolution_t> kAttrResolution{"064E66C6-37B7-4265-A6F2-BAB49232D70E"};
inline constexpr Key<DF_SignalStandard_t> kAttrSignalStandard{
    "415862E4-5F20-42B8-B632-A6B8CFA694CC"};
inline constexpr Key<DF_ComponentType_t> kAttrComponentType{"32C55F98-CF4F-4B1A-9A67-10E6E37DAEC4"};
inline constexpr Key<DF_ComponentRangeType_t> kAttrComponentRange{
    "8B38FBC3-A481-4BAA-A3E7-F1F47B66BBA4"};
inline constexpr Key<DF_BufferFieldOrder_t> kAttrBufferFieldOrder{
    "918BFA8B-E4B6-4CD5-A569-B74FA3C96DF3"};
inline constexpr Key<DF_BufferLineOrientation_t> kAttrLineOrientation{
    "A406241D-2117-4AAF-82B7-6948C2000242"};
inline constexpr Key<DF_RasterGeometryType_t> kAttrRasterGeometry{
    "D30A4EF4-FC6E-4CDF-AE55-AACE8AFF3FCE"};
inline constexpr Key<_qobBool> kAttrAlphaFlag{"22EB454E-4F26-412A-A847-473971C37BD2"};
inline constexpr Key<uint32_t> kAttrRasterUlong{"2129DAB9-1716-4146-8E54-292E798B2076"};
inline constexpr Key<_qobBool> kAttrFlagB{"77EE4119-23C0-4D80-AD74-820C16BFB410"};

// Compressed formats.
inline constexpr Key<uint32_t> kAttrCompressionId{"2E36BA33-9C0B-4318-95D9-907B5BF5C39C"};
inline constexpr Key<char*> kAttrCompressionFamilyName{"F0987A39-8ABB-413D-90AA-D4E265AF8229"};
inline constexpr Key<uint32_t> kAttrFieldCount{"FDCC8059-3505-4B1B-B5EF-C4746AE03570"};
inline constexpr Key<uint32_t> kAttrStoredWidth{"8C985997-60A2-418B-B8D1-E3DB3D389378"};
inline constexpr Key<uint32_t> kAttrStoredHeight{"1A106F7E-601D-4E5A-96D7-CF419063E92A"};
inline constexpr Key<DF_CompressedFrameType_t> kAttrCompressedFrameType{
    "121A747B-28E8-47B1-8B13-8518D7DA7D3F"};
inline constexpr Key<char*> kAttrCompressionName{"8288224C-5240-45BC-84EA-581D4D0EBC2C"};
inline constexpr Key<uint32_t> kAttrBitRate{"8E01AD1E-B7F9-4C54-9140-5186321E2BB0"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra1{"605BBF3A-C35D-42CC-A18E-4255062F1CDE"};
inline constexpr Key<uint32_t> kAttrFrameSize{"A36FA100-D170-4466-898E-8C564A6C3D60"};
inline constexpr Key<uint32_t> kAttrLineAdjust1{"A4392F77-CD0A-41CD-AC20-2727B968FC5A"};
inline constexpr Key<uint32_t> kAttrLineAdjust2{"7B9E00B9-2B11-44AF-8855-703C5B008D0E"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra2{"E7C253B5-1592-4F6C-A5CA-2A596F6B4CD1"};
inline constexpr Key<DF_FrameLayout_t> kAttrFrameLayout{"15F6A815-B7B4-4898-88F5-6228DED48732"};
inline constexpr Key<uint32_t> kAttrFirstLineField1{"CB1F1D0A-BB06-43A1-9317-676D0312FEDC"};
inline constexpr Key<uint32_t> kAttrFirstLineField2{"21788586-254C-444B-8774-FC227C7E88F2"};
inline constexpr Key<DF_CompressionType_t> kAttrCompressionType{
    "68EC1628-B8E3-4F1F-8762-B1A2DC058A11"};
inline constexpr Key<DF_CompressionFamilyEnum_t> kAttrCompressionFamily{
    "02EF22A3-3459-4B12-B149-85F7D6E3B8D1"};
inline constexpr Key<DF_CompressionFactorLabelType_t> kAttrCompressionFactorLabel{
    "0131008C-B221-42C9-851E-4214C9F90AD0"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra3{"1FC5F40C-4880-4ADD-8A95-E7DA108B0AE8"};
inline constexpr Key<uint32_t> kAttrActiveHeight{"7E7A7CF5-680F-4A64-A4DB-74C0D128475C"};
inline constexpr Key<uint32_t> kAttrActiveWidth{"3832BE08-7042-43D8-BA2F-FF76B12A5A32"};
inline constexpr Key<uint32_t> kAttrActiveLineOffset{"D6BC614A-3554-4E9D-A8D3-D7142A8280D7"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra4{"1FFED124-0728-4F7E-8C7D-8947E91AA065"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra5{"A56348B7-F9AB-49CE-9E8A-7EC759DDA084"};
inline constexpr Key<DF_AspectRatio_t> kAttrAspectRatio{"2E6C1146-C38B-4C64-A9C7-EC443525F812"};
inline constexpr Key<DF_ColorSiting_t> kAttrColorSiting{"D703D79B-B4AD-4208-97CD-F1801A04F63B"};
inline constexpr Key<uint32_t> kAttrRasterWidth{"06BE056C-CAF9-4685-97C8-E2CCBB65020E"};
inline constexpr Key<uint32_t> kAttrRasterHeight{"FEC6C771-C2F4-4FE7-8A80-2D8301AEFC4A"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra6{"287F9A88-913B-4B5B-8545-245DEA29F6A0"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra7{"6A5C07D0-63D6-4DEB-AA8E-B3C101F00315"};
inline constexpr Key<DF_Profile_t> kAttrProfile{"0C992DDC-151C-4C74-BF4F-150A4E481D44"};
inline constexpr Key<DF_Level_t> kAttrLevel{"195798B5-CBBA-43BE-A88E-A954756041BD"};
inline constexpr Key<DF_BitRateType_t> kAttrBitRateType{"8C5DC99B-8BE4-4BF4-8E47-B790EA891B36"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra8{"B80E8191-8255-42AF-927D-299E59CFEFCC"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra9{"F0E3BA0E-B0E0-4D20-AF3B-6DD9BBD8DC95"};
inline constexpr Key<double> kAttrCompInfoExtraDouble{"7FF8FD38-B8B2-4454-9713-061740FEE25B"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra10{"93020125-19E3-4A9A-BBD0-87D514045271"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra11{"1384B0B1-D24A-41BE-8E37-6D7F545E04EE"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra12{"4EDC9937-50F6-4677-B3B1-36FA27EE4055"};
inline constexpr Key<_qobBool> kAttrCompInfoExtraFlag{"07D6FCFD-FB54-41BD-A16E-00DC7FA5C512"};
inline constexpr Key<uint32_t> kAttrCompInfoExtra13{"8CD31656-47CC-4CE4-B59B-BA0D15F68C21"};

// The codec component.
inline constexpr Key<uint32_t> kAttrCodecA{"71EFD247-CD9B-4DFA-986B-F5367CA7FB63"};
inline constexpr Key<uint32_t> kAttrCodecB{"D8A7032F-9EF4-4C26-9A72-6D6B1D7C1470"};
inline constexpr Key<uint16_t> kAttrCodecC{"E3A3C482-46C2-4DF3-86AB-8746202F8E5A"};
inline constexpr Key<uint16_t> kAttrCodecD{"7F5E6087-9497-4D7B-A8B0-5B1A4C38DE4D"};

}  // namespace imx
