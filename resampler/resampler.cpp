/*
 * Sets up what the resamplers share: work blocks taken at construction, and filter tables chosen
 * by Init. A refused block shows only in `allocOk`. Init stores the parameters, looks up their
 * kind with TablesOf, and points `tablesA` and `tablesB` at this object's own copies; until an
 * Init succeeds they are null.
 */
#include "resampler/resampler.h"

namespace imx {
namespace {

// The output lines have room for 1,920 pixels and a few more.
constexpr size_t kLumaLineBytes = 1968;
constexpr size_t kChromaLineBytes = 1008;
// Luma and two half-width chroma lines of words take 4 bytes per destination pixel, so 7776 bytes
// hold at most 1,944 pixels.
constexpr size_t kWideLinesBytes = 7776;
constexpr size_t kPaddedLineBytes = 115202;

}  // namespace

CResampler::CResampler() {
  // `&=` still tries every block after a failure, and no later success hides it.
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

std::optional<CResampler::KindTables> CResampler::TablesOf(ResamplerFilterKind_t kind) {
  switch (kind) {
    using enum ResamplerFilterKind_t;
    case k3To4:
    case k3To4Alias:
      return KindTables{{&QualityFilter3To4Table, &QualityFilter3To4Table},
                        {&QualityFilter4To3Table, &QualityFilter4To3Table},
                        DraftFilter4PhaseTable};
    case k2To3:
      return KindTables{{&QualityFilter2To3LumaTable, &QualityFilter2To3ChromaTable},
                        {&QualityFilter3To2LumaTable, &QualityFilter3To2ChromaTable},
                        DraftFilter3PhaseTable};
    case k1To4:
      return KindTables{{&QualityFilter1To4Table, &QualityFilter1To4Table},
                        {&QualityFilter4To1Table, &QualityFilter4To1Table},
                        {}};
    default: return std::nullopt;
  }
}

uint32_t CResampler::Init(const ResamplerParams_t& params) {
  initialised = true;
  static_cast<ResamplerParams_t&>(*this) = params;

  const std::optional<KindTables> tables = TablesOf(filterKind);
  // The new parameters are already stored here, beside the tables of any earlier successful Init.
  if (!tables) return status::kNotSupported;
  qualityTablesA = tables->enlarging;
  qualityTablesB = tables->reducing;
  const bool draft =
      resolution == DF_Resolution_t::kHalf || resolution == DF_Resolution_t::kQuarter;
  // An empty span, as the fourfold kind has, leaves `draftTable` as it was.
  if (draft && !tables->draft.empty()) draftTable = tables->draft;
  tablesA = &qualityTablesA;
  tablesB = &qualityTablesB;
  return status::kOk;
}

}  // namespace imx
