// The quality resamplers: long filters that enlarge 10-bit rows into a raster, through a formatter
// of a _10BitIn class, or reduce them into planes of signed words.
#pragma once

#include <optional>

#include "resampler/polyphase.h"
#include "resampler/resampler.h"

namespace imx {

// A line filter takes `width` samples of luma or half as many of chroma, and gives the outputs of
// every group that they begin. Those of this class go by their table, whatever the filter kind.
class CBaseQualityPolyLine : public CResampler {
 public:
  // Overwrites the source rows, as the two 10-bit filters do.
  uint32_t Resample(void* source, int16_t* planes, CDCTOutputFormatter* formatter,
                    const ResampleRows_t* rows) override;

  // These two work at 8-bit precision, and leave the source centred on 0 and rounded to multiples
  // of 4. They stop at the end of a line of `destWidth` pixels, if that is set. The first gives
  // 4..1016, the second -508..507.
  uint32_t FilterLine10(int16_t* source, int16_t* output, LineComponent component,
                        const Table& table, ResamplerFilterKind_t kind) override;
  uint32_t FilterLineSigned10(int16_t* source, int16_t* output, LineComponent component,
                              const Table& table, ResamplerFilterKind_t kind) override;

  // These two round symmetrically about 128. The first limits its outputs to 1..254, the second
  // limits its inputs to the legal 10-bit range.
  uint32_t FilterLine8(const uint8_t* source, uint8_t* output, LineComponent component,
                       const Table& table, ResamplerFilterKind_t kind) override;
  uint32_t FilterLine8Centred(const uint8_t* source, uint8_t* output, LineComponent component,
                              const Table& table, ResamplerFilterKind_t kind) override;

  uint32_t FilterLine8Q11(const uint8_t* source, uint8_t* output, LineComponent component,
                          const Table& table) override;

  // These three use no work block, so several threads may run them on one object at once. This
  // UpscaleLine4x pads its line in a window that it takes from the heap at every call.
  uint32_t UpscaleLine4x(const uint8_t* source, uint8_t* output, LineComponent component,
                         const Table& table) override;
  uint32_t DecimateLine2x(const uint8_t* source, uint8_t* output, LineComponent component) override;
  uint32_t InterpolateLine2x(const uint8_t* source, uint8_t* output,
                             LineComponent component) override;

 protected:
  // What the two classes differ in.
  virtual DotProduct Dot() const { return DotProductPortable; }
  virtual bool HasGivenPitch() const { return rowPitch != 0; }
  virtual int32_t FrameRows() const { return height; }
  // The table that the 10-bit filters walk for a call with `table` and `kind`, enlarging or
  // reducing by `way`. None where the class does not filter the kind: the filter then gives
  // status::kNotSupported.
  virtual std::optional<Table> TenBitTable(const Table& table, ResamplerFilterKind_t /*kind*/,
                                           TablePair KindTables::* /*way*/,
                                           LineComponent /*component*/) const {
    return table;
  }

  // Stuffs the line with zeros in `window`, or without a padded copy where that is null.
  uint32_t UpscaleStuffed(const uint8_t* source, uint8_t* output, LineComponent component,
                          const Table& table, CAlignedBuffer* window) const;

 private:
  bool CanFilter(const TablePair* tables, const ResampleRows_t& rows) const;
  uint32_t ResampleToPlanes(void* source, int16_t* planes, const ResampleRows_t& rows);
  uint32_t ResampleToRaster(void* source, CDCTOutputFormatter& formatter,
                            const ResampleRows_t& rows);
  uint32_t FilterRow(decltype(&CResampler::FilterLine10) filter, const TablePair& tables,
                     const PlanarLineBuffer& source, const PlanarLineBuffer& output);

  int64_t RasterPitch() const;
  uint8_t* PlaceRow(const ResampleRows_t& rows, int32_t row, MacroblockParams_t& record) const;

  template <class Finish>
  uint32_t FilterWords(int16_t* source, int16_t* output, LineComponent component,
                       const std::optional<Table>& table, int32_t centre, Finish finish);
};

class COptQualityPolyLine : public CBaseQualityPolyLine {
 public:
  // Kinds 1 and 3 enlarge by 3:4 whatever taps `table` holds, and leave the lines of a table of
  // another shape as they are; kind 2 goes by the table; the other kinds write nothing.
  uint32_t FilterLine8(const uint8_t* source, uint8_t* output, LineComponent component,
                       const Table& table, ResamplerFilterKind_t kind) override;

  // Takes no window.
  uint32_t UpscaleLine4x(const uint8_t* source, uint8_t* output, LineComponent component,
                         const Table& table) override;

 protected:
  DotProduct Dot() const override { return DotProductSse2; }
  bool HasGivenPitch() const override { return rowPitch > 0; }
  int32_t FrameRows() const override {
    return secondFieldOffset <= 0 && secondFieldRows != 0 ? secondFieldRows : height;
  }
  // The 10-bit filters of this class carry the coefficients of kinds 1 to 3, whatever `table`
  // holds: they take only its advance and its edge. They filter no other kind, nor a table whose
  // phase count is not the kind's, and leave both lines of such a call as they are.
  std::optional<Table> TenBitTable(const Table& table, ResamplerFilterKind_t kind,
                                   TablePair KindTables::*way,
                                   LineComponent component) const override;
};

}  // namespace imx
