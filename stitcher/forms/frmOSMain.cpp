/*
 * Adapts the shared shot-view window to an annular project's single shot. Only shot 0 exists: it
 * counts as loaded once the project holds an image, and the colour sliders read and write the
 * project's colour parameters whatever shot number they pass. Continue stores the window bounds,
 * runs the stitching progress window and hands over only when that run succeeds.
 */
#include "frmOSMain.h"

#include "core/project/MessageTexts.h"
#include "core/project/OSStitchingProject.h"
#include "frmMessageBox.h"
#include "frmStitchingProgress.h"

using namespace ryn::stitcher;

TfrmOSMain* frmOSMain = nullptr;

TfrmOSMain::TfrmOSMain(TComponent* AOwner)
    : TShotViewsForm(AOwner, {"frmOSMain", 1, "Change", "Change image", nullptr, "Reset adjust", false, false}) {}

OSStitchingProject* TfrmOSMain::OSProject() const { return dynamic_cast<OSStitchingProject*>(Project()); }

bool TfrmOSMain::ShotLoaded(int shot) const { return shot == 0 && OSProject() && OSProject()->GetImageCount() > 0; }

double TfrmOSMain::ColorParameter(int, int index) const { return OSProject()->GetColorParameter(index); }

void TfrmOSMain::SetColorParameter(int, int index, double value) { OSProject()->SetColorParameter(index, value); }

bool TfrmOSMain::LoadShot(const String& file) {
  // Starting at 2 makes a picture the readers refuse take the same error path as a failed load;
  // any other nonzero result returns false without a message.
  int result = 2;
  try {
    result = Project()->SetImage(file, file, 0);
  } catch (const std::bad_alloc&) {
    // Memory, not the picture: said as such by the window's handler.
    throw;
  } catch (const std::exception&) {
    // A picture the readers refuse is reported like any unreadable one.
  }
  if (result == 2) {
    frmMessageBox->ShowMessage(this, PictureLoadError(file, Project()->ImageLoadFailure()));
    return false;
  }
  return result == 0;
}

void TfrmOSMain::ButtonNextClick(TObject*) {
  StoreBounds();
  if (!Project() || !frmStitchingProgress->Execute(ProjectHold(), true, true)) return;
  HandOver();
}
