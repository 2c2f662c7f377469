// The base of the resamplers, which rescale the rows of a planar YCbCr 4:2:2 picture horizontally
// by a fixed ratio.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "engines/aligned_buffer.h"
#include "engines/output_formatter.h"
#include "formatters/common/packer_call.h"
#include "resampler/filter_tables.h"

namespace imx {

// Each kind enlarges towards a raster, and reduces by the same ratio from planes to planes.
enum class ResamplerFilterKind_t : int32_t { k3To4 = 1, k2To3 = 2, k3To4Alias = 3, k1To4 = 4 };

// Every value but kLuma means a line of half the width.
enum class LineComponent : int32_t { kLuma = 1, kCr = 2, kCb = 3 };

// ResamplerParams_t::mode: a quality resampler writes a raster, not planes.
inline constexpr uint8_t kResampleToRaster = 1;

struct ResamplerParams_t {
  uint8_t mode = 0;
  int32_t width = 0;  // of the source
  int32_t height = 0;
  DF_Resolution_t resolution = DF_Resolution_t::kFull;  // draft tables exist for half and quarter

  // Of the destination.
  DF_ComponentType_t componentType = DF_ComponentType_t::kUChar;
  DF_ColorSpace_t colourSpace = DF_ColorSpace_t::kYCbCr601;
  int32_t rowPitch = 0;           // bytes; 0 = packed rows
  int32_t secondFieldOffset = 0;  // the gap in bytes between separately stored fields
  ResamplerFilterKind_t filterKind{};
  int32_t destWidth = 0;
  int32_t secondFieldRows = 0;  // stands for `height` where the SSE2 class finds the second field
  DF_BufferFieldOrder_t bufferFieldOrder{};

  // The portable draft filter makes `phases` outputs of `step` inputs, and divides each sum.
  int32_t phases = 0;
  int32_t step = 0;
  int32_t divisor = 0;

  int32_t fieldFlag = 1;     // not 0: the source rows alternate between the fields
  int32_t offsetBinary = 0;  // 1: the input of FilterLine10 is centred on 512, not on 0
  uint16_t draftTaps = 0;
};

struct ResampleRows_t {
  int32_t firstRow = 0;
  int32_t rowCount = 0;
  uint8_t* secondPlane = nullptr;  // the 2-bit plane, unless it starts the raster at `dest`
  uint8_t* dest = nullptr;         // the raster's row 0
};

// An operation gives status::kFailed for a null pointer, and status::kNotSupported when its set-up
// is missing, a size is out of range or a line filter or the formatter refuses a row. One that a
// class does not offer does nothing.
class CResampler : public ResamplerParams_t {
 public:
  using Table = QualityFilterDescriptor_t;
  struct TablePair {
    const Table* luma = nullptr;
    const Table* chroma = nullptr;
  };

  // The tables of a filter kind, for kinds 1 to 4. The fourfold kind has no draft table.
  struct KindTables {
    TablePair enlarging;
    TablePair reducing;
    std::span<const int16_t> draft;
  };
  static std::optional<KindTables> TablesOf(ResamplerFilterKind_t kind);

  virtual ~CResampler() = default;

  // Takes the parameters even if it refuses their filter kind. Tables that they do not choose stay.
  virtual uint32_t Init(const ResamplerParams_t& params);

  // `source` and `planes` hold a luma, a Cb and a Cr plane without gaps. The destination, planes
  // or raster, is looked at only once there are rows to write.
  virtual uint32_t Resample(void* /*source*/, int16_t* /*planes*/, CDCTOutputFormatter*,
                            const ResampleRows_t*) {
    return status::kOk;
  }

  // The line operations, described where they are offered.
  virtual uint32_t FilterLine(int16_t*, int32_t, int32_t, int32_t&, int32_t&, int32_t,
                              const uint8_t*&, uint8_t*&, int32_t, const int16_t*, int32_t,
                              int32_t&) {
    return status::kOk;
  }
  // clang-format off
  virtual uint32_t FilterLine10(int16_t*, int16_t*, LineComponent, const Table&,
                                ResamplerFilterKind_t) { return status::kOk; }
  virtual uint32_t FilterLine8(const uint8_t*, uint8_t*, LineComponent, const Table&,
                               ResamplerFilterKind_t) { return status::kOk; }
  virtual uint32_t FilterLineSigned10(int16_t*, int16_t*, LineComponent, const Table&,
                                      ResamplerFilterKind_t) { return status::kOk; }
  virtual uint32_t DownscaleLine3To2(const uint8_t*, uint8_t*,
                                     LineComponent) { return status::kOk; }
  virtual uint32_t FilterLine8Centred(const uint8_t*, uint8_t*, LineComponent, const Table&,
                                      ResamplerFilterKind_t) { return status::kOk; }
  virtual uint32_t FilterLine8Q11(const uint8_t*, uint8_t*, LineComponent,
                                  const Table&) { return status::kOk; }
  virtual uint32_t UpscaleLine4x(const uint8_t*, uint8_t*, LineComponent,
                                 const Table&) { return status::kOk; }
  virtual uint32_t DecimateLine2x(const uint8_t*, uint8_t*, LineComponent) { return status::kOk; }
  virtual uint32_t InterpolateLine2x(const uint8_t*, uint8_t*,
                                     LineComponent) { return status::kOk; }
  // clang-format on

  void FreeWorkBuffers();

  bool allocOk = true;  // the constructor got every work block
  bool initialised = false;

  CAlignedBuffer lumaLine;  // the three output lines of a draft resampler
  CAlignedBuffer cbLine;
  CAlignedBuffer crLine;
  CAlignedBuffer wideLines;   // those of a quality resampler, one after the other
  CAlignedBuffer paddedLine;  // an input line in words, with its ends repeated

  TablePair qualityTablesA;            // enlarging
  TablePair qualityTablesB;            // reducing
  const TablePair* tablesA = nullptr;  // the same two, once an Init has succeeded
  const TablePair* tablesB = nullptr;
  std::span<const int16_t> draftTable;

  uint8_t* destination = nullptr;  // of the latest Resample

 protected:
  CResampler();

  // Row `row` of three planes of `height` rows, the luma rows of `lumaWidth` samples.
  template <class Sample>
  PlanarLineBuffer RowOf(void* planes, int64_t lumaWidth, int64_t row) const {
    auto* luma = static_cast<Sample*>(planes);
    const int64_t half = lumaWidth / 2;
    Sample* cb = luma + height * lumaWidth + row * half;
    return {luma + row * lumaWidth, cb, cb + height * half};
  }

  bool LiesInSource(const ResampleRows_t& rows) const {
    return rows.firstRow >= 0 && int64_t{rows.firstRow} + rows.rowCount <= height;
  }

  // Of the destination raster.
  int32_t SamplesPerDestPixel() const {
    using enum DF_ColorSpace_t;
    return colourSpace == kYCbCr601 || colourSpace == kYCbCr709 ? 2 : 4;
  }
};

}  // namespace imx
