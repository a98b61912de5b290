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
// Pages free for a second go back (dirty_decay_ms), at once rather than
// through a second, lazier stage the kernel may take its time over
// (muzzy_decay_ms:0). The arenas are the allocator's default, four per
// processor: two, with half a second, held a session no lower (within what
// runs vary) and would put the driver's renderers and an export's workers
// on the same two.
//
// MALLOC_CONF in the environment still overrides each setting, for trials.
extern "C" {
const char* malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
}
