/*
 * Connects a component to its host: Initialize fetches the sinks, and the message methods and Fail
 * then write to those that exist.
 */
#include "framework/hosted_component.h"

#include <cstdarg>

namespace imx {

int32_t CCMUnknown::Initialize(IQOBUnknown* hostUnknown) {
  const int32_t result = errorSink.QueryFrom(*hostUnknown);
  host = hostUnknown;
  // Reads the host member, so it must follow the assignment. It runs even if the error sink was
  // refused, and that result is still returned.
  CreateDebugSink();
  return result;
}

void CCMUnknown::CreateDebugSink() {
  CQOBPtr<IQOBComponentFactory> factory;
  if (host == nullptr || factory.QueryFrom(*host) != QOB_S_OK) return;
  // The result can be dropped, since the message methods test debugSink before each use.
  debugSink.CreateWith(*factory, CLSID_CMDebugSink);
}

CQOBPtr<IQOBComponentFactory> CCMUnknown::HostFactory() const {
  CQOBPtr<IQOBComponentFactory> factory;
  // Makes sure that a failed query comes back as an empty pointer.
  if (host != nullptr && factory.QueryFrom(*host) != QOB_S_OK) factory.Reset();
  return factory;
}

void CCMUnknown::Message(uint32_t level, const char* text) {
  if (errorSink && level == kErrorLevel) errorSink->Message(level, text);
  if (debugSink) debugSink->Print(level, text);
}

// Each sink consumes an argument list of its own.
void CCMUnknown::MessageV(uint32_t level, const char* format, ...) {
  va_list arguments;
  if (errorSink && level == kErrorLevel) {
    va_start(arguments, format);
    errorSink->MessageV(level, format, arguments);
    va_end(arguments);
  }
  if (debugSink) {
    va_start(arguments, format);
    debugSink->PrintV(level, format, arguments);
    va_end(arguments);
  }
}

uint32_t CCMUnknown::Fail(uint32_t result, const char* text) {
  Message(kErrorLevel, text);
  return result;
}

uint32_t CCMUnknown::SetInitialized() {
  initialised = true;
  return CM_ERR_NONE;
}

uint32_t CCMUnknown::ClearInitialized() {
  initialised = false;
  return CM_ERR_NONE;
}

}  // namespace imx
