// The floor plan editor's start: every window once, the three modes'
// controllers and the document store wired to the main window.
#pragma once

// Creates every window of the program and its controllers; document (may
// be null) is opened once the main window shows. The application must be
// initialized; exceptions pass on.
void CreateRoomsmithWindows(const char* document);
