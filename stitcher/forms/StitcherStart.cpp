#include "StitcherStart.h"

#include <new>

#include "core/project/MessageTexts.h"

#include "frmSplash.h"
#include "frmStitchingSelection.h"
#include "frmORMain.h"
#include "frmLoadingImages.h"
#include "frmMessageBox.h"
#include "frmORStitchingSettings.h"
#include "frmStitchingProgress.h"
#include "frmCrop.h"
#include "frmPreview.h"
#include "frmSavePanorama.h"
#include "frmFEStitchingSelection.h"
#include "frmHFEStitchingSelection.h"
#include "frmOneFEMain.h"
#include "frmTwoFEMain.h"
#include "frmThreeFEMain.h"
#include "frmFECircleSelection.h"
#include "frmOneFEFOVSelection.h"
#include "frmPointsSelection.h"
#include "frmPointsSelectionProgress.h"
#include "dlgManualAdjust.h"
#include "dlgCapsSelection.h"
#include "frmOSMain.h"
#include "frmOSStitchingSelection.h"
#include "frmOSCircleSelection.h"
#include "frmHelpTip.h"
#include "frmHelp.h"
#include "frmSigmaCircleSelection.h"
#include "frmStitchingModeSelection.h"
#include "frmStandardORAligning.h"
#include "frmAdvancedStitchingSettings.h"
#include "frmResize.h"
#include "frmFEAligning.h"
#include "frmCubicMain.h"
#include "frmRaynoxFEStitchingSelection.h"

void ShowEscapedException(TObject*, const std::exception& e) {
  // Memory that ran out in a window's work is said in the program's words
  // and box, not as the allocator's name for the failure. The step that ran
  // out is not known here: the load and the run say so in words of their own.
  if (dynamic_cast<const std::bad_alloc*>(&e)) {
    const String text = ryn::stitcher::LoadMessageText(50590);
    if (frmMessageBox)
      frmMessageBox->ShowMessage(nullptr, text);
    else
      Application->MessageBox(text, "Kelvora Stitcher", MB_OK | MB_ICONERROR);
    return;
  }
  Application->ShowException(e);
}

void CreateStitcherWindows() {
  Application->SetTitle("Kelvora Stitcher");
  Application->OnException = &ShowEscapedException;
  frmSplash = new TfrmSplash(Application);
  frmSplash->AfterConstruction();
  frmSplash->Show();
  frmSplash->Update();
  Application->ProcessMessages();
  Application->SetTitle("Kelvora Stitcher");

  // The first becomes the main form. The windows reach each other through
  // these instances, so the order is the one every constructor relies on.
  Application->CreateForm(frmStitchingSelection);
  Application->CreateForm(frmORMain);
  Application->CreateForm(frmLoadingImages);
  Application->CreateForm(frmMessageBox);
  Application->CreateForm(frmORStitchingSettings);
  Application->CreateForm(frmStitchingProgress);
  Application->CreateForm(frmCrop);
  Application->CreateForm(frmPreview);
  Application->CreateForm(frmSavePanorama);
  Application->CreateForm(frmFEStitchingSelection);
  Application->CreateForm(frmHFEStitchingSelection);
  Application->CreateForm(frmOneFEMain);
  Application->CreateForm(frmTwoFEMain);
  Application->CreateForm(frmThreeFEMain);
  Application->CreateForm(frmFECircleSelection);
  Application->CreateForm(frmOneFEFOVSelection);
  Application->CreateForm(frmPointsSelection);
  Application->CreateForm(frmPointsSelectionProgress);
  Application->CreateForm(dlgManualAdjust);
  Application->CreateForm(dlgCapsSelection);
  Application->CreateForm(frmOSMain);
  Application->CreateForm(frmOSStitchingSelection);
  Application->CreateForm(frmOSCircleSelection);
  Application->CreateForm(frmHelpTip);
  Application->CreateForm(frmHelp);
  Application->CreateForm(frmSigmaCircleSelection);
  Application->CreateForm(frmStitchingModeSelection);
  Application->CreateForm(frmStandardORAligning);
  Application->CreateForm(frmAdvancedStitchingSettings);
  Application->CreateForm(frmResize);
  Application->CreateForm(frmFEAligning);
  Application->CreateForm(frmCubicMain);
  Application->CreateForm(frmRaynoxFEStitchingSelection);

  // The optics selection is a window of its own fixed size, in the middle of
  // the desktop; the wizard's pages after it share the wizard rectangle.
  frmStitchingSelection->SetBounds(
      Screen->WorkAreaLeft() + (Screen->WorkAreaWidth() - frmStitchingSelection->Width()) / 2,
      Screen->WorkAreaTop() + (Screen->WorkAreaHeight() - frmStitchingSelection->Height()) / 2,
      frmStitchingSelection->Width(), frmStitchingSelection->Height());
  frmSplash->Hide();
  delete frmSplash;
  frmSplash = nullptr;
}
