/*
 * Writes messages and a progress line that redraws itself in place to standard error. A new
 * message first ends an open progress line, so that it starts on a line of its own, and the next
 * progress call opens another.
 */
#include "host/imxhost/console.h"

#include <array>
#include <cinttypes>
#include <cstdio>

#include "host/imxhost/printing.h"
#include "host/imxhost/standard_streams.h"

namespace imx {

Console::Console() : terminal(IsTerminal(fileno(stderr))) {}

void Console::ShowMessage(std::string_view text) {
  if (shown.contains(text)) return;
  EndProgress();
  Print(stderr, *shown.emplace(text).first);
}

void Console::ShowProgress(int64_t frames) {
  if (!terminal) return;
  framesDone = frames;
  // The first call after a message prints at once; later ones wait until 200 ms have passed.
  if (!progressOpen || Clock::now() - lastPrint >= std::chrono::milliseconds(200)) PrintProgress();
}

void Console::PrintProgress() {
  lastPrint = Clock::now();
  const std::chrono::duration<double> elapsed = lastPrint - start;
  std::array<char, 64> line{};
  std::snprintf(line.data(), line.size(), "\rframe %" PRId64 ", %.0f frames/s   ", framesDone,
                framesDone / elapsed.count());
  Print(stderr, line.data());
  progressOpen = true;
}

void Console::EndProgress() {
  if (!progressOpen) return;
  // Prints once more, as the last counts may have been held back by that wait.
  PrintProgress();
  Print(stderr, "\n");
  progressOpen = false;
}

}  // namespace imx
