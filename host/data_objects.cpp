/*
 * Moves attributes between plain structs and the objects a plug-in sees. A buffer descriptor is
 * filled from a FrameBuffer and read back into one, while a data format adds codec ids and a link
 * to its successor, so that formats form a chain. Clone and CopyInto copy the whole chain, with
 * Copy and CopyFrom calling each other once per link.
 */
#include "host/data_objects.h"

#include <new>

namespace imx {

// The header declares both instantiations extern, so whatever includes it links against the code
// generated here.
template class AttributeObject<ICMBufferDescriptor>;
template class AttributeObject<ICMDataFormat, ICMDataFormatEdit, ICMDataFormatCodecInfo>;

BufferDescriptor::BufferDescriptor(HostLedger& owner) : AttributeObject(owner) {}
BufferDescriptor::~BufferDescriptor() = default;

void BufferDescriptor::Describe(const FrameBuffer& buffer) {
  Put(kAttrBufferData, buffer.data);
  Put(kAttrBufferSize, buffer.size);
  Put(kAttrBufferRowBytes, buffer.rowBytes);
  Put(kAttrBufferStartOffset, buffer.startOffset);
  Put(kAttrBufferHasOffsetLines, buffer.hasOffsetLines);
}

FrameBuffer BufferDescriptor::Described() const {
  // An attribute the bag lacks leaves its default in place: with no size held, the size reads 0,
  // unknown.
  FrameBuffer buffer;
  Fetch(kAttrBufferData, buffer.data);
  Fetch(kAttrBufferSize, buffer.size);
  Fetch(kAttrBufferRowBytes, buffer.rowBytes);
  Fetch(kAttrBufferStartOffset, buffer.startOffset);
  Fetch(kAttrBufferHasOffsetLines, buffer.hasOffsetLines);
  return buffer;
}

DataFormat::DataFormat(HostLedger& owner, IDataFormatType_t kind)
    : AttributeObject(owner), type(kind) {}
DataFormat::~DataFormat() = default;

std::vector<DataFormat*> DataFormat::Formats() {
  std::vector<DataFormat*> formats;
  // Stops at the first format without attributes, even if others follow it. The pointers returned
  // hold no references.
  for (DataFormat* format = this; format && !format->IsEmpty(); format = format->next.Get()) {
    formats.push_back(format);
  }
  return formats;
}

CompInfo_t DataFormat::Compressed() const {
  CompInfo_t record;
  ForEachAttribute(record, [this](const auto& key, auto& field) { Fetch(key, field); });
  return record;
}

CQOBPtr<DataFormat> DataFormat::Copy() const {
  auto copy = CQOBPtr<DataFormat>::Adopt(new DataFormat(ledger, type));
  copy->CopyFrom(*this);
  return copy;
}

void DataFormat::CopyFrom(const DataFormat& other) {
  AttributeBag::operator=(other);
  encoderId = other.encoderId;
  decoderId = other.decoderId;
  // Copies the successors instead of sharing them, so a later edit to one chain leaves the other
  // alone. The type and the count of open edits stay the target's own.
  next = other.next ? other.next->Copy() : CQOBPtr<DataFormat>();
}

ICMDataFormat* DataFormat::Clone() try {
  return ledger.FailsNow() ? nullptr : Copy().Detach();
} catch (const std::bad_alloc&) {
  return nullptr;
}

int32_t DataFormat::CopyInto(ICMDataFormat* target) try {
  if (ledger.FailsNow()) return QOB_E_FAIL;
  // The cast is unchecked: the target must be a DataFormat of this host.
  static_cast<DataFormat*>(target)->CopyFrom(*this);
  return QOB_S_OK;
} catch (const std::bad_alloc&) {
  return QOB_E_OUTOFMEMORY;
}

int32_t DataFormat::EndEdit() {
  --openEdits;
  return QOB_S_OK;
}

int32_t DataFormat::BeginEdit() {
  ++openEdits;
  return QOB_S_OK;
}

int32_t DataFormat::SetNextFormat(ICMDataFormatCodecInfo* format) {
  next = CQOBPtr<DataFormat>::Share(static_cast<DataFormat*>(format));
  return QOB_S_OK;
}

int32_t DataFormat::GetFormatList(IQOBUnknown** list) {
  if (ledger.FailsNow()) return QOB_E_FAIL;
  // The head of the list is this very object, so the caller gets a reference of its own to
  // release.
  AddRef();
  *list = static_cast<ICMDataFormat*>(this);
  return QOB_S_OK;
}

int32_t DataFormat::SetEncoderId(const Guid& id) {
  encoderId = id;
  return QOB_S_OK;
}

int32_t DataFormat::GetEncoderId(Guid* id) {
  *id = encoderId;
  return QOB_S_OK;
}

int32_t DataFormat::SetDecoderId(const Guid& id) {
  decoderId = id;
  return QOB_S_OK;
}

int32_t DataFormat::GetDecoderId(Guid* id) {
  *id = decoderId;
  return QOB_S_OK;
}

}  // namespace imx
