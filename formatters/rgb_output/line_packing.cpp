/*
 * Turns a call to pack lines into one kernel call for each output row. Each entry function builds
 * a Packing, which gathers the settings and notes a refusal, then checks width and source format,
 * picks a line layout and a row placement, and ends in Run. Run finds the luma and chroma lines of
 * a row through ChromaRows and its place through RowPlacement, and gives the kernel plain
 * pointers. The checks have a fixed order, so a call that breaks several rules reports the first
 * one met; a component order without offsets comes last, in Run.
 */
#include "formatters/rgb_output/line_packing.h"

#include "formatters/common/chroma_rows.h"
#include "formatters/common/row_placement.h"

namespace imx {
namespace {

using enum DF_ChromaSubSampling_t;

// Planes and their line pitches in bytes.
struct SourcePlanes {
  const uint8_t* luma;
  const uint8_t* cb;
  const uint8_t* cr;
  ptrdiff_t lumaPitch;
  ptrdiff_t chromaPitch;
};

const uint8_t* Bytes(const void* plane) { return static_cast<const uint8_t*>(plane); }

// The row written n-th. Interlaced 4:2:0 rows go first those that own a chroma line, then those
// between two, but a top row that takes its line alone comes first of all. Only rows that fall on
// one another, as with a lineStep of 0, show the order.
uint32_t RowWritten(const ChromaRows& rows, uint32_t n) {
  // With 8 rows and no phase the order is 0 2 4 6, then 1 3 5 7. With a phase and a top edge it is
  // 0, then 1 3 5 7, then 2 4 6: top moves the last group past row 0, which is already written. An
  // even count makes each row come up exactly once.
  if (rows.layout != LineLayout::kInterlaced420) return n;
  const uint32_t top = rows.chromaPhase && rows.topEdge ? 1 : 0;
  if (n < top) return 0;
  const uint32_t owners = rows.count / 2;
  const uint32_t parity = rows.chromaPhase ? 1 : 0;
  const uint32_t m = n - top;
  return m < owners ? 2 * m + parity : 2 * (m - owners + top) + 1 - parity;
}

// Lines lie back to back, so the pitches follow from the width: 720 samples of 2 bytes give 1440
// bytes of luma and 720 bytes for each chroma line.
SourcePlanes PlanesOf(const PlanarLineBuffer& lines, ptrdiff_t width, ptrdiff_t sampleBytes) {
  return {Bytes(lines.luma), Bytes(lines.cb), Bytes(lines.cr), width * sampleBytes,
          width / 2 * sampleBytes};
}

// One call on its way from the arguments to the rows.
class Packing {
 public:
  // The record is copied, or value-initialised when the caller has none, so that SteppedRows can
  // read it without a test. Callers must look at refusal first, since a refused Packing may hold
  // null pointers.
  template <class Lines>
  Packing(const CDCTOutputFormatter& formatter, const PackerCall<Lines>& call,
          const RowPacker& packer)
      : kernel(packer.kernel),
        width(formatter.codedWidth),
        pitch(formatter.OutputPitch(width * packer.pixelBytes)),
        matrix(YCbCrToRgbMatrixTable[formatter.UsesBt601()]),
        params(call.params != nullptr ? *call.params : MacroblockParams_t{}),
        destination(static_cast<uint8_t*>(call.destination)),
        offsets(OffsetsWithAlpha(formatter.componentOrder)) {
    // An order that still has no offsets is not refused here; Run reports it, after the caller's
    // own checks.
    if (!offsets) offsets = packer.otherOrders;
    if (!formatter.initialised) {
      refusal = status::kNotInitialised;
    } else if (!call.lines.IsComplete() || destination == nullptr) {
      refusal = status::kNullPointer;
    }
  }

  RowPlacement SteppedRows() const { return RowPlacement::Stepped(pitch, params.lineStep); }

  // An odd last pixel would need a chroma sample that the lines do not hold.
  bool HasOddWidth() const { return width % 2 != 0; }

  int32_t Run(const SourcePlanes& planes, const ChromaRows& rows,
              const RowPlacement& placement) const {
    if (!offsets) return status::kNotSupported;
    for (uint32_t n = 0; n < rows.count; ++n) {
      // Sources and destination both go by row, not by n, so the order of writing changes only
      // which row wins where rows overlap.
      const uint32_t row = ownersFirst ? RowWritten(rows, n) : n;
      const RowSources sources = SourcesOf(rows, row);
      // Inside the picture progressive chroma can start at line -1, so this offset has to be
      // signed.
      const ptrdiff_t above = sources.chromaAbove * planes.chromaPitch;
      const ptrdiff_t below = sources.chromaBelow * planes.chromaPitch;
      kernel({.width = width,
              .offsets = *offsets,
              .matrix = matrix,
              .destination = destination + placement.Offset(row),
              .luma = planes.luma + sources.luma * planes.lumaPitch,
              .cb = {planes.cb + above, planes.cb + below},
              .cr = {planes.cr + above, planes.cr + below}});
    }
    return status::kOk;
  }

  int32_t refusal = status::kOk;
  RowKernel kernel;
  uint32_t width;
  size_t pitch;  // of the raster, in bytes
  YCbCrToRgbMatrix matrix;
  MacroblockParams_t params;
  bool lastRowTakesOwnChroma = false;
  bool ownersFirst = false;  // see RowWritten

 private:
  // At the top edge progressive chroma has no line -1 to take a mean with.
  RowSources SourcesOf(const ChromaRows& rows, uint32_t row) const {
    const RowSources sources = rows[row];
    if (rows.layout != LineLayout::kProgressive420) return sources;
    const bool top = rows.topEdge && row == 0;
    const bool bottom = rows.bottomEdge && row + 1 == rows.count;
    return top || (bottom && lastRowTakesOwnChroma) ? RowSources{sources.luma, row, row} : sources;
  }

