// Which DCT engine the factory makes.
#include <gtest/gtest.h>

#include "engines/dct/forward_engines.h"
#include "engines/dct/inverse_engines.h"
#include "engines/factory/formatter_factory.h"

namespace imx::test {
namespace {

// Checks that the factory returns the right class of DCT engine for each bit depth, resolution and
// setting of the portable switch. IsTwin reads the switch back from the factory and tests the
// engine's dynamic type against the matching class of the pair. A null engine fails too, since
// dynamic_cast of null yields null.
template <class Portable, class Simd, class Base>
bool IsTwin(const CFormatterFactory& factory, const std::unique_ptr<Base>& engine) {
  if (factory.usePortable) return dynamic_cast<Portable*>(engine.get()) != nullptr;
  return dynamic_cast<Simd*>(engine.get()) != nullptr;
}

TEST(Factory, DctEnginesFollowTheResolutionAndThePortableSwitch) {
  CFormatterFactory factory;
  // 5 shows that any non-zero value selects the portable engines.
  for (uint32_t portable : {5, 0}) {
    factory.SetUsePortable(portable);
    // The extra parentheses keep the macro from splitting its argument at the comma between
    // template arguments.
    EXPECT_TRUE((IsTwin<CBaseFDCT_8Bit_FullRes_IEEE, COptFDCT_8Bit_FullRes_IEEE>(
        factory, factory.CreateFDCT8())));
    EXPECT_TRUE((IsTwin<CBaseFDCT_10Bit_FullRes_IEEE, COptFDCT_10Bit_FullRes_IEEE>(
        factory, factory.CreateFDCT10())));
    EXPECT_TRUE((IsTwin<CBaseIDCT_8Bit_FullRes_IEEE, COptIDCT_8Bit_FullRes_IEEE>(
        factory, factory.CreateIDCT8(DF_Resolution_t::kFull))));
    EXPECT_TRUE((IsTwin<CBaseIDCT_10Bit_FullRes_IEEE, COptIDCT_10Bit_FullRes_IEEE>(
        factory, factory.CreateIDCT10(DF_Resolution_t::kFull))));
    // Even 0 and 3 must give the reduced-size engine.
    for (int32_t divisor : {0, 2, 3, 4}) {
      const DF_Resolution_t resolution{divisor};
      EXPECT_TRUE((IsTwin<CBaseIDCT_8Bit_Half_QuartRes_IEEE, COptIDCT_8Bit_Half_QuartRes_IEEE>(
          factory, factory.CreateIDCT8(resolution))));
      EXPECT_TRUE((IsTwin<CBaseIDCT_10Bit_Half_QuartRes_IEEE, COptIDCT_10Bit_Half_QuartRes_IEEE>(
          factory, factory.CreateIDCT10(resolution))));
    }
  }
}

}  // namespace
}  // namespace imx::test
