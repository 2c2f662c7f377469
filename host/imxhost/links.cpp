#include "host/imxhost/links.h"

#include <optional>

#include "host/imxhost/system.h"

namespace imx {

namespace fs = std::filesystem;

fs::path FollowLinks(fs::path path) {
  constexpr int kMostLinks = 40;  // where systems give up
  for (int link = 0; link < kMostLinks; ++link) {
    // Such as /dev/stdout, which leads to what a descriptor holds, not to a name of it.
    if (system::DescriptorNamed(system::NameOf(path))) break;
    const std::optional<fs::path> next = system::LinkTarget(path);
    if (!next) break;
    path = path.parent_path() / *next;  // which an absolute target replaces
  }
  return path;
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : system::PathOf(".");
}

}  // namespace imx
