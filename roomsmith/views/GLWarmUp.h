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
#include <optional>
#include <string>

namespace ryn::roomsmith {

// The warm-up program's name in the program folder.
inline constexpr const char* kGLWarmUpProgram = "roomsmith_gl_warm_up";
// The file in the driver's cache folder that names the driver and the
// program build whose drawing the cache already holds.
inline constexpr const char* kGLWarmUpMark = "roomsmith_gl_warm_up.mark";

// Starts the warm-up program of the folder (with a trailing '/') unless one
// runs, the folder has none, or the driver could keep nothing: its cache
// switched off, or its folder one the driver cannot make or write, or full.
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

// What the driver reads to find its cache folder: its variables (unset is
// none; set but empty counts as set) and the home folder the password
// database gives the process's user, which the driver takes over $HOME.
struct DriverCacheSettings {
  std::optional<std::string> shaderCacheDir;  // MESA_SHADER_CACHE_DIR
  std::optional<std::string> glslCacheDir;    // MESA_GLSL_CACHE_DIR, its old name
  std::optional<std::string> cacheHome;       // XDG_CACHE_HOME
  std::optional<std::string> accountHome;     // none: the user has no entry
  bool switchedOff = false;                   // MESA_SHADER_CACHE_DISABLE, or its old name
  bool singleFile = false;                    // MESA_DISK_CACHE_SINGLE_FILE
  bool database = false;                      // MESA_DISK_CACHE_DATABASE
};
// This process's.
DriverCacheSettings CurrentDriverCacheSettings();

// The folder where the driver keeps the code it compiles, by the driver's
// own rule; empty when it keeps none.
std::string DriverCacheFolder(const DriverCacheSettings& settings);
std::string DriverCacheFolder();

// The warm-up program's work, in the calling process, with the samples of
// the program folder (with a trailing '/'): the draws it made, 0 when no
// windowless context could be had.
int DrawGLWarmUp(const std::string& programFolder);

enum class GLWarmUpOutcome {
  NoCache,          // the driver keeps no cache: nothing worth drawing
  NoContext,        // no windowless context to be had
  FoundMark,        // the cache is marked as holding it for this driver and build
  FoundUnmarkable,  // drawn once for them where no mark could be written
  Drawn,            // drawn and the cache marked
  DrawnUnmarked,    // drawn, but the mark could not be written: remembered
  NothingDrawn,
};
// The warm-up program's whole run: drawn unless the driver's cache folder
// is marked as holding it for this driver and this program build already,
// or an earlier run drew it for them where its mark could not be written
// (the editor's settings remember that, and the log says why); marks the
// cache once drawn.
GLWarmUpOutcome RunGLWarmUp(const std::string& programFolder);
// Whether the driver's cache holds what the warm-up does, as far as it can.
bool Succeeded(GLWarmUpOutcome outcome);

// Where the editor's settings remember a cache folder whose mark cannot be
// written: the folder and the mark's text.
inline constexpr const char* kGLWarmUpSection = "GLWarmUp";
inline constexpr const char* kGLWarmUpUnmarkable = "Unmarkable";

}  // namespace ryn::roomsmith
