// Whether this process's allocator gives freed pages back by itself.
#pragma once

#include <dlfcn.h>

#include <cstddef>

namespace ryn {

// True when the allocator linked through ryn_returning_heap is the one in
// use and its own thread is handing freed pages back; false on the C
// library's allocator (the sanitizer builds, whose runtime brings its own).
inline bool freedPagesGoBackByThemselves() {
  using Control = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
  const auto control = reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl"));
  bool running = false;
  std::size_t size = sizeof running;
  return control && control("background_thread", &running, &size, nullptr, 0) == 0 && running;
}

}  // namespace ryn
