// The stitcher's start: the splash while every window is created once, the
// optics selection window first, as the application's main form.
#pragma once

#include <exception>

class TObject;

// Creates the splash, then every window of the program, then removes the
// splash again. The application must be initialized; exceptions pass on.
void CreateStitcherWindows();

// What the program shows of an exception that escapes a window's handler:
// running out of memory in the message box of the program's own words,
// anything else as the application shows it.
void ShowEscapedException(TObject* sender, const std::exception& e);