  uint8_t* destination;
  std::optional<ComponentOffsets> offsets;
};

}  // namespace

int32_t PackConsecutiveLines(const CDCTOutputFormatter& formatter, const PlanarCall& call,
                             const RowPacker& packer) {
  const Packing packing(formatter, call, packer);
  if (packing.refusal != status::kOk) return packing.refusal;
  if (packing.HasOddWidth()) return status::kOddCount;
  return packing.Run(PlanesOf(call.lines, packing.width, 1),
                     {LineLayout::kConsecutive422, call.NumberedRows()},
                     RowPlacement::Stepped(packing.pitch));
}

int32_t PackFieldLines(const CDCTOutputFormatter& formatter, const PlanarCall& call,
                       const RowPacker& packer, const FieldLineRules& rules) {
  Packing packing(formatter, call, packer);
  if (packing.refusal != status::kOk) return packing.refusal;
  if (packing.HasOddWidth()) return status::kOddCount;
  SourcePlanes planes = PlanesOf(call.lines, packing.width, 1);

  if (formatter.sourceFormat == k422) {
    // A caller without a record passes the lines themselves, not their planes.
    const uint32_t count = call.NumberedRows();
    const bool moved = call.params != nullptr && count != 0;
    // Lines of one field are two plane lines apart. With first 8 and width 720, luma moves 16
    // lines or 11520 bytes, and each chroma plane 16 lines of 360 bytes, as 4:2:2 has a chroma
    // line for each luma line.
    const ptrdiff_t skipped = moved ? 2 * ptrdiff_t{call.first} : 0;
    planes.luma += skipped * planes.lumaPitch;
    planes.cb += skipped * planes.chromaPitch;
    planes.cr += skipped * planes.chromaPitch;
    return packing.Run(planes, {LineLayout::kField422, count}, packing.SteppedRows());
  }
  if (formatter.sourceFormat != k420 && !rules.otherSourcesAre420) return packer.otherSources;
  // Only 4:2:0 needs a record, because the layout is read from it.
  if (call.params == nullptr) return status::kNullPointer;
  packing.lastRowTakesOwnChroma = rules.lastRowTakesOwnChroma;
  return packing.Run(planes, {Layout420(*call.params), call.count, *call.params},
                     packing.SteppedRows());
}

int32_t PackTenBitLines(CDCTOutputFormatter& formatter, const PlanarCall& call,
                        const RowPacker& packer, RowKernel kernel420) {
  Packing packing(formatter, call, packer);
  if (packing.refusal != status::kOk) return packing.refusal;
  // Stored ahead of the checks below, so a call refused for its field order, width or source
  // format still leaves the new pitch behind.
  formatter.rowPitch = packing.pitch;
  // 4:2:0 rows are not placed by this, yet an unknown field order refuses them too.
  const auto placement = RowPlacement::InRaster(formatter, packing.pitch, call.first, call.count);
  if (!placement.IsKnown()) return status::kUnsupportedFieldOrder;
  if (packing.HasOddWidth()) return status::kOddCount;
  const SourcePlanes planes = PlanesOf(call.lines, packing.width, sizeof(uint16_t));

  if (formatter.sourceFormat == k422) {
    return packing.Run(planes, {LineLayout::kConsecutive422, call.count}, placement);
  }
  if (formatter.sourceFormat != k420) return packer.otherSources;
  if (call.params == nullptr) return status::kNullPointer;
  // The constructor took the 4:2:2 kernel, so it has to be replaced before Run.
  packing.kernel = kernel420;
  return packing.Run(planes, {LineLayout::kInterlaced420, call.count, *call.params},
                     packing.SteppedRows());
}

int32_t PackSemiPlanarFieldLines(const CDCTOutputFormatter& formatter, const SemiPlanarCall& call,
                                 const RowPacker& packer, const SemiPlanarRules& rules) {
  Packing packing(formatter, call, packer);
  if (packing.refusal != status::kOk) return packing.refusal;
  const auto& sets = rules.q13 ? YCbCrToRgbSetTableQ13 : YCbCrToRgbSetTableQ16;
  // The set number indexes the table, so its range is checked first. The matrix found replaces the
  // one the constructor chose by UsesBt601.
  if (formatter.rgbMatrixSet >= sets.size()) return status::kNotSupported;
  packing.matrix = sets[formatter.rgbMatrixSet];

  if (packing.HasOddWidth()) return status::kOddCount;
  const uint8_t* chroma = Bytes(call.lines.chroma);
  // Cb and Cr bytes alternate, so a chroma line holds width / 2 pairs and is as long as a luma
  // line.
  const SourcePlanes planes{Bytes(call.lines.luma), chroma, chroma + 1, packing.width,
                            packing.width};

  if (formatter.sourceFormat == k422) {
    return packing.Run(planes, {LineLayout::kField422, call.count}, packing.SteppedRows());
  }
  if (formatter.sourceFormat != k420) return packer.otherSources;
  if (call.params == nullptr) return status::kNullPointer;
  ChromaRows rows(Layout420(*call.params), call.count, *call.params);
  if (rules.closedEdges) {
    // Not so the top of progressive chroma, which begins one line above the pointer.
    rows.topEdge |= rows.layout == LineLayout::kInterlaced420;
    rows.bottomEdge = true;
  }
  // This matters to interlaced 4:2:0 alone; for other layouts RowWritten returns n unchanged.
  packing.ownersFirst = !rules.topToBottom;
  return packing.Run(planes, rows, packing.SteppedRows());
}

}  // namespace imx
