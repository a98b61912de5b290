// "Set scale": the real length of the wall the scale tool picked. The
// accepted length stays from one showing to the next.
#pragma once

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "sketch/SketchMode.h"
#include "vcl/StdCtrls.h"

class TfrmSetScale : public TSkinnedFormRyn2 {
 public:
  explicit TfrmSetScale(TComponent* AOwner);

  // The length unit the edit is read in (0 ft., 1 cm., 2 in., 3 m.).
  int UnitIndex = 0;
  double AcceptedLength() const { return accepted_; }
  // The edit shows the wall's present length, to hundredths.
  void ShowLength(double length);

  void FormShow(TObject* Sender);
  void InputExit(TObject* Sender);
  void InputKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void BtnOkClick(TObject* Sender);

  TEdit* Input = nullptr;
  TLabel* LabelMetricUnit = nullptr;
  TImageButtonRyn* BtnOk = nullptr;

 private:
  double accepted_ = 0;
};

// Lets the scale tool of sketch mode ask the dialog, modally.
void ConnectScaleDialog(ryn::roomsmith::uSketchMode& sketch, TfrmSetScale& dialog);

// A length as the edit shows it: at most two decimals, no trailing zeros.
String FormatLength(double value);
