#include "host/stand_in_host.h"

#include <cstdio>
#include <new>
#include <utility>

#include "host/definitions.h"
#include "platform/message_sinks.h"

namespace imx {
namespace {

template <class Object>
int32_t Make(auto& owner, const Guid& iid, void** out) try {
  return CQOBPtr<Object>::Adopt(new Object(owner))->Offer(iid, out);
} catch (const std::bad_alloc&) {
  return QOB_E_OUTOFMEMORY;
}

CQOBPtr<DataFormat> FormatOf(HostLedger& ledger, const auto& record, _qobBool compressed) {
  auto format = CQOBPtr<DataFormat>::Adopt(new DataFormat(ledger));
  ForEachAttribute(record, [&](const auto& key, const auto& field) { format->Put(key, field); });
  format->Put(kAttrIsCompressed, compressed);
  return format;
}

}  // namespace

class StandInHost::ErrorSink final : public HostObject<ICMErrorSink> {
 public:
  explicit ErrorSink(StandInHost& owner) : HostObject(owner.ledger), host(owner) {}

  int32_t Message(uint32_t level, const char* text) override {
    return host.Deliver(MessageSink::kError, level, text);
  }

  int32_t MessageV(uint32_t level, const char* format, va_list arguments) override {
    return host.Deliver(MessageSink::kError, level, format, arguments);
  }

 private:
  StandInHost& host;
};

class StandInHost::DebugSink final : public HostObject<ICMDebugSink> {
 public:
  explicit DebugSink(StandInHost& owner) : HostObject(owner.ledger), host(owner) {}

  int32_t Print(uint32_t level, const char* format, ...) override {
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = PrintV(level, format, arguments);
    va_end(arguments);
    return result;
  }

  int32_t PrintV(uint32_t level, const char* format, va_list arguments) override {
    return host.Deliver(MessageSink::kDebug, level, format, arguments);
  }

 private:
  StandInHost& host;
};

StandInHost::StandInHost(Listener messageListener) : listener(std::move(messageListener)) {}

CQOBPtr<BufferDescriptor> StandInHost::NewBuffer(const FrameBuffer& buffer) {
  auto descriptor = CQOBPtr<BufferDescriptor>::Adopt(new BufferDescriptor(ledger));
  descriptor->Describe(buffer);
  return descriptor;
}

CQOBPtr<DataFormat> StandInHost::NewFormat(const RasterFormat_t& raster) {
  return FormatOf(ledger, raster, _qobBool::kFalse);
}

CQOBPtr<DataFormat> StandInHost::NewFormat(const CompInfo_t& compressed) {
  return FormatOf(ledger, compressed, _qobBool::kTrue);
}

CQOBPtr<DataFormat> StandInHost::NewFormatList() {
  return CQOBPtr<DataFormat>::Adopt(new DataFormat(ledger, IDataFormatType_t::kList));
}

int32_t StandInHost::QueryInterface(const Guid& iid, void** out) {
  *out = nullptr;
  if (ledger.FailsNow()) return QOB_E_FAIL;
  if (iid == IID_ICMErrorSink) return Make<ErrorSink>(*this, iid, out);
  if (iid != IID_IQOBComponentFactory && iid != IID_IQOBUnknown) return QOB_E_NOINTERFACE;
  AddRef();
  *out = static_cast<IQOBComponentFactory*>(this);
  return QOB_S_OK;
}

int32_t StandInHost::CreateInstance(const Guid& classId, IQOBUnknown* outer, const Guid& iid,
                                    void** out) {
  *out = nullptr;
  if (ledger.FailsNow()) return QOB_E_FAIL;
  if (outer != nullptr) return QOB_CLASS_E_NOAGGREGATION;
  if (classId == CLSID_QOBPluginDefinition) return Make<PluginDefinition>(ledger, iid, out);
  if (classId == CLSID_QOBComponentDefinition) return Make<ComponentDefinition>(ledger, iid, out);
  if (classId == CLSID_CMBufferDescriptor) return Make<BufferDescriptor>(ledger, iid, out);
  if (classId == CLSID_CMDataFormat) return Make<DataFormat>(ledger, iid, out);
  if (classId == CLSID_CMDebugSink) return Make<DebugSink>(*this, iid, out);
  return QOB_CLASS_E_CLASSNOTAVAILABLE;
}

int32_t StandInHost::Deliver(MessageSink sink, uint32_t level, std::string_view text) {
  if (!listener) return QOB_S_OK;
  const std::lock_guard lock(listenerMutex);
  listener(sink, level, text);
  return QOB_S_OK;
}

int32_t StandInHost::Deliver(MessageSink sink, uint32_t level, const char* format,
                             va_list arguments) {
  char text[512];
  if (std::vsnprintf(text, sizeof text, format, arguments) < 0) return QOB_E_FAIL;
  return Deliver(sink, level, text);
}

}  // namespace imx
