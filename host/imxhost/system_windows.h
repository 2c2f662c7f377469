// What the Windows side of the driver shares beyond system.h.
#pragma once

#include <string>

namespace imx::system {

// The name by which the system's calls reach `path`: a name of the extended-length \\?\ form as it
// is, one that is too long for MAX_PATH made a full path in that form, and any other as it is.
std::wstring CallNameOf(const std::string& path);
// The name by which the system's calls reach the entry `name` of the folder held as `folder`.
std::wstring CallNameIn(int folder, const std::string& name);

}  // namespace imx::system
