// How many shots of a hemispherical fisheye: one, two or three.
#pragma once

#include "FamilyForm.h"

class TfrmHFEStitchingSelection : public TFamilyForm {
 public:
  explicit TfrmHFEStitchingSelection(TComponent* AOwner);

  void ButtonOneHFEClick(TObject* Sender);
  void ButtonTwoHFEClick(TObject* Sender);
  void ButtonThreeHFEClick(TObject* Sender);

  TImageButtonRyn* ButtonOneHFE = nullptr;
  TImageButtonRyn* ButtonTwoHFE = nullptr;
  TImageButtonRyn* ButtonThreeHFE = nullptr;

 protected:
  bool LedOn() const override;
};

extern TfrmHFEStitchingSelection* frmHFEStitchingSelection;
