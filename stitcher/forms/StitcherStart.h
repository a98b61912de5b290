// The stitcher's start: the splash while every window is created once, the
// optics selection window first, as the application's main form.
#pragma once

// Creates the splash, then every window of the program, then removes the
// splash again. The application must be initialized; exceptions pass on.
void CreateStitcherWindows();
