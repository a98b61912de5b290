// Every function the viewer library exports, with its argument bytes (each
// argument takes 4), for the link map and the export test.
#pragma once

struct PanoRynExport {
  const char* name;
  int argBytes;
};

inline constexpr PanoRynExport kPanoRynExports[] = {
    {"new_ImmersivePanoramaViewer", 64},
    {"delete_ImmersivePanoramaViewer", 4},
    {"setFrameRate", 8},
    {"setMaxDegreesPerFrameInDragH", 8},
    {"setMaxDegreesPerFrameInDragV", 8},
    {"setDegreesPerFrameInPlayH", 8},
    {"setDegreesPerFrameInPlayV", 8},
    {"EOnMouseDown", 16},
    {"EOnMouseUp", 16},
    {"EOnMouseMove", 12},
    {"EOnKeyDown", 8},
    {"EOnKeyUp", 8},
    {"clearStatesForProcess", 0},
    {"setMaxWindowSize", 8},
    {"setOriginalViewerSize", 8},
    {"isD3DAvailable", 4},
};
