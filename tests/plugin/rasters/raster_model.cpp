/*
 * Models what a raster should hold, from a reference picture in BT.601 UYVY and in floating-point
 * 8-bit video levels. Paint and Compare both take the expected colour of a pixel from ColourAt and
 * reach the stored samples through CodedRaster, one writing them and the other reading them back.
 * LinesOf works out which frame line belongs in each row, and Arrange follows such a list to copy
 * lines out of a coded raster, with BlackLine filling the rows that have none.
 */
#include "tests/plugin/rasters/raster_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/support/formatter_info.h"
#include "tests/support/ycbcr_raster_model.h"

namespace imx::test {
namespace {

using enum CodecOperation_t;
using enum DF_ColorSpace_t;
using enum DF_ComponentType_t;

constexpr size_t kWidth = 720;
constexpr size_t kUyvyRowBytes = 2 * kWidth;

// Y, Cb and Cr, or R, G and B, as 8-bit video levels.
struct Colour {
  double a, b, c;
};

// Luma spans 219 steps and chroma 224, hence the 219 / 224. The results stay video levels: with
// both chroma at 128, a luma of 16 gives red, green and blue of 16. Green is what remains of the
// luma equation once red and blue are known.
Colour RgbOf(Colour bt601) {
  const double red = bt601.a + (bt601.c - 128) * (2 * (1 - 0.299) * 219 / 224);
  const double blue = bt601.a + (bt601.b - 128) * (2 * (1 - 0.114) * 219 / 224);
  return {red, (bt601.a - 0.299 * red - 0.114 * blue) / 0.587, blue};
}

Colour Bt709Of(Colour rgb) {
  const double luma = 0.2126 * rgb.a + 0.7152 * rgb.b + 0.0722 * rgb.c;
  return {luma, 128 + (rgb.c - luma) / (2 * (1 - 0.0722) * 219 / 224),
          128 + (rgb.a - luma) / (2 * (1 - 0.2126) * 219 / 224)};
}

size_t Divisor(const RasterFormat_t& raster) { return static_cast<size_t>(raster.resolution); }

// Reduced luma is the mean of the samples that it stands for, all in one field. Reduced chroma is
// the first of them.
Colour Bt601At(const uint8_t* uyvy, size_t line, size_t x, size_t divisor) {
  const size_t lines = (divisor + 1) / 2;
  const uint8_t* row = uyvy + (line / 2 * lines * 2 + line % 2) * kUyvyRowBytes;
  int luma = 0;
  for (size_t i = 0; i < lines; ++i) {
    for (size_t j = 0; j < divisor; ++j)
      luma += row[2 * i * kUyvyRowBytes + 2 * (x * divisor + j) + 1];
  }
  const uint8_t* pair = row + x / 2 * divisor * 4;
  return {1.0 * luma / (lines * divisor), 1.0 * pair[0], 1.0 * pair[2]};
}

Colour ColourAt(const RasterFormat_t& pixels, const uint8_t* uyvy, size_t line, size_t x) {
  const Colour own = Bt601At(uyvy, line, x, Divisor(pixels));
  if (pixels.colorSpace == kYCbCr601) return own;
  if (pixels.colorSpace == kYCbCr709) return Bt709Of(RgbOf(own));
  // An odd pixel lies between two chroma samples, but none reaches into the next macroblock.
  if (x % 2 == 0 || x % 16 == 15) return RgbOf(own);
  // Only RGB gets here, and it is read at full size. The x % 16 test above also keeps x + 1 inside
  // the row, since 719 % 16 is 15.
  const Colour next = Bt601At(uyvy, line, x + 1, 1);
  return RgbOf({own.a, (own.b + next.b) / 2, (own.c + next.c) / 2});
}

// A component is (level - origin) x gain.
struct RgbScale {
  double origin;
  double gain;
  int32_t opaque;
};

// A gain of 257 repeats the byte, so 255 becomes 0xFFFF, while 256 leaves the low byte clear. The
// last case depends on the direction: the encoder's raster has 64 codes to a level, counted from
// level 0, and a decoded one has level 16 at code 0 and 235 at 16384.
RgbScale ScaleOf(DF_ComponentType_t type, CodecOperation_t mode) {
  if (type == kUChar) return {0, 1, 0xFF};
  if (type == kUShort10_6) return {0, 256, 0xFFFF};
  if (type == kShort) return {0, 257, 0xFFFF};
  return mode == kEncode ? RgbScale{0, 64, 16384} : RgbScale{16, 16384.0 / 219, 16384};
}

class CodedRaster {
 public:
  CodedRaster(const RasterFormat_t& pixels, size_t lineCount, CodecOperation_t mode)
      : width(kWidth / Divisor(pixels)),
        lines(lineCount),
        rgb(pixels.colorSpace == kRgb),
        alphaFirst(pixels.colorComponentOrder == DF_ColorComponentOrder_t::kArgb),
        scale(ScaleOf(pixels.componentType, mode)),
        model(pixels.componentType, InfoOf(pixels)) {}

