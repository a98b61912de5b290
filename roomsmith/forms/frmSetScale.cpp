/*
 * Builds the scale dialog and connects it to sketch mode's wall-length question. The scale tool's
 * callback sets the unit, shows the wall's present length rounded to hundredths, runs the dialog
 * modally and returns accepted_. Only InputExit changes accepted_, and both Enter and Ok run it
 * first, so a typed value counts without leaving the edit. accepted_ is never reset, so text that
 * is unreadable or not positive gives back the length accepted last, which starts at 0.
 */
#include "forms/frmSetScale.h"

#include <optional>

#include "forms/SketchLook.h"
#include "model/DocumentValues.h"
#include "model/Helpers.h"
#include "model/NumberText.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

namespace {

// Rounds to the nearest hundredth through a float: 3.14159 becomes 314.159, then 314, then 3.14.
double Hundredths(double v) { return RoundToInt(static_cast<float>(v * 100)) * 0.01; }

}  // namespace

// Trailing zeros are stripped only when the text has a point, so 2.50 gives 2.5 and 3.00 gives 3,
// while a text such as 100 keeps its zeros.
String FormatLength(double value) {
  String s = FixedNumber(value, 2);
  if (s.find('.') != String::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

TfrmSetScale::TfrmSetScale(TComponent* AOwner)
    : TSkinnedFormRyn2(AOwner, "frmSetScale", "Set scale", Bounds(0, 0, 260, 120), 0) {
  SetFormStyle(fsStayOnTop);
  SetPosition(poDesktopCenter);
  Client()->SetColor(sketchlook::kWindow);

  Input = Make<TEdit>(this, Client(), "Input", 16, 20, 110, 24);
  Input->SetHint("Length of wall");
  Input->SetShowHint(true);
  Input->OnExit = Method(this, &TfrmSetScale::InputExit);
  Input->OnKeyDown = Method(this, &TfrmSetScale::InputKeyDown);

  LabelMetricUnit = Make<TLabel>(this, Client(), "LabelMetricUnit", 132, 24, 40, 18);
  LabelMetricUnit->SetTransparent(true);
  LabelMetricUnit->Font()->SetColor(sketchlook::kLabel);

  BtnOk = Make<TImageButtonRyn>(this, Client(), "BtnOk", 176, 18, 60, 28);
  BtnOk->SetAutoSize(true);
  BtnOk->SetStateImage(SketchTextButtonStrip("Ok", 60, 28).get());
  BtnOk->OnClick = Method(this, &TfrmSetScale::BtnOkClick);

  OnShow = Method(this, &TfrmSetScale::FormShow);
  AfterConstruction();
}

// Changes only the edit's text; accepted_ changes once InputExit reads it.
void TfrmSetScale::ShowLength(double length) { Input->SetText(FormatLength(Hundredths(length))); }

void TfrmSetScale::FormShow(TObject*) {
  LabelMetricUnit->SetCaption(UnitAt(UnitIndex).name);
  if (Input->CanFocus()) Input->SetFocus();
}

void TfrmSetScale::InputExit(TObject*) {
  // Unreadable text is replaced by the last accepted length; a zero or negative number stays in
  // the edit as typed but is not accepted.
  const std::optional<double> v = ReadTypedNumber(Input->Text());
  if (!v) {
    Input->SetText(FormatLength(accepted_));
  } else if (*v > 0) {
    accepted_ = Hundredths(*v);
    Input->SetText(FormatLength(accepted_));
  }
}

void TfrmSetScale::InputKeyDown(TObject* Sender, WORD& Key, TShiftState) {
  // Enter accepts the text at once, as leaving the edit does.
  if (Key == VK_RETURN) InputExit(Sender);
}

void TfrmSetScale::BtnOkClick(TObject* Sender) {
  // Reads the edit before closing, so the typed text counts even while the edit still has focus.
  InputExit(Sender);
  SetModalResult(mrOk);
}

void ConnectScaleDialog(uSketchMode& sketch, TfrmSetScale& dialog) {
  // Both are captured by reference, so the sketch mode and the dialog must outlive this callback.
  sketch.AskWallLength = [&sketch, &dialog](double shown) {
    dialog.UnitIndex = sketch.Canvas().UnitIndex;
    dialog.ShowLength(shown);
    dialog.ShowModal();
    return dialog.AcceptedLength();
  };
}
