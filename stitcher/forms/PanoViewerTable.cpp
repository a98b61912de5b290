/*
 * Keeps the viewer table in force: a static table of the library's own exports, built on first
 * use, and a replaceable pointer that overrides it while it is not null.
 */
#include "PanoViewerTable.h"

const PanoViewerLibrary& DefaultPanoViewerLibrary() {
  static const PanoViewerLibrary table = {
      &new_ImmersivePanoramaViewer,  &delete_ImmersivePanoramaViewer, &setFrameRate,
      &setMaxDegreesPerFrameInDragH, &setMaxDegreesPerFrameInDragV,   &setDegreesPerFrameInPlayH,
      &setDegreesPerFrameInPlayV,    &EOnMouseDown,                   &EOnMouseUp,
      &EOnMouseMove,                 &EOnKeyDown,                     &EOnKeyUp,
      &clearStatesForProcess,        &setMaxWindowSize,               &setOriginalViewerSize,
      &isD3DAvailable,
  };
  return table;
}

namespace {
// Null until SetPanoViewerLibrary is given a table; the pointer does not own the table it points
// at.
const PanoViewerLibrary* current = nullptr;
}

const PanoViewerLibrary& CurrentPanoViewerLibrary() { return current ? *current : DefaultPanoViewerLibrary(); }

void SetPanoViewerLibrary(const PanoViewerLibrary* table) { current = table; }
