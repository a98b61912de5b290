// Large working buffers and the memory system.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ryn {

// Asks for the 2 MiB-aligned stretches of a buffer that is about to be
// written for the first time to be backed by large pages. The first write to
// fresh memory costs a fault per page, and on virtual machines a fault costs
// far more than writing its 4 KiB; with large pages one fault covers 2 MiB.
// Only advice: buffers smaller than one large page, and systems without
// them, are left as they are.
inline void adviseLargePages(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLarge - 1);
  if (p && bytes >= kLarge && end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace ryn
