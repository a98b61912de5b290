/*
 * Replaces the C allocation functions and the operators new and delete so that, once armed, one
 * chosen allocation from the test program's code or its own libraries fails as if memory had run
 * out. Arm records once where those modules' machine code lies, then resets the count. Each
 * allocation asks Refuse, which checks the armed state, the size and the caller's address against
 * those ranges, counts what passes, and on the chosen count records the size and caller. Every
 * block is really made and freed by the raw functions that RYN_RAW names. After a run, Refused,
 * RefusedBytes, RefusedCaller and RefusedIn report what was refused.
 */
#include "support/failing_allocator.h"

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Compiled without the sanitizers' instrumentation (its malloc runs before
// their runtime is set up), so told by the build whose allocator it wraps.
#if defined(RYN_ALLOCATOR_IS_SANITIZERS)
// The sanitizer owns the allocator and offers it under these names too,
// beside the plain ones that the definitions below take over.
extern "C" {
void* __interceptor_malloc(std::size_t);
void* __interceptor_calloc(std::size_t, std::size_t);
void* __interceptor_realloc(void*, std::size_t);
void __interceptor_free(void*);
void __sanitizer_print_stack_trace();
void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, std::size_t size);
}
#define RYN_RAW(name) __interceptor_##name
#else
#include <execinfo.h>
#include <unistd.h>
// The C library keeps its allocator under these names for a program that
// replaces the plain ones.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}
#define RYN_RAW(name) __libc_##name
#endif

namespace {

// The code whose allocations count: where the program's machine code lies.
struct CodeRange {
  // A half-open range: OurCode takes begin but not end.
  std::uintptr_t begin = 0, end = 0;
  bool program = false;  // the test program itself, not one of our libraries
};
// When the table fills, NoteModule stops the walk, so code in modules beyond the 32nd range never
// counts.
constexpr int kMaxRanges = 32;
CodeRange gRanges[kMaxRanges];
// Stored with release only after its entry is filled, so OurCode's acquire load sees complete
// entries.
std::atomic<int> gRangeCount{0};

std::atomic<bool> gArmed{false};
std::size_t gMinBytes = 0;
// One-based among the counted allocations: with 3, the third that passes Refuse's filters is
// refused.
std::uint64_t gFailNth = 0;
bool gPrintStack = false;
std::atomic<std::uint64_t> gCount{0};
std::atomic<bool> gRefused{false};
std::size_t gRefusedBytes = 0;
const void* gRefusedCaller = nullptr;

// Matches a prefix of the file's base name, so a versioned name such as libkafre.so.1 counts too.
bool OurLibrary(const char* path) {
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  for (const char* name : {"libstitcherRyn", "libkafre", "libpanoRyn"})
    if (std::strncmp(base, name, std::strlen(name)) == 0) return true;
  return false;
}

int NoteModule(dl_phdr_info* info, std::size_t, void*) {
  // dl_iterate_phdr reports the main program with an empty name.
  const bool program = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
  if (!program && !OurLibrary(info->dlpi_name)) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& h = info->dlpi_phdr[i];
    // Only loaded, executable segments matter, since only they hold the return addresses that
    // OurCode tests.
    if (h.p_type != PT_LOAD || !(h.p_flags & PF_X)) continue;
    const int at = gRangeCount.load(std::memory_order_relaxed);
    if (at == kMaxRanges) return 1;
    gRanges[at].begin = info->dlpi_addr + h.p_vaddr;
    gRanges[at].end = gRanges[at].begin + h.p_memsz;
    gRanges[at].program = program;
    gRangeCount.store(at + 1, std::memory_order_release);
  }
  return 0;
}

// A malloc-family call counts only from the program itself; from our libraries only new and
// Refuses count. So malloc called inside libpanoRyn is let through, while operator new there can
// be refused.
bool OurCode(const void* caller, bool mallocFamily) {
  const auto a = reinterpret_cast<std::uintptr_t>(caller);
  const int n = gRangeCount.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i)
    if (a >= gRanges[i].begin && a < gRanges[i].end) return gRanges[i].program || !mallocFamily;
  return false;
}

