// Turning the event loop from inside a handler whose work must run to its
// end, for the windows' sake rather than the user's.
#pragma once

// One turn of the event loop for what is not the user's: paints, the window
// system's notices, posted events. Input (a window manager's close among
// it), timers, socket notifiers and Synchronize calls wait for the next full
// turn, so nothing the user does reaches the program meanwhile.
void ProcessMessagesWithoutInput();
