// HeapBlock: one file's contents (or one block of one) held in memory.
//
// The design holds at most one block at a time and releases it inside the step that took it.
// The block owns its bytes; the live count and the bytes held are kept so that a test (and the
// memory benchmark) can see that no step holds two files at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gridlog {

class HeapBlock {
 public:
  explicit HeapBlock(std::size_t size);
  ~HeapBlock();
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  std::span<std::uint8_t> span() { return bytes_; }
  std::span<const std::uint8_t> span() const { return bytes_; }

  static int liveCount();
  // The most blocks alive at one time since the last resetPeak().
  static int peakCount();
  static std::size_t liveBytes();
  static std::size_t peakBytes();
  static void resetPeak();

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace gridlog
