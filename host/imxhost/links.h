// Where a name leads, through symbolic links.
#pragma once

#include <filesystem>

namespace imx {

// Where a chain of links leads, whether or not anything is there yet, or the first name of a
// descriptor on the way.
std::filesystem::path FollowLinks(std::filesystem::path path);

// The folder that holds `path`, which is "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& path);

}  // namespace imx
