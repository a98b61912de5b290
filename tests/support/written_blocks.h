// Heap blocks of 0.5 to 96 KiB, as pictures' rows, meshes and the driver's
// work leave them, each written so that its pages are resident: what the
// allocator tests and the heap benchmarks fragment a heap with.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace rtest {

// Blocks of random sizes from the seed until they hold bytes in all.
inline std::vector<void*> WrittenBlocks(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> size(512, 96 << 10);
  std::vector<void*> blocks;
  for (std::size_t total = 0; total < bytes;) {
    const std::size_t n = size(random);
    void* block = std::malloc(n);
    if (!block) break;
    std::memset(block, 0x5a, n);
    blocks.push_back(block);
    total += n;
  }
  return blocks;
}

// Frees every second block; the others stay in use between the holes.
inline std::vector<void*> FreeEverySecond(const std::vector<void*>& blocks) {
  std::vector<void*> kept;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i % 2) kept.push_back(blocks[i]);
    else std::free(blocks[i]);
  }
  return kept;
}

}  // namespace rtest
