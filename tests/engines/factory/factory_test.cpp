// Which formatter and which resampler the factory makes, judged by the name of the product's class.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <typeinfo>

#include "engines/factory/formatter_factory.h"

namespace {
// Checks which formatter or resampler class the factory creates by comparing words found in the
// class name with words predicted from the request. Words reads the name of the real product,
// while Request, with Family and Twin, states the expected rule; both must list words in the same
// order. This flag makes the replaced nothrow operator new fail, for the test of running out of
// memory.
bool outOfMemory = false;
}

// Replaces the global nothrow form for the whole program. Plain new is unaffected, so code that
// does not ask for nothrow can still allocate.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return outOfMemory ? nullptr : operator new(size);
}

namespace imx::test {
namespace {

using enum DF_ComponentType_t;

const std::string kNothing = "nothing";

// The words in a class's name that matter, in one order and one spelling. The names themselves are
// irregular: COPt and COpti, 10_2_8 and 10Bit_2_8, Short_2_14 and USHORT_2_14.
template <class Product>
std::string Words(const std::unique_ptr<Product>& product) {
  // A missing product gets the same text that Request predicts for a refused one, so both cases go
  // through one comparison.
  if (!product) return kNothing;
  // typeid of a reference to a polymorphic object names its dynamic class, not Product.
  const Product& object = *product;
  std::string name = typeid(object).name();
  std::ranges::transform(name, name.begin(), [](char c) { return std::toupper(c); });

  std::string words;
  // The list order fixes the order of the result, whatever the order in the class name. The
  // underscore in _RGB keeps a name with DCTRGB alone from counting as an RGB raster.
  for (const char* word :
       {"BASE", "OPT", "INPUT", "OUTPUT", "DRAFT", "QUALITY", "_RGB", "YUV", "UCHAR", "10_6",
        "2_14", "FLOAT", "2_8", "V210", "RGB_SHORT", "DCTRGB", "10BITIN"}) {
    if (name.find(word) != std::string::npos) words += std::string(word) + ' ';
  }
  return words;
}

// The words of a raster family; empty where there is no such family.
std::string Family(bool rgb, DF_ComponentType_t type) {
  const std::string space = rgb ? "_RGB " : "YUV ";
  switch (type) {
    case kUChar: return space + "UCHAR ";
    case kUShort10_6: return space + "10_6 ";
    case kUShort2_14: return space + "2_14 ";
    case kShort: return rgb ? space + "RGB_SHORT " : "";
    case kFloat: return rgb ? "" : space + "FLOAT ";
    case k10Bit2_8: return rgb ? "" : space + "2_8 ";
    case kV210: return rgb ? "" : space + "V210 ";
    default: return "";
  }
}

std::string Twin(const CFormatterFactory& factory) {
  return factory.usePortable ? "BASE " : "OPT ";
}

struct Request {
  bool IsRgb() const { return space == DF_ColorSpace_t::kRgb; }
  bool IsYCbCr() const {
    return space == DF_ColorSpace_t::kYCbCr601 || space == DF_ColorSpace_t::kYCbCr709;
  }

  std::string Input() const {
    const std::string family = Family(IsRgb(), type);
    // With RGB blocks only RGB input has a formatter; otherwise both YCbCr spaces are accepted
    // too. A portable kUChar RGB request with RGB blocks expects "BASE INPUT _RGB UCHAR DCTRGB ".
    if (family.empty() || !(IsRgb() || (IsYCbCr() && !factory.rgbBlocks))) return kNothing;
    return Twin(factory) + "INPUT " + family + (factory.rgbBlocks ? "DCTRGB " : "");
  }

