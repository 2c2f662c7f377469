// Counts what a program takes from the C allocation functions and operator new, and refuses it on
// demand. The program has one thread, and is linked with --wrap for each of those functions.
#pragma once

#include <cstdint>
#include <limits>

namespace imx::test {

struct WatchedHeap {
  int64_t requests = 0;
  int64_t liveBytes = 0;
  int64_t peakBytes = 0;

  // The requests to refuse, counted from 1, both ends included.
  int64_t firstRefused = 0;
  int64_t lastRefused = 0;

  // Calls of malloc for so many bytes fail, and are counted.
  int64_t refusedMallocSize = -1;
  int64_t refusedMallocs = 0;

  // Requests for so many bytes, as asked before any room for alignment: the number of the last one,
  // and whether they fail.
  int64_t watchedSize = -1;
  int64_t watchedRequest = 0;
  bool refuseWatched = false;
};

// Assign to it to start a new count.
extern constinit WatchedHeap g_heap;

// A new count in which every request fails.
inline constexpr WatchedHeap kRefusingHeap{.firstRefused = 1,
                                           .lastRefused = std::numeric_limits<int64_t>::max()};

}  // namespace imx::test
