#include "frmMessageBox.h"

#include <vector>

TfrmMessageBox* frmMessageBox = nullptr;

namespace {

struct ButtonRow {
  TImageButtonRyn* TfrmMessageBox::*button;
  const char* name;
  const char* picture;
  const char* caption;
  void (TfrmMessageBox::*click)(TObject*);
};

// Buttons 44 pixels square with their caption below, side by side and
// centred in a panel as wide as the box's client area.
constexpr int kButton = 44;
constexpr int kButtonGap = 40;

}  // namespace

TfrmMessageBox::TfrmMessageBox(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmMessageBox", "  Kelvora Stitcher", Bounds(0, 0, 375, 198), 0) {
  SetKeyPreview(true);
  OnKeyDown = Method(this, &TfrmMessageBox::FormKeyDown);
  BuildMessage();
  BuildButtonPanels();
  BuildCloseButton();
}

void TfrmMessageBox::BuildMessage() {
  LabelMessage = MakeFixedLabel(this, Client(), "LabelMessage", 10, 6, Client()->Width() - 20, 72);
  LabelMessage->SetWordWrap(true);
  LabelMessage->SetAlignment(taCenter);
  LabelMessage->SetLayout(tlCenter);
  LabelMessage->SetTransparent(true);
  LabelMessage->Font()->SetName("Arial");
  LabelMessage->Font()->SetHeight(-13);
  LabelMessage->Font()->SetStyle(fsBold);
  LabelMessage->Font()->SetColor(clWhite);
}

void TfrmMessageBox::BuildButtonPanels() {
  const struct {
    TPanel* TfrmMessageBox::*panel;
    const char* name;
    std::vector<ButtonRow> buttons;
  } panels[] = {
      {&TfrmMessageBox::PanelMB_OK, "PanelMB_OK", {{&TfrmMessageBox::ButtonOK, "ButtonOK", "button/ok", "Ok", &TfrmMessageBox::ButtonOKClick}}},
      {&TfrmMessageBox::PanelMB_OKCANCEL,
       "PanelMB_OKCANCEL",
       {{&TfrmMessageBox::ButtonOK2, "ButtonOK2", "button/ok", "Ok", &TfrmMessageBox::ButtonOKClick},
        {&TfrmMessageBox::ButtonCancel, "ButtonCancel", "button/cancel", "Cancel", &TfrmMessageBox::ButtonCancelClick}}},
      {&TfrmMessageBox::PanelMB_YESNO,
       "PanelMB_YESNO",
       {{&TfrmMessageBox::ButtonYes, "ButtonYes", "button/yes", "Yes", &TfrmMessageBox::ButtonYesClick},
        {&TfrmMessageBox::ButtonNo, "ButtonNo", "button/no", "No", &TfrmMessageBox::ButtonNoClick}}},
  };
  const int width = Client()->Width();
  for (const auto& p : panels) {
    TPanel* panel = Make<TPanel>(this, Client(), p.name, 0, 80, width, 66);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(skins::colour::kPanel);
    this->*p.panel = panel;
    const int count = static_cast<int>(p.buttons.size());
    const int rowWidth = count * kButton + (count - 1) * kButtonGap;
    for (int i = 0; i < count; ++i) {
      const ButtonRow& b = p.buttons[i];
      const int left = (width - rowWidth) / 2 + i * (kButton + kButtonGap);
      auto* button = Make<TImageButtonRyn>(this, panel, b.name, left, 0, kButton, kButton);
      button->SetAutoSize(true);
      button->SetStateImage(skins::picture(b.picture).get());
      button->OnClick = Method(this, b.click);
      this->*b.button = button;
      auto* caption = MakeFixedLabel(this, panel, String(b.name) + "Caption", left - 20, kButton + 2, kButton + 40, 16);
      caption->SetAlignment(taCenter);
      caption->SetTransparent(true);
      caption->SetCaption(b.caption);
      caption->Font()->SetName("Arial");
      caption->Font()->SetHeight(-12);
      caption->Font()->SetColor(skins::colour::kLabel);
    }
  }
}

// The box has its own small close button instead of the frame's.
void TfrmMessageBox::BuildCloseButton() {
  Frame()->SetButtonRyn(TWindowFrameRyn::CloseButton, nullptr);
  TPanel* header = Frame()->PanelHeaderInner();
  PanelClose = Make<TPanel>(this, header, "PanelClose", header->Width() - 27, (header->Height() - 21) / 2, 21, 21);
  PanelClose->SetBevelOuter(bvNone);
  PanelClose->SetTransparent(true);
  PanelClose->SetAnchors(akTop | akRight);
  ButtonClose = Make<TImageButtonRyn>(this, PanelClose, "ButtonClose", 1, 1, 19, 19);
  ButtonClose->SetAutoSize(true);
  ButtonClose->SetStateImage(skins::picture("button/close").get());
  ButtonClose->SetHint("Close");
  ButtonClose->OnClick = Method(this, &TfrmMessageBox::ButtonCloseClick);
}

int TfrmMessageBox::Execute(TForm* owner, const String& text, int kind, bool showCloseButton) {
  kind_ = kind;
  // Whatever ends this box without a button or key (a close of the window
  // itself) must read as a refusal, never as the answer of an earlier box.
  answer_ = IDCANCEL;
  LabelMessage->Show();
  PanelClose->SetVisible(showCloseButton);
  TPanel* panel = kind == MB_OK ? PanelMB_OK : kind == MB_OKCANCEL ? PanelMB_OKCANCEL : kind == MB_YESNO ? PanelMB_YESNO : nullptr;
  if (panel) {
    LabelMessage->SetCaption(text);
    panel->BringToFront();
  }
  if (owner) {
    SetLeft(owner->Left() + (owner->Width() - Width()) / 2);
    SetTop(owner->Top() + (owner->Height() - Height()) / 2);
  }
  ShowModal();
  return answer_;
}

void TfrmMessageBox::Answer(int answer) {
  answer_ = answer;
  SetModalResult(mrOk);
}

void TfrmMessageBox::ButtonOKClick(TObject*) { Answer(IDOK); }
void TfrmMessageBox::ButtonCancelClick(TObject*) { Answer(IDCANCEL); }
void TfrmMessageBox::ButtonYesClick(TObject*) { Answer(IDYES); }
void TfrmMessageBox::ButtonNoClick(TObject*) { Answer(IDNO); }
void TfrmMessageBox::ButtonCloseClick(TObject*) { Answer(IDCANCEL); }

void TfrmMessageBox::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  if (kind_ == MB_OK || kind_ == MB_OKCANCEL) Answer(IDOK);
  else if (kind_ == MB_YESNO) Answer(IDYES);
}
