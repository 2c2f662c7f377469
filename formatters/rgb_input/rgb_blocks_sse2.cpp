// The SIMD readers of RGB blocks: eight components at a time become centred 10-bit samples.
#include "formatters/rgb_input/formatters.h"
#include "formatters/rgb_input/rgb_blocks.h"

namespace imx {
namespace {

// Gathers one colour of eight pixels into 16-bit lanes and converts them together. The limits go
// unused because the result has a fixed depth of 10 bits, which matches ReadRgbBlocks clearing
// anyBitDepth for SIMD readers.
template <class Format>
void ReadEightPixels(const uint8_t* pixels, const ComponentOffsets& offsets,
                     const SampleLimits& /*limits*/, const RgbBlockRow& out) {
  using Component = typename Format::Component;
  // The offset counts components, not bytes. With four 2-byte components, offset 1 of pixel 1 is
  // at byte (1 * 4 + 1) * 2 = 10.
  const auto samples = [&](size_t offset) {
    U16x8 components{};
    for (size_t x = 0; x < kBlockSize; ++x) {
      components[x] =
          Load<Component>(pixels + (x * offsets.Components() + offset) * sizeof(Component));
    }
    // 512 is the middle of the 10-bit range, so 100 becomes -412. In a 16-bit lane that has the
    // same bits as 65124, so the wrap does no harm to the stored int16_t.
    return Format::TenBits(components) - 512;
  };
  Store(out.red, samples(offsets.red));
  Store(out.green, samples(offsets.green));
  Store(out.blue, samples(offsets.blue));
}

template <class Format>
int32_t ReadInLanes(CDCTInputFormatter& formatter, const ReadCall& call) {
  // Setting simd makes ReadRgbBlocks check the component order first, pad by kEveryRow and skip
  // the comparison of the source format. The unsupported result is then returned for the block
  // order alone.
  return ReadRgbBlocks(formatter, call,
                       {.componentBytes = sizeof(typename Format::Component),
                        .readEightPixels = ReadEightPixels<Format>,
                        .simd = true,
                        .unsupported = status::kNotSupported});
}

}  // namespace

int32_t COptDCTRGBInputFormatter_RGB_UCHAR::ReadMacroblock(const void* source, int16_t* blocks,
                                                           uintptr_t /*reserved*/, uint32_t count,
                                                           const MacroblockParams_t* params) {
  return ReadInLanes<RgbUCharSource>(*this, {source, blocks, count, params});
}

// Uses RgbShortSource as it is, without the factor of 255 that the portable reader of the same
// format applies.
int32_t COPtDCTRGBInputFormatter_RGB_SHORT::ReadMacroblock(const void* source, int16_t* blocks,
                                                           uintptr_t /*reserved*/, uint32_t count,
                                                           const MacroblockParams_t* params) {
  return ReadInLanes<RgbShortSource>(*this, {source, blocks, count, params});
}

int32_t COptDCTRGBInputFormatter_RGB_USHORT_2_14::ReadMacroblock(const void* source,
                                                                 int16_t* blocks,
                                                                 uintptr_t /*reserved*/,
                                                                 uint32_t count,
                                                                 const MacroblockParams_t* params) {
  return ReadInLanes<RgbUShort2_14Source>(*this, {source, blocks, count, params});
}

int32_t COptDCTRGBInputFormatter_RGB_USHORT_10_6::ReadMacroblock(const void* source,
                                                                 int16_t* blocks,
                                                                 uintptr_t /*reserved*/,
                                                                 uint32_t count,
                                                                 const MacroblockParams_t* params) {
  return ReadInLanes<RgbUShort10_6Source>(*this, {source, blocks, count, params});
}

}  // namespace imx
