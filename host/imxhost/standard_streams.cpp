/*
 * Keeps track of which of the descriptors 0 to 2 were closed at the start, and fills those with
 * the null device. OpenClosedStandardStreams() has to run before the other functions: once it has,
 * a closed stream looks open to the system, and only closedAtStart still tells the difference. The
 * lookup of names and the checks on standard output consult that record.
 */
#include "host/imxhost/standard_streams.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "host/imxhost/system.h"

namespace imx {
namespace {

constexpr std::array<const char*, 3> kStreamNames{"standard input", "standard output",
                                                  "standard error"};

std::array<bool, 3> closedAtStart{};

[[noreturn]] void FailClosed(const std::string& shown, Direction direction, int stream) {
  const std::string action = direction == Direction::kIn ? "cannot read " : "cannot write ";
  // Avoids naming the stream twice: "-" gives "cannot read standard input: it is closed", while
  // /dev/stdin gives "cannot read /dev/stdin: standard input is closed".
  const std::string what = shown == kStreamNames[stream] ? "it" : kStreamNames[stream];
  throw std::runtime_error(action + shown + ": " + what + " is closed");
}

}  // namespace

void OpenClosedStandardStreams() {
  for (const int descriptor :
       {system::kStandardInput, system::kStandardOutput, system::kStandardError}) {
    if (system::IsOpen(descriptor)) continue;
    closedAtStart[descriptor] = true;
    system::OpenNullDevice(descriptor);
  }
}

std::optional<int> NamedDescriptor(const std::string& path, Direction direction) {
  const std::optional<int> descriptor =
      path == "-" ? (direction == Direction::kIn ? system::kStandardInput : system::kStandardOutput)
                  : system::DescriptorNamed(path);
  if (!descriptor) return std::nullopt;
  // Asked before IsOpen(), which the null device in the stream's place would satisfy. Descriptors
  // from 3 up have no entry, so the bound comes first.
  if (*descriptor < static_cast<int>(closedAtStart.size()) && closedAtStart[*descriptor]) {
    FailClosed(ShownName(path, direction), direction, *descriptor);
  }
  if (!system::IsOpen(*descriptor)) {
    throw std::runtime_error(
        std::string(direction == Direction::kIn ? "cannot open " : "cannot create ") + path + ": " +
        system::ReasonOf(EBADF));
  }
  return descriptor;
}

std::string ShownName(const std::string& path, Direction direction) {
  if (path != "-") return path;
  return kStreamNames[direction == Direction::kIn ? system::kStandardInput
                                                  : system::kStandardOutput];
}

void RequireStandardOutput() {
  if (closedAtStart[system::kStandardOutput]) {
    FailClosed(kStreamNames[system::kStandardOutput], Direction::kOut, system::kStandardOutput);
  }
}

void FinishPrinting() {
  RequireStandardOutput();
  // The flush shows whether the text still buffered can be written; ferror() recalls a failure of
  // an earlier write.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  throw std::runtime_error("cannot write standard output: " + system::ReasonOf(errno));
}

bool IsTerminal(int descriptor) { return system::IsTerminal(descriptor); }

}  // namespace imx
