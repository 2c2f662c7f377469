/*
 * Wraps the MPEG-2 IMX engine behind the interface that the codec component uses.
 * CreateCodecImplementor makes the wrapper and its engine together, and the other methods assume
 * that the engine exists. Frame calls first check that the codec library is ready and then go
 * straight to the engine, while the setters leave their result in the engine as its last error.
 */
#include "plugin/engine_wrapper.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "plugin/module.h"

namespace imx {
namespace {

constexpr uint32_t g_versionMajor = 1;
constexpr uint32_t g_versionMinor = 0;

}  // namespace

std::unique_ptr<IQuorCodecInterface> CreateCodecImplementor(ICMDebugSink* debugSink) {
  if (!g_codecLibraryReady) return nullptr;
  // The tag builds a wrapper with no engine, so that CreateEngine can report a failed allocation
  // by its return value. A wrapper whose engine could not be made is destroyed here and never
  // reaches the caller.
  std::unique_ptr<QuorMPEG2IMXCodec> wrapper(
      new (std::nothrow) QuorMPEG2IMXCodec(QuorMPEG2IMXCodec::WithoutEngine{}));
  if (!wrapper || !wrapper->CreateEngine(debugSink)) return nullptr;
  return wrapper;
}

// An engine without its work buffers is kept: it refuses each frame itself, as out of memory.
bool QuorMPEG2IMXCodec::CreateEngine(ICMDebugSink* debugSink) {
  engine.reset(new (std::nothrow) MPEG2IMXCore(debugSink));
  if (!engine) return false;
  engine->AllocateWorkBuffers();
  return true;
}

// Stores the result as the engine's last error and returns it unchanged, so callers can record and
// return in one step.
int32_t QuorMPEG2IMXCodec::Record(int32_t result) {
  engine->SetLastError(result);
  return result;
}

int32_t QuorMPEG2IMXCodec::EncodeFrame(const void* raster, void* frame) {
  if (!g_codecLibraryReady) return Record(MPEG2IMXCODEC_ERROR_NO_INITIALIZATION);
  return engine->EncodeFrame(raster, frame);
}

int32_t QuorMPEG2IMXCodec::DecodeFrame(const void* frame, void* raster,
                                       std::optional<size_t> frameBytes) {
  if (!g_codecLibraryReady) return Record(MPEG2IMXCODEC_ERROR_NO_INITIALIZATION);
  return engine->DecodeFrame(frame, raster, frameBytes);
}

void QuorMPEG2IMXCodec::GetErrorText(int32_t code, char* text) const {
  // The engine reads its table by magnitude and would name a positive code after its negative.
  if (code > MPEG2IMXCODEC_SUCCESSFUL || code < MPEG2IMXCODEC_ERROR_INVALID_PARAMETER_CODE) {
    // Clears the whole buffer, so an unknown code yields an empty string.
    std::memset(text, 0, kErrorTextSize);
    return;
  }
  MPEG2IMXCore::GetErrorText(code, text);
}

int32_t QuorMPEG2IMXCodec::SetDecodeRowBytes(uint32_t bytes) {
  // The engine takes a signed row length, so a large unsigned value arrives as a negative one:
  // 0xFFFFF000 becomes -4096.
  engine->SetDecodeRowBytes(static_cast<int32_t>(bytes));
  return Record(MPEG2IMXCODEC_SUCCESSFUL);
}

int32_t QuorMPEG2IMXCodec::SetEncodeRowBytes(uint32_t bytes) {
  engine->SetEncodeRowBytes(bytes);
  return Record(MPEG2IMXCODEC_SUCCESSFUL);
}

int32_t QuorMPEG2IMXCodec::SetDecodeStartOffset(uint32_t bytes) {
  engine->SetDecodeStartOffset(bytes);
  return Record(MPEG2IMXCODEC_SUCCESSFUL);
}

int32_t QuorMPEG2IMXCodec::SetEncodeStartOffset(uint32_t bytes) {
  engine->SetEncodeStartOffset(bytes);
  return Record(MPEG2IMXCODEC_SUCCESSFUL);
}

int32_t QuorMPEG2IMXCodec::SetThreadCount(uint32_t& threadCount, int32_t count) {
  // Any count but 1 is refused, and threadCount then keeps its value.
  if (count != 1) return Record(MPEG2IMXCODEC_ERROR_THREADING_NOT_SUPPORTED);
  threadCount = count;
  return Record(MPEG2IMXCODEC_SUCCESSFUL);
}

void QuorMPEG2IMXCodec::GetVersion(uint32_t* major, uint32_t* minor) const {
  *major = g_versionMajor;
  *minor = g_versionMinor;
}

// Only one parameter code is known. A refusal here or in SetParameter is returned without being
// recorded as the last error.
int32_t QuorMPEG2IMXCodec::GetParameter(int32_t code, uint32_t* value) const {
  if (code != kTentFilterParameter) return MPEG2IMXCODEC_ERROR_INVALID_PARAMETER_CODE;
  *value = engine->GetTentFilter();
  return MPEG2IMXCODEC_SUCCESSFUL;
}

int32_t QuorMPEG2IMXCodec::SetParameter(int32_t code, uint32_t value) {
  if (code != kTentFilterParameter) return MPEG2IMXCODEC_ERROR_INVALID_PARAMETER_CODE;
  return engine->SetTentFilter(static_cast<int32_t>(value));
}

int32_t QuorMPEG2IMXCodec::ProbeStream(const void* data, uint32_t size) {
  // Caps the size at the largest int32_t: 0xFFFFFFFF becomes 2147483647.
  return engine->ProbeStream(data, std::min<uint32_t>(size, std::numeric_limits<int32_t>::max()));
}

}  // namespace imx
