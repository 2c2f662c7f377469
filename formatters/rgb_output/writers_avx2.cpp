// The macroblock writers' conversion in 32-byte vectors.
#include "formatters/rgb_output/families_sse2.h"
#include "formatters/rgb_output/writers_sse2.h"

namespace imx {

template <class Family>
void ConvertLinesAvx2(const Formatter& format, const WriteCall& call, const LinePlan& plan) {
  ConvertLines<Family, Vector<uint16_t, 32>>(format, call, plan);
}

using Signature = void(const Formatter&, const WriteCall&, const LinePlan&);
// The body of ConvertLinesAvx2 is visible in this source file alone, while WriteRgbLanes calls it
// through a bare declaration. A family that goes through WriteRgbLanes therefore needs a line
// here, or the program fails to link.
template Signature ConvertLinesAvx2<RgbUCharTargetLanes>;
template Signature ConvertLinesAvx2<StretchedRgbShortTargetLanes>;
template Signature ConvertLinesAvx2<RgbUShort10_6TargetLanes>;
template Signature ConvertLinesAvx2<RgbUShort2_14TargetLanes>;

}  // namespace imx
