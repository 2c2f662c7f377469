// The commands of imxhost. Each throws std::runtime_error with one line that says what went wrong.
#pragma once

#include <cstdint>
#include <string>

#include "host/imxhost/console.h"
#include "host/session.h"

namespace imx {

struct Job {
  RasterFormat_t raster;  // a decode takes the standard from the stream
  uint32_t megabitsPerSecond = 0;
  std::string input;
  std::string output;
};

void ListFormats(const Session& session);
void Encode(Session& session, const Job& job, Console& console);
void Decode(Session& session, const Job& job, Console& console);

// Sends colour bars through the codec and back, and leaves the frame and the picture in `folder`.
void Demonstrate(Session& session, const std::string& folder);

// Throw for a result other than CM_ERR_NONE.
void RequireConfigured(uint32_t result);
void RequireProcessed(const Session& session, uint32_t result);

}  // namespace imx
