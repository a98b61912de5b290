// The save question: save, go on without saving, or cancel the command.
#pragma once

#include <memory>

#include "controls/FormRyn2.h"
#include "controls/ImageButtonRyn.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace ryn::roomsmith {
class TextFit;
}

class TfrmAskForSaveChanges : public TForm {
 public:
  explicit TfrmAskForSaveChanges(TComponent* AOwner);
  ~TfrmAskForSaveChanges() override;

  TFormRyn2* frmAskForSaveChangesFormRyn = nullptr;
  TLabel* LabelQuestion = nullptr;
  TImageButtonRyn* BtnSave = nullptr;
  TImageButtonRyn* BtnNoSave = nullptr;
  TImageButtonRyn* BtnCancel = nullptr;
  TLabel* LabelSave = nullptr;
  TLabel* LabelNoSave = nullptr;
  TLabel* LabelCancel = nullptr;

 private:
  std::unique_ptr<ryn::roomsmith::TextFit> textFit_;
};

extern TfrmAskForSaveChanges* frmAskForSaveChanges;
