// What imxhost says on standard error: the plug-in's messages and, on a terminal, its progress.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace imx {

class Console {
 public:
  Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() { EndProgress(); }

  // Shows each text once: the warnings about a foreign stream recur with every frame.
  void ShowMessage(std::string_view text);
  void ShowProgress(int64_t frames);

 private:
  using Clock = std::chrono::steady_clock;

  void PrintProgress();
  void EndProgress();

  const bool terminal;
  const Clock::time_point start = Clock::now();
  Clock::time_point lastPrint;
  int64_t framesDone = 0;
  bool progressOpen = false;  // the cursor stands at the end of the progress line
  std::set<std::string, std::less<>> shown;
};

}  // namespace imx
