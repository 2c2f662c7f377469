#include "host/imxhost/console.h"

#include <cinttypes>
#include <cstdio>

#include "host/imxhost/standard_streams.h"

namespace imx {

Console::Console() : terminal(IsTerminal(fileno(stderr))) {}

void Console::ShowMessage(std::string_view text) {
  if (shown.contains(text)) return;
  EndProgress();
  std::fputs(shown.emplace(text).first->c_str(), stderr);
}

void Console::ShowProgress(int64_t frames) {
  if (!terminal) return;
  framesDone = frames;
  if (!progressOpen || Clock::now() - lastPrint >= std::chrono::milliseconds(200)) PrintProgress();
}

void Console::PrintProgress() {
  lastPrint = Clock::now();
  const std::chrono::duration<double> elapsed = lastPrint - start;
  std::fprintf(stderr, "\rframe %" PRId64 ", %.0f frames/s   ", framesDone,
               framesDone / elapsed.count());
  progressOpen = true;
}

void Console::EndProgress() {
  if (!progressOpen) return;
  PrintProgress();
  std::fputc('\n', stderr);
  progressOpen = false;
}

}  // namespace imx
