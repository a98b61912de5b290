// What the editor's small framed windows share: the frame, a text label and
// answer buttons that set the modal result.
#pragma once

#include <string>
#include <vector>

#include "controls/FormRyn2.h"
#include "controls/ImageButtonRyn.h"
#include "vcl/Forms.h"
#include "imagefiles/AtomicFileWriter.h"
#include "vcl/StdCtrls.h"

namespace ryn::roomsmith {

// Frames the form (already at its size) in the editor's skin, captioned.
TFormRyn2* FrameSmallWindow(TForm* form, const String& frameName, const String& caption);
// A word-wrapped text label in the window's body.
TLabel* AddText(TForm* form, TWinControl* parent, const String& name, const String& text, TRect bounds);
// A text button 28 pixels high on the window's colour; the hint shows when given.
TImageButtonRyn* AddTextButton(TForm* form, TWinControl* parent, const String& name, const String& text, int left,
                               int top, int width, const String& hint);
// An image button answering `result`, with its caption as a label below it.
TImageButtonRyn* AddAnswer(TForm* form, TWinControl* parent, const String& name, int picture, int left, int top,
                           const String& caption, const String& hint, int result, TLabel** label = nullptr);

// Before a save: asks, in a message box captioned like the save, whether
// each read-only file among `paths` may be replaced, and records the yes in
// `consent`. False when the user keeps a file: then nothing is saved.
bool AgreeToReplaceReadOnly(imagefiles::ReadOnlyReplaceConsent& consent, const std::vector<std::string>& paths,
                            const String& caption);

}  // namespace ryn::roomsmith
