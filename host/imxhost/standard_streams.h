// The standard streams, as the program was started with them.
#pragma once

namespace imx {

// Opens each standard stream that is closed on the null device, so that no file that the program
// opens takes its place, and no message goes into an output. Once, before anything is opened.
void OpenClosedStandardStreams();

// Throws if anything that was printed could not be written.
void FinishPrinting();

bool IsTerminal(int descriptor);

}  // namespace imx