  std::span<uint8_t> Memory() const { return model.buffer.Bytes(); }

  // A pixel that is not opaque has no colour.
  Colour Get(size_t line, size_t x) const {
    if (!rgb) return {model.Get(line, x, kLuma), model.Get(line, x, kCb), model.Get(line, x, kCr)};
    const auto code = [&](int component) -> int32_t {
      const uint8_t* at = Address(line, x, component);
      if (model.type == kUChar) return *at;
      // Words are little-endian. The signed top byte lets a 2.14 code go below zero, for levels
      // under 16: bytes FF FF read as -1.
      return (model.type == kUShort2_14 ? static_cast<int8_t>(at[1]) : at[1]) * 256 + at[0];
    };
    const auto level = [&](int component) { return scale.origin + code(component) / scale.gain; };
    // Compare limits the -99 to 1, so a pixel that is not opaque counts as 15 steps off in each
    // component where 16 was wanted.
    return code(0) == scale.opaque ? Colour{level(1), level(2), level(3)} : Colour{-99, -99, -99};
  }

  void Set(size_t line, size_t x, Colour colour) {
    if (!rgb) {
      model.Set(line, x, kLuma, colour.a);
      // Each pair of pixels stores Cb from the even one and Cr from the odd. That holds after
      // Bt709Of too, because the chroma it gives does not depend on the pixel's luma.
      return x % 2 == 0 ? model.Set(line, x, kCb, colour.b) : model.Set(line, x, kCr, colour.c);
    }
    const auto code = [&](double level) {
      return static_cast<int32_t>((level - scale.origin) * scale.gain + 0.5);
    };
    int component = 0;
    for (const int32_t value : {scale.opaque, code(colour.a), code(colour.b), code(colour.c)}) {
      uint8_t* at = Address(line, x, component++);
      at[0] = static_cast<uint8_t>(value);
      if (model.type != kUChar) at[1] = static_cast<uint8_t>(value >> 8);
    }
  }

  const size_t width;
  const size_t lines;

 private:
  FormatterInfo_t InfoOf(const RasterFormat_t& pixels) const {
    FormatterInfo_t info = EngineFormatterInfo(width, lines);
    info.colourSpace = pixels.colorSpace;
    info.componentOrder = pixels.colorComponentOrder;
    return info;
  }

  // Components count A, R, G, B.
  uint8_t* Address(size_t line, size_t x, int component) const {
    // Every order but kArgb is taken as B, G, R, A, so alpha, component 0, lands at index 3.
    const size_t index = (line * width + x) * 4 + (alphaFirst ? component : 3 - component);
    return model.buffer.Data() + index * BytesPerSample(model.type);
  }