void PrintStack() {
#if defined(RYN_ALLOCATOR_IS_SANITIZERS)
  __sanitizer_print_stack_trace();
#else
  void* frames[48];
  const int n = backtrace(frames, 48);
  backtrace_symbols_fd(frames, n, STDERR_FILENO);
#endif
}

// Whether this allocation is the one to refuse.
bool Refuse(std::size_t bytes, const void* caller, bool mallocFamily) {
  // Checked before counting, so allocations while disarmed, too small or from other code never
  // advance gCount.
  if (!gArmed.load(std::memory_order_acquire) || bytes < gMinBytes || !OurCode(caller, mallocFamily)) return false;
  if (gCount.fetch_add(1, std::memory_order_relaxed) + 1 != gFailNth) return false;
  // Written before the release store of gRefused, so a reader that sees Refused() true also sees
  // these values.
  gRefusedBytes = bytes;
  gRefusedCaller = caller;
  gRefused.store(true, std::memory_order_release);
  if (gPrintStack) {
    std::fprintf(stderr, "failing allocator: refused %zu bytes\n", bytes);
    PrintStack();
  }
  return true;
}

// Plain new passes alignment 0, which falls under this bound and takes the raw malloc.
void* RawAligned(std::size_t bytes, std::size_t alignment) {
  // Below the allocator's own alignment, a plain block will do.
  if (alignment <= alignof(std::max_align_t)) return RYN_RAW(malloc)(bytes);
  void* p = nullptr;
  return ::posix_memalign(&p, alignment, bytes) == 0 ? p : nullptr;
}

void* NewBlock(std::size_t bytes, std::size_t alignment, bool nothrow, const void* caller) {
  // A zero-byte new must still return a distinct block, so one byte is asked for; the refusal
  // check sees that byte too.
  if (bytes == 0) bytes = 1;
  if (Refuse(bytes, caller, false)) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  // As operator new requires: on failure, call the new handler and try again, and fail only when
  // there is no handler.
  for (;;) {
    if (void* p = RawAligned(bytes, alignment)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
    handler();
  }
}

}  // namespace

// ---- the program's allocator -------------------------------------------------

extern "C" {

void* malloc(std::size_t bytes) {
  // The return address lies in malloc's caller, which is what OurCode tests against the recorded
  // ranges.
  if (Refuse(bytes, __builtin_return_address(0), true)) {
    errno = ENOMEM;
    return nullptr;
  }
  return RYN_RAW(malloc)(bytes);
}

void* calloc(std::size_t count, std::size_t size) {
  std::size_t bytes = 0;
  // A count times size that overflows is not counted; the raw calloc gets the original arguments
  // and fails on its own.
  if (!__builtin_mul_overflow(count, size, &bytes) && Refuse(bytes, __builtin_return_address(0), true)) {
    errno = ENOMEM;
    return nullptr;
  }
  return RYN_RAW(calloc)(count, size);
}

void* realloc(void* p, std::size_t bytes) {
  // A block made smaller, or no larger, is never refused by a real
  // allocator: only growth counts.
  const bool grows = p == nullptr || bytes > malloc_usable_size(p);
  // A zero size is not counted either, since realloc then frees the block rather than growing it.
  if (bytes != 0 && grows && Refuse(bytes, __builtin_return_address(0), true)) {
    errno = ENOMEM;
    return nullptr;
  }
  return RYN_RAW(realloc)(p, bytes);
}

// Every block, refused or not, was made by the raw allocator, so it is freed there.
void free(void* p) { RYN_RAW(free)(p); }

}  // extern "C"

