// Where the controls of the main window's top area stand at a given width
// of the window. The document and mode buttons keep their places on the
// left and Preferences and Help keep to the right edge; what stands between
// them keeps its place on a wide window and gives way on a narrow one: the
// toolbar and properties buttons move left, and the 3D render panel moves
// left and, where even that leaves too little room, narrows and puts its
// buttons under its check box.
#pragma once

#include "vcl/Types.h"

namespace ryn::roomsmith {

// The least size of the main window: at it every control is whole.
inline constexpr int kMainWindowMinWidth = 800;
inline constexpr int kMainWindowMinHeight = 600;

// The top area, from the window's top edge: the caption bar, the document,
// mode and tool buttons with their labels, and the status line. The tool
// windows the program places leave it uncovered (the room panel's first
// place lies right below it).
inline constexpr int kMainTopAreaHeight = 145;

// The mode buttons, 48 pixels square, from this left edge at this step.
inline constexpr int kModeButtonsLeft = 300;
inline constexpr int kModeButtonsStep = 70;

// The render panel in the window's frame, its controls in the panel.
struct RenderPanelPlaces {
  TRect panel;
  TPoint autoRender, autoRenderLabel, doRender, renderPilot;
  TRect progressBar;
  friend bool operator==(const RenderPanelPlaces&, const RenderPanelPlaces&) = default;
};

// The top-left corners of the buttons, the bounds of the panels.
struct TopAreaPlaces {
  TPoint preferences, help;
  TRect toolbarUnhide, propertiesUnhide;
  RenderPanelPlaces render;
  friend bool operator==(const TopAreaPlaces&, const TopAreaPlaces&) = default;
};

TopAreaPlaces MainWindowTopArea(int width);

}  // namespace ryn::roomsmith
