/*
 * Packs small synthetic YCbCr pictures into RGB rasters and checks the colours, the source lines
 * chosen, the placement of rows and the return codes. A Packer names one combination of family,
 * twin and plane layout, and most tests loop over the list from EveryPacker. Planes builds the
 * source samples from a Picture function and passes them to the formatter, which writes into a
 * Raster. Flat or random pictures test the arithmetic against fixed or computed colours.
 * NumberedLines instead gives each line its own colour, and LinesShown turns the output back into
 * line numbers, so a wrong line or row shows up directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "tests/formatters/rgb_output/rgb_output_support.h"
#include "tests/support/random.h"

namespace imx::test {
namespace {

using Order = DF_ColorComponentOrder_t;
using Source = DF_ChromaSubSampling_t;

enum Lines { kBytes, kWords, kPairs };  // planar 8-bit, planar 10-bit, semi-planar

// The layout decides two things: the kind of formatter that Make asks for, and the entry point
// that Planes::Pack calls. Both must agree with the bytes that Planes lays out.
struct Packer {
  Family family;
  Twin twin;
  Lines lines;

  FormatterPointer Make(const FormatterInfo_t& info) const {
    // The qualifier is needed, because inside the class the name Make finds this member and hides
    // the namespace function.
    return test::Make(family, twin, lines == kWords ? kTenBitIn : kPlain, info);
  }
  // Factor from the 8-bit scale to that of the samples. Ten-bit words are four times as fine, so a
  // luma of 16 becomes 64.
  int Scale() const { return lines == kWords ? 4 : 1; }
  // False only for the portable packer of planar bytes, which the 4:2:0 loops therefore skip.
  bool Knows420() const { return twin == kSimd || lines != kBytes; }
  bool ReadsOneField422() const { return lines == kPairs || (lines == kBytes && twin == kSimd); }

  // The fields print as plain enum numbers. Traces and failure messages use this to tell which
  // packer of a loop failed.
  friend std::ostream& operator<<(std::ostream& out, const Packer& p) {
    return out << "family " << p.family << ", twin " << p.twin << ", lines " << p.lines;
  }
};

// Lists the combinations that the tests loop over. A new family in kFamilies gets its word packers
// for both twins here without further change, but its portable byte packers need a place in the
// condition below.
std::vector<Packer> EveryPacker() {
  std::vector<Packer> packers;
  for (const Family family : kFamilies) {
    for (const Twin twin : kTwins) {
      for (const Lines lines : {kBytes, kWords, kPairs}) {
        // Byte input, planar or semi-planar, has a portable packer just for kUchar and k2_14. The
        // other families contribute one portable entry, for words, and three SIMD entries.
        const bool packsBytes = twin == kSimd || family == kUchar || family == k2_14;
        if (lines == kWords || packsBytes) packers.push_back({family, twin, lines});
      }
    }
  }
  return packers;
}

// The value of sample x of a line of Y (0), Cb (1) or Cr (2).
using Picture = std::function<int(int component, int line, int x)>;

// Misaligned planes that hold luma lines 0 to `lastLuma`, chroma lines `firstChroma` to
// `lastChroma`, and nothing more.
class Planes {
 public:
  // Line numbers are inclusive. firstChroma may be negative, for packers that mix in a chroma line
  // above the one their pointer names.
  struct Extent {
    int lastLuma = 0;
    int firstChroma = 0;
    int lastChroma = 0;
  };

  // Sizes each plane to exactly the lines of the extent. For pairs of width 32 with chroma lines
  // -2 to 6, chromaStart is 2 * 32 = 64 bytes and cb holds 64 + 7 * 32 = 288 bytes. A planar
  // chroma line is half as many samples wide, which for words again makes 32 bytes.
  Planes(Lines planeLines, int width, Extent extent, const Picture& picture)
      : lines(planeLines),
        size(lines == kWords ? 2 : 1),
        chromaStart(-extent.firstChroma * (lines == kPairs ? width : width / 2 * size)),
        luma((extent.lastLuma + 1) * width * size, 1),
        cb(chromaStart + (extent.lastChroma + 1) * (lines == kPairs ? width : width / 2 * size), 1),
        cr(cb.Size(), 1) {
    for (int i = 0; i < (extent.lastLuma + 1) * width; ++i) {
      Put(luma, i, picture(0, i / width, i % width));
    }
    const int pitch = lines == kPairs ? width : width / 2;  // samples from one chroma line on
    for (int line = extent.firstChroma; line <= extent.lastChroma; ++line) {
      for (int j = 0; j < width / 2; ++j) {
        // Storage begins with line firstChroma, so the line number is shifted to count from zero
        // before it becomes an index.
        const int start = (line - extent.firstChroma) * pitch;
        // Semi-planar lines hold Cb at the even samples and Cr at the odd ones, both in the cb
        // buffer. The cr buffer then stays unfilled, and Pack does not pass it on.
        Put(cb, lines == kPairs ? start + 2 * j : start + j, picture(1, line, j));
        Put(lines == kPairs ? cb : cr, lines == kPairs ? start + 2 * j + 1 : start + j,
            picture(2, line, j));
      }
    }
  }

  int32_t Pack(CDCTOutputFormatter& formatter, void* destination, uint32_t first, uint32_t count,
               const MacroblockParams_t* params) const {
    return lines == kPairs
               ? formatter.PackSemiPlanarLines(luma.Data(), cb.Data() + chromaStart, destination,
                                               first, count, params)
               : formatter.PackLines(luma.Data(), cb.Data() + chromaStart, cr.Data() + chromaStart,
                                     destination, first, count, params);
  }

 private:
  void Put(const GuardedBuffer& plane, int index, int value) const {
    // Copies the low one or two bytes of the int, which relies on a little-endian machine. A copy
    // is used because a misaligned plane has no valid address for a 16-bit store.
    std::memcpy(plane.Data() + index * size, &value, size);
  }

  // The order of these members matters, since they are initialised in this order: size needs
  // lines, chromaStart needs both, and the size of cr is taken from cb.
  Lines lines;
  int size;
  int chromaStart;
  GuardedBuffer luma;
  GuardedBuffer cb;
  GuardedBuffer cr;
};

// Sets both ways of choosing a matrix, the bt601 flag and rgbMatrixSet, so that a test can ask for
// one conversion without knowing which of the two a packer heeds.
FormatterInfo_t LineInfo(int width, Source source, bool bt601 = true) {
  FormatterInfo_t info = ArgbInfo(width, 8, bt601);
  info.sourceFormat = source;
  info.rgbMatrixSet = bt601 ? 8 : 1;
  return info;
}

// Lines whose samples are flat but for one chroma sample, if any.
struct WorkedCase {
  // The packer and the fields after it give the input; rgb is the exact colour expected at pixel
  // x, without any tolerance.
  Packer packer;
  Source source;
  int matrix;  // rgbMatrix601, or rgbMatrixSet
  Colour ycbcr;
  int x;
  Colour rgb;
  // Index of the Cb sample that takes the value oddCb in every line. With the default of -1 no
  // sample matches and the lines stay flat.
  int oddPair = -1;
  int oddCb = 0;
  std::optional<int> lowerCb{};  // of the next chroma line of 4:2:0, for the row between the two
};

// Pins exact results, rounding included. Pixels 0 and 32 of a 40-pixel row differ for some SIMD
// byte packers, as a block of 32 and the rest are computed differently: 16 becomes 0x1010 in one
// and 0x1000 in the other. Pixels 13 to 17 probe the mixing of neighbouring chroma around a group
// of 16. Lumas beyond ten bits, such as 1964 = 1024 + 940, pin what a packer makes of the upper
// bits: the portable kShort one gives 940 * 64 = 60160.
TEST(RgbPackers, GiveTheWorkedColours) {
  using enum DF_ChromaSubSampling_t;
  // clang-format off
  const WorkedCase cases[] = {
      {{kUchar, kPortable, kBytes}, k422, 1, {16, 93, 31}, 0, {0, 95, 0}},
      {{kUchar, kSimd, kBytes},     k422, 1, {16, 93, 31}, 0, {0, 96, 0}},
      {{kUchar, kSimd, kBytes},     k422, 1, {16, 93, 31}, 32, {0, 95, 0}},
      {{kUchar, kPortable, kBytes}, k422, 0, {128, 100, 128}, 1, {128, 133, 79}, 1, 101},
      {{kUchar, kSimd, kBytes},     k422, 0, {128, 100, 128}, 1, {128, 133, 78}, 1, 101},
      {{kUchar, kPortable, kWords}, k422, 0, {502, 512, 960}, 0, {255, 74, 126}},
      {{kUchar, kPortable, kWords}, k420, 0, {502, 512, 960}, 0, {255, 75, 126}},
      {{kUchar, kPortable, kWords}, k422, 1, {2, 512, 512}, 0, {1, 1, 1}},
      {{kUchar, kPortable, kWords}, k422, 1, {0, 600, 512}, 1, {1, 1, 39}, 1, 601},
      {{kUchar, kSimd, kWords},     k420, 1, {502, 512, 960}, 0, {255, 47, 126}},
      {{kUchar, kSimd, kWords},     k422, 1, {1088, 512, 512}, 0, {16, 16, 16}},
      {{kUchar, kSimd, kWords},     k420, 1, {0, 600, 512}, 0, {0, 0, 38}, -1, 0, 601},
      {{kUchar, kPortable, kPairs}, k422, 2, {100, 90, 160}, 0, {151, 89, 23}},
      {{kUchar, kPortable, kPairs}, k422, 2, {128, 60, 46}, 1, {0, 221, 0}, 1, 59},
      {{kUchar, kPortable, kPairs}, k420, 8, {128, 100, 128}, 0, {128, 137, 79}, -1, 0, 101},
      {{kUchar, kSimd, kBytes},     k420, 1, {128, 100, 128}, 0, {128, 137, 81}, -1, 0, 101},
      {{kUchar, kSimd, kPairs},     k422, 2, {100, 90, 160}, 0, {152, 88, 24}},
      {{kUchar, kSimd, kPairs},     k422, 0, {16, 128, 128}, 0, {17, 16, 17}},
      {{kUchar, kSimd, kPairs},     k422, 2, {16, 128, 128}, 0, {17, 15, 17}},
      {{kUchar, kSimd, kPairs},     k422, 2, {235, 128, 128}, 0, {236, 234, 236}},
      {{kUchar, kSimd, kPairs},     k422, 0, {100, 90, 160}, 0, {158, 91, 20}},
      {{kUchar, kSimd, kPairs},     k422, 8, {100, 90, 160}, 0, {145, 90, 35}},
      {{kUchar, kPortable, kPairs}, k422, 0, {100, 90, 160}, 0, {157, 91, 20}},
      {{kUchar, kPortable, kPairs}, k422, 1, {100, 90, 160}, 0, {149, 92, 31}},
      {{kUchar, kPortable, kPairs}, k422, 8, {100, 90, 160}, 0, {144, 90, 34}},
      {{kUchar, kPortable, kWords}, k422, 1, {1023, 512, 512}, 0, {255, 255, 255}},
      {{kUchar, kSimd, kWords},     k422, 1, {1, 512, 512}, 0, {0, 0, 0}},
      {{kUchar, kSimd, kWords},     k422, 1, {66, 512, 512}, 0, {17, 17, 17}},
      {{kUchar, kSimd, kWords},     k422, 1, {1017, 512, 512}, 0, {254, 254, 254}},

      {{kShort, kPortable, kWords}, k422, 1, {1023, 512, 1023}, 0, {65535, 42639, 65472}},
      {{kShort, kPortable, kWords}, k422, 1, {1526, 512, 512}, 13, {32128, 26627, 60457}, 7, 1023},
      {{kShort, kPortable, kWords}, k422, 1, {502, 512, 512}, 15, {32128, 21126, 65535}, 7, 1023},
      {{kShort, kPortable, kWords}, k420, 0, {502, 512, 512}, 15, {32128, 29133, 61794}, 7, 1023},
      {{kShort, kPortable, kWords}, k420, 0, {502, 511, 512}, 0, {32128, 32134, 32070}, -1, 0, 512},
      {{kShort, kSimd, kWords},     k420, 1, {502, 511, 512}, 0, {32128, 32128, 32128}, -1, 0, 512},
      {{kShort, kSimd, kWords},     k422, 1, {502, 512, 512}, 13, {32128, 26627, 60457}, 7, 1023},
      {{kShort, kSimd, kBytes},     k422, 1, {81, 90, 240}, 0, {0xEB70, 0x0FA6, 0x0F3A}},
      {{kShort, kSimd, kBytes},     k422, 1, {81, 90, 240}, 33, {0xEB00, 0x1000, 0x0F00}, 17, 0},
      {{kShort, kSimd, kBytes},     k422, 0, {100, 128, 200}, 31, {0xD3AE, 0x434F, 0x6464}},
      {{kShort, kSimd, kBytes},     k422, 1, {128, 0, 0}, 0, {0, 0xFFFF, 0}},
      {{kShort, kSimd, kPairs},     k422, 0, {255, 128, 128}, 0, {65535, 65440, 65535}},
      {{kShort, kSimd, kPairs},     k422, 2, {100, 128, 200}, 0, {55436, 10505, 25958}},
      {{kShort, kSimd, kPairs},     k422, 0, {128, 128, 128}, 15, {33126, 29326, 65535}, 8, 255},
      {{kShort, kPortable, kWords}, k422, 1, {940, 512, 512}, 0, {60160, 60160, 60160}},
      {{kShort, kPortable, kWords}, k422, 1, {1964, 512, 512}, 0, {60160, 60160, 60160}},
      {{kShort, kPortable, kWords}, k422, 1, {0, 0, 0}, 0, {0, 33902, 0}},
      {{kShort, kPortable, kWords}, k422, 0, {0, 0, 0}, 0, {0, 21000, 0}},
      {{kShort, kPortable, kWords}, k422, 1, {502, 512, 512}, 16, {32128, 32128, 32128}, 7, 1023},
      {{kShort, kPortable, kWords}, k420, 0, {502, 512, 512}, 14, {32128, 26138, 65535}, 7, 1023},
      {{kShort, kSimd, kWords},     k422, 1, {1023, 512, 1023}, 0, {65535, 42639, 65472}},
      {{kShort, kSimd, kWords},     k422, 0, {0, 0, 0}, 0, {0, 21000, 0}},
      {{kShort, kSimd, kWords},     k420, 1, {502, 511, 512}, 0, {32128, 32150, 32017}},
      {{kShort, kSimd, kBytes},     k422, 1, {16, 128, 128}, 0, {0x1010, 0x1010, 0x1010}},
      {{kShort, kSimd, kBytes},     k422, 1, {16, 128, 128}, 32, {0x1000, 0x1000, 0x1000}},
      {{kShort, kSimd, kBytes},     k422, 1, {235, 128, 128}, 0, {0xEBEB, 0xEBEB, 0xEBEB}},
      {{kShort, kSimd, kBytes},     k422, 1, {255, 128, 128}, 32, {0xFF00, 0xFF00, 0xFF00}},
      {{kShort, kSimd, kPairs},     k422, 0, {0, 128, 128}, 0, {230, 0, 270}},
      {{kShort, kSimd, kPairs},     k422, 0, {16, 128, 128}, 0, {4342, 4017, 4382}},
      {{kShort, kSimd, kPairs},     k422, 1, {128, 128, 128}, 0, {33093, 32814, 33128}},
      {{kShort, kSimd, kPairs},     k422, 1, {235, 128, 128}, 0, {60592, 60313, 60627}},
      {{kShort, kSimd, kPairs},     k422, 2, {255, 255, 255}, 0, {65535, 26064, 65535}},
      {{kShort, kSimd, kPairs},     k422, 2, {0, 0, 0}, 0, {0, 39472, 0}},
      {{kShort, kSimd, kPairs},     k422, 8, {100, 128, 200}, 0, {51239, 12650, 25922}},
      {{kShort, kSimd, kPairs},     k422, 0, {100, 128, 200}, 0, {59107, 15752, 25970}},
      {{kShort, kSimd, kPairs},     k422, 0, {128, 128, 128}, 13, {33126, 32801, 33166}, 8, 255},
      {{kShort, kSimd, kPairs},     k422, 0, {128, 128, 128}, 16, {33126, 25852, 65535}, 8, 255},
      {{kShort, kSimd, kPairs},     k422, 0, {128, 128, 128}, 17, {33126, 29326, 65535}, 8, 255},

      {{k10_6, kPortable, kWords},  k422, 1, {0, 0, 0}, 0, {0, 33920, 0}},
      {{k10_6, kPortable, kWords},  k422, 1, {65535, 512, 512}, 0, {0, 0, 0}},
      {{k10_6, kPortable, kWords},  k422, 0, {502, 511, 512}, 1, {32128, 32128, 32000}, 1, 512},
      {{k10_6, kPortable, kWords},  k422, 0, {700, 300, 650}, 0, {58368, 43264, 20160}},
      {{k10_6, kPortable, kWords},  k420, 0, {4796, 300, 650}, 0, {58368, 43200, 20160}},
      {{k10_6, kPortable, kWords},  k420, 0, {502, 512, 512}, 15, {32128, 29120, 61760}, 7, 1023},
      {{k10_6, kSimd, kWords},      k422, 1, {0, 0, 0}, 0, {0, 33856, 0}},
      {{k10_6, kSimd, kBytes},      k422, 1, {100, 128, 200}, 0, {0xC680, 0x3180, 0x6400}},
      {{k10_6, kSimd, kBytes},      k422, 1, {100, 128, 200}, 32, {0xC700, 0x3200, 0x6400}},
      {{k10_6, kSimd, kPairs},      k422, 2, {255, 255, 255}, 0, {65472, 25792, 65472}},
      {{k10_6, kPortable, kWords},  k422, 0, {0, 0, 0}, 0, {0, 20992, 0}},
      {{k10_6, kPortable, kWords},  k422, 1, {1023, 512, 1023}, 0, {65472, 42624, 65472}},
      {{k10_6, kPortable, kWords},  k422, 1, {1964, 512, 512}, 0, {65472, 65472, 65472}},
      {{k10_6, kPortable, kWords},  k420, 1, {940, 512, 512}, 0, {60160, 60160, 60160}},
      {{k10_6, kPortable, kWords},  k422, 1, {502, 512, 512}, 13, {32128, 26624, 60416}, 7, 1023},
      {{k10_6, kPortable, kWords},  k422, 1, {502, 512, 512}, 14, {32128, 21120, 65472}, 7, 1023},
      {{k10_6, kPortable, kWords},  k420, 0, {502, 512, 512}, 14, {32128, 26112, 65472}, 7, 1023},
      {{k10_6, kPortable, kWords},  k420, 0, {502, 511, 512}, 0, {32128, 32128, 32128}, -1, 0, 512},
      {{k10_6, kPortable, kWords},  k420, 0, {502, 511, 512}, 0, {32128, 32128, 32000}},
      {{k10_6, kSimd, kWords},      k422, 0, {0, 0, 0}, 0, {0, 20992, 0}},
      {{k10_6, kSimd, kWords},      k422, 1, {1023, 512, 1023}, 0, {65472, 42624, 65472}},
      {{k10_6, kSimd, kWords},      k422, 1, {512, 512, 1023}, 0, {65472, 9920, 32768}},
      {{k10_6, kSimd, kWords},      k422, 0, {512, 512, 1023}, 0, {65472, 17792, 32768}},
      {{k10_6, kSimd, kWords},      k422, 1, {64, 960, 960}, 0, {43392, 0, 53760}},
      {{k10_6, kSimd, kWords},      k422, 1, {502, 512, 512}, 13, {32128, 26624, 60416}, 7, 1023},
      {{k10_6, kSimd, kWords},      k422, 0, {700, 300, 650}, 0, {58368, 43200, 20160}},
      {{k10_6, kSimd, kWords},      k422, 1, {700, 300, 650}, 0, {56896, 43136, 21248}},
      {{k10_6, kSimd, kWords},      k420, 1, {502, 511, 512}, 0, {32128, 32128, 32128}, -1, 0, 512},
      {{k10_6, kSimd, kWords},      k420, 1, {502, 511, 512}, 0, {32128, 32128, 32000}},
      {{k10_6, kSimd, kBytes},      k422, 1, {255, 128, 255}, 0, {0xFFC0, 0xA640, 0xFF00}},
      {{k10_6, kSimd, kBytes},      k422, 1, {255, 128, 255}, 32, {0xFF00, 0xA600, 0xFF00}},
      {{k10_6, kSimd, kBytes},      k422, 1, {128, 0, 0}, 0, {0, 0xFFC0, 0}},
      {{k10_6, kSimd, kBytes},      k422, 1, {128, 0, 0}, 32, {0, 0xFF00, 0}},
      {{k10_6, kSimd, kBytes},      k422, 0, {100, 128, 200}, 0, {0xD2C0, 0x4300, 0x6400}},
      {{k10_6, kSimd, kPairs},      k422, 1, {16, 128, 128}, 0, {4288, 3968, 4288}},
      {{k10_6, kSimd, kPairs},      k422, 1, {235, 128, 128}, 0, {60352, 60032, 60352}},
      {{k10_6, kSimd, kPairs},      k422, 2, {0, 0, 0}, 0, {0, 39424, 0}},
      {{k10_6, kSimd, kPairs},      k422, 0, {128, 128, 128}, 14, {32960, 32640, 33024}, 8, 255},
      {{k10_6, kSimd, kPairs},      k422, 0, {128, 128, 128}, 15, {32960, 29184, 65472}, 8, 255},
      {{k10_6, kSimd, kPairs},      k422, 0, {128, 128, 128}, 16, {32960, 25664, 65472}, 8, 255},

      {{k2_14, kPortable, kBytes},  k422, 1, {128, 100, 128}, 1, {8379, 9052, 4863}, 1, 101},
      {{k2_14, kSimd, kBytes},      k422, 1, {128, 100, 128}, 1, {8379, 9071, 4815}, 1, 101},
      {{k2_14, kSimd, kBytes},      k422, 1, {81, 90, 240}, 0, {16348, -31, -63}},
      {{k2_14, kSimd, kBytes},      k422, 1, {81, 90, 240}, 39, {16384, 0, -75}},
      {{k2_14, kPortable, kWords},  k422, 1, {512, 600, 512}, 1, {8379, 7818, 11222}, 1, 601},
      {{k2_14, kSimd, kWords},      k422, 1, {512, 600, 512}, 1, {8379, 7822, 11246}, 1, 601},
      {{k2_14, kPortable, kWords},  k420, 0, {250, 400, 900}, 0, {14645, 542, -337}},
      {{k2_14, kPortable, kPairs},  k422, 2, {81, 90, 240}, 0, {17880, -823, -898}},
      {{k2_14, kSimd, kPairs},      k422, 2, {81, 90, 240}, 0, {17954, -902, -819}},
      {{k2_14, kSimd, kPairs},      k422, 8, {41, 240, 110}, 0, {68, -55, 16508}},
      {{k2_14, kPortable, kWords},  k422, 1, {250, 400, 900}, 0, {13429, -879, -150}},
      {{k2_14, kSimd, kWords},      k422, 1, {250, 400, 900}, 0, {13426, -883, -150}},
      {{k2_14, kPortable, kWords},  k422, 0, {250, 400, 900}, 0, {14645, 542, -318}},
      {{k2_14, kSimd, kWords},      k422, 0, {250, 400, 900}, 0, {14652, 541, -321}},
      {{k2_14, kPortable, kWords},  k422, 0, {940, 512, 1023}, 0, {17936, 12007, 16384}},
      {{k2_14, kSimd, kWords},      k422, 0, {940, 512, 1023}, 0, {17954, 12009, 16384}},
      {{k2_14, kPortable, kWords},  k420, 1, {1023, 512, 512}, 0, {17936, 17936, 17936}},
      {{k2_14, kSimd, kWords},      k420, 1, {0, 512, 512}, 0, {-1197, -1197, -1197}},
      {{k2_14, kPortable, kBytes},  k422, 0, {255, 128, 255}, 0, {17880, 13541, 17880}},
      {{k2_14, kSimd, kBytes},      k422, 0, {255, 128, 255}, 0, {17954, 13531, 17880}},
      {{k2_14, kSimd, kBytes},      k422, 0, {255, 128, 255}, 32, {17880, 13541, 17880}},
      {{k2_14, kSimd, kPairs},      k422, 0, {235, 128, 128}, 0, {16451, 16356, 16463}},
      {{k2_14, kSimd, kPairs},      k422, 0, {16, 128, 128}, 0, {67, -28, 79}},
      {{k2_14, kSimd, kPairs},      k422, 0, {0, 128, 128}, 0, {-1130, -1197, -1118}},
      {{k2_14, kSimd, kPairs},      k422, 0, {255, 128, 128}, 0, {17947, 17852, 17954}},
      {{k2_14, kPortable, kPairs},  k422, 8, {41, 240, 110}, 0, {0, 0, 16384}},
      {{k2_14, kPortable, kPairs},  k422, 5, {0, 128, 128}, 0, {-1197, -1197, -1197}},
  };
  // clang-format on
  for (const WorkedCase& c : cases) {
    const Planes planes(c.packer.lines, 40, {6, 0, 6}, [&](int component, int line, int x) {
      if (component == 1 && line == 2 && c.lowerCb) return *c.lowerCb;
      return component == 1 && x == c.oddPair ? c.oddCb : c.ycbcr[component];
    });
    FormatterInfo_t info = LineInfo(40, c.source, c.matrix != 0);
    // Replaces the 8 or 1 that LineInfo chose, as the semi-planar cases go through further values
    // such as 2 and 5.
    info.rgbMatrixSet = c.matrix;
    const Raster raster(c.packer.family, 4 * 4 * 40);
    const MacroblockParams_t params;
    ASSERT_EQ(planes.Pack(*c.packer.Make(info), raster.Data(), 0, 4, &params), 0);
    // Cases with a lowerCb look at row 1, where the two chroma lines meet; the others look at row
    // 0. The pointer difference is the index of the case in the table.
    EXPECT_EQ(raster.ColourAt(c.lowerCb ? 40 + c.x : c.x), c.rgb) << "case " << &c - cases;
  }
}

// The chroma sample that pixel x mixes with its own.
int NextPair(const Packer& p, Source source, int width, int x) {
  // These packers mix across the whole row. The others work in groups of 16 pixels, where the last
  // pixel of a group keeps its own chroma.
  const bool wholeRow = p.lines == kPairs || (p.twin == kPortable && source == Source::k420);
  // In the kShort byte packer, pixels after the last full block of 32 do not mix at all. At width
  // 40 these are pixels 32 to 39; at width 16 it is the whole row.
  const bool unmixedTail = p.family == kShort && p.lines == kBytes && x >= width / 32 * 32;
  const bool alone = x + 1 == width || (!wholeRow && x % 16 == 15) || unmixedTail;
  return (alone ? x : x + 1) / 2;
}

// Largest error allowed per component, counted in levels of the 8-bit scale. The order of the
// tests matters: the layout decides for pairs and bytes, and the lines below the first two hold
// for words alone.
double ToleranceInSteps(const Packer& p, Source source) {
  if (p.lines == kPairs) return p.twin == kSimd ? 2.45 : 0.51;  // the tint and gain of chroma x 257
  if (p.lines == kBytes) return 1.41;                           // chroma means of 8 bits
  if (p.twin == kSimd) return p.family == kUchar ? 0.51 : 0.27;
  if (p.family == kUchar) return source == Source::k420 ? 3.4 : 0.86;  // inputs cut to 1..255
  return p.family == kShort ? 0.01 : 0.37;
}

// Packs two rows of random samples and compares every component with the conversion computed in
// floating point. The function repeats the packer's choice of lines and its chroma mixing, so what
// is left to the tolerance is rounding and the precision of the packer's coefficients.
void ExpectTheConversion(const Packer& p, Source source, int width, bool bt601) {
  Random random;
  std::vector<int> samples(3 * 3 * width);
  random.Fill(samples, 0, 256 * p.Scale() - 1);
  const auto picture = [&](int c, int line, int x) { return samples[(3 * c + line) * width + x]; };
  const int lumaStep = source == Source::k420 || p.ReadsOneField422() ? 2 : 1;
  const int chromaStep = source == Source::k420 ? 0 : lumaStep;
  const Planes planes(p.lines, width, {lumaStep, 0, chromaStep}, picture);

  FormatterInfo_t info = LineInfo(width, source, bt601);
  const Raster argb(p.family, 2 * 4 * width);
  const Raster bgra(p.family, 2 * 4 * width);
  const MacroblockParams_t params{.bottomEdge = true};
  ASSERT_EQ(planes.Pack(*p.Make(info), argb.Data(), 0, 2, &params), 0);
  info.componentOrder = Order::kBgra;
  ASSERT_EQ(planes.Pack(*p.Make(info), bgra.Data(), 0, 2, &params), 0);
  // BGRA is ARGB with the four components of a pixel reversed, and flipping the two low bits of an
  // index does just that: sample 5, the red of pixel 1, is sample 6 in the other order.
  for (size_t i = 0; i < argb.Size(); ++i) ASSERT_EQ(argb[i], bgra[i ^ 3]);

  for (int pixel = 0; pixel < 2 * width; ++pixel) {
    const int row = pixel / width;
    const int x = pixel % width;
    const auto chroma = [&](int c) {
      const int next = NextPair(p, source, width, x);
      // Own and neighbouring sample count half each. Where NextPair returns the pixel's own
      // sample, the mean is that sample.
      return (picture(c, row * chromaStep, x / 2) + picture(c, row * chromaStep, next)) / 2.0;
    };
    // Ten-bit samples are brought to the 8-bit scale without losing their fraction, so 1023 enters
    // as 255.75.
    const auto exact = ExactRgb(1.0 * picture(0, row * lumaStep, x) / p.Scale(),
                                chroma(1) / p.Scale(), chroma(2) / p.Scale(), bt601);
    // Some packers fill a 16-bit sample by repeating the byte, so that 235 becomes 235 * 257 =
    // 0xEBEB, while others shift it, giving 235 * 256 = 0xEB00. Pixels after the last block of 32
    // of a byte row are of the second sort, and the wrong divisor would add nearly a whole step of
    // error at the bright end.
    const bool stretched = p.lines == kPairs || (p.lines == kBytes && x < width / 32 * 32);
    const double scale = p.family == kShort && stretched ? 257 : 256;
    const double tolerance = ToleranceInSteps(p, source);
    // The portable packers leave alpha at 0, and the SIMD ones write the opaque value of the
    // family.
    ASSERT_EQ(argb.Alpha(pixel), p.twin == kSimd ? Opaque(p.family) : 0);
    for (int c = 0; c < 3; ++c) {
      ASSERT_LE(ErrorInSteps(InSteps(p.family, argb.ColourAt(pixel)[c], scale), exact[c]),
                tolerance)
          << "pixel " << pixel;
    }
  }
}

// Width 2 is a single chroma pair, 16 one group without a block of 32, 40 a block with a rest of
// 8, and 720 is 22 blocks with a rest of 16. Both the blocks and the tails of the packers are thus
// reached.
TEST(RgbPackers, AgreeWithTheConversionByLumaWeightsAtAnyWidth) {
  for (const Packer& p : EveryPacker()) {
    for (const int width : {2, 16, 40, 720}) {
      SCOPED_TRACE(testing::Message() << p << ", width " << width);
      for (const bool bt601 : {false, true}) {
        ExpectTheConversion(p, Source::k422, width, bt601);
        if (p.Knows420()) ExpectTheConversion(p, Source::k420, width, bt601);
      }
    }
  }
}

// Ties the two SIMD word packers together: k10_6 must give the kShort result with the low six bits
// cleared. The random words use all 16 bits, so the agreement is also tested for input beyond ten
// bits.
TEST(RgbPackers, TenBitWordsAreTheFullWordsCut) {
  Random random;
  const Planes planes(kWords, 40, {2, 0, 2},
                      [&](int, int, int) { return random.Between(0, 65535); });
  for (const Source source : {Source::k422, Source::k420}) {
    const Raster full(kShort, 2 * 4 * 40);
    const Raster cut(k10_6, 2 * 4 * 40);
    // A default record is passed and not null, because 4:2:0 is refused without one.
    const MacroblockParams_t params;
    planes.Pack(*Make(kShort, kSimd, kTenBitIn, LineInfo(40, source)), full.Data(), 0, 2, &params);
    planes.Pack(*Make(k10_6, kSimd, kTenBitIn, LineInfo(40, source)), cut.Data(), 0, 2, &params);
    for (size_t i = 0; i < full.Size(); ++i) {
      // Sample 0 of each pixel is alpha, which both families write alike, so it is compared
      // without the mask.
      ASSERT_EQ(cut[i], i % 4 == 0 ? full[i] : full[i] & 0xFFC0);
    }
  }
}

// A picture that tells its lines apart: red shows the luma line, and blue less red the chroma line.
Picture NumberedLines(const Packer& p) {
  return [scale = p.Scale()](int component, int line, int /*x*/) {
    return scale * std::array{60 + 10 * line, 128 + 10 * line, 128}[component];
  };
}

