// A plain, sample-by-sample model of the YCbCr rasters that shares no code with the formatters.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "engines/records.h"
#include "tests/support/guarded_buffer.h"

namespace imx::test {

inline constexpr DF_ComponentType_t kYCbCrTypes[] = {
    DF_ComponentType_t::kUChar,      DF_ComponentType_t::k10Bit2_8, DF_ComponentType_t::kUShort10_6,
    DF_ComponentType_t::kUShort2_14, DF_ComponentType_t::kFloat,    DF_ComponentType_t::kV210};

enum Component { kLuma, kCb, kCr };

// A misaligned raster of exactly the size that `info` describes, with samples as 8-bit levels.
// Rows are numbered as stored; chroma is addressed by the x of either of its pixels.
class YCbCrRasterModel {
 public:
  YCbCrRasterModel(DF_ComponentType_t componentType, const FormatterInfo_t& info)
      : type(componentType),
        chromaFirst(info.componentOrder == DF_ColorComponentOrder_t::kUyvy || type == kV210),
        width(info.codedWidth / static_cast<int>(info.resolution)),
        rows(HasOneField(info.fieldOrder)
                 ? info.codedHeight / std::max(2, static_cast<int>(info.resolution))
                 : info.codedHeight),
        rowsPerArea(HasSeparateFields(info.fieldOrder) ? rows / 2 : rows),
        pitch(info.rowBytes != 0
                  ? info.rowBytes
                  : PackedRowBytes(info.colourSpace, info.componentOrder, type, width)),
        lowPitch(type == k10Bit2_8 ? pitch / 4 : 0),
        areaBytes(rowsPerArea * (pitch + lowPitch) + info.startOffset),
        buffer(rows / rowsPerArea * areaBytes - info.startOffset, 3) {}

  // What a formatter is told about the macroblock at (x, row).
  MacroblockParams_t At(size_t x, size_t row) const {
    MacroblockParams_t params;
    params.position = Address(row, 2 * x);
    params.secondPlane = LowAddress(row, 2 * x);
    params.inputBitPhase = params.outputBitPhase = 2 * x % 3 * 10;
    return params;
  }

  double Get(size_t row, size_t x, Component component) const {
    const size_t i = Index(x, component);
    const uint8_t* at = Address(row, i);
    const double span = component == kLuma ? 219 : 224, origin = component == kLuma ? 16 : 128;
    switch (type) {
      case kUChar: return *at;
      case k10Bit2_8: return *at + (*LowAddress(row, i) >> i % 4 * 2 & 3) / 4.0;
      case kUShort10_6: return Read<uint16_t>(at) / 256.0;
      case kUShort2_14: return origin + Read<int16_t>(at) / 16384.0 * span;
      case kFloat: return origin + Read<float>(at) * span;
      default: return (Read<uint32_t>(at) >> i % 3 * 10 & 1023) / 4.0;
    }
  }

  // The level is a multiple of 1/4, or whole for an 8-bit raster.
  void Set(size_t row, size_t x, Component component, double level) {
    const size_t i = Index(x, component);
    uint8_t* at = Address(row, i);
    const auto code = static_cast<uint32_t>(level * 4);
    const double unit = component == kLuma ? (level - 16) / 219 : (level - 128) / 224;
    switch (type) {
      case k10Bit2_8:
        Replace<uint8_t>(LowAddress(row, i), 3 << i % 4 * 2, code << i % 4 * 2);
        [[fallthrough]];
      case kUChar: return Write<uint8_t>(at, code / 4);
      case kUShort10_6: return Write<uint16_t>(at, code << 6);
      case kUShort2_14: return Write<int16_t>(at, std::lround(unit * 16384));
      case kFloat: return Write<float>(at, unit);
      default: return Replace<uint32_t>(at, 1023u << i % 3 * 10 | 3u << 30, code << i % 3 * 10);
    }
  }

  // Takes over one sample of an equal raster, bit for bit.
  void CopySample(const YCbCrRasterModel& from, size_t row, size_t x, Component component) {
    if (type == kV210 || type == k10Bit2_8) {
      return Set(row, x, component, from.Get(row, x, component));
    }
    const size_t i = Index(x, component);
    std::memcpy(Address(row, i), from.Address(row, i), BytesPerSample(type));
  }

 private:
  using enum DF_ComponentType_t;

  template <class T>
  static T Read(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  template <class T>
  static void Write(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
  }
  template <class T>
  static void Replace(uint8_t* at, T mask, T bits) {
    Write<T>(at, (Read<T>(at) & ~mask) | (bits & mask));
  }

  size_t Index(size_t x, Component component) const {
    if (component == kLuma) return 2 * x + chromaFirst;
    return x / 2 * 4 + (component == kCr ? 2 : 0) + !chromaFirst;
  }
  uint8_t* Area(size_t row) const { return buffer.Data() + row / rowsPerArea * areaBytes; }
  uint8_t* LowAddress(size_t row, size_t i) const {
    return Area(row) + row % rowsPerArea * lowPitch + (lowPitch ? i / 4 : 0);
  }
  uint8_t* Address(size_t row, size_t i) const {
    return Area(row) + rowsPerArea * lowPitch + row % rowsPerArea * pitch +
           (type == kV210 ? i / 3 * 4 : i * BytesPerSample(type));
  }

 public:
  const DF_ComponentType_t type;
  const bool chromaFirst;
  const size_t width;
  const size_t rows;
  const size_t rowsPerArea;  // an area is one stored field, or the whole picture
  const size_t pitch;
  const size_t lowPitch;
  const size_t areaBytes;
  const GuardedBuffer buffer;
};

// The stored row of a line of the frame at full size, or -1 where the raster does not hold it.
inline int StoredRow(const FormatterInfo_t& info, int line) {
  const int field = line % 2, half = info.codedHeight / 2;
  switch (static_cast<int>(info.fieldOrder)) {
    case 4:
    case 128: return field * half + line / 2;
    case 8:
    case 256: return (1 - field) * half + line / 2;
    case 16:
    case 512: return field == 0 ? line / 2 : -1;
    case 32:
    case 1024: return field == 1 ? line / 2 : -1;
    default: return line;
  }
}

}  // namespace imx::test
