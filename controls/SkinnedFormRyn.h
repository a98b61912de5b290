// The form every window of the two programs starts from: a borderless form,
// its frame in the program's skin (TFormRyn for the stitcher, TFormRyn2 for
// the editor) and a client panel inside the frame that holds the window's
// own controls.
//
//   class TfrmCrop : public TSkinnedFormRyn {
//    public:
//     explicit TfrmCrop(TComponent* AOwner)
//         : TSkinnedFormRyn(AOwner, "frmCrop", "Kelvora Stitcher - Crop", Bounds(0, 0, 640, 480), sfMinimize) {
//       ButtonNext = Make<TImageButtonRyn>(this, Client(), "ButtonNext", 520, 400, 90, 30);
//       ButtonNext->OnClick = Method(this, &TfrmCrop::ButtonNextClick);
//     }
//   };
#pragma once

#include "controls/FormRyn.h"
#include "controls/FormRyn2.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

// Which header buttons the frame shows besides close, and how it acts.
enum TSkinnedFrameFlag : unsigned {
  sfMinimize = 1,     // a minimize button
  sfMaximize = 2,     // a maximize button
  sfResizeable = 4,   // the edges resize the window
  sfMinimizeApp = 8,  // minimize hides the whole program, not only this window
};
using TSkinnedFrameFlags = unsigned;

// The frame's name is the form's name with "Ryn" after it; the client panel
// is "PanelClientRyn". Both are built in the constructor at the form's size,
// so that the header buttons sit at its right end and follow it from then
// on: build the window's controls on Client() afterwards.
template <class TFrame>
class TSkinnedForm : public TForm {
 public:
  TSkinnedForm(TComponent* AOwner, const String& Name, const String& Caption, const TRect& Bounds,
               TSkinnedFrameFlags Flags);

  TFrame* Frame() const { return frame_; }
  TPanel* Client() const { return client_; }

 private:
  TFrame* frame_;
  TPanel* client_;
};

// The stitcher's windows.
using TSkinnedFormRyn = TSkinnedForm<TFormRyn>;
// The floor plan editor's windows.
using TSkinnedFormRyn2 = TSkinnedForm<TFormRyn2>;

extern template class TSkinnedForm<TFormRyn>;
extern template class TSkinnedForm<TFormRyn2>;
