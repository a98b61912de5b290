/*
 * Builds one modal tip window whose two tip panels share a bottom strip holding an OK panel and a
 * Yes/No panel. ShowTip looks the tip up in kTips, sizes the window to it, centres it over the
 * owner and reads the tip's switch under TipSettingsKey. A tip still switched on shows only its
 * own panel and button panel and runs modally. The buttons store their answer through Answer,
 * which ends the modal run; a ticked check box then switches the tip off and, for a Yes/No tip
 * that remembers, stores the answer.
 */
#include "frmHelpTip.h"

#include "imagefiles/FileManager.h"
#include "core/project/Settings.h"
#include "frmHelp.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmHelpTip* frmHelpTip = nullptr;

namespace {

// One tip: the window's size, a member pointer to its panel, its button set, and whether a Yes/No
// answer is kept once the tip is switched off.
struct TipKind {
  int width;
  int height;
  TPanel* TfrmHelpTip::*panel;
  int buttons;  // MB_OK or MB_YESNO
  bool remembersAnswer;
};

// The index is the tip number passed to ShowTip and also its setting name: 0 is the welcome, 1 the
// aligning keys.
const TipKind kTips[] = {
    {653, 449, &TfrmHelpTip::PanelWelcome, MB_OK, true},
    {600, 303, &TfrmHelpTip::PanelAligning, MB_OK, true},
};

constexpr int kButtonStrip = 64;

// Lines start at left 24 and are 552 wide. A heading wraps within 44 pixels in bold white; a plain
// line takes one 20-pixel row.
TLabel* AddLine(TComponent* owner, TWinControl* parent, const String& text, int top, bool heading) {
  auto* label = MakeFixedLabel(owner, parent, "", 24, top, 552, heading ? 44 : 20);
  label->SetWordWrap(heading);
  label->SetTransparent(true);
  label->SetCaption(text);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(heading ? -14 : -13);
  label->Font()->SetStyle(heading ? TFontStyles(fsBold) : TFontStyles(0));
  label->Font()->SetColor(heading ? clWhite : skins::colour::kLabel);
  return label;
}

}  // namespace

String TipSettingsKey() { return String(kStitcherSettingsKey) + "\\SHOWTIPS"; }

TfrmHelpTip::TfrmHelpTip(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmHelpTip", "  Kelvora Stitcher", Bounds(0, 0, 653, 449), 0) {
  BuildButtons();
  BuildWelcome();
  BuildAligning();
}

void TfrmHelpTip::BuildButtons() {
  PanelButtons = Place(new TPanel(this), Client(), alBottom);
  PanelButtons->SetName("PanelButtons");
  PanelButtons->SetHeight(kButtonStrip);
  PanelButtons->SetBevelOuter(bvNone);
  PanelButtons->SetColor(skins::colour::kPanel);

  CBTip = Make<TCheckBox>(this, PanelButtons, "CBTip", 16, 22, 260, 20);
  CBTip->SetCaption("Don't show this window again");
  CBTip->Font()->SetColor(skins::colour::kLabel);

  PanelMB_OK = Place(new TPanel(this), PanelButtons, alRight);
  PanelMB_OK->SetName("PanelMB_OK");
  PanelMB_OK->SetWidth(80);
  PanelMB_YESNO = Place(new TPanel(this), PanelButtons, alRight);
  PanelMB_YESNO->SetName("PanelMB_YESNO");
  PanelMB_YESNO->SetWidth(130);
  for (TPanel* panel : {PanelMB_OK, PanelMB_YESNO}) {
    panel->SetBevelOuter(bvNone);
    panel->SetColor(skins::colour::kPanel);
  }
  // Each entry names the member the made button is stored in, its panel, name, picture, left
  // offset and click handler.
  const struct {
    TImageButtonRyn* TfrmHelpTip::*button;
    TPanel* parent;
    const char* name;
    const char* picture;
    int left;
    void (TfrmHelpTip::*click)(TObject*);
  } buttons[] = {
      {&TfrmHelpTip::ButtonOK, PanelMB_OK, "ButtonOK", "button/ok", 18, &TfrmHelpTip::ButtonOKClick},
      {&TfrmHelpTip::ButtonYes, PanelMB_YESNO, "ButtonYes", "button/yes", 10, &TfrmHelpTip::ButtonYesClick},
      {&TfrmHelpTip::ButtonNo, PanelMB_YESNO, "ButtonNo", "button/no", 70, &TfrmHelpTip::ButtonNoClick},
  };
  for (const auto& b : buttons) {
    // Made 44 by 44 at top 10, then sized to its picture.
    auto* button = Make<TImageButtonRyn>(this, b.parent, b.name, b.left, 10, 44, 44);
    button->SetAutoSize(true);
    button->SetStateImage(skins::picture(b.picture).get());
    button->OnClick = Method(this, b.click);
    this->*b.button = button;
  }
}

