#include "platform/graphics/pixel_heap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define TAV_GLIBC_HEAP 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace gfx {
namespace {

#ifdef TAV_GLIBC_HEAP
constexpr std::uintptr_t kPage = 4096;
// The largest block the heap serves (the C library's limit); a screen at 3x is 12.6 MB.
constexpr int kLargestHeapBlock = 32 << 20;
// Free memory at the top of the heap is kept up to this much.
constexpr int kKeptFree = 1 << 30;
// The heap grows by at least this much at a time, so that it seldom grows between two advices.
constexpr int kGrowth = 64 << 20;
#endif

struct State {
  std::mutex mutex;
  bool prepared = false;
  std::uintptr_t advisedEnd = 0;  // the heap below this (from where preparing found it) is advised
};

State& state() {
  static State s;
  return s;
}

#ifdef TAV_GLIBC_HEAP
std::uintptr_t heapEnd() {
  return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

void adviseUpTo(State& s, std::uintptr_t end) {
  end = end / kPage * kPage;
  if (end <= s.advisedEnd) return;
  madvise(reinterpret_cast<void*>(s.advisedEnd), end - s.advisedEnd, MADV_HUGEPAGE);
  s.advisedEnd = end;
}
#endif

}  // namespace

void PixelHeap::prepare() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.prepared) return;
#ifdef TAV_GLIBC_HEAP
  if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 0 ||
      mallopt(M_TRIM_THRESHOLD, kKeptFree) == 0 || mallopt(M_TOP_PAD, kGrowth) == 0)
    return;
  const std::uintptr_t end = heapEnd();
  if (end == static_cast<std::uintptr_t>(-1)) return;
  // From the heap's start: its free top, where the next blocks begin, lies below the end.
  const std::uintptr_t start = end - std::min<std::uintptr_t>(mallinfo2().arena, end);
  // One block larger than the free top of the heap makes it grow by the new step now, so that
  // the memory the next screens draw into is mapped, and advised, before they need it.
  void* volatile grow = std::malloc(mallinfo2().keepcost + (std::size_t{1} << 20));
  std::free(grow);
  s.advisedEnd = start / kPage * kPage;
  adviseUpTo(s, heapEnd());
  s.prepared = true;
#endif
}

void PixelHeap::adviseGrowth() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.prepared) return;
#ifdef TAV_GLIBC_HEAP
  adviseUpTo(s, heapEnd());
#endif
}

bool PixelHeap::isPrepared() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.prepared;
}

}  // namespace gfx
