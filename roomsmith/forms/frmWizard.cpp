/*
 * The global wizard pointer, and a constructor that completes construction itself.
 */
#include "forms/frmWizard.h"

TfrmWizard* frmWizard = nullptr;

TfrmWizard::TfrmWizard(TComponent* AOwner) : TNoticeWindow(AOwner, "frmWizard", "frmWizard", 400, 300) {
  AfterConstruction();
}
