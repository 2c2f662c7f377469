// The stand-in host's buffer descriptors and data formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/attribute_bag.h"
#include "platform/data_interfaces.h"
#include "platform/format_records.h"
#include "platform/interface_pointer.h"

namespace imx {

// A frame's memory, as a host states it.
struct FrameBuffer {
  void* data = nullptr;
  uint32_t size = 0;         // 0: unknown
  uint32_t rowBytes = 0;     // 0: packed
  uint32_t startOffset = 0;  // the gap between two separate fields
  _qobBool hasOffsetLines = _qobBool::kTrue;

  // The interfaces know no read-only buffers: the codec just does not write to its input.
  static FrameBuffer Of(std::span<const uint8_t> bytes) {
    return {const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())};
  }
};

// Instantiated once, since each has 81 accessors.
extern template class AttributeObject<ICMBufferDescriptor>;
extern template class AttributeObject<ICMDataFormat, ICMDataFormatEdit, ICMDataFormatCodecInfo>;

class BufferDescriptor final : public AttributeObject<ICMBufferDescriptor> {
 public:
  explicit BufferDescriptor(HostLedger& owner);
  ~BufferDescriptor() override;

  void Describe(const FrameBuffer& buffer);
  FrameBuffer Described() const;
};

// A format, and through its link the formats that follow it. A list differs from a format only in
// the type it reports, and in starting empty.
class DataFormat final
    : public AttributeObject<ICMDataFormat, ICMDataFormatEdit, ICMDataFormatCodecInfo> {
 public:
  explicit DataFormat(HostLedger& owner, IDataFormatType_t kind = IDataFormatType_t::kSingle);
  ~DataFormat() override;

  // This format and those after it; nothing for an empty list.
  std::vector<DataFormat*> Formats();
  CompInfo_t Compressed() const;

  ICMDataFormat* Clone() override;
  int32_t CopyInto(ICMDataFormat* target) override;
  IDataFormatType_t GetDataFormatType() override { return type; }

  int32_t EndEdit() override;
  int32_t BeginEdit() override;

  int32_t SetNextFormat(ICMDataFormatCodecInfo* format) override;
  int32_t GetFormatList(IQOBUnknown** list) override;
  int32_t SetEncoderId(const Guid& id) override;
  int32_t GetEncoderId(Guid* id) override;
  int32_t SetDecoderId(const Guid& id) override;
  int32_t GetDecoderId(Guid* id) override;

  Guid encoderId;
  Guid decoderId;
  int32_t openEdits = 0;

 private:
  CQOBPtr<DataFormat> Copy() const;
  void CopyFrom(const DataFormat& other);

  IDataFormatType_t type;
  CQOBPtr<DataFormat> next;
};

}  // namespace imx
