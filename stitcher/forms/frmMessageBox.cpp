#include "frmMessageBox.h"

#include <algorithm>
#include <vector>

#include "frmHelp.h"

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

// The box of the form resource and its label; the button panels lie 2 pixels
// below the label, as wide as that box's client area.
constexpr int kBoxWidth = 375;
constexpr int kBoxHeight = 198;
constexpr int kLabelTop = 6;
constexpr int kLabelHeight = 72;
constexpr int kPanelGap = 2;
constexpr int kPanelHeight = 66;
// A grown box leaves its label this much room above and below the text, so
// that no letter touches its edge.
constexpr int kTextMargin = 4;
// How much wider a box grows at a time when even the screen's height cannot
// take its text.
constexpr int kWidthStep = 100;

// The window the user works in: the active one, else a modal one, else one
// that shows. Never the help window, which only explains the others.
TForm* WindowInUse(const TForm* box) {
  const auto candidate = [box](TForm* f) { return f && f != box && f != frmHelp && f->Visible(); };
  if (TForm* active = Screen->ActiveForm(); candidate(active)) return active;
  TForm *modal = nullptr, *shown = nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (!candidate(f)) continue;
    if (f->Modal()) modal = f;
    else if (!shown) shown = f;
  }
  return modal ? modal : shown;
}

}  // namespace

TfrmMessageBox::TfrmMessageBox(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmMessageBox", "  Kelvora Stitcher", Bounds(0, 0, kBoxWidth, kBoxHeight), 0) {
  SetKeyPreview(true);
  OnKeyDown = Method(this, &TfrmMessageBox::FormKeyDown);
  BuildMessage();
  BuildButtonPanels();
  BuildCloseButton();
}

void TfrmMessageBox::BuildMessage() {
  LabelMessage = MakeFixedLabel(this, Client(), "LabelMessage", 10, kLabelTop, Client()->Width() - 20, kLabelHeight);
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
    TPanel* panel = Make<TPanel>(this, Client(), p.name, 0, kLabelTop + kLabelHeight + kPanelGap, width, kPanelHeight);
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
  // Asked for while the box shows (a field that lost the focus to it and has
  // a complaint of its own): the message on the screen keeps its text until
  // it is answered, and this one follows.
  if (!AwaitModalTurn()) return IDCANCEL;
  kind_ = kind;
  LabelMessage->Show();
  PanelClose->SetVisible(showCloseButton);
  TPanel* panel = kind == MB_OK ? PanelMB_OK : kind == MB_OKCANCEL ? PanelMB_OKCANCEL : kind == MB_YESNO ? PanelMB_YESNO : nullptr;
  if (panel) {
    LabelMessage->SetCaption(text);
    panel->BringToFront();
  }
  // An owner that does not show (a window that has not opened yet, or has
  // closed) stands nowhere the user looks: the box belongs to the window
  // the user works in, as does a box without an owner.
  if (!owner || !owner->Visible())
    if (TForm* inUse = WindowInUse(this)) owner = inUse;
  const TRect work = Screen->WorkAreaRectFor(owner ? owner->BoundsRect() : BoundsRect());
  const bool grown = FitText(work);
  if (owner) {
    SetLeft(owner->Left() + (owner->Width() - Width()) / 2);
    SetTop(owner->Top() + (owner->Height() - Height()) / 2);
  }
  // A grown box is read whole or not at all: it stays on the screen, and a
  // long question keeps its buttons in view.
  if (grown) {
    SetLeft(std::max(work.Left, std::min(Left(), work.Right - Width())));
    SetTop(std::max(work.Top, std::min(Top(), work.Bottom - Height())));
  }
  // The answer is the modal result, not a field a later box would
  // overwrite: a box closed without a button or key (a close of the window
  // itself) reads as a refusal.
  return ShowModal();
}

bool TfrmMessageBox::FitText(const TRect& work) {
  const int chrome = kBoxHeight - kLabelHeight;
  // The frame's sides and the label's margins: the label's width in a box of
  // any width.
  const int sides = Width() - LabelMessage->Width();
  const auto labelHeightFor = [this, sides](int boxWidth) {
    const int text = LabelMessage->WrappedTextHeight(boxWidth - sides);
    return text <= kLabelHeight ? kLabelHeight : text + 2 * kTextMargin;
  };
  int width = kBoxWidth;
  int labelHeight = labelHeightFor(width);
  // Wider only when the screen's height cannot take the text: a narrow box
  // reads like the short messages do.
  while (chrome + labelHeight > work.Height() && width < work.Width()) {
    width = std::min(work.Width(), width + kWidthStep);
    labelHeight = labelHeightFor(width);
  }
  // What even the whole work area cannot hold is cut at its end: the
  // beginning says what the message is about.
  LabelMessage->SetLayout(chrome + labelHeight > work.Height() ? tlTop : tlCenter);
  labelHeight = std::max(kLabelHeight, std::min(labelHeight, work.Height() - chrome));
  SetWidth(width);
  SetHeight(chrome + labelHeight);
  const int client = Client()->Width();
  LabelMessage->SetBounds(10, kLabelTop, client - 20, labelHeight);
  // The buttons stay together in the middle, under the text.
  for (TPanel* panel : {PanelMB_OK, PanelMB_OKCANCEL, PanelMB_YESNO})
    panel->SetBounds((client - panel->Width()) / 2, kLabelTop + labelHeight + kPanelGap, panel->Width(), kPanelHeight);
  return width != kBoxWidth || labelHeight != kLabelHeight;
}

// The dialog result codes are the modal results of the same answers.
void TfrmMessageBox::Answer(int answer) { SetModalResult(answer); }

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
