#include "forms/frmSetScale.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "controls/FrameSkins.h"
#include "forms/SketchLook.h"
#include "model/DocumentValues.h"
#include "model/Helpers.h"

using namespace ryn::roomsmith;

namespace {

double Hundredths(double v) { return RoundToInt(static_cast<float>(v * 100)) * 0.01; }

// The whole text as a number (surrounding blanks allowed; a decimal comma
// reads as a point, as users of either habit type it).
std::optional<double> ParseNumber(String text) {
  for (char& c : text)
    if (c == ',') c = '.';
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return std::nullopt;
  return v;
}

}  // namespace

String FormatLength(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  String s = text;
  if (s.find('.') != String::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

TfrmSetScale::TfrmSetScale(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmSetScale");
  SetCaption("Set scale");
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPosition(poDesktopCenter);
  SetColor(sketchlook::kWindow);
  SetBounds(0, 0, 260, 120);

  frmSetScaleFormRyn = new TFormRyn2(this);
  frmSetScaleFormRyn->SetName("frmSetScaleFormRyn");
  frmSetScaleFormRyn->SetParent(this);
  frmSetScaleFormRyn->SetCaptionMarginRyn(12);
  frmSetScaleFormRyn->SetCaptionTopMarginRyn(8);
  frmSetScaleFormRyn->SetResizeableRyn(false);
  SkinFrameRyn(frmSetScaleFormRyn, false, false);
  frmSetScaleFormRyn->SetColor(sketchlook::kWindow);
  frmSetScaleFormRyn->SetCaptionRyn("Set scale");

  Input = new TEdit(this);
  Input->SetName("Input");
  Input->SetParent(frmSetScaleFormRyn);
  Input->SetBounds(20, 56, 110, 24);
  Input->SetHint("Length of wall");
  Input->SetShowHint(true);
  Input->OnExit = [this](TObject* s) { InputExit(s); };
  Input->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { InputKeyDown(s, k, sh); };

  LabelMetricUnit = new TLabel(this);
  LabelMetricUnit->SetName("LabelMetricUnit");
  LabelMetricUnit->SetParent(frmSetScaleFormRyn);
  LabelMetricUnit->SetTransparent(true);
  LabelMetricUnit->SetBounds(136, 60, 40, 18);
  LabelMetricUnit->Font()->SetColor(sketchlook::kLabel);

  BtnOk = new TImageButtonRyn(this);
  BtnOk->SetName("BtnOk");
  BtnOk->SetParent(frmSetScaleFormRyn);
  BtnOk->SetAutoSize(true);
  BtnOk->SetBounds(180, 54, 60, 28);
  BtnOk->SetStateImage(SketchTextButtonStrip("Ok", 60, 28).get());
  BtnOk->OnClick = [this](TObject* s) { BtnOkClick(s); };

  OnShow = [this](TObject* s) { FormShow(s); };
  AfterConstruction();
}

void TfrmSetScale::ShowLength(double length) { Input->SetText(FormatLength(Hundredths(length))); }

void TfrmSetScale::FormShow(TObject*) {
  LabelMetricUnit->SetCaption(UnitAt(UnitIndex).name);
  if (Input->CanFocus()) Input->SetFocus();
}

void TfrmSetScale::InputExit(TObject*) {
  const std::optional<double> v = ParseNumber(Input->Text());
  if (!v) {
    Input->SetText(FormatLength(accepted_));
  } else if (*v > 0) {
    accepted_ = Hundredths(*v);
    Input->SetText(FormatLength(accepted_));
  }
}

void TfrmSetScale::InputKeyDown(TObject* Sender, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) InputExit(Sender);
}

void TfrmSetScale::BtnOkClick(TObject* Sender) {
  InputExit(Sender);
  SetModalResult(mrOk);
}

void ConnectScaleDialog(uSketchMode& sketch, TfrmSetScale& dialog) {
  sketch.AskWallLength = [&sketch, &dialog](double shown) {
    dialog.UnitIndex = sketch.Canvas().UnitIndex;
    dialog.ShowLength(shown);
    dialog.ShowModal();
    return dialog.AcceptedLength();
  };
}
