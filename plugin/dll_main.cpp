// What the Windows loader calls. Other loaders never do, and nothing depends on it.
#include <cstdint>

#include "plugin/module.h"

namespace {

constexpr uint32_t kProcessDetach = 0;
constexpr uint32_t kProcessAttach = 1;

}  // namespace

extern "C" int32_t DllMain(void* module, uint32_t reason, void* /*reserved*/) {
  if (reason == kProcessAttach) {
    imx::g_moduleHandle = module;
    imx::os::DisableThreadLibraryCalls(module);
  } else if (reason == kProcessDetach) {
    imx::g_moduleHandle = nullptr;
  }
  return 1;
}
