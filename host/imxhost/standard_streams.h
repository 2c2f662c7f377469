// The standard streams as the program was started with them, and the descriptors that names such
// as /dev/stdout mean.
#pragma once

#include <optional>
#include <string>

namespace imx {

// Opens each standard stream that is closed on the null device, /dev/null or NUL, so that no file
// that the program opens takes its place, and no message goes into an output, and remembers it as
// closed. Once, before anything is opened.
void OpenClosedStandardStreams();

enum class Direction { kIn, kOut };

// The descriptor that `path` means: standard input or output for "-", or that of a name such as
// /dev/stdout or /dev/fd/3; none for the name of a file. Throws where it is a standard stream that
// the program was started without, or a descriptor that is not open.
std::optional<int> NamedDescriptor(const std::string& path, Direction direction);

// What messages call the stream that `path` names.
std::string ShownName(const std::string& path, Direction direction);

// Throws if standard output was closed when the program started, before anything is printed.
void RequireStandardOutput();
// Throws if anything that was printed could not be written.
void FinishPrinting();

bool IsTerminal(int descriptor);

}  // namespace imx
