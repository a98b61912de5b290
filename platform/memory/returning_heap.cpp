// Compiled into each program that links ryn_returning_heap: the settings
// the allocator reads at its first call, before main.
//
// Through a long session pictures, framebuffers, meshes, textures and the
// driver's worker threads come and go. The C library's allocator kept the
// holes they left between blocks still in use (80 to 150 MiB of a session),
// and handing them back meant walking every free chunk with the arena
// locked, on the thread that asked: up to a second on the editor's own heap,
// half a minute on a fragmented one. This allocator keeps small blocks of
// one size together and returns the pages that stay free from a thread of
// its own after a short delay, so nobody waits for it.
//
// Pages free for ten seconds go back (dirty_decay_ms), at once rather than
// through a second, lazier stage the kernel may take its time over
// (muzzy_decay_ms:0). What the work that frees much leaves (a render, an
// export, a plan closed, a mode left) goes back sooner, once the program is
// quiet (QuietHandBack in returning_heap.h); the delay is for the rest,
// above all the 3D view's drawing: with a second, a drag resumed after a
// still moment found its pages given back and took them again as page
// faults, its first answer a third slower than on the C library's
// allocator. The arenas are the allocator's default, four per processor:
// two, with half a second, held a session no lower (within what runs vary)
// and would put the driver's renderers and an export's workers on the same
// two.
//
// MALLOC_CONF in the environment still overrides each setting, for trials.
extern "C" {
const char* malloc_conf = "background_thread:true,dirty_decay_ms:10000,muzzy_decay_ms:0";
}
