// A run that is interrupted, by Ctrl-C, a hang-up, a request to end, any other signal that would
// end it, a closed console, a log-off or a shut-down, removes the temporary file that it was
// writing beside its output, and ends as the interruption would have ended it.
#pragma once

#include <string>

namespace imx {

// Once, before any file is made.
void RemoveFilesOnInterruption();

// Holds interruptions off while it lives, by blocking the caught signals, or under Windows the
// console's handler, so that a file is never both put in place and removed. It may be nested.
class Uninterrupted {
 public:
  Uninterrupted();
  ~Uninterrupted();
  Uninterrupted(const Uninterrupted&) = delete;
  Uninterrupted& operator=(const Uninterrupted&) = delete;
};

// The file that an interruption removes, of `name` in the folder held open as `folder`; an empty
// name for none. Call it while an Uninterrupted lives.
void SetFileToRemove(int folder, const std::string& name);

}  // namespace imx