  std::string Output(DF_Resolution_t resolution, bool tenBit) const {
    const std::string start = Twin(factory) + "OUTPUT ";
    const std::string family = Family(IsRgb(), type);
    // RGB blocks make resolution, bit depth and the check of the colour space irrelevant: any
    // space other than RGB counts as YUV here.
    if (factory.rgbBlocks) return family.empty() ? kNothing : start + family + "DCTRGB ";
    if (tenBit && resolution != DF_Resolution_t::kFull) {
      // Only 8-bit YCbCr is packed at reduced size, and the type says what the lines hold.
      if (IsRgb() || (type != kUChar && type != kUCharInWord)) return kNothing;
      return start + "YUV UCHAR " + (type == kUCharInWord ? "10BITIN " : "");
    }
    if (family.empty() || !(IsRgb() || IsYCbCr())) return kNothing;
    return start + family + (tenBit ? "10BITIN " : "");
  }

  // Held by reference, so the factory must outlive the request, and its switches are read when a
  // prediction is made.
  const CFormatterFactory& factory;
  DF_ComponentType_t type;
  DF_ColorSpace_t space;
};

void CheckFormatters(const Request& request) {
  const auto& [factory, type, space] = request;
  SCOPED_TRACE(testing::Message() << "type " << int(type) << ", colour space " << int(space)
                                  << ", RGB blocks " << factory.rgbBlocks);
  EXPECT_EQ(Words(factory.CreateInputFormatter(type, space)), request.Input());
  // 0 is treated like 2 and 4, as anything other than full size.
  for (int32_t divisor : {0, 1, 2, 4}) {
    for (bool tenBit : {false, true}) {
      const DF_Resolution_t resolution{divisor};
      EXPECT_EQ(Words(factory.CreateOutputFormatter(type, resolution, tenBit, space)),
                request.Output(resolution, tenBit))
          << "divisor " << divisor << ", 10-bit input " << tenBit;
    }
  }
}

TEST(Factory, FormattersAreNamedForWhatWasAsked) {
  CFormatterFactory factory;
  for (uint32_t portable : {5, 0}) {
    factory.SetUsePortable(portable);
    for (bool rgbBlocks : {false, true}) {
      factory.rgbBlocks = rgbBlocks;
      // A type without a case in Family expects nothing, except kUCharInWord, which reduced-size
      // 10-bit output accepts.
      for (int32_t type : {0, 1, 2, 3, 4, 8, 16, 32, 64, 128, 1024}) {
        for (int32_t space : {0, 1, 2, 4, 8, 12}) {
          CheckFormatters({factory, DF_ComponentType_t{type}, DF_ColorSpace_t{space}});
        }
      }
    }
  }
}

TEST(Factory, OnlyQualityOneGivesAQualityResampler) {
  CFormatterFactory factory;
  EXPECT_EQ(factory.usePortable, 0u) << "every x86-64 processor has SSE2";
  for (uint32_t portable : {5, 0}) {
    factory.SetUsePortable(portable);
    // Only exactly 1 selects quality; -1 and 2 fall back to draft.
    for (int32_t quality : {-1, 0, 1, 2}) {
      EXPECT_EQ(Words(factory.CreateResampler(quality)),
                Twin(factory) + (quality == 1 ? "QUALITY " : "DRAFT "));
    }
  }
}

TEST(Factory, GivesNullWhenMemoryRunsOut) {
  const CFormatterFactory factory;
  outOfMemory = true;
  // The results are gathered into one bool and the flag is cleared before the expectation, so the
  // test framework never runs while allocation fails. The chain stops at the first product made,
  // which is enough to fail.
  const bool madeAny =
      factory.CreateFDCT8() || factory.CreateFDCT10() ||
      factory.CreateIDCT8(DF_Resolution_t::kFull) || factory.CreateIDCT10(DF_Resolution_t::kHalf) ||
      factory.CreateInputFormatter(kUChar, DF_ColorSpace_t::kRgb) ||
      factory.CreateOutputFormatter(kUChar, DF_Resolution_t::kFull, false, DF_ColorSpace_t::kRgb) ||
      factory.CreateResampler(0) || factory.CreateResampler(1);
  outOfMemory = false;
  EXPECT_FALSE(madeAny);
}

}  // namespace
}  // namespace imx::test
