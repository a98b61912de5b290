// Which circular fisheye: the hemispherical one or the converter lens.
#pragma once

#include "FamilyForm.h"

class TfrmFEStitchingSelection : public TFamilyForm {
 public:
  explicit TfrmFEStitchingSelection(TComponent* AOwner);

  void ButtonHemisphereFEClick(TObject* Sender);
  void ButtonRaynoxFEClick(TObject* Sender);

  TImageButtonRyn* ButtonHemisphereFE = nullptr;
  TImageButtonRyn* ButtonRaynoxFE = nullptr;

 protected:
  bool LedOn() const override;
};

extern TfrmFEStitchingSelection* frmFEStitchingSelection;