void TfrmHelpTip::BuildWelcome() {
  PanelWelcome = Place(new TPanel(this), Client(), alClient);
  PanelWelcome->SetName("PanelWelcome");
  PanelWelcome->SetBevelOuter(bvNone);
  PanelWelcome->SetColor(skins::colour::kPanel);
  ImageWelcome = Make<TImage>(this, PanelWelcome, "ImageWelcome", 8, 8, 617, 212);
  ImageWelcome->Picture()->Assign(skins::picture("illustration/welcome").get());
  ImageWelcome->SetCenter(true);
  // The picture alone does not say what the link below it is for.
  LabelWelcome = AddLine(this, PanelWelcome,
                         "Welcome to Kelvora Stitcher. Choose the optics your pictures were taken with, and the "
                         "stitcher finds how they fit together. When it cannot find the lens of a row of pictures "
                         "by itself, you can give it the lens and let it search again:",
                         224, true);
  LabelWelcome->SetName("LabelWelcome");
  // Widened to 600 by 84 and laid out at the bottom, the text ends at 308, ten pixels above the
  // link at 318.
  LabelWelcome->SetBounds(24, 224, 600, 84);
  LabelWelcome->SetAlignment(taCenter);
  LabelWelcome->SetLayout(tlBottom);
  LinkForcingLenses = Make<TLinkLabel>(this, PanelWelcome, "LinkForcingLenses", 24, 318, 560, 20);
  LinkForcingLenses->SetCaption("CLICK HERE TO KNOW ABOUT THE FORCING LENSES PROCEDURE");
  LinkForcingLenses->SetTransparent(true);
  LinkForcingLenses->Font()->SetName("Arial");
  LinkForcingLenses->Font()->SetHeight(-13);
  LinkForcingLenses->Font()->SetStyle(fsBold);
  LinkForcingLenses->Font()->SetColor(RGB(255, 154, 64));
  LinkForcingLenses->SetURL(ProgramFolder() + "/help/cuadri.htm");
  // The page ships with the program: without a browser on the desktop the
  // help window shows it.
  LinkForcingLenses->OnCannotOpen = [](TObject*, const String& page) {
    // Without a help window the handler returns false; otherwise it shows the page there and
    // returns true.
    if (!frmHelp) return false;
    frmHelp->ShowPage(page);
    return true;
  };
}

void TfrmHelpTip::BuildAligning() {
  PanelAligning = Place(new TPanel(this), Client(), alClient);
  PanelAligning->SetName("PanelAligning");
  PanelAligning->SetBevelOuter(bvNone);
  PanelAligning->SetColor(skins::colour::kPanel);
  const char* lines[] = {"Cursores = desplazar", "Cursores + Shift = desplazar rápidamente",
                         "Cursores + Control = rotar", "Cursores + Control + Shift = rotar rápidamente"};
  AddLine(this, PanelAligning, "Puede move la imagen seleccionada con mayor precisión usando el teclado:", 20, true);
  // The heading takes 20 to 64; the four lines start at 76, 104, 132 and 160.
  int top = 76;
  for (const char* line : lines) {
    AddLine(this, PanelAligning, line, top, false);
    top += 28;
  }
}

int TfrmHelpTip::ShowTip(TForm* owner, int tip) {
  // An unknown tip number shows nothing and returns -1.
  if (tip < 0 || tip >= static_cast<int>(std::size(kTips))) return -1;
  const TipKind& kind = kTips[tip];
  SetBounds(Left(), Top(), kind.width, kind.height);
  // Cleared on each showing, so an earlier tick does not carry over.
  CBTip->SetChecked(false);
  tip_ = tip;
  if (owner) {
    // For example, an owner at left 100 and 800 wide puts a 600-wide tip at left 200. Without an
    // owner the window keeps its last place.
    SetLeft(owner->Left() + (owner->Width() - Width()) / 2);
    SetTop(owner->Top() + (owner->Height() - Height()) / 2);
  }
  FileManager settings;
  const String name = IntToStr(tip);
  // A missing setting reads as TRUE, so a tip that was never stored shows; any other value keeps
  // it hidden.
  if (settings.ReadRegistryString(TipSettingsKey(), name, "TRUE") != "TRUE") {
    const String remembered = settings.ReadRegistryString(TipSettingsKey(), name + "R", "");
    // An answer that is missing or not a number gives -1.
    return remembered.empty() ? -1 : StrToIntDef(remembered, -1);
  }
  // The tips share one place for their panels and one for their buttons.
  for (TPanel* panel : {PanelMB_OK, PanelMB_YESNO}) panel->SetVisible(panel == (kind.buttons == MB_YESNO ? PanelMB_YESNO : PanelMB_OK));
  // Member pointers are compared, so only this tip's panel shows.
  for (const TipKind& other : kTips) (this->*other.panel)->SetVisible(other.panel == kind.panel);
  (kind.buttons == MB_YESNO ? PanelMB_YESNO : PanelMB_OK)->BringToFront();
  (this->*kind.panel)->BringToFront();
  // Reset before the run, so a window closed without a button returns IDCANCEL.
  answer_ = IDCANCEL;
  ShowModal();
  // The switch is written only after the modal run ends, and only when the box was ticked.
  if (CBTip->Checked()) {
    settings.WriteRegistryString(TipSettingsKey(), name, "FALSE");
    if (kind.buttons == MB_YESNO && kind.remembersAnswer)
      settings.WriteRegistryString(TipSettingsKey(), name + "R", IntToStr(answer_));
  }
  return answer_;
}

void TfrmHelpTip::Answer(int answer) {
  answer_ = answer;
  // Setting the modal result ends the ShowModal in ShowTip, which then returns answer_.
  SetModalResult(mrOk);
}

void TfrmHelpTip::ButtonOKClick(TObject*) { Answer(IDOK); }
void TfrmHelpTip::ButtonYesClick(TObject*) { Answer(IDYES); }
void TfrmHelpTip::ButtonNoClick(TObject*) { Answer(IDNO); }
