// A read-only memory mapping of part of a file, whose pages read as zeros once a file cut short
// takes them away, where an access would otherwise raise SIGBUS and end the program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace imx {

// One at a time.
class GuardedMapping {
 public:
  GuardedMapping();
  ~GuardedMapping();
  GuardedMapping(const GuardedMapping&) = delete;
  GuardedMapping& operator=(const GuardedMapping&) = delete;

  // Views `count` bytes of the file from `offset`, in place of any view before; false where the
  // system will not.
  bool Map(int descriptor, uint64_t offset, size_t count);
  void Unmap();

  std::span<const uint8_t> View() const { return {pages + lead, bytes}; }
  // Whether pages of this view were lost, and now read as zeros.
  bool Lost() const { return lost.load(); }

  // For the system's handler of a fault at `address`: makes the view's pages zeros and gives
  // true if the address is in them.
  bool ZeroOnFault(const void* address);

 private:
  uint8_t* pages = nullptr;  // from the page that holds the view's first byte
  size_t pageBytes = 0;
  size_t lead = 0;  // of `pages` before the view
  size_t bytes = 0;
  std::atomic<bool> lost = false;
  static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace imx
