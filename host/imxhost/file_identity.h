// Whether two descriptors hold one file.
#pragma once

namespace imx {

// Whether writing through one would change what the other reads: both hold one file on disk.
bool AreOneFile(int first, int second);

}  // namespace imx
