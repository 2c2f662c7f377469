#include "host/imxhost/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "host/imxhost/system.h"

namespace imx {

void OpenClosedStandardStreams() {
  for (const int descriptor :
       {system::kStandardInput, system::kStandardOutput, system::kStandardError}) {
    if (!system::IsOpen(descriptor)) system::OpenNullDevice(descriptor);
  }
}

void FinishPrinting() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  throw std::runtime_error("cannot write standard output: " + system::ReasonOf(errno));
}

bool IsTerminal(int descriptor) { return system::IsTerminal(descriptor); }

}  // namespace imx
