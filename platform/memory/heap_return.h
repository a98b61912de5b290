// Handing memory the program no longer uses back to the system.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ryn {

// Gives the system back every whole page the allocator keeps free, in every
// arena. The allocator returns the free end of a heap by itself, but not
// what lies free between blocks still in use: after large pictures,
// framebuffers and worker threads have come and gone, most of a long
// session's resident memory was such holes. Worth calling right after a
// large working set has gone (a scene, an export, a document), where a
// moment's pause goes unnoticed; the pages given back cost a fault each
// when they are taken again.
inline void handFreeHeapBack() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace ryn
