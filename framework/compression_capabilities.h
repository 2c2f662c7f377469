// Turns a codec's table of compressed-format records into the host's list of data formats.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "framework/format_maps.h"
#include "platform/format_records.h"

namespace imx {

class compression_capabilities {
 public:
  // The records are lent. Of several with one identifier and signal standard, the first counts.
  compression_capabilities(CQOBPtr<IQOBComponentFactory> factory,
                           std::span<const CompInfo_t> records, const Guid& codecId, bool canDecode,
                           bool canEncode);

  // Empty for an odd width.
  virtual std::shared_ptr<CompInfo_t> MakeSizedCompInfo(const CompInfo_t& record, uint32_t width,
                                                        uint32_t height);
  // The sizes in which a record of signal standard kExplicitSize is published.
  virtual void ExpandCompInfo(const CompInfo_t& record,
                              std::vector<std::shared_ptr<CompInfo_t>>& variants);
  virtual ~compression_capabilities() = default;

  // Publishes every record, and stops at the first failure. Running it again adds what is missing.
  bool CreateCDFList();
  // Publishes one record as it stands.
  bool BuildCDFList(const CompInfo_t& record, const Guid& decoder, const Guid& encoder);
  // CompressionFormatMaps::GetCDFList, with the list built on first use and a CM_ERR_ result.
  uint32_t GetCDFList(ICMDataFormat** list);

  // Empty if the host makes no format that can be edited, or runs out of memory filling it.
  CQOBPtr<ICMDataFormat> CreateDataFormat(const CompInfo_t& record);
  std::shared_ptr<const CompInfo_t> FindCompInfo(ICMDataFormat& format);
  static std::shared_ptr<CompInfo_t> CopyCompInfo(const CompInfo_t& record);

  const CompressionFormatMaps& Formats() const { return formats; }

 private:
  bool PublishInEverySize(const CompInfo_t& record);

  CQOBPtr<IQOBComponentFactory> componentFactory;
  std::map<uint64_t, const CompInfo_t*> recordMap;
  CompressionFormatMaps formats;
  Guid codec;
  bool decodes;
  bool encodes;
  bool listBuilt = false;
};

}  // namespace imx
