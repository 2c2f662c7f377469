/*
 * Indexes a codec's records by compression identifier and signal standard, publishes them as host
 * data formats, and finds the record behind a given format. Publishing runs from CreateCDFList
 * through PublishInEverySize to BuildCDFList, which fills a format, sets its codec identifiers and
 * adds it to the set. Records of explicit size go out as resized copies, and FindCompInfo resizes
 * them on demand.
 */
#include "framework/compression_capabilities.h"

#include <algorithm>
#include <utility>

namespace imx {
namespace {

constexpr RasterSize kExplicitSizes[] = {{2048, 1080}, {3840, 2160}, {4096, 2160}};

// The shift is done in 32 bits before widening, as in MakeFormatKey. Identifier 5 with a standard
// of value 3 gives 5 * 2048 + 3 = 10243.
uint64_t RecordKey(uint32_t compressionId, DF_SignalStandard_t standard) {
  return uint64_t{compressionId << kSignalStandardBits} + static_cast<int64_t>(standard);
}

// The low 32 bits of the truncated product; 0 where that has no 64-bit value.
uint32_t ScaleByArea(uint32_t value, uint32_t oldArea, uint32_t newArea) {
  if (oldArea == 0) return 0;
  // Going from 1920x1080 to 3840x2160 multiplies the area by 4, so a value of 1000000 becomes
  // 4000000.
  const double scaled = static_cast<double>(newArea) / oldArea * value;
  // The step through int64_t is defined for products beyond 32 bits, where a direct conversion is
  // not: 5000000000 gives 705032704.
  return scaled < 0x1p63 ? static_cast<uint32_t>(static_cast<int64_t>(scaled)) : 0;
}

}  // namespace

compression_capabilities::compression_capabilities(CQOBPtr<IQOBComponentFactory> factory,
                                                   std::span<const CompInfo_t> records,
                                                   const Guid& codecId, bool canDecode,
                                                   bool canEncode)
    : componentFactory(std::move(factory)), codec(codecId), decodes(canDecode), encodes(canEncode) {
  for (const CompInfo_t& record : records) {
    // A taken key is left alone, so the first record stays. The map keeps addresses within the
    // span, so the table must outlive this object.
    recordMap.emplace(RecordKey(record.compressionId, record.signalStandard), &record);
  }
}

std::shared_ptr<CompInfo_t> compression_capabilities::CopyCompInfo(const CompInfo_t& record) {
  auto copy = std::make_shared<CompInfo_t>(record);
  // A name is copied up to its terminator, and at most 255 characters of it: what the source holds
  // after that stays behind.
  for (char* name : {copy->familyName, copy->compressionName}) {
    // The search ends one short of the array, so a name without a terminator still gets a zero in
    // its last place.
    std::fill(std::find(name, name + kTextAttributeSize - 1, '\0'), name + kTextAttributeSize,
              '\0');
  }
  return copy;
}

std::shared_ptr<CompInfo_t> compression_capabilities::MakeSizedCompInfo(const CompInfo_t& record,
                                                                        uint32_t width,
                                                                        uint32_t height) {
  if (width % 2 != 0) return nullptr;
  auto sized = CopyCompInfo(record);
  sized->storedWidth = sized->activeWidth = sized->rasterWidth = width;
  sized->storedHeight = sized->activeHeight = sized->rasterHeight = height;
  // The old area comes from the record, since the copy's raster size has just been overwritten. An
  // old area of 0 gives 0.
  sized->extra11 =
      ScaleByArea(record.extra11, record.rasterWidth * record.rasterHeight, width * height);
  return sized;
}

void compression_capabilities::ExpandCompInfo(const CompInfo_t& record,
                                              std::vector<std::shared_ptr<CompInfo_t>>& variants) {
  variants.clear();
  for (const auto [width, height] : kExplicitSizes) {
    variants.push_back(MakeSizedCompInfo(record, width, height));
  }
}

CQOBPtr<ICMDataFormat> compression_capabilities::CreateDataFormat(const CompInfo_t& record) {
  CQOBPtr<ICMDataFormat> format;
  if (format.CreateWith(*componentFactory, CLSID_CMDataFormat) != QOB_S_OK || !format) return {};
  CQOBPtr<ICMDataFormatEdit> edit;
  if (edit.QueryFrom(*format) != QOB_S_OK || !edit) return {};
  // A host may decline an attribute that it has no use for, but one lost for want of memory would
  // leave a format that the codec does not have.
  bool lost = false;
  edit->BeginEdit();
  ForEachAttribute(record, [&lost, &target = *format](const auto& key, const auto& value) {
    lost |= WriteAttribute(target, key, value) == CM_ERR_OUT_OF_MEMORY;
  });
  // Closes the edit before a loss is acted on, so that BeginEdit is matched on both paths.
  edit->EndEdit();
  if (lost) return {};
  return format;
}

bool compression_capabilities::BuildCDFList(const CompInfo_t& record, const Guid& decoder,
                                            const Guid& encoder) {
  try {
    const CQOBPtr<ICMDataFormat> format = CreateDataFormat(record);
    CQOBPtr<ICMDataFormatCodecInfo> info;
    info.QueryFrom(*format);
    // The identifiers must be set before AddFormat, which keeps a clone or, for a taken key, takes
    // over at most these two.
    info->SetDecoderId(decoder);
    info->SetEncoderId(encoder);
    return formats.AddFormat(format.Get()) == QOB_S_OK;
  } catch (int32_t) {
    return false;  // the host withheld an object
  }
}

bool compression_capabilities::PublishInEverySize(const CompInfo_t& record) {
  // A direction that the codec lacks is published as kNullGuid, a gap that FillMissingCodecIds can
  // fill from a later format.
  const Guid& decoder = decodes ? codec : kNullGuid;
  const Guid& encoder = encodes ? codec : kNullGuid;
  if (record.signalStandard != DF_SignalStandard_t::kExplicitSize) {
    return BuildCDFList(record, decoder, encoder);
  }
  std::vector<std::shared_ptr<CompInfo_t>> variants;
  ExpandCompInfo(record, variants);
  return std::all_of(variants.begin(), variants.end(), [&](const auto& variant) {
    // An empty variant, as from an odd width, is skipped and is no failure.
    return !variant || BuildCDFList(*variant, decoder, encoder);
  });
}

bool compression_capabilities::CreateCDFList() {
  if (!decodes && !encodes) return false;
  return std::all_of(recordMap.begin(), recordMap.end(),
                     [&](const auto& entry) { return PublishInEverySize(*entry.second); });
}

uint32_t compression_capabilities::GetCDFList(ICMDataFormat** list) {
  if (!listBuilt) {
    CreateCDFList();
    // Set whatever CreateCDFList returned: formats added before a failure are still handed out,
    // and later calls do not build again.
    listBuilt = true;
  }
  switch (formats.GetCDFList(list)) {
    case QOB_S_OK: return CM_ERR_NONE;
    case QOB_S_FALSE: return CM_ERR_NO_DATA_FORMATS;
    default: return CM_ERR_INVALID_PARAMETER;
  }
}

std::shared_ptr<const CompInfo_t> compression_capabilities::FindCompInfo(ICMDataFormat& format) {
  uint32_t id = 0;
  if (ReadAttribute(format, kAttrCompressionId, id) != CM_ERR_NONE) return nullptr;
  const DF_SignalStandard_t standard = AttributeOf(format, kAttrSignalStandard);
  const auto found = recordMap.find(RecordKey(id, standard));
  if (standard == DF_SignalStandard_t{} || found == recordMap.end()) return nullptr;
  if (standard != DF_SignalStandard_t::kExplicitSize) {
    return {found->second, [](const CompInfo_t*) { /* the table stays the owner */ }};
  }
  const auto size = RasterSizeOf(format);
  // The size comes from the format, so sizes that ExpandCompInfo does not publish are found too.
  return size ? MakeSizedCompInfo(*found->second, size->width, size->height) : nullptr;
}

}  // namespace imx
