// Whether two names, or a name and an open file, are one file on disk.
#pragma once

#include <string>

#include "host/imxhost/file.h"

namespace imx {

// Whether writing to `output` would destroy the file that `input` reads.
bool AreOneFile(const File& input, const std::string& output);

// Whether `path` names the file that standard output writes.
bool IsStandardOutput(const std::string& path);

}  // namespace imx
