// The line packers of v210 rasters. None clamps; they differ in how much of a row they clear.
#include <algorithm>
#include <cstring>

#include "formatters/common/ycbcr_packer.h"
#include "formatters/yuv_v210/format.h"
#include "formatters/yuv_v210/formatters.h"

namespace imx {
namespace {

// Each kind includes the unused slots of the last word that holds a sample.
enum class Clearing { kUsedWords, kPackedRow, kGivenRowBytes, kWholePitch };

// The used words are the samples divided by three and rounded up. Width 1280 has 2560 samples,
// (2560 + 2) / 3 = 854 words, so 3416 bytes. An odd width counts only its whole pairs: 7 pixels
// give 12 samples and 16 bytes.
size_t ClearedBytes(const Formatter& formatter, Clearing clearing) {
  const size_t usedWords = (formatter.codedWidth / 2 * 4 + 2) / 3 * sizeof(uint32_t);
  const size_t packedRow = V210RowBytes(formatter.codedWidth);
  if (clearing == Clearing::kUsedWords) return usedWords;
  if (clearing == Clearing::kPackedRow) return packedRow;
  // Without a given pitch this kind clears as little as kUsedWords; with one it goes on to the
  // last line and acts as kWholePitch.
  if (clearing == Clearing::kGivenRowBytes && formatter.outputRowBytes == 0) return usedWords;
  // Taking the larger value means a pitch of 0, or one below the packed row, still clears the
  // packed row.
  return std::max<size_t>(formatter.outputRowBytes, packedRow);
}

// The destination must have as many writable bytes from the start of the row as ClearedBytes
// returns, which can be more than the pixels need.
template <Clearing kClearing>
void ClearAndStore(const Formatter& formatter, const TargetRow& row, const RowPixels& pixels) {
  // Clearing has to come first. StorePair keeps the slots outside its run, so old contents would
  // otherwise survive in the unused slots of the last word; done afterwards, it would wipe the
  // pixels.
  std::memset(row.samples, 0, ClearedBytes(formatter, kClearing));
  StorePairs<YuvV210>(formatter, row, pixels);
}

// The kind of clearing is a template argument, so each kind gets a store function of its own and
// the packers need no field for it.
template <Clearing kClearing>
constexpr PackedRaster kRaster = PackedRasterOf<YuvV210>(ClearAndStore<kClearing>);

// Clears the least: bytes after the last used word keep what they held.
constexpr LinePacker kPortableBytes{
    .raster = kRaster<Clearing::kUsedWords>,
    .samples = {.rematrixes = false},
    .setsRowPitch = true,
};
// Refuses reduced sizes outright, as kSimdBytes does; the other four leave .reduction at its
// default.
constexpr LinePacker kPortableSemiPlanar{
    .raster = kRaster<Clearing::kPackedRow>,
    .samples = {.rematrixes = false},
    .reduction = Reduction::kRefused,
    .closedEdges = true,
};
// Words already have the ten bits of a v210 code, so they are widened without the rounding that
// 8-bit rasters need.
constexpr LinePacker kPortableWords{
    .raster = kRaster<Clearing::kGivenRowBytes>,
    .samples = {.widen = WidenWord},
    .setsRowPitch = true,
};

// Gives no .samples, so bytes are widened by the default rule, without the legal limit of the
// 8-bit SIMD packer.
constexpr LinePacker kSimdBytes{
    .raster = kRaster<Clearing::kWholePitch>,
    .reduction = Reduction::kRefused,
    .takesOddWidth = true,
    .singleLineAsGiven = true,
};
constexpr LinePacker kSimdSemiPlanar{
    .raster = kRaster<Clearing::kWholePitch>,
    .takesOddWidth = true,
};
// Doesn't set .takesOddWidth, unlike the two SIMD tables above, so don't assume that odd widths
// work alike for bytes and words.
constexpr LinePacker kSimdWords{
    .raster = kRaster<Clearing::kWholePitch>,
    .samples = {.widen = WidenWord},
    .setsRowPitch = true,
    .simd = true,
};

}  // namespace

int32_t CBaseDCTOutputFormatterYUV_V210::PackLines(void* luma, void* cb, void* cr,
                                                   void* destination, uint32_t first,
                                                   uint32_t count,
                                                   const MacroblockParams_t* params) {
  // Rows are cleared only up to their last used word on this path, whatever the pitch.
  return PackConsecutiveBytes(*this, {{luma, cb, cr}, destination, first, count, params},
                              kPortableBytes);
}

int32_t CBaseDCTOutputFormatterYUV_V210::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                             void* destination, uint64_t /*spare*/,
                                                             uint32_t count,
                                                             const MacroblockParams_t* params) {
  // Clears the packed row even when no pitch is given, since kPackedRow never looks at
  // outputRowBytes.
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params},
                             kPortableSemiPlanar);
}

int32_t CBaseDCTOutputFormatterYUV_V210_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                           void* destination, uint32_t first,
                                                           uint32_t count,
                                                           const MacroblockParams_t* params) {
  // The only path whose clearing depends on whether a pitch was given at all.
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params}, kPortableWords);
}

int32_t COptDCTOutputFormatterYUV_V210::PackLines(void* luma, void* cb, void* cr, void* destination,
                                                  uint32_t first, uint32_t count,
                                                  const MacroblockParams_t* params) {
  // Bytes go through PackFieldBytes here, not PackConsecutiveBytes, and .singleLineAsGiven is set
  // for this path alone.
  return PackFieldBytes(*this, {{luma, cb, cr}, destination, first, count, params}, kSimdBytes);
}

int32_t COptDCTOutputFormatterYUV_V210::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                            void* destination, uint64_t /*spare*/,
                                                            uint32_t count,
                                                            const MacroblockParams_t* params) {
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params}, kSimdSemiPlanar);
}

int32_t COptDCTOutputFormatterYUV_V210_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                          void* destination, uint32_t first,
                                                          uint32_t count,
                                                          const MacroblockParams_t* params) {
  // Shares PackWords with the portable class; the tables make the difference, in .simd and in what
  // is cleared when the pitch is 0.
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params}, kSimdWords);
}

}  // namespace imx
