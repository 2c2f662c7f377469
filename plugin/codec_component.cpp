// The codec component's creation, attributes and last-error interface.
#include "plugin/codec_component.h"

#include "plugin/module.h"

namespace imx {
namespace {

// No call can give these attributes another value.
constexpr uint32_t kAttributeB = 1;
constexpr uint16_t kAttributeC = 0x7FFF;
constexpr uint16_t kAttributeD = 0xFFFF;

// GetErrorText passes the caller's buffer to the engine wrapper, which may clear kErrorTextSize
// bytes of it. A smaller size in the interface would let that run past the buffer.
static_assert(ICMDebug::kErrorTextSize == kErrorTextSize);

}  // namespace

int32_t CreateCodecInstance(IQOBUnknown* host, IQOBUnknown* outer, const Guid& iid, void** out) {
  return CreateObject<CCMQuorMPEG2IMXCodec>(host, iid, out, outer);
}

int32_t CCMQuorMPEG2IMXCodec::Initialize(IQOBUnknown* hostUnknown) {
  if (hostUnknown == nullptr) return QOB_E_INVALIDARG;
  componentId = kMPEG2IMXCodecId;
  // The library is started once for the module, by the first component to get here. After a
  // failure the flag stays false, so the next component tries again.
  if (!g_moduleStarted) {
    if (InitializeCodecLibrary() != 0) return QOB_E_FAIL;
    g_moduleStarted = true;
  }
  return CCMCodec::Initialize(hostUnknown);
}

int32_t CCMQuorMPEG2IMXCodec::InternalQueryInterface(const Guid& iid, void** out) {
  if (out == nullptr) return QOB_E_INVALIDARG;
  if (iid == IID_ICodec) return HandOut<ICodec>(this, out);
  if (iid == IID_ICMDebug) return HandOut<ICMDebug>(this, out);
  return CQOBUnknown::InternalQueryInterface(iid, out);
}

// The value is ignored: any accepted call sets the attribute to 1.
uint32_t CCMQuorMPEG2IMXCodec::SetValue(const Guid& key, uint32_t /*value*/) {
  if (key != kAttrCodecA) return CM_ERR_ATTRIBUTE_NOT_FOUND;
  if (!EncodesOrDecodes()) return CM_ERR_INVALID_CODEC_OPERATION;
  attributeA = 1;
  return CM_ERR_NONE;
}

// An accepted value is dropped, and reading the attribute still gives kAttributeC.
uint32_t CCMQuorMPEG2IMXCodec::SetValue(const Guid& key, uint16_t /*value*/) {
  if (key != kAttrCodecC) return CM_ERR_ATTRIBUTE_NOT_FOUND;
  return EncodesOrDecodes() ? CM_ERR_NONE : CM_ERR_INVALID_CODEC_OPERATION;
}

uint32_t CCMQuorMPEG2IMXCodec::GetValue(const Guid& key, uint32_t* out) {
  if (out == nullptr) return CM_ERR_INVALID_PARAMETER;
  if (key != kAttrCodecA && key != kAttrCodecB) return CM_ERR_ATTRIBUTE_NOT_FOUND;
  if (!EncodesOrDecodes()) return CM_ERR_INVALID_CODEC_OPERATION;
  *out = key == kAttrCodecA ? attributeA : kAttributeB;
  return CM_ERR_NONE;
}

// Unlike the 32-bit attributes, these can be read whatever the codec operation is.
uint32_t CCMQuorMPEG2IMXCodec::GetValue(const Guid& key, uint16_t* out) {
  if (out == nullptr) return CM_ERR_INVALID_PARAMETER;
  if (key != kAttrCodecC && key != kAttrCodecD) return CM_ERR_ATTRIBUTE_NOT_FOUND;
  *out = key == kAttrCodecC ? kAttributeC : kAttributeD;
  return CM_ERR_NONE;
}

uint32_t CCMQuorMPEG2IMXCodec::GetLastError(uint32_t* code) {
  if (code == nullptr) return CM_ERR_INVALID_PARAMETER;
  // ConfigureCodec sets this flag only once the engine exists, so the flag also guards the pointer
  // used below.
  if (!configured) return CM_ERR_NOT_INITIALIZED;
  *code = static_cast<uint32_t>(engine->GetLastError());
  return CM_ERR_NONE;
}

// The caller's buffer must hold ICMDebug::kErrorTextSize characters.
uint32_t CCMQuorMPEG2IMXCodec::GetErrorText(int32_t code, char* text) {
  if (text == nullptr) return CM_ERR_INVALID_PARAMETER;
  if (!configured) return CM_ERR_NOT_INITIALIZED;
  engine->GetErrorText(code, text);
  return CM_ERR_NONE;
}

}  // namespace imx
