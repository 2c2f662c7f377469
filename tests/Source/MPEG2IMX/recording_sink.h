// A debug sink that keeps the decoder's warnings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_sinks.h"

namespace imx::test {

// Keeps each message as its level and its unexpanded format string, so that a test can compare
// warnings without their arguments.
class RecordingSink final : public ICMDebugSink {
 public:
  int32_t QueryInterface(const Guid&, void**) override { return QOB_E_NOINTERFACE; }
  // The count is fixed and nothing here deletes the sink, so whoever created it keeps ownership.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

  int32_t Print(uint32_t level, const char* format, ...) override {
    va_list arguments;
    va_start(arguments, format);
    PrintV(level, format, arguments);
    va_end(arguments);
    return 0;
  }
  int32_t PrintV(uint32_t level, const char* format, va_list arguments) override {
    heard.push_back(std::to_string(level) + format);
    // The arguments have to be read in the order and with the types of the message: a path, then a
    // positive integer.
    EXPECT_STREQ(va_arg(arguments, const char*), R"(..\..\Source\MPEG2IMX\MPEG2IMXDecoder)");
    EXPECT_GT(va_arg(arguments, int), 0);
    return 0;
  }

  std::vector<std::string> heard;  // level and format
};

}  // namespace imx::test
