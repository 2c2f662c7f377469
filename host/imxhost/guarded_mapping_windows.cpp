#include "host/imxhost/guarded_mapping.h"

namespace imx {

// Files are read rather than mapped here.
GuardedMapping::GuardedMapping() = default;
GuardedMapping::~GuardedMapping() = default;
bool GuardedMapping::Map(int /*descriptor*/, uint64_t /*offset*/, size_t /*count*/) {
  return false;
}
void GuardedMapping::Unmap() {}
bool GuardedMapping::ZeroOnFault(const void* /*address*/) { return false; }

}  // namespace imx
