// The host's receivers of diagnostics. Formats are those of printf.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/object_interfaces.h"

namespace imx {

inline constexpr uint32_t kErrorLevel = 1;
inline constexpr uint32_t kWarningLevel = 2;

// Hears errors only.
class ICMErrorSink : public IQOBUnknown {
 public:
  static constexpr Guid kId = IID_ICMErrorSink;

  virtual int32_t Message(uint32_t level, const char* text) = 0;
  virtual void UnusedSlot4() {}
  virtual void UnusedSlot5() {}
  virtual void UnusedSlot6() {}
  virtual int32_t MessageV(uint32_t level, const char* format, va_list arguments) = 0;
};

// Hears every level.
class ICMDebugSink : public IQOBUnknown {
 public:
  static constexpr Guid kId = IID_ICMDebugSink;

  virtual int32_t Print(uint32_t level, const char* format, ...) = 0;
  virtual int32_t PrintV(uint32_t level, const char* format, va_list arguments) = 0;
};

}  // namespace imx
