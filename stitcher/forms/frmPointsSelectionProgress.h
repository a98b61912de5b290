// The small modal window shown while the control points window renders the
// views of a step: the library's progress, with the window's messages
// processed between reports so that it repaints.
#pragma once

#include <exception>

#include "FormLook.h"
#include "vcl/Bars.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

class TfrmPointsSelectionProgress : public TSkinnedFormRyn {
 public:
  explicit TfrmPointsSelectionProgress(TComponent* AOwner);

  // Shows the window modally until the current step's views are built;
  // what building them threw is thrown from here, once the window is gone.
  void Run();
  void SetProgress(int percent);

  void FormShow(TObject* Sender);
  void TimerTimer(TObject* Sender);

  TLabel* Label = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TTimer* Timer = nullptr;

 private:
  std::exception_ptr failure_;
};

extern TfrmPointsSelectionProgress* frmPointsSelectionProgress;
