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

  // The question of a close that cannot be cancelled (the updater's): its
  // own text, Cancel disabled and greyed, and the window's close box, which
  // would answer Cancel, refused. Until AskAsBefore.
  void AskWithoutCancel(const String& question);
  // The question, its Cancel and its close box as before AskWithoutCancel.
  void AskAsBefore();

 private:
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  std::unique_ptr<ryn::roomsmith::TextFit> textFit_;
  struct Usual {
    String question;
    TButtonStateRyn cancelState;
    TColor cancelColour;
  };
  std::unique_ptr<Usual> usual_;
};

extern TfrmAskForSaveChanges* frmAskForSaveChanges;
