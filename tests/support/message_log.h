// Keeps what the stand-in host hears.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/stand_in_host.h"

namespace imx::test {

class MessageLog {
 public:
  StandInHost::Listener Listener() {
    return [this](MessageSink sink, uint32_t /*level*/, std::string_view text) {
      (sink == MessageSink::kError ? errors : debug).emplace_back(text);
    };
  }

  // What each sink has heard since it was last asked.
  std::vector<std::string> TakeErrors() { return std::exchange(errors, {}); }
  std::vector<std::string> TakeDebug() { return std::exchange(debug, {}); }

 private:
  std::vector<std::string> errors;
  std::vector<std::string> debug;
};

}  // namespace imx::test
