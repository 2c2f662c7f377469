// One call of a YCbCr line packer on its way from the arguments to the raster.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formatters/common/row_placement.h"
#include "formatters/common/row_plan.h"
#include "formatters/common/ycbcr_packer.h"

namespace imx {

class YCbCrPacking {
 public:
  // Samples of `sampleBytes` bytes.
  YCbCrPacking(const CDCTOutputFormatter& format, const PlanarCall& call, const LinePacker& rules,
               size_t sampleBytes);
  YCbCrPacking(const CDCTOutputFormatter& format, const SemiPlanarCall& call,
               const LinePacker& rules);

  // Takes up the formatter's resolution; false if the packer cannot serve it.
  bool Reduce();
  bool RefusesWidth() const;

  // The raster's, in bytes.
  size_t Pitch() const;
  RowPlacement SteppedRows() const { return RowPlacement::Stepped(Pitch(), params.lineStep); }

  // Calls prepare(RowPixels&) before each row is stored.
  template <class Prepare>
  int32_t Run(const RowPlan& plan, const RowPlacement& placement, Prepare prepare) const {
    for (uint32_t row = 0; row < plan.count; ++row) {
      RowPixels rowPixels = pixels;
      rowPixels.lines = plan[row];
      prepare(rowPixels);
      Store(rowPixels, placement, row);
    }
    return status::kOk;
  }
  int32_t Run(const RowPlan& plan, const RowPlacement& placement) const {
    return Run(plan, placement, [](RowPixels& /*pixels*/) {});
  }

  int32_t refusal = status::kOk;  // of a formatter that is not set up, or of a null pointer
  MacroblockParams_t params;      // the defaults where the call has no record
  RowPixels pixels;               // what all rows have in common
  TargetRow origin;

 private:
  template <class Lines>
  YCbCrPacking(const CDCTOutputFormatter& format, const PackerCall<Lines>& call,
               const LinePacker& rules, const SourcePlanes& planes);

  void Store(const RowPixels& rowPixels, const RowPlacement& placement, uint32_t row) const;

  const CDCTOutputFormatter& formatter;
  const LinePacker& packer;
};

}  // namespace imx
