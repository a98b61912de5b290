// The stitcher's own modal message box, in the program's skin. It answers
// with the system's dialog result codes, so callers test the answer as they
// would a system message box: IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7.
#pragma once

#include "FormLook.h"
#include "controls/ImageButtonRyn.h"
#include "vcl/StdCtrls.h"

class TfrmMessageBox : public TSkinnedFormRyn {
 public:
  explicit TfrmMessageBox(TComponent* AOwner);

  // Shows text modally with the buttons of kind (MB_OK, MB_OKCANCEL or
  // MB_YESNO), centred on owner, and returns the answer. Without an owner,
  // or with one that does not show, the box is centred on the window the
  // user works in; only with no window showing does it take the owner's
  // place as it is, or, without one, stay where it was.
  // A box closed without an answer returns IDCANCEL, whatever the last box
  // returned. Asked for while it shows, it waits for the showing box's
  // answer and then shows this text. A text taller than the box's label
  // grows the box, up to the screen's work area, and the box then stays
  // whole on that screen.
  int Execute(TForm* owner, const String& text, int kind, bool showCloseButton);
  int ShowMessage(TForm* owner, const String& text) { return Execute(owner, text, MB_OK, false); }

  void ButtonOKClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonYesClick(TObject* Sender);
  void ButtonNoClick(TObject* Sender);
  void ButtonCloseClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

  TLabel* LabelMessage = nullptr;
  TPanel* PanelMB_OK = nullptr;
  TPanel* PanelMB_OKCANCEL = nullptr;
  TPanel* PanelMB_YESNO = nullptr;
  TPanel* PanelClose = nullptr;
  TImageButtonRyn* ButtonOK = nullptr;
  TImageButtonRyn* ButtonOK2 = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonYes = nullptr;
  TImageButtonRyn* ButtonNo = nullptr;
  TImageButtonRyn* ButtonClose = nullptr;

 private:
  void BuildMessage();
  void BuildButtonPanels();
  void BuildCloseButton();
  // Sizes the box for its label's text: the box of the form resource for
  // what fits there, higher (and, past the screen's height, wider) for more.
  // True when it is larger than that box.
  bool FitText(const TRect& workArea);
  void Answer(int answer);

  int kind_ = MB_OK;
};

extern TfrmMessageBox* frmMessageBox;
