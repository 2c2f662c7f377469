// Which of the six formats the engine is set to.
#pragma once

#include "Source/MPEG2IMX/frame_format.h"

namespace imx {

struct StreamSettings {
  const VideoStandard* videoStandard = nullptr;  // null until set, as is the rate
  const BitRate* bitRate = nullptr;
  FrameBudget budget;
  bool stuffToBufferSize = true;
};

}  // namespace imx
