// The floor plan editor's start: every window once, the three modes and
// the document file wired to them, as the program and whatever drives it
// as a user (the random user, the session benchmark) need them alike.
#pragma once

// Creates the main window and every other window of the program, the splash
// shown at once, and connects the modes, panels, preferences and notices.
// The application must be initialized; exceptions pass on.
void CreateRoomsmithWindows();
