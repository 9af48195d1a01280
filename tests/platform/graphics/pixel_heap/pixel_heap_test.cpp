#include "platform/graphics/pixel_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace gfx {
namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr bool kLibraryHeap = true;
#else
constexpr bool kLibraryHeap = false;
#endif

// A screen at 3x: above the C library's usual threshold, where a block gets a mapping of its own
// that is unmapped when freed, and faulted in afresh by the next.
constexpr std::size_t kScreenBytes = std::size_t{1206} * 2622 * 4;

// The VmFlags line of the mapping that holds `address` (empty when none does).
std::string flagsOfMappingAt(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long long start = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> start >> dash >> end && dash == '-') {
      inside = at >= start && at < end;
      continue;
    }
    if (inside && line.starts_with("VmFlags:")) return line;
  }
  return {};
}

bool advisedOntoHugePages(const void* address) {
  return flagsOfMappingAt(address).find(" hg") != std::string::npos;
}

bool inBreakHeap(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address) < reinterpret_cast<std::uintptr_t>(sbrk(0));
}

class PixelHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PixelHeap::prepare();
    if (!kLibraryHeap) {
      EXPECT_FALSE(PixelHeap::isPrepared());
      GTEST_SKIP() << "the sanitizers bring an allocator of their own; the C library's heap is "
                      "what this sets up";
    }
    ASSERT_TRUE(PixelHeap::isPrepared());
  }
};

TEST_F(PixelHeapTest, AScreenIsServedFromTheHeapOnHugePagesAndItsMemoryIsReused) {
  void* volatile first = std::malloc(kScreenBytes);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(inBreakHeap(first));
  EXPECT_TRUE(advisedOntoHugePages(first)) << flagsOfMappingAt(first);
  void* const firstAddress = first;
  std::free(first);
  void* volatile second = std::malloc(kScreenBytes);
  EXPECT_EQ(second, firstAddress) << "a freed screen's memory is handed out again";
  std::free(second);
  // Preparing again changes nothing.
  PixelHeap::prepare();
  EXPECT_TRUE(PixelHeap::isPrepared());
}

TEST_F(PixelHeapTest, WhatTheHeapGrowsByLaterIsAdvisedAtTheNextFrame) {
  // More than the heap's first step, so that it has to grow again.
  std::vector<void*> blocks;
  for (int i = 0; i < 12; ++i) blocks.push_back(std::malloc(kScreenBytes));
  PixelHeap::adviseGrowth();
  for (void* block : blocks) {
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(inBreakHeap(block));
    EXPECT_TRUE(advisedOntoHugePages(block)) << flagsOfMappingAt(block);
  }
  for (void* block : blocks) std::free(block);
}

}  // namespace
}  // namespace gfx
