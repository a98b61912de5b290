// How many shots through the converter lens: one or three.
#pragma once

#include "FamilyForm.h"

class TfrmRaynoxFEStitchingSelection : public TFamilyForm {
 public:
  explicit TfrmRaynoxFEStitchingSelection(TComponent* AOwner);

  void ButtonOneFEClick(TObject* Sender);
  void ButtonThreeFEClick(TObject* Sender);

  TImageButtonRyn* ButtonOneFE = nullptr;
  TImageButtonRyn* ButtonTwoHFE = nullptr;
  TImageButtonRyn* ButtonThreeFE = nullptr;

 protected:
  bool LedOn() const override;
};

extern TfrmRaynoxFEStitchingSelection* frmRaynoxFEStitchingSelection;