using LinePair = std::pair<int, double>;  // luma, chroma

// The lines of NumberedLines that each row of a 32-pixel raster shows; -1 for an untouched row.
std::vector<LinePair> LinesShown(Family family, const Raster& raster, size_t pitch = 4 * 32) {
  // Looks at the first pixel of each row, which is enough because the lines are flat. It expects
  // ARGB order, with red at sample 1 and blue at sample 3.
  std::vector<LinePair> shown;
  for (size_t start = 0; start < raster.Size(); start += pitch) {
    const double red = InSteps(family, raster[start + 1]);
    const double blue = InSteps(family, raster[start + 3]);
    // Ten steps of Cb move blue away from red by 17.32, and the result is rounded to half lines to
    // show mixed chroma: a difference of 26 is 1.5 lines. An untouched row has luma -1, so it
    // stays distinct from a row whose chroma really is at line -1.
    shown.push_back(
        raster.IsUntouched(start, pitch)
            ? LinePair{-1, -1}
            : LinePair{std::lround((red - 60) / 10), std::round((blue - red) / 17.32 * 2) / 2});
  }
  return shown;
}

// The same record in words that a reader of a byte would take for others.
MacroblockParams_t Widened(MacroblockParams_t params) {
  // A set flag becomes 256, whose low byte is 0, so code that read one byte would take it for
  // unset. A clear flag stays 0.
  for (uint32_t* flag : {&params.chromaPhase, &params.topEdge, &params.bottomEdge}) *flag *= 256;
  // 257 has a low byte of 1 but must not count as progressive, since just the value 1 does. A
  // record that is already progressive keeps its 1.
  if (params.progressiveChroma != 1) params.progressiveChroma = 257;
  return params;
}

