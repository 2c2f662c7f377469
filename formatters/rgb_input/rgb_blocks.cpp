/*
 * Reads packed RGB source pixels into separate red, green and blue 8x8 blocks, four of each colour
 * to a macroblock. ReadRgbBlocks does the shared work: it checks the call, keeps the pixel size in
 * the formatter, lets the walk pad the blocks and then fills them row by row. An RgbBlockReader
 * supplies the function for eight pixels and the flags that choose the order of checks and the
 * padding. The portable ReadMacroblock methods reach it through ReadPortably.
 */
#include "formatters/rgb_input/rgb_blocks.h"

#include <optional>

#include "formatters/rgb_input/formatters.h"

namespace imx {
namespace {

// Unlike the conversion to YCbCr, RGB blocks allow for a full scale of 65535.
struct FullScaleShort : RgbShortSource {
  // A 16-bit code times 255 needs 24 bits, hence the source depth of 24. Full scale gives 65535 *
  // 255 = 16711425, just under 255 * 65536.
  static constexpr int32_t Level(Component v, int depth) { return Rescale(v * 255, 24, depth); }
};

// Components are limited and centred like luma.
template <class Format>
void ReadEightPixels(const uint8_t* pixels, const ComponentOffsets& offsets,
                     const SampleLimits& limits, const RgbBlockRow& out) {
  using Component = typename Format::Component;
  for (size_t x = 0; x < kBlockSize; ++x) {
    const RgbPixel pixel = LoadRgbPixel<Component>(
        pixels + x * offsets.Components() * sizeof(Component), offsets, [&](Component v) {
          // The limits hold for uncentred values at the depth of the samples, so the code is
          // rescaled first and the level comes off last.
          return limits.LimitLuma(Format::Level(v, limits.bitDepth)) - limits.level;
        });
    out.red[x] = pixel.red;
    out.green[x] = pixel.green;
    out.blue[x] = pixel.blue;
  }
}

template <class Format>
int32_t ReadPortably(CDCTInputFormatter& formatter, const ReadCall& call,
                     int32_t unsupported = status::kCannotConvert) {
  return ReadRgbBlocks(formatter, call,
                       {.componentBytes = sizeof(typename Format::Component),
                        .readEightPixels = ReadEightPixels<Format>,
                        .simd = false,
                        .unsupported = unsupported});
}

// Keeps the size of a pixel in the component order, if there is one.
int32_t TakeComponentOrder(CDCTInputFormatter& formatter,
                           const std::optional<ComponentOffsets>& offsets) {
  if (!offsets) return status::kNotSupported;
  // This stays in the formatter even if a later check refuses the call.
  formatter.samplesPerPixel = offsets->Components();
  return status::kOk;
}

// The SIMD readers look at the component order before anything else, the portable ones once the
// call has a formatter that is set up and its pointers; both before the field order.
int32_t CheckRgbBlockRead(CDCTInputFormatter& formatter, const ReadCall& call,
                          const std::optional<ComponentOffsets>& offsets, bool simd) {
  // The first check decides the result of a call that would fail both. With simd set, an order
  // without offsets gives kNotSupported even if CheckCall would also refuse.
  int32_t result = simd ? TakeComponentOrder(formatter, offsets) : CheckCall(formatter, call);
  if (result == status::kOk) {
    result = simd ? CheckCall(formatter, call) : TakeComponentOrder(formatter, offsets);
  }
  return result == status::kOk ? CheckSourceLayout(formatter, !simd) : result;
}

}  // namespace

int32_t ReadRgbBlocks(CDCTInputFormatter& formatter, const ReadCall& call,
                      const RgbBlockReader& reader) {
  const ReaderRules rules{.pad = reader.simd ? PadRule::kEveryRow : PadRule::kUpperHalfOfFrame,
                          .anyBitDepth = !reader.simd,
                          .honoursOption = false,
                          .rgbBlocks = true};
  const std::optional<ComponentOffsets> offsets = OffsetsOf(formatter.componentOrder);
  // An order without offsets has been refused once this passes, so offsets can be dereferenced
  // below.
  if (const int32_t result = CheckRgbBlockRead(formatter, call, offsets, reader.simd)) {
    return result;
  }
  // Refused before the walk is made, so the blocks have not been padded yet.
  if (formatter.blockOrder != BlockOrderCode::kRgb) return reader.unsupported;

  // Making the walk pads the blocks, which the portable readers do before they look at the source
  // code.
  const MacroblockWalk walk(formatter, call, rules);
  if (!reader.simd && formatter.sourceFormat != RgbBlockSampling(*offsets)) {
    return reader.unsupported;
  }
  const RgbSourceRows rows(formatter, call, offsets->Components() * reader.componentBytes);
  for (size_t k = 0; k < call.count; ++k) {
    // Blocks 0 and 1 lie side by side in the upper half, 2 and 3 in the lower: block / 2 picks the
    // half and block % 2 the column.
    for (size_t block = 0; block < 4; ++block) {
      for (size_t row = 0; row < walk.Rows(block / 2); ++row) {
        // Adding the block number to kR0, kG0 or kB0 relies on the four roles of a colour being
        // consecutive in BlockRole.
        const auto blockRow = [&](BlockRole first) {
          return call.blocks + k * kRgbMacroblockEntries +
                 formatter.BlockEntry(static_cast<BlockRole>(first + block)) + row * kBlockSize;
        };
        // For k = 2, block 3 and row 5 this is row 8 + 5 = 13 and column 32 + 8 = 40.
        const RowPlace place{block / 2 * kBlockSize + row,
                             k * kMacroblockSize + block % 2 * kBlockSize};
        reader.readEightPixels(rows[place], *offsets, walk.Limits(),
                               {blockRow(kR0), blockRow(kG0), blockRow(kB0)});
      }
    }
  }
  return status::kOk;
}

// RGB blocks have no line form here, so the call is refused whatever its arguments, and nothing is
// read or written.
int32_t CRgbBlockInputFormatter::UnpackLines(const void* /*source*/, void* /*planes*/,
                                             uint32_t /*firstLine*/, uint32_t /*endLine*/,
                                             const MacroblockParams_t* /*params*/) {
  return status::kNotSupported;
}

int32_t CBaseDCTRGBInputFormatter_RGB_UCHAR::ReadMacroblock(const void* source, int16_t* blocks,
                                                            uintptr_t /*reserved*/, uint32_t count,
                                                            const MacroblockParams_t* params) {
  return ReadPortably<RgbUCharSource>(*this, {source, blocks, count, params});
}

// Takes FullScaleShort in place of RgbShortSource, so a code counts as v * 255 on a 24-bit scale.
int32_t CBaseDCTRGBInputFormatter_RGB_SHORT::ReadMacroblock(const void* source, int16_t* blocks,
                                                            uintptr_t /*reserved*/, uint32_t count,
                                                            const MacroblockParams_t* params) {
  return ReadPortably<FullScaleShort>(*this, {source, blocks, count, params});
}

// Refuses a source format or block order that does not fit with kNotSupported, where the other
// portable readers return kCannotConvert.
int32_t CBaseDCTRGBInputFormatter_RGB_USHORT_2_14::ReadMacroblock(
    const void* source, int16_t* blocks, uintptr_t /*reserved*/, uint32_t count,
    const MacroblockParams_t* params) {
  return ReadPortably<RgbUShort2_14Source>(*this, {source, blocks, count, params},
                                           status::kNotSupported);
}

int32_t CBaseDCTRGBInputFormatter_RGB_USHORT_10_6::ReadMacroblock(
    const void* source, int16_t* blocks, uintptr_t /*reserved*/, uint32_t count,
    const MacroblockParams_t* params) {
  return ReadPortably<RgbUShort10_6Source>(*this, {source, blocks, count, params});
}

}  // namespace imx
