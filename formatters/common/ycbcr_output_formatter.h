// The base of the formatters that write YCbCr blocks or lines into a YCbCr raster.
#pragma once

#include <cstdint>

#include "engines/colour_conversion.h"
#include "engines/output_formatter.h"
#include "engines/status.h"

namespace imx {

class CYCbCrOutputFormatter : public CDCTOutputFormatter {
 public:
  int32_t Init(const FormatterInfo_t& info) override {
    baseConversion.SetFormat(info);
    optConversion.SetFormat(info);
    return CDCTOutputFormatter::Init(info);
  }

  BaseColorConversion baseConversion;
  OptColorConversion optConversion;  // has the only block kernel, so portable writers use it too

 protected:
  // For a formatter whose every operation works on the caller's lines and blocks alone: there is
  // nothing to allocate, so nothing can fail.
  int32_t InitWithoutLineBuffers(const FormatterInfo_t& info) {
    baseConversion.SetFormat(info);
    optConversion.SetFormat(info);
    SetFormat(info);
    initialised = true;
    return status::kOk;
  }

  // For a formatter that has line buffers and never uses them: one that cannot be allocated harms
  // nothing.
  int32_t InitWithUnusedLineBuffers(const FormatterInfo_t& info) {
    CYCbCrOutputFormatter::Init(info);
    return status::kOk;
  }
};

}  // namespace imx
