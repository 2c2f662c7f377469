// The line filters of the quality resamplers: each is a way into the polyphase filter and a way
// out of it.
#include <algorithm>
#include <functional>
#include <optional>

#include "resampler/quality_poly_line.h"

namespace imx {
namespace {

constexpr int32_t kCentre8 = 128;
constexpr int32_t kCentre10 = 512;

constexpr int32_t LineLength(int32_t width, LineComponent component) {
  return component == LineComponent::kLuma ? width : width / 2;
}

// Of a 10-bit sample centred on 0.
constexpr int32_t Legal(int32_t sample) { return std::clamp(sample, -508, 507); }

// Drops `kBits` bits, halves going away from zero, to leave an 8-bit sample centred on 0.
template <int kBits>
constexpr int32_t RoundCentred(int32_t value) {
  constexpr int32_t kHalf = 1 << (kBits - 1);
  const int32_t rounded = value >= 0 ? (value + kHalf) >> kBits : -((kHalf - value) >> kBits);
  return std::clamp(rounded, -128, 127);
}

// The sums of 10-bit samples times Q11 coefficients as bytes: any byte, or only 1..254.
constexpr int32_t CentredByte(int32_t sum) { return RoundCentred<13>(sum) + kCentre8; }
constexpr int32_t LegalByte(int32_t sum) { return std::clamp(CentredByte(sum), 1, 254); }

constexpr int32_t CentredWord(int32_t byte) { return 4 * byte - kCentre10; }

// Writes no more than `room` outputs.
template <class Convert, class Finish>
uint32_t FilterBytes(const Polyphase& filter, const uint8_t* source, uint8_t* output,
                     int32_t length, Convert convert, Finish finish, int64_t room = INT64_MAX) {
  if (!source || !output) return status::kFailed;
  return filter.Run(
      length, [&](int64_t i) { return convert(source[i]); },
      [&](int64_t i, int32_t sum) {
        if (i < room) output[i] = finish(sum);
      });
}

}  // namespace

template <class Finish>
uint32_t CBaseQualityPolyLine::FilterWords(int16_t* source, int16_t* output,
                                           LineComponent component,
                                           const std::optional<Table>& table, int32_t centre,
                                           Finish finish) {
  if (!source || !output) return status::kFailed;
  if (!table) return status::kNotSupported;
  const int32_t length = LineLength(width, component);
  for (int32_t i = 0; i < length; ++i) source[i] = 4 * RoundCentred<2>(Legal(source[i] - centre));

  const int64_t room = destWidth > 0 ? LineLength(destWidth, component) : INT64_MAX;
  const Polyphase filter(*table, Dot(), &paddedLine);
  return filter.Run(
      length, [&](int64_t i) { return source[i]; },
      [&](int64_t i, int32_t sum) {
        if (i < room) output[i] = finish(sum);
      });
}

uint32_t CBaseQualityPolyLine::FilterLine10(int16_t* source, int16_t* output,
                                            LineComponent component, const Table& table,
                                            ResamplerFilterKind_t kind) {
  return FilterWords(
      source, output, component, TenBitTable(table, kind, &KindTables::enlarging, component),
      offsetBinary == 1 ? kCentre10 : 0, [](int32_t sum) { return 4 * LegalByte(sum); });
}

uint32_t CBaseQualityPolyLine::FilterLineSigned10(int16_t* source, int16_t* output,
                                                  LineComponent component, const Table& table,
                                                  ResamplerFilterKind_t kind) {
  return FilterWords(source, output, component,
                     TenBitTable(table, kind, &KindTables::reducing, component), 0,
                     [](int32_t sum) { return Legal(4 * RoundCentred<13>(sum)); });
}

// The fourfold tables are laid out for a zero-stuffed line, which these filters do not make. The
// output line was sized for `table`, so the carried phases must be as many as its own.
std::optional<CResampler::Table> COptQualityPolyLine::TenBitTable(const Table& table,
                                                                  ResamplerFilterKind_t kind,
                                                                  TablePair KindTables::*way,
                                                                  LineComponent component) const {
  const std::optional<KindTables> tables = TablesOf(kind);
  if (!tables || kind == ResamplerFilterKind_t::k1To4) return std::nullopt;
  const TablePair& pair = (*tables).*way;
  Table carried = component == LineComponent::kLuma ? *pair.luma : *pair.chroma;
  if (carried.phases != table.phases) return std::nullopt;
  carried.advance = table.advance;
  carried.edge = table.edge;
  return carried;
}

uint32_t CBaseQualityPolyLine::FilterLine8(const uint8_t* source, uint8_t* output,
                                           LineComponent component, const Table& table,
                                           ResamplerFilterKind_t /*kind*/) {
  return FilterBytes({table, Dot(), &paddedLine}, source, output, LineLength(width, component),
                     CentredWord, LegalByte);
}

// Kinds 1 and 3 carry the 3:4 taps and take only the edge of `table`, which must have the 3:4
// table's shape: the output line was sized for it. They filter two groups at a time, so a line
// gives the outputs of its whole pairs of groups alone.
uint32_t COptQualityPolyLine::FilterLine8(const uint8_t* source, uint8_t* output,
                                          LineComponent component, const Table& table,
                                          ResamplerFilterKind_t kind) {
  using enum ResamplerFilterKind_t;
  if (!source || !output) return status::kFailed;
  if (kind == k2To3) {
    return CBaseQualityPolyLine::FilterLine8(source, output, component, table, kind);
  }
  if (kind != k3To4 && kind != k3To4Alias) return status::kOk;

  Table carried = *TablesOf(kind)->enlarging.luma;
  if (table.phases != carried.phases || table.advance != carried.advance) {
    return status::kNotSupported;
  }
  carried.edge = table.edge;
  const int32_t length = LineLength(width, component);
  const int64_t pairs = length / (2 * carried.advance);
  return FilterBytes({carried, Dot(), &paddedLine}, source, output, length, CentredWord, LegalByte,
                     pairs * 2 * carried.phases);
}

uint32_t CBaseQualityPolyLine::FilterLine8Centred(const uint8_t* source, uint8_t* output,
                                                  LineComponent component, const Table& table,
                                                  ResamplerFilterKind_t /*kind*/) {
  return FilterBytes(
      {table, Dot(), &paddedLine}, source, output, LineLength(width, component),
      [](int32_t byte) { return Legal(CentredWord(byte)); }, CentredByte);
}

uint32_t CBaseQualityPolyLine::FilterLine8Q11(const uint8_t* source, uint8_t* output,
                                              LineComponent component, const Table& table) {
  return FilterBytes({table, Dot(), &paddedLine}, source, output, LineLength(width, component),
                     std::identity{}, RoundToByte<11>);
}

uint32_t CBaseQualityPolyLine::UpscaleLine4x(const uint8_t* source, uint8_t* output,
                                             LineComponent component, const Table& table) {
  CAlignedBuffer window;
  return UpscaleStuffed(source, output, component, table, &window);
}

uint32_t COptQualityPolyLine::UpscaleLine4x(const uint8_t* source, uint8_t* output,
                                            LineComponent component, const Table& table) {
  return UpscaleStuffed(source, output, component, table, nullptr);
}

uint32_t CBaseQualityPolyLine::UpscaleStuffed(const uint8_t* source, uint8_t* output,
                                              LineComponent component, const Table& table,
                                              CAlignedBuffer* window) const {
  if (!source || !output) return status::kFailed;
  const int64_t length = LineLength(width, component);
  const int64_t stride = table.advance + int64_t{3};
  Polyphase filter(table, Dot());
  if (window && !filter.PadIn(*window, length, stride)) return status::kNotSupported;

  // Three zeros follow each sample. Each copy before the line has three more in front of it.
  const int64_t lead = int64_t{7} * table.edge;
  const auto stuffed = [&](int64_t i) {
    if (i < lead) return i % 7 == 3 ? source[0] : 0;
    return (i - lead) % 4 == 0 ? source[std::min((i - lead) / 4, length - 1)] : 0;
  };
  return filter.RunPadded(length, stride, stuffed,
                          [&](int64_t i, int32_t sum) { output[i] = RoundToByte<9>(sum); });
}

uint32_t CBaseQualityPolyLine::DecimateLine2x(const uint8_t* source, uint8_t* output,
                                              LineComponent component) {
  return FilterBytes({Decimate2xTable, Dot()}, source, output, LineLength(width, component),
                     std::identity{}, RoundToByte<11>);
}

uint32_t CBaseQualityPolyLine::InterpolateLine2x(const uint8_t* source, uint8_t* output,
                                                 LineComponent component) {
  return FilterBytes({Interpolate2xTable, Dot()}, source, output, LineLength(width, component),
                     std::identity{}, RoundToByte<10>);
}

}  // namespace imx