  const bool rgb;
  const bool alphaFirst;
  const RgbScale scale;
  // Must stay below width and lines: members are initialised in declaration order, and InfoOf
  // reads both.
  YCbCrRasterModel model;  // of RGB it has only the memory
};

}  // namespace

Bytes Paint(const RasterFormat_t& pixels, std::span<const uint8_t> uyvy) {
  CodedRaster raster(pixels, uyvy.size() / kUyvyRowBytes, kEncode);
  for (size_t line = 0; line < raster.lines; ++line) {
    for (size_t x = 0; x < raster.width; ++x)
      raster.Set(line, x, ColourAt(pixels, uyvy.data(), line, x));
  }
  return {raster.Memory().begin(), raster.Memory().end()};
}

Bytes BlackLine(const RasterFormat_t& pixels, CodecOperation_t mode) {
  // Filled lines have the 8-bit level in the top of a full-range word, and nothing below it.
  RasterFormat_t filled = pixels;
  // An RGB level of 16 thus becomes 0x1000 and not 0x1010.
  if (filled.componentType == kShort) filled.componentType = kUShort10_6;
  CodedRaster raster(filled, 1, mode);
  for (size_t x = 0; x < raster.width; ++x)
    raster.Set(0, x, pixels.colorSpace == kRgb ? Colour{16, 16, 16} : Colour{16, 128, 128});
  return {raster.Memory().begin(), raster.Memory().end()};
}

Deviation Compare(const RasterFormat_t& pixels, std::span<const uint8_t> coded,
                  std::span<const uint8_t> uyvy) {
  const CodedRaster raster(pixels, uyvy.size() / kUyvyRowBytes / ((Divisor(pixels) + 1) / 2),
                           kDecode);
  // An infinite deviation fails any finite limit, and the copy below needs equal sizes.
  if (coded.size() != raster.Memory().size()) return {HUGE_VAL, HUGE_VAL};
  std::memcpy(raster.Memory().data(), coded.data(), coded.size());

  // Rasters differ in what they keep of the levels outside the range of the 8-bit one.
  const auto limited = [](double level) { return level < 1 ? 1 : level > 254 ? 254 : level; };
  const auto distance = [&](double p, double q) { return std::abs(limited(p) - limited(q)); };
  double largest = 0, sum = 0;
  for (size_t line = 0; line < raster.lines; ++line) {
    for (size_t x = 0; x < raster.width; ++x) {
      const Colour got = raster.Get(line, x), wanted = ColourAt(pixels, uyvy.data(), line, x);
      const double a = distance(got.a, wanted.a), b = distance(got.b, wanted.b),
                   c = distance(got.c, wanted.c);
      largest = std::max(std::max(largest, a), std::max(b, c));
      sum += a + b + c;
    }
  }
  return {largest, sum / (3 * raster.lines * raster.width)};
}

std::vector<size_t> LinesOf(const RasterFormat_t& raster, const CompInfo_t& format) {
  const bool is525 = raster.signalStandard == DF_SignalStandard_t::k525;
  const bool quarter = raster.resolution == DF_Resolution_t::kQuarter;
  size_t top[2] = {0, 0};  // each field's first line, counted in the field
  size_t count = format.rasterHeight / (quarter ? 2 : 1);
  if (raster.rasterGeometry != DF_RasterGeometryType_t::kCoded) {
    const size_t extra =
        raster.rasterGeometry == DF_RasterGeometryType_t::kActive ? 0 : (is525 ? 5 : 8);
    const size_t above[2] = {is525 ? 14u : 16u, is525 ? 13u : 16u};
    for (const int f : {0, 1}) top[f] = (quarter ? (above[f] + 1) / 2 : above[f]) - extra;
    count = extra + (quarter ? (is525 ? 120 : 144) : format.activeHeight);
  }

  std::vector<size_t> lines;
  const auto addField = [&](int f) {
    for (size_t i = 0; i < count; ++i) lines.push_back(2 * (top[f] + i) + f);
  };
  const FieldLayout layout = LayoutOf(raster.bufferFieldOrder);
  // Index 1 is the field of odd lines. For an interleaved raster the order is settled by the sort
  // below.
  const int first = layout == FieldLayout::kOddOnly || layout == FieldLayout::kOddThenEven;
  addField(first);
  if (!HasOneField(raster.bufferFieldOrder)) addField(1 - first);
  if (layout == FieldLayout::kInterleaved) std::sort(lines.begin(), lines.end());
  return lines;
}

Bytes Arrange(const RasterFormat_t& raster, std::span<const size_t> lines,
              std::span<const uint8_t> coded, CodecOperation_t mode) {
  const Bytes black = BlackLine(raster, mode);
  const size_t codedLines = coded.size() / black.size();
  // Samples split into 2 and 8 bits have a fifth of their bytes in the low plane: 1440 samples
  // take 1800 bytes, 360 of them low bits.
  const size_t lowBytes = raster.componentType == k10Bit2_8 ? black.size() / 5 : 0;
  // The two low bits do not survive the line mapping of a decoded frame.
  const bool keepsLowBits =
      mode == kEncode || raster.rasterGeometry == DF_RasterGeometryType_t::kCoded;

  Bytes arranged(lines.size() * black.size());
  uint8_t* to = arranged.data();
  const auto addPlane = [&](std::span<const size_t> block, size_t start, size_t bytes, bool kept) {
    for (const size_t line : block) {
      const bool isCoded = kept && line < codedLines;
      // A coded raster holds one plane for all its lines before the next, so this plane begins at
      // start * codedLines. In black, which is a single line, it begins at start.
      std::memcpy(to, isCoded ? &coded[start * codedLines + line * bytes] : &black[start], bytes);
      to += bytes;
    }
  };
  // Fields stored apart each have their own low and high plane, so the rows are handled a field at
  // a time.
  const size_t blockLines = lines.size() / (HasSeparateFields(raster.bufferFieldOrder) ? 2 : 1);
  for (size_t row = 0; row < lines.size(); row += blockLines) {
    addPlane(lines.subspan(row, blockLines), 0, lowBytes, keepsLowBits);
    addPlane(lines.subspan(row, blockLines), lowBytes, black.size() - lowBytes, true);
  }
  return arranged;
}

}  // namespace imx::test