// Each list gives, row by row, the chroma line expected, where a fraction or an odd interlaced
// number is a mix of two lines. Interlaced cases list four rows though five are asked for, as an
// odd last row is not packed; progressive ones list all five. The first row number of 3 must shift
// nothing.
TEST(RgbPackers, TakeThe420ChromaLinesThatTheRecordNames) {
  const struct {
    MacroblockParams_t params;
    std::vector<double> open;
    std::vector<double> closed;  // from the packers that never read beyond their own rows
  } cases[] = {
      {{}, {0, 1, 2, 3}, {0, 1, 2, 2}},
      {{.bottomEdge = true}, {0, 1, 2, 2}, {0, 1, 2, 2}},
      {{.chromaPhase = true}, {-1, 0, 1, 2}, {0, 0, 1, 2}},
      {{.chromaPhase = true, .topEdge = true}, {0, 0, 1, 2}, {0, 0, 1, 2}},
      {{.progressiveChroma = true}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
      {{.chromaPhase = true, .progressiveChroma = true},
       {-0.5, 0.5, 1.5, 2.5, 3.5},
       {-0.5, 0.5, 1.5, 2.5, 3}},
      {{.chromaPhase = true, .progressiveChroma = true, .topEdge = true, .bottomEdge = true},
       {0, 0.5, 1.5, 2.5, 3},
       {0, 0.5, 1.5, 2.5, 3}},
  };
  for (const Packer& p : EveryPacker()) {
    for (const auto& c : cases) {
      // The word packers are left out of the progressive cases, and packers without 4:2:0 out of
      // all of them.
      if (!p.Knows420() || (p.lines == kWords && c.params.progressiveChroma)) continue;
      // The portable semi-planar packers, and both of k2_14, stay inside their rows: where the
      // others would mix in a line past the end or before the start, they use the nearest line
      // they have.
      const bool closed = p.lines == kPairs && (p.twin == kPortable || p.family == k2_14);
      std::vector<double> chroma = closed ? c.closed : c.open;
      if (p.family == k10_6 && p.lines == kBytes && chroma.size() == 5 && c.params.bottomEdge) {
        chroma.back() = 4;
      }
      std::vector<LinePair> expected(9, {-1, -1});
      for (size_t row = 0; row < chroma.size(); ++row) expected[2 * row] = {2 * row, chroma[row]};

      // Interlaced chroma lines are the even ones.
      const int step = c.params.progressiveChroma ? 1 : 2;
      // The planes reach just to the lines that the expected rows mix. For interlaced rows from -1
      // to 2 that is -2 to 2: floor(-1 / 2.0) * 2 = -2, since row 0 lies between lines -2 and 0.
      const Planes planes(p.lines, 32,
                          {8, step * static_cast<int>(std::floor(chroma.front() / step)),
                           step * static_cast<int>(std::ceil(chroma.back() / step))},
                          NumberedLines(p));
      for (const bool wide : {false, true}) {
        MacroblockParams_t params = wide ? Widened(c.params) : c.params;
        params.lineStep = 2;
        const Raster raster(p.family, 9 * 4 * 32);
        ASSERT_EQ(planes.Pack(*p.Make(LineInfo(32, Source::k420)), raster.Data(), 3, 5, &params),
                  0);
        EXPECT_EQ(LinesShown(p.family, raster), expected)
            << p << ", case " << &c - cases << (wide ? ", wide" : "");
      }
    }
  }
}

// With a lineStep of 0 every row lands on the first, and the last one written remains. Interlaced
// 4:2:0 rows go first those that own a chroma line, a top row that takes its line alone first of
// all; the 2.14 packers write them in their order.
TEST(RgbPackers, WriteSemiPlanar420RowsInTheOrderOfTheirChroma) {
  const struct {
    MacroblockParams_t params;
    uint32_t count;
    int open;    // the row that remains
    int closed;  // from the packers that never read beyond their own rows
    int inOrder;
  } cases[] = {
      {{}, 4, 3, 3, 3},
      {{.bottomEdge = true}, 4, 3, 3, 3},
      {{.chromaPhase = true}, 4, 2, 2, 3},
      {{.chromaPhase = true}, 2, 0, 1, 1},
      {{.chromaPhase = true, .topEdge = true}, 2, 1, 1, 1},
      {{.chromaPhase = true, .topEdge = true}, 6, 4, 4, 5},
      {{.chromaPhase = true, .progressiveChroma = true}, 3, 2, 2, 2},
  };
  for (const Packer& p : EveryPacker()) {
    if (p.lines != kPairs) continue;
    const bool closed = p.twin == kPortable || p.family == k2_14;
    // Six rows, two luma lines apart, and a chroma line above the first: the extent covers every
    // case of the table, so one set of planes serves them all.
    const Planes planes(kPairs, 32, {12, -2, 6}, NumberedLines(p));
    for (const auto& c : cases) {
      MacroblockParams_t params = c.params;
      params.lineStep = 0;
      const Raster raster(p.family, 4 * 32);
      ASSERT_EQ(
          planes.Pack(*p.Make(LineInfo(32, Source::k420)), raster.Data(), 0, c.count, &params), 0);
      const int row = p.family == k2_14 ? c.inOrder : closed ? c.closed : c.open;
      EXPECT_EQ(LinesShown(p.family, raster).front().first, 2 * row)
          << p << ", case " << &c - cases;
    }
  }
}

TEST(RgbPackers, TwoSimdBytePackersTakeAnUnknownSourceFor420) {
  for (const Family family : {kUchar, k2_14}) {
    const Packer p{family, kSimd, kBytes};
    const Planes planes(kBytes, 32, {2, 0, 2}, NumberedLines(p));
    const Raster raster(family, 2 * 4 * 32);
    const MacroblockParams_t params;
    ASSERT_EQ(planes.Pack(*p.Make(LineInfo(32, Source::k411)), raster.Data(), 0, 2, &params), 0);
    EXPECT_EQ(LinesShown(family, raster), (std::vector<LinePair>{{0, 0}, {2, 1}}));
  }
}

TEST(RgbPackers, ReadByteLinesFromTheFirstRowOnlyWithARecord) {
  for (const Packer& p : EveryPacker()) {
    if (p.lines != kBytes) continue;
    const Planes planes(kBytes, 32, {6, 0, 6}, NumberedLines(p));
    // One sample more than the row needs, so the pitch is not a multiple of a pixel and a packer
    // that derived it from the width would drift.
    constexpr size_t kPitch = 4 * 32 + 1;
    FormatterInfo_t info = LineInfo(32, Source::k422);
    info.outputRowBytes = kPitch * SampleBytes(p.family);

    const Raster raster(p.family, 3 * kPitch);
    const MacroblockParams_t params{.lineStep = 2};
    ASSERT_EQ(planes.Pack(*p.Make(info), raster.Data(), 2, 2, &params), 0);
    std::vector<LinePair> expected{{4, 4}, {-1, -1}, {6, 6}};
    if (p.family == k2_14) expected = {{0, 0}, {-1, -1}, {2, 2}};
    if (p.twin == kPortable) expected = {{0, 0}, {1, 1}, {-1, -1}};
    EXPECT_EQ(LinesShown(p.family, raster, kPitch), expected) << p;

    const Raster row(p.family, 4 * 32);
    ASSERT_EQ(planes.Pack(*p.Make(info), row.Data(), 300, 1, nullptr), 0);
    EXPECT_EQ(LinesShown(p.family, row), (std::vector<LinePair>{{0, 0}})) << p;
  }
}

// A first line whose number would take the call's past 32 bits packs nothing, but to the 2.14
// packers that number means nothing at all.
TEST(RgbPackers, CountTheirByteLinesFromTheFirstOneAsTheirFamilySays) {
  for (const Packer& p : EveryPacker()) {
    if (p.lines != kBytes) continue;
    const Planes planes(kBytes, 32, {2, 0, 2}, NumberedLines(p));
    const MacroblockParams_t params;
    const auto packed = [&](uint32_t first) {
      const Raster raster(p.family, 2 * 4 * 32);
      // EXPECT and not ASSERT, because an ASSERT returns without a value and this lambda has to
      // return the rows.
      EXPECT_EQ(planes.Pack(*p.Make(LineInfo(32, Source::k422)), raster.Data(), first, 2, &params),
                0);
      return LinesShown(p.family, raster);
    };
    const std::vector<LinePair> fromZero = packed(0);
    for (const uint32_t first : {7u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      // Unsigned overflow shows as a sum below its start: 0xFFFFFFFF + 2 is 1, while 0x7FFFFFFF +
      // 2 is 0x80000001 and does not wrap.
      const bool wraps = first + 2u < first;
      if (p.family == k2_14) {
        EXPECT_EQ(packed(first), fromZero) << p << ", first " << first;
      } else if (wraps) {
        EXPECT_EQ(packed(first), (std::vector<LinePair>(2, {-1, -1}))) << p;
      } else if (p.twin == kPortable) {
        EXPECT_EQ(packed(first), fromZero) << p << ", first " << first;
      }
    }
  }
}

// The raster pitch has room for 48 pixels, but the picture is 32 wide. The source lines must still
// be taken 32 samples apart, which the line numbers show, and the 16 pixels after the first row
// must stay unwritten.
TEST(RgbPackers, APaddedPitchWidensNeitherRowsNorLines) {
  constexpr size_t kRow = 4 * 32;
  constexpr size_t kPitch = 4 * 48;
  for (const Packer& p : EveryPacker()) {
    const int step = p.ReadsOneField422() ? 2 : 1;
    const Planes planes(p.lines, 32, {step, 0, step}, NumberedLines(p));
    FormatterInfo_t info = LineInfo(32, Source::k422);
    info.outputRowBytes = kPitch * SampleBytes(p.family);
    const Raster raster(p.family, 2 * kPitch);
    ASSERT_EQ(planes.Pack(*p.Make(info), raster.Data(), 0, 2, nullptr), 0) << p;
    EXPECT_EQ(LinesShown(p.family, raster, kPitch), (std::vector<LinePair>{{0, 0}, {step, step}}))
        << p;
    EXPECT_TRUE(raster.IsUntouched(kRow, kPitch - kRow)) << p;
  }
}

// In the split orders a row goes to a field by its own number, counted from the first one given,
// and not by its place in the call. With kFirstThenSecond, even row n lands on n / 2 and odd row n
// on 5 + n / 2, so rows 2, 3 and 4 land on 1, 6 and 2. kFrameOddThenEven swaps the two. The source
// lines are read from 0 whatever the first number is.
TEST(RgbPackers, PlaceTenBitRowsByTheirOwnParity) {
  using enum DF_BufferFieldOrder_t;
  const struct {
    DF_BufferFieldOrder_t order;
    uint32_t first;
    std::array<int, 3> rows;
  } cases[] = {{kInterleaved, 2, {2, 3, 4}},
               {kFirstThenSecond, 2, {1, 6, 2}},
               {kFirstThenSecond, 1, {5, 1, 6}},
               {kFrameOddThenEven, 0, {5, 0, 6}}};
  for (const Packer& p : EveryPacker()) {
    if (p.lines != kWords) continue;
    const Planes planes(kWords, 32, {2, 0, 2}, NumberedLines(p));
    for (const auto& c : cases) {
      FormatterInfo_t info = LineInfo(32, Source::k422);
      info.fieldOrder = c.order;
      // An offset of one raster row, in bytes. The interleaved case shows that it does not move
      // rows there, as rows 2 to 4 stay where they are.
      info.startOffset = 4 * 32 * SampleBytes(p.family);
      const FormatterPointer formatter = p.Make(info);
      const Raster raster(p.family, 9 * 4 * 32);
      // A single row goes where it would in a frame, and leaves the field order alone.
      ASSERT_EQ(planes.Pack(*formatter, raster.Data(), 7, 1, nullptr), 0);
      ASSERT_EQ(planes.Pack(*formatter, raster.Data(), c.first, 3, nullptr), 0);

      std::vector<LinePair> expected(9, {-1, -1});
      expected[7] = {0, 0};
      for (int i = 0; i < 3; ++i) expected[c.rows[i]] = {i, i};
      EXPECT_EQ(LinesShown(p.family, raster), expected) << p << ", case " << &c - cases;
    }
  }
}

// Return codes are part of what callers see, so they are pinned one by one. A refused call must
// also leave the raster as it was.
TEST(RgbPackers, RefuseWhatTheyCannotPack) {
  for (const Packer& p : EveryPacker()) {
    SCOPED_TRACE(p);
    const Planes planes(p.lines, 32, {2, 0, 2}, NumberedLines(p));
    const Raster raster(p.family, 2 * 4 * 32);
    const MacroblockParams_t params;
    // The spoil argument is a plain function pointer, so the lambdas passed in must not capture
    // anything. Each call starts from a fresh, valid LineInfo, which leaves the spoiled field as
    // the one thing wrong.
    const auto pack = [&](void (*spoil)(FormatterInfo_t&), const MacroblockParams_t* record) {
      FormatterInfo_t info = LineInfo(32, Source::k422);
      spoil(info);
      return planes.Pack(*p.Make(info), raster.Data(), 0, 2, record);
    };

    const Kind kind = p.lines == kWords ? kTenBitIn : kPlain;
    // This formatter was given no format information. The missing format is reported as -1 even
    // though the destination is null too, which alone gives -2.
    EXPECT_EQ(planes.Pack(*Make(p.family, p.twin, kind), nullptr, 0, 2, &params), -1);
    EXPECT_EQ(planes.Pack(*p.Make(LineInfo(32, Source::k422)), nullptr, 0, 2, &params), -2);
    if (p.Knows420()) {
      EXPECT_EQ(pack([](auto& info) { info.sourceFormat = Source::k420; }, nullptr), -2);
    }
    const bool wordFamily = p.family == kShort || p.family == k10_6;
    // The byte packers of kUchar and k2_14 are left out, since their SIMD versions take an unknown
    // source for 4:2:0.
    if (p.lines != kBytes || wordFamily) {
      EXPECT_EQ(pack([](auto& info) { info.sourceFormat = Source::k411; }, &params),
                p.twin == kSimd && wordFamily ? 12 : 3);
    }
    if (p.lines == kWords) {
      EXPECT_EQ(pack([](auto& info) { info.fieldOrder = {}; }, &params), -3);
    }
    {
      // Planes of rows of 41 and 20 samples: the chroma of an odd last pixel is not there to read.
      const Planes odd(p.lines, 41, {2, 0, 2}, NumberedLines(p));
      const FormatterPointer formatter = p.Make(LineInfo(41, Source::k422));
      const Raster rows(p.family, 2 * 4 * 41);
      EXPECT_EQ(odd.Pack(*formatter, rows.Data(), 0, 2, &params), -5);
      EXPECT_TRUE(rows.IsUntouched());
      if (p.family == kUchar && p.twin == kPortable && p.lines == kBytes) {
        // The row pitch is already stored when the odd width is refused: 4 samples for each of 41
        // pixels, 164 bytes.
        EXPECT_EQ(formatter->rowPitch, 4 * 41);
      }
    }
    if (p.lines == kPairs) {
      EXPECT_EQ(pack([](auto& info) { info.rgbMatrixSet = 9; }, &params), 3);
    }
    // Checks all refusals above at once, and so has to stand before the next call, which some
    // packers carry out.
    EXPECT_TRUE(raster.IsUntouched());

    // Another component order is refused, or else stands for one of the two.
    const int32_t result = pack([](auto& info) { info.componentOrder = Order::kRgb; }, &params);
    if (p.twin == kSimd && p.lines != kPairs) {
      EXPECT_EQ(result, 3);
      EXPECT_TRUE(raster.IsUntouched());
    } else {
      // The place of alpha tells which order the packer fell back to: the last sample of the
      // pixel, as in BGRA, for the portable semi-planar packers, and the first, as in ARGB, for
      // the rest.
      EXPECT_EQ(raster[p.twin == kPortable && p.lines == kPairs ? 3 : 0],
                p.twin == kSimd ? Opaque(p.family) : 0);
    }
  }
}

}  // namespace
}  // namespace imx::test
