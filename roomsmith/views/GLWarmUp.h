// The software OpenGL driver turns every new combination of drawing state
// (lights, textures, depth, stencil, blending, the layout of the vertices)
// into machine code the first time a context draws with it. It keeps that
// code in its cache folder on disk, where any later context of any process
// looks first; contexts share nothing else of it, not even within one
// process. The 3D view's first picture after the start met every one of
// those compiles at once, on the window's thread: well over a second on two
// processors with the cache empty, against a third of that when the view was
// entered again.
//
// The warm-up draws the furnished plan of the samples through the view's
// own renderer up to its first shadowed picture, then every kind of state
// the 3D view's pictures use once, while the user is still on the plan: in
// a process of its own (the program beside the editor's), in a windowless
// context, at the priority that runs only when the processors would
// otherwise idle, on the editor's processors (the driver's code differs
// with how many it may use). The window's context is
// never touched, the plan never waits for it, and it ends the moment the
// program wants it gone: killed, it leaves whole pieces of the cache or none.
#pragma once

#include <chrono>
#include <string>

namespace ryn::roomsmith {

// The warm-up program's name in the program folder.
inline constexpr const char* kGLWarmUpProgram = "roomsmith_gl_warm_up";
// The file in the driver's cache folder that names the driver and the
// program build whose drawing the cache already holds.
inline constexpr const char* kGLWarmUpMark = "roomsmith_gl_warm_up.mark";

// Starts the warm-up program of the folder (with a trailing '/') unless one
// runs, the folder has none, or the driver could keep nothing: its cache
// switched off (MESA_SHADER_CACHE_DISABLE), or its folder read-only or full.
// The program is told this process's id and ends with it. Call it on the
// thread that lives as long as the process: the program is ended when the
// thread that started it ends.
void StartGLWarmUp(const std::string& programFolder);
// Ends a running warm-up at once; nothing when none runs.
void StopGLWarmUp();
// Waits until a started warm-up has ended by itself, at most `most`; true
// when none runs (any more). One that ends is collected whether or not
// anybody waits.
bool AwaitGLWarmUp(std::chrono::milliseconds most);
// Whether the last warm-up ran to its end.
bool GLWarmUpFinished();

// The folder where the driver keeps the code it compiles, as the driver
// finds it from the environment; empty when it has none.
std::string DriverCacheFolder();

// The warm-up program's work, in the calling process, with the samples of
// the program folder (with a trailing '/'): the draws it made, 0 when no
// windowless context could be had.
int DrawGLWarmUp(const std::string& programFolder);
// The same, unless the driver's cache folder is marked as holding it for
// this driver and this program build already; marks it once drawn. True
// when the cache holds it.
bool RunGLWarmUp(const std::string& programFolder);

}  // namespace ryn::roomsmith
