// Takes the place of the host application: the object that a plug-in is handed, and the maker of
// everything it asks for.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include "host/data_objects.h"
#include "host/host_object.h"
#include "platform/format_records.h"
#include "platform/interface_pointer.h"

namespace imx {

enum class MessageSink { kError, kDebug };

// Any thread may use the host, though each object it makes serves one at a time. It must outlive
// them all.
class StandInHost final : public IQOBComponentFactory {
 public:
  // Hears every message, one at a time. An error comes twice: once through each sink.
  using Listener = std::function<void(MessageSink sink, uint32_t level, std::string_view text)>;

  explicit StandInHost(Listener messageListener = {});

  CQOBPtr<BufferDescriptor> NewBuffer(const FrameBuffer& buffer = {});
  CQOBPtr<DataFormat> NewFormat(const RasterFormat_t& raster);
  CQOBPtr<DataFormat> NewFormat(const CompInfo_t& compressed);
  CQOBPtr<DataFormat> NewFormatList();

  // The objects alive, plus the references held to the host itself.
  int32_t LiveObjects() const { return ledger.liveObjects; }

  // Makes the n-th call from now fail, counting from 1; 0 makes none fail. Calls that only store
  // something, whose answers callers may ignore, are not counted and never fail.
  void FailCall(int64_t n) { ledger.failingCall = n == 0 ? 0 : ledger.calls + n; }
  bool HasFailedCall() const {
    return ledger.failingCall != 0 && ledger.calls >= ledger.failingCall;
  }

  int32_t QueryInterface(const Guid& iid, void** out) override;
  uint32_t AddRef() override { return ledger.CountObjects(1); }
  uint32_t Release() override { return ledger.CountObjects(-1); }
  int32_t CreateInstance(const Guid& classId, IQOBUnknown* outer, const Guid& iid,
                         void** out) override;

 private:
  class ErrorSink;
  class DebugSink;

  int32_t Deliver(MessageSink sink, uint32_t level, std::string_view text);
  int32_t Deliver(MessageSink sink, uint32_t level, const char* format, va_list arguments);

  HostLedger ledger;
  Listener listener;
  std::mutex listenerMutex;
};

}  // namespace imx
