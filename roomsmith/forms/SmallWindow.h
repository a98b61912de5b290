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

// Lets a small window's word-wrapped texts take the height their captions
// need: a text taller than its label lengthens the label, moves what lies
// below it down and grows the window by as much, up to the screen's work
// area (wider, with everything else kept in the middle, only when the
// screen's height cannot take it); texts that fit leave the window as its
// form resource has it. Measures the window where it lies when first asked.
class TextFit {
 public:
  TextFit(TForm* form, std::vector<TLabel*> texts);
  // Sizes the window for the texts' captions as they are now.
  void Apply();

 private:
  struct Placed {
    TControl* control;
    TRect bounds;
  };
  void Measure();

  TForm* form_;
  std::vector<TLabel*> texts_;
  bool measured_ = false;
  int width_ = 0, height_ = 0;
  std::vector<TRect> textBounds_;
  // The other controls beside the texts that no alignment places.
  std::vector<Placed> placed_;
};

// Before a save: asks, in a message box captioned like the save, whether
// each read-only file among `paths` may be replaced, and records the yes in
// `consent`. False when the user keeps a file: then nothing is saved.
bool AgreeToReplaceReadOnly(imagefiles::ReadOnlyReplaceConsent& consent, const std::vector<std::string>& paths,
                            const String& caption);

}  // namespace ryn::roomsmith
