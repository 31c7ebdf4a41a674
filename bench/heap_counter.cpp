// The malloc family of the bench binary: glibc's own allocator underneath (its __libc_*
// entry points), with a count of the usable bytes held. glibc routes its internal calls (the
// buffer of opendir, for one) through these symbols too, so the count is the whole C heap.
#include "heap_counter.h"

#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/heap_block.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace gridlog::bench {
namespace {

// Plain counters: the bench runs on one thread, and the hook must stay cheap for the timed cases.
std::int64_t live_B = 0;
std::int64_t zero_B = 0;
std::int64_t peak_B = 0;
std::int64_t allocations = 0;
bool counting = false;
// The moment of a new peak is seen again at the next call: a HeapBlock counts its bytes only
// after its storage has been taken.
bool peakPending = false;
HeapFigures figures;

// The live directory stream buffers (only a few are ever open at once).
constexpr std::size_t maxStreams = 16;
std::array<void*, maxStreams> streamBlocks{};
std::int64_t streamLive_B = 0;
bool insideOpendir = false;

void settlePeak() {
  if (!peakPending) return;
  peakPending = false;
  figures.fileBlocksAtPeak_B = static_cast<std::int64_t>(HeapBlock::liveBytes());
  figures.directoryStreamsAtPeak_B = streamLive_B;
}

std::int64_t usable(void* block) { return static_cast<std::int64_t>(::malloc_usable_size(block)); }

void took(void* block) {
  if (block == nullptr) return;
  settlePeak();
  std::int64_t size = usable(block);
  live_B += size;
  ++allocations;
  if (insideOpendir) {
    for (auto& slot : streamBlocks) {
      if (slot == nullptr) {
        slot = block;
        streamLive_B += size;
        if (counting && streamLive_B > figures.directoryStreamsPeak_B) figures.directoryStreamsPeak_B = streamLive_B;
        break;
      }
    }
  }
  if (counting && live_B > peak_B) {
    peak_B = live_B;
    peakPending = true;
  }
}

void releasing(void* block) {
  if (block == nullptr) return;
  settlePeak();
  std::int64_t size = usable(block);
  live_B -= size;
  for (auto& slot : streamBlocks) {
    if (slot == block) {
      slot = nullptr;
      streamLive_B -= size;
      break;
    }
  }
}

}  // namespace

void startCounting() {
  settlePeak();
  figures = {};
  zero_B = live_B;
  peak_B = live_B;
  allocations = 0;
  counting = true;
}

HeapFigures stopCounting() {
  settlePeak();
  counting = false;
  figures.peak_B = peak_B - zero_B;
  figures.allocations = allocations;
  return figures;
}

}  // namespace gridlog::bench

namespace hc = gridlog::bench;

extern "C" {

void* malloc(std::size_t size) noexcept {
  void* block = __libc_malloc(size);
  hc::took(block);
  return block;
}

void free(void* block) noexcept {
  hc::releasing(block);
  __libc_free(block);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  void* block = __libc_calloc(count, size);
  hc::took(block);
  return block;
}

void* realloc(void* block, std::size_t size) noexcept {
  std::int64_t before = block != nullptr ? hc::usable(block) : 0;
  void* moved = __libc_realloc(block, size);
  if (moved == nullptr && size != 0) return nullptr;  // the old block stays as it was
  // Only the size changes: the block is neither a new allocation nor a directory stream.
  hc::settlePeak();
  hc::live_B += (moved != nullptr ? hc::usable(moved) : 0) - before;
  if (hc::counting && hc::live_B > hc::peak_B) {
    hc::peak_B = hc::live_B;
    hc::peakPending = true;
  }
  return moved;
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  void* block = __libc_memalign(alignment, size);
  hc::took(block);
  return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

void* valloc(std::size_t size) noexcept { return memalign(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), size); }

void* pvalloc(std::size_t size) noexcept {
  auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return memalign(page, (size + page - 1) / page * page);
}

DIR* opendir(const char* name) {
  using Opendir = DIR* (*)(const char*);
  static Opendir next = [] {
    Opendir found = nullptr;
    void* symbol = ::dlsym(RTLD_NEXT, "opendir");
    std::memcpy(&found, &symbol, sizeof found);
    return found;
  }();
  ++hc::figures.directoryScans;
  hc::insideOpendir = true;
  DIR* stream = next(name);
  hc::insideOpendir = false;
  return stream;
}

}  // extern "C"
