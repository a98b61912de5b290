// Where the help window opens beside the window it explains: a plain
// function of rectangles in screen coordinates, so that every window and
// screen can be tried in a table.
#pragma once

#include <vector>

#include "vcl/Types.h"

// What the help window is to leave in view of the window it explains.
struct THelpAsker {
  TRect window;
  // The row of buttons the window is answered or left with (Ok, Cancel,
  // "?", Continue), with their captions, and the "?" the help was asked
  // with, wherever it lies.
  TRect buttonRow;
  TRect helpButton;
  // Every other button and box of the window, and the views of the pictures
  // the user works on.
  std::vector<TRect> controls;
};

// The help window's bounds within the work area of the asker's monitor: as
// large as `size` where it can be, never smaller than `least`.
//
// Beside the window where the work area has room for at least the least
// size there, as large as that room allows (right of it, else left, below,
// above); else over the window where that covers none of its buttons, boxes
// and views, hiding as little of the window as it can; else where it covers
// least of them. Never over the button row or the "?" where any place
// avoids them. It keeps 8 pixels from what it keeps clear of.
TRect HelpPlaceBeside(const THelpAsker& asker, const TRect& work, TSize size, TSize least);
