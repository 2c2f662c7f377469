/*
 * Keeps clones of data formats in two maps, one keyed by signal standard and one by explicit
 * raster size, and links the entries of both into a single chain. AddFormat picks the map and the
 * key, and Add either links a new clone at the tail or completes the codec identifiers of the
 * entry already there. Lookups must build their keys with the same functions as AddFormat, or they
 * miss. Deliver is the common exit through which entries, and the chain by way of its head, reach
 * the caller.
 */
#include "framework/format_maps.h"

namespace imx {
namespace {

using Entry = CompressionFormatMaps::Entry;

Entry CodecInfoOf(ICMDataFormat& format) {
  Entry info;
  info.QueryFrom(format);
  return info;
}

// Inserting metadata counts as encoding and extracting it as decoding; a mode outside these four
// yields kNullGuid.
Guid CodecIdOf(const Entry& entry, CodecOperation_t mode) {
  using enum CodecOperation_t;
  Guid id = kNullGuid;
  if (mode == kEncode || mode == kInsertMetaData) entry->GetEncoderId(&id);
  if (mode == kDecode || mode == kExtractMetaData) entry->GetDecoderId(&id);
  return id;
}

// Identifiers already present win. An entry with decoder A and no encoder, offered decoder B and
// encoder C, ends up with A and C.
void FillMissingCodecIds(const Entry& entry, const Entry& offered) {
  using enum CodecOperation_t;
  if (CodecIdOf(entry, kDecode) == kNullGuid) entry->SetDecoderId(CodecIdOf(offered, kDecode));
  if (CodecIdOf(entry, kEncode) == kNullGuid) entry->SetEncoderId(CodecIdOf(offered, kEncode));
}

// Clones the source into a null target, or copies it into an existing one.
int32_t Deliver(IQOBUnknown& source, ICMDataFormat*& target) {
  CQOBPtr<ICMDataFormat> format;
  // Passes on anything but zero, before the target is touched.
  if (const int32_t result = format.QueryFrom(source)) return result;
  if (target != nullptr) {
    format->CopyInto(target);
    return QOB_S_OK;
  }
  target = format->Clone();
  return target != nullptr ? QOB_S_OK : QOB_E_OUTOFMEMORY;
}

int32_t ExpandIntoOwnList(ICMDataFormat* format) {
  Entry info;
  if (const int32_t result = info.QueryFrom(*format)) return result;
  CQOBPtr<IQOBUnknown> list;
  if (const int32_t result = info->GetFormatList(list.Receive())) return result;
  // The format is not null here, so Deliver copies the list into the caller's object and replaces
  // no pointer.
  return Deliver(*list, format);
}

int32_t DeliverEntry(const auto& map, auto key, ICMDataFormat*& target) {
  const auto found = map.find(key);
  // On a miss the target stays as it was.
  return found == map.end() ? QOB_S_FALSE : Deliver(*found->second, target);
}

Guid CodecIdOfEntry(const auto& map, auto key, CodecOperation_t mode) {
  const auto found = map.find(key);
  return found == map.end() ? kNullGuid : CodecIdOf(found->second, mode);
}

}  // namespace

std::optional<RasterSize> RasterSizeOf(ICMDataFormat& format) {
  RasterSize size{};
  if (ReadAttribute(format, kAttrRasterWidth, size.width) != CM_ERR_NONE) return {};
  if (ReadAttribute(format, kAttrRasterHeight, size.height) != CM_ERR_NONE) return {};
  return size;
}

template <class Map>
void CompressionFormatMaps::Add(ICMDataFormat& format, typename Map::key_type key, Map& map) {
  if (const auto found = map.find(key); found != map.end()) {
    FillMissingCodecIds(found->second, CodecInfoOf(format));
    return;
  }
  // Whatever can throw comes before the chain is touched.
  const Entry entry = CodecInfoOf(*CQOBPtr<ICMDataFormat>::Adopt(format.Clone()));
  // Cuts the clone off from whatever it was linked to, so that it can end the chain.
  entry->SetNextFormat(nullptr);
  map.emplace(key, entry);
  // Adding A, B and C under new keys leaves A as the head, linked to B and then C, with C as the
  // tail, whichever map each went into.
  if (listTail) {
    listTail->SetNextFormat(entry.Get());
  } else {
    listHead = entry;
  }
  listTail = entry;
}

void CompressionFormatMaps::AddStandardFormat(ICMDataFormat& format, uint32_t key,
                                              StandardMap& map) {
  Add(format, key, map);
}

void CompressionFormatMaps::AddExplicitRasterFormat(ICMDataFormat& format, ExplicitFormatKey key,
                                                    ExplicitMap& map) {
  Add(format, key, map);
}

int32_t CompressionFormatMaps::AddFormat(ICMDataFormat* format) {
  if (format == nullptr) return QOB_E_POINTER;
  if (format->GetDataFormatType() != IDataFormatType_t::kSingle) return QOB_E_INVALIDARG;
  const uint32_t id = AttributeOf(*format, kAttrCompressionId);
  const DF_SignalStandard_t standard = AttributeOf(*format, kAttrSignalStandard);
  if (standard != DF_SignalStandard_t::kExplicitSize) {
    AddStandardFormat(*format, MakeFormatKey(id, standard), standardFormats);
    return QOB_S_OK;
  }
  // The standard alone says nothing about the dimensions here, so without both attributes there is
  // no key to file the format under.
  const auto size = RasterSizeOf(*format);
  if (!size) return CM_E_NO_RASTER_SIZE;
  // A raster of 3840x2160 is packed into the key as 3840 * 65536 + 2160 = 251660400.
  AddExplicitRasterFormat(*format, MakeExplicitFormatKey(id, size->width, size->height),
                          explicitFormats);
  return QOB_S_OK;
}

int32_t CompressionFormatMaps::FindOrCreateFormat(uint32_t compressionId,
                                                  DF_SignalStandard_t standard,
                                                  ICMDataFormat** format) const {
  if (format == nullptr) return QOB_E_POINTER;
  // An explicit size cannot be found by its standard, since its key needs width and height; the
  // other overload takes those.
  if (compressionId == 0 || standard == DF_SignalStandard_t{} ||
      standard == DF_SignalStandard_t::kExplicitSize) {
    return QOB_E_INVALIDARG;
  }
  return DeliverEntry(standardFormats, MakeFormatKey(compressionId, standard), *format);
}

int32_t CompressionFormatMaps::FindOrCreateFormat(uint32_t compressionId, uint32_t width,
                                                  uint32_t height, ICMDataFormat** format) const {
  if (format == nullptr) return QOB_E_POINTER;
  if (compressionId == 0) return QOB_E_INVALIDARG;
  return DeliverEntry(explicitFormats, MakeExplicitFormatKey(compressionId, width, height),
                      *format);
}

Guid CompressionFormatMaps::GetCodecIdForFormat(ICMDataFormat& format,
                                                CodecOperation_t mode) const {
  const uint32_t id = AttributeOf(format, kAttrCompressionId);
  const DF_SignalStandard_t standard = AttributeOf(format, kAttrSignalStandard);
  // The caller sees kNullGuid alike for an unset standard, a missing raster size, an absent entry
  // and an entry without a codec for the mode.
  if (standard == DF_SignalStandard_t{}) return kNullGuid;
  if (standard != DF_SignalStandard_t::kExplicitSize) {
    return GetCodecIdForStandardKey(id, standard, mode);
  }
  const auto size = RasterSizeOf(format);
  return size ? GetCodecIdForExplicitKey(id, size->width, size->height, mode) : kNullGuid;
}

Guid CompressionFormatMaps::GetCodecIdForStandardKey(uint32_t compressionId,
                                                     DF_SignalStandard_t standard,
                                                     CodecOperation_t mode) const {
  return LookupCodecId(MakeFormatKey(compressionId, standard), standardFormats, mode);
}

Guid CompressionFormatMaps::GetCodecIdForExplicitKey(uint32_t compressionId, uint32_t width,
                                                     uint32_t height, CodecOperation_t mode) const {
  return LookupCodecId(MakeExplicitFormatKey(compressionId, width, height), explicitFormats, mode);
}

Guid CompressionFormatMaps::LookupCodecId(uint32_t key, const StandardMap& map,
                                          CodecOperation_t mode) {
  return CodecIdOfEntry(map, key, mode);
}

Guid CompressionFormatMaps::LookupCodecId(ExplicitFormatKey key, const ExplicitMap& map,
                                          CodecOperation_t mode) {
  return CodecIdOfEntry(map, key, mode);
}

int32_t CompressionFormatMaps::GetCDFList(ICMDataFormat** list) const {
  if (list == nullptr) return QOB_S_OK;
  // Tested before the caller's format is looked at, so an empty set does not expand a single
  // format either.
  if (!listHead) return QOB_S_FALSE;
  if (*list != nullptr && (*list)->GetDataFormatType() == IDataFormatType_t::kSingle) {
    return ExpandIntoOwnList(*list);
  }
  // The head is enough, as the other entries hang on it through their next links.
  return Deliver(*listHead, *list);
}

}  // namespace imx
