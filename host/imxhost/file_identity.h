// Whether an output is the file that an input reads.
#pragma once

#include <string>

#include "host/imxhost/file.h"

namespace imx {

// Whether writing to `output` would destroy the file that `input` reads.
bool AreOneFile(const File& input, const std::string& output);

}  // namespace imx
