/*
 * Keeps a running total of the heap bytes the process holds and the highest value that total has
 * reached. In sanitizer builds, the sanitizer's malloc and free hooks feed the total. Otherwise
 * this file replaces the C library's allocation functions with wrappers that call the library's
 * own __libc_ entry points and count the usable size of each block. Grow raises the total and
 * pushes the peak up, and Shrink lowers the total. HeapPeak resets the peak to the present total
 * and reports the rise above it, while HeapInUse reads the total.
 */
#include "support/heap_meter.h"

#include <atomic>
#include <cstddef>

namespace {

std::atomic<std::int64_t> gInUse{0};
std::atomic<std::int64_t> gPeak{0};

void Grow(std::int64_t bytes) {
  const std::int64_t now = gInUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::int64_t peak = gPeak.load(std::memory_order_relaxed);
  // compare_exchange_weak reloads peak when it fails, so a higher peak stored by another thread
  // ends the loop. Example: the peak is 100, this thread reaches 150, and another thread stores
  // 200 first; peak is reloaded as 200 and the loop stops.
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Shrink(std::int64_t bytes) { gInUse.fetch_sub(bytes, std::memory_order_relaxed); }

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizers own the allocator; they tell about every allocation through
// hooks. Declared here: not every compiler ships the header that declares them,
// while every sanitizer runtime has them.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

void MallocHook(const volatile void*, std::size_t size) { Grow(static_cast<std::int64_t>(size)); }
void FreeHook(const volatile void* p) {
  // The free hook gets no size, so it asks the sanitizer how large the block was.
  if (p != nullptr) Shrink(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)));
}

// This runs during static initialization, so the hooks are in place before main.
const bool gHooked = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;

}  // namespace

#else

// The C library's allocator, wrapped: a program's own malloc takes the place
// of the library's for every library it loads, and the library keeps its
// own under these names.
#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);

namespace {

void* Counted(void* p) {
  // The usable size is counted rather than the requested one, so free's Shrink, which also reads
  // malloc_usable_size, removes exactly what was added.
  if (p != nullptr) Grow(static_cast<std::int64_t>(malloc_usable_size(p)));
  return p;
}

}  // namespace

void* malloc(std::size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) { return Counted(__libc_calloc(count, size)); }
void* memalign(std::size_t alignment, std::size_t size) { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) { return Counted(__libc_memalign(alignment, size)); }
void* valloc(std::size_t size) { return Counted(__libc_valloc(size)); }
void* pvalloc(std::size_t size) { return Counted(__libc_pvalloc(size)); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  // Returns the error number instead of setting errno. Example: an alignment of 24 is a multiple
  // of 8, but 24 & 23 is 16, so the call gives 22.
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* p = Counted(__libc_memalign(alignment, size));
  // A null result for size 0 counts as success and stores null.
  if (p == nullptr && size != 0) return 12;  // ENOMEM
  *out = p;
  return 0;
}

void free(void* p) {
  if (p == nullptr) return;
  Shrink(static_cast<std::int64_t>(malloc_usable_size(p)));
  __libc_free(p);
}

void* realloc(void* p, std::size_t size) {
  // The old size has to be read first, because p may no longer be valid after __libc_realloc.
  const std::int64_t before = p != nullptr ? static_cast<std::int64_t>(malloc_usable_size(p)) : 0;
  void* q = __libc_realloc(p, size);
  if (q != nullptr) {
    Shrink(before);
    Grow(static_cast<std::int64_t>(malloc_usable_size(q)));
  } else if (size == 0) {
    Shrink(before);  // freed
  }
  return q;
}

void* reallocarray(void* p, std::size_t count, std::size_t size) {
  std::size_t bytes = 0;
  // On overflow the call returns null without reaching realloc, so p stays allocated and counted.
  if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
  return realloc(p, bytes);
}
}

namespace {
const bool gHooked = true;
}  // namespace

#endif

namespace rtest {

HeapPeak::HeapPeak() : start_(gInUse.load(std::memory_order_relaxed)) {
  (void)gHooked;
  // The peak is shared by the whole process, so allocations by other threads after this point
  // count too.
  gPeak.store(start_, std::memory_order_relaxed);
}

std::int64_t HeapPeak::Bytes() const { return gPeak.load(std::memory_order_relaxed) - start_; }

std::int64_t HeapInUse() {
  (void)gHooked;
  return gInUse.load(std::memory_order_relaxed);
}

}  // namespace rtest
