// The programs' own look on a frame: the twelve pieces of its style, the
// header buttons a window wants (close always) at the right end of the caption
// bar, and the style's frame colour and caption font.
#pragma once

#include "controls/FormRyn.h"
#include "controls/FormRyn2.h"

// Call once the frame lies on its form at the form's size, with its caption
// margins set, and before the form is loaded: the buttons are placed for that
// size and follow the right edge from then on.
void SkinFrameRyn(TFormRyn* frame, bool minimizeButton, bool maximizeButton);
void SkinFrameRyn(TFormRyn2* frame, bool minimizeButton, bool maximizeButton);