void* operator new(std::size_t n) { return NewBlock(n, 0, false, __builtin_return_address(0)); }
void* operator new[](std::size_t n) { return NewBlock(n, 0, false, __builtin_return_address(0)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return NewBlock(n, 0, true, __builtin_return_address(0));
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return NewBlock(n, 0, true, __builtin_return_address(0));
}
void* operator new(std::size_t n, std::align_val_t a) {
  return NewBlock(n, static_cast<std::size_t>(a), false, __builtin_return_address(0));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return NewBlock(n, static_cast<std::size_t>(a), false, __builtin_return_address(0));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return NewBlock(n, static_cast<std::size_t>(a), true, __builtin_return_address(0));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return NewBlock(n, static_cast<std::size_t>(a), true, __builtin_return_address(0));
}

// All the delete forms, aligned ones included, release through the raw free, matching RawAligned's
// malloc or posix_memalign.
void operator delete(void* p) noexcept { RYN_RAW(free)(p); }
void operator delete[](void* p) noexcept { RYN_RAW(free)(p); }
void operator delete(void* p, std::size_t) noexcept { RYN_RAW(free)(p); }
void operator delete[](void* p, std::size_t) noexcept { RYN_RAW(free)(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { RYN_RAW(free)(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { RYN_RAW(free)(p); }
void operator delete(void* p, std::align_val_t) noexcept { RYN_RAW(free)(p); }
void operator delete[](void* p, std::align_val_t) noexcept { RYN_RAW(free)(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { RYN_RAW(free)(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { RYN_RAW(free)(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { RYN_RAW(free)(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { RYN_RAW(free)(p); }

// ---- the controls ----------------------------------------------------------------

namespace rtest::failing_allocator {

void Arm(std::size_t minBytes, std::uint64_t failNth, bool printStack) {
  // Disarmed first, so allocations made while the settings change, including any during the module
  // walk, are never counted against half-set state.
  gArmed.store(false, std::memory_order_release);
  // The ranges are recorded on the first Arm only; libraries loaded after it are never covered.
  if (gRangeCount.load(std::memory_order_acquire) == 0) dl_iterate_phdr(&NoteModule, nullptr);
  gMinBytes = minBytes;
  gFailNth = failNth;
  gPrintStack = printStack;
  gCount.store(0, std::memory_order_relaxed);
  gRefused.store(false, std::memory_order_relaxed);
  gRefusedBytes = 0;
  gRefusedCaller = nullptr;
  gArmed.store(true, std::memory_order_release);
}

bool Refuses(std::size_t bytes) {
  // Asked by our code itself: its caller is ours whichever library it is in.
  return Refuse(bytes, __builtin_return_address(0), false);
}

void Disarm() { gArmed.store(false, std::memory_order_release); }

std::uint64_t Counted() { return gCount.load(std::memory_order_relaxed); }

bool Refused() { return gRefused.load(std::memory_order_acquire); }

std::size_t RefusedBytes() { return Refused() ? gRefusedBytes : 0; }

// Empty when nothing was refused; otherwise the sanitizer's function and line when it can give
// them, else module base name, offset and symbol.
std::string RefusedCaller() {
  if (!Refused()) return {};
#if defined(RYN_ALLOCATOR_IS_SANITIZERS)
  // The sanitizer reads the program's own line tables: function and line.
  char where[512] = "";
  // The return address points just past the call; one byte back lies inside the call itself, so
  // the line reported is the call's.
  __sanitizer_symbolize_pc(const_cast<char*>(static_cast<const char*>(gRefusedCaller)) - 1, "%f %L", where,
                           sizeof where);
  if (where[0] != '\0') return where;
#endif
  Dl_info info{};
  if (!dladdr(gRefusedCaller, &info) || !info.dli_fname) return "unknown caller";
  const char* base = std::strrchr(info.dli_fname, '/');
  char text[512];
  // The offset is taken from the module's load base, so it stays the same wherever the module was
  // loaded.
  std::snprintf(text, sizeof text, "%s+0x%zx (%s)", base ? base + 1 : info.dli_fname,
                static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(gRefusedCaller) -
                                         reinterpret_cast<std::uintptr_t>(info.dli_fbase)),
                info.dli_sname ? info.dli_sname : "?");
  return text;
}

// False when nothing was refused or the caller's module is unknown; otherwise a prefix match on
// the base name, as OurLibrary does.
bool RefusedIn(const char* library) {
  if (!Refused()) return false;
  Dl_info info{};
  if (!dladdr(gRefusedCaller, &info) || !info.dli_fname) return false;
  const char* base = std::strrchr(info.dli_fname, '/');
  base = base ? base + 1 : info.dli_fname;
  return std::strncmp(base, library, std::strlen(library)) == 0;
}

}  // namespace rtest::failing_allocator
