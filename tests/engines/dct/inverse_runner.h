// Names the eight inverse engines, and runs one of them on a block.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engines/dct/inverse_engines.h"
#include "tests/engines/dct/reference_dct.h"

namespace imx::test {

// Lists the inverse engines as constants with the traits that tests branch on, and wraps a single
// transform in Call. A test picks an Engine, adjusts a Call, which is the engine's parameter
// struct plus block kinds and placement, and calls Run. Run goes through create, Init and
// Transform in that order, since Transform needs an initialised engine.
struct Engine {
  const char* name;
  bool simd;
  int bitDepth;
  bool reduced;
  // Also serves as the engine's identity: each class has its own Create function, so tests compare
  // these pointers to single out one engine.
  std::unique_ptr<CInverseDCT> (*create)();
};

template <class Class>
std::unique_ptr<CInverseDCT> Create() {
  return std::make_unique<Class>();
}

inline constexpr Engine kBaseFull8{"base full 8", false, 8, false,
                                   Create<CBaseIDCT_8Bit_FullRes_IEEE>};
inline constexpr Engine kOptFull8{"opt full 8", true, 8, false, Create<COptIDCT_8Bit_FullRes_IEEE>};
inline constexpr Engine kBaseFull10{"base full 10", false, 10, false,
                                    Create<CBaseIDCT_10Bit_FullRes_IEEE>};
inline constexpr Engine kOptFull10{"opt full 10", true, 10, false,
                                   Create<COptIDCT_10Bit_FullRes_IEEE>};
inline constexpr Engine kBaseSmall8{"base small 8", false, 8, true,
                                    Create<CBaseIDCT_8Bit_Half_QuartRes_IEEE>};
inline constexpr Engine kOptSmall8{"opt small 8", true, 8, true,
                                   Create<COptIDCT_8Bit_Half_QuartRes_IEEE>};
inline constexpr Engine kBaseSmall10{"base small 10", false, 10, true,
                                     Create<CBaseIDCT_10Bit_Half_QuartRes_IEEE>};
inline constexpr Engine kOptSmall10{"opt small 10", true, 10, true,
                                    Create<COptIDCT_10Bit_Half_QuartRes_IEEE>};
inline constexpr Engine kEngines[] = {kBaseFull8,  kOptFull8,  kBaseFull10,  kOptFull10,
                                      kBaseSmall8, kOptSmall8, kBaseSmall10, kOptSmall10};

using enum BlockKind;

// Fills output before a run, so entries the engine leaves alone compare equal between runs.
inline constexpr int16_t kUnwritten = 0x5A5A;

inline Block Flat(int16_t value) {
  Block block;
  block.fill(value);
  return block;
}

// Everything about a call but its coefficients. Half size and the first field, unless changed.
struct Call : DctParams_t {
  Call() {
    resolution = DF_Resolution_t::kHalf;
    fieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly;
  }

  // Only the address is kept, so the matrix must outlive every Run. Both kinds share it until a
  // caller replaces chromaMatrix afterwards.
  Call& Weigh(const Block& matrix) {
    dequantise = true;
    lumaMatrix = chromaMatrix = matrix.data();
    return *this;
  }

  // A new engine for each run means no state passes from one call to the next. The result is
  // handed back unchecked, so callers can test for refusals.
  int32_t Run(const Engine& engine, const void* input, void* output, uint16_t blocks) const {
    const auto dct = engine.create();
    EXPECT_EQ(dct->Init(*this), 0);
    return dct->Transform(static_cast<const int16_t*>(input), static_cast<uint16_t*>(output),
                          blocks, kinds.data(), &placement);
  }

  Block Run(const Engine& engine, const Block& input) const {
    Block output = Flat(kUnwritten);
    EXPECT_EQ(Run(engine, input.data(), output.data(), 1), 0);
    return output;
  }

  // One macroblock of eight blocks; longer runs start again from the first kind.
  BlockKinds kinds = {kLuma, kLuma, kLuma, kLuma, kCb, kCb, kCr, kCr};
  BlockPlacement_t placement;
};

}  // namespace imx::test
