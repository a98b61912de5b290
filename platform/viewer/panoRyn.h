// The immersive panorama viewer library: a perspective view of an
// equirectangular picture drawn into a window and steered by the mouse and
// keys that the window passes on. Plain C functions, bound by name.
//
// A window handle is the QWidget* of the control to draw into. The viewer
// covers it with a child that draws the frames and lets mouse input through to
// the control, whose handlers pass it on with EOnMouseDown and its siblings.
// All calls come from the window thread. A null or unknown viewer handle is
// ignored.
#pragma once

#define PANORYN_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Creates a viewer of a width x height picture of 3 bytes per pixel (blue,
// green, red; rows top first, no padding) bound to `window` (may be null: the
// viewer then only keeps its state). Fields of view and pitch are degrees;
// startFov, minFov, maxFov and unitFov are horizontal fields of view of a
// window of the original viewer size. The viewer copies the pixels, so the
// caller may free them as soon as this returns. `reserved1`, `reserved2`,
// `mode` and the caller's 256-byte `block` are accepted and not used.
// Returns null, with nothing to clean up, for a picture or limits it cannot
// show or when memory runs out.
PANORYN_API void* new_ImmersivePanoramaViewer(int reserved1, int reserved2, int height, int width,
                                              int partial, float hfov, float vfov, float pitch,
                                              float startFov, float minFov, float maxFov, float unitFov,
                                              const unsigned char* pixels, int mode, void* window,
                                              void* block);
PANORYN_API void delete_ImmersivePanoramaViewer(void* viewer);

PANORYN_API void setFrameRate(void* viewer, int framesPerSecond);
PANORYN_API void setMaxDegreesPerFrameInDragH(void* viewer, float degrees);
PANORYN_API void setMaxDegreesPerFrameInDragV(void* viewer, float degrees);
PANORYN_API void setDegreesPerFrameInPlayH(void* viewer, float degrees);
PANORYN_API void setDegreesPerFrameInPlayV(void* viewer, float degrees);

// Input in the window's client coordinates; button 1 is the left button.
PANORYN_API void EOnMouseDown(void* viewer, int button, int x, int y);
PANORYN_API void EOnMouseUp(void* viewer, int button, int x, int y);
PANORYN_API void EOnMouseMove(void* viewer, int x, int y);
PANORYN_API void EOnKeyDown(void* viewer, int virtualKey);
PANORYN_API void EOnKeyUp(void* viewer, int virtualKey);

// Process-wide settings. clearStatesForProcess puts them back to their
// defaults (no largest window size, an original viewer size of 640 x 480);
// live viewers keep what they were created with.
PANORYN_API void clearStatesForProcess(void);
// Frames are drawn at most this large and scaled up to bigger windows.
PANORYN_API void setMaxWindowSize(int width, int height);
PANORYN_API void setOriginalViewerSize(int width, int height);

// Non-zero when the viewer can draw at full speed into a window of any size
// there, so the window may let it grow with its frame.
PANORYN_API int isD3DAvailable(void* window);

#ifdef __cplusplus
}
#endif
