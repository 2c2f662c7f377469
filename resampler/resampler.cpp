#include "resampler/resampler.h"

namespace imx {
namespace {

// The output lines have room for 1,920 pixels and a few more.
constexpr size_t kLumaLineBytes = 1968;
constexpr size_t kChromaLineBytes = 1008;
constexpr size_t kWideLinesBytes = 7776;
constexpr size_t kPaddedLineBytes = 115202;

}  // namespace

CResampler::CResampler() {
  allocOk &= lumaLine.Allocate(kLumaLineBytes);
  allocOk &= cbLine.Allocate(kChromaLineBytes);
  allocOk &= crLine.Allocate(kChromaLineBytes);
  allocOk &= wideLines.Allocate(kWideLinesBytes);
  allocOk &= paddedLine.Allocate(kPaddedLineBytes);
}

void CResampler::FreeWorkBuffers() {
  for (CAlignedBuffer* block : {&paddedLine, &lumaLine, &cbLine, &crLine, &wideLines}) {
    block->Release();
  }
}

uint32_t CResampler::Init(const ResamplerParams_t& params) {
  initialised = true;
  static_cast<ResamplerParams_t&>(*this) = params;

  const bool draft =
      resolution == DF_Resolution_t::kHalf || resolution == DF_Resolution_t::kQuarter;
  switch (filterKind) {
    using enum ResamplerFilterKind_t;
    case k3To4:
    case k3To4Alias:
      qualityTablesA = {&QualityFilter3To4Table, &QualityFilter3To4Table};
      qualityTablesB = {&QualityFilter4To3Table, &QualityFilter4To3Table};
      if (draft) draftTable = DraftFilter4PhaseTable;
      break;
    case k2To3:
      qualityTablesA = {&QualityFilter2To3LumaTable, &QualityFilter2To3ChromaTable};
      qualityTablesB = {&QualityFilter3To2LumaTable, &QualityFilter3To2ChromaTable};
      if (draft) draftTable = DraftFilter3PhaseTable;
      break;
    case k1To4:
      qualityTablesA = {&QualityFilter1To4Table, &QualityFilter1To4Table};
      qualityTablesB = {&QualityFilter4To1Table, &QualityFilter4To1Table};
      break;
    default: return status::kNotSupported;
  }
  tablesA = &qualityTablesA;
  tablesB = &qualityTablesB;
  return status::kOk;
}

}  // namespace imx
