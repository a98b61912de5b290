// The editor's plain message window: a title, a text and OK.
#pragma once

#include <memory>

#include "controls/FormRyn2.h"
#include "controls/ImageButtonRyn.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace ryn::roomsmith {
class TextFit;
}

class TfrmMessage : public TForm {
 public:
  explicit TfrmMessage(TComponent* AOwner);
  ~TfrmMessage() override;

  // Shows the text under the title, modally.
  void ShowMessage(const String& title, const String& text);

  TFormRyn2* frmMessageFormRyn = nullptr;
  TLabel* LabelText = nullptr;
  TImageButtonRyn* BtnOk = nullptr;

 private:
  std::unique_ptr<ryn::roomsmith::TextFit> textFit_;
};

extern TfrmMessage* frmMessage;
