// Which single-shot mirror or panoramic optic took the annular picture.
#pragma once

#include "FamilyForm.h"

class TfrmOSStitchingSelection : public TFamilyForm {
 public:
  explicit TfrmOSStitchingSelection(TComponent* AOwner);

  // Every optic button: the sender tells the optic.
  void ButtonOpticClick(TObject* Sender);

  TImageButtonRyn* ButtonEgg = nullptr;
  TImageButtonRyn* ButtonPal50 = nullptr;
  TImageButtonRyn* Button03602 = nullptr;
  TImageButtonRyn* ButtonKaidan = nullptr;
  TImageButtonRyn* Button0360 = nullptr;
  TImageButtonRyn* ButtonRR = nullptr;

  // The optic type of a button, -1 for any other sender.
  int OpticTypeOf(TObject* sender) const;

 protected:
  bool LedOn() const override;
};

extern TfrmOSStitchingSelection* frmOSStitchingSelection;
