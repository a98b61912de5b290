#include "forms/frmMessage.h"

#include "forms/EditorLook.h"
#include "forms/SmallWindow.h"

using namespace ryn::roomsmith;

TfrmMessage* frmMessage = nullptr;

TfrmMessage::TfrmMessage(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmMessage");
  SetBounds(0, 0, 380, 200);
  frmMessageFormRyn = FrameSmallWindow(this, "frmMessageFormRyn", "Generic Message Box");
  LabelText = AddText(this, frmMessageFormRyn, "LabelText", "", Bounds(24, 50, 332, 60));
  BtnOk = AddAnswer(this, frmMessageFormRyn, "BtnOk", int(EditorPicture::Check), 170, 112, "OK", "", mrOk);
  textFit_ = std::make_unique<TextFit>(this, std::vector<TLabel*>{LabelText});
  // Sized before the window is centred on the screen.
  OnShow = [this](TObject*) { textFit_->Apply(); };
}

TfrmMessage::~TfrmMessage() = default;

void TfrmMessage::ShowMessage(const String& title, const String& text) {
  // Asked for while it shows (an edit that lost the focus to it and has a
  // refusal of its own): the text being read stays until it is answered.
  if (!AwaitModalTurn()) return;
  LabelText->SetCaption(text);
  frmMessageFormRyn->SetCaptionRyn(title);
  // The frame copied its design caption to the window once; the window
  // manager's title bar and task list show this one's own.
  SetCaption(title);
  ShowModal();
}
