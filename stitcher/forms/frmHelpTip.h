// Tips shown once: the welcome at the first start and the keyboard moves of
// the aligning windows, each until the user ticks "Don't show this window
// again".
#pragma once

#include "FormLook.h"
#include "controls/ImageButtonRyn.h"
#include "vcl/Browser.h"
#include "vcl/StdCtrls.h"

class TfrmHelpTip : public TSkinnedFormRyn {
 public:
  explicit TfrmHelpTip(TComponent* AOwner);

  // Shows tip n modally over owner while its setting says "TRUE" and returns
  // the answer (IDOK, IDYES, IDNO; IDCANCEL when closed otherwise). A tip
  // switched off shows nothing and returns its remembered answer, -1 without
  // one.
  int ShowTip(TForm* owner, int tip);

  void ButtonOKClick(TObject* Sender);
  void ButtonYesClick(TObject* Sender);
  void ButtonNoClick(TObject* Sender);

  TPanel* PanelWelcome = nullptr;
  TPanel* PanelAligning = nullptr;
  TImage* ImageWelcome = nullptr;
  TLabel* LabelWelcome = nullptr;
  TLinkLabel* LinkForcingLenses = nullptr;
  TPanel* PanelButtons = nullptr;
  TPanel* PanelMB_OK = nullptr;
  TPanel* PanelMB_YESNO = nullptr;
  TImageButtonRyn* ButtonOK = nullptr;
  TImageButtonRyn* ButtonYes = nullptr;
  TImageButtonRyn* ButtonNo = nullptr;
  TCheckBox* CBTip = nullptr;

 private:
  void BuildWelcome();
  void BuildAligning();
  void BuildButtons();
  void Answer(int answer);

  int tip_ = 0;
  int answer_ = IDCANCEL;
};

extern TfrmHelpTip* frmHelpTip;

// Where the tips' switches live: "<n>" is "TRUE" while tip n is shown,
// "<n>R" keeps the remembered answer of a Yes/No tip.
String TipSettingsKey();
