/*
 * A wizard page of at least 800 by 580 that owns one project at a time. OpenPage takes a project
 * over and shows the page where the wizard sits. The close question deletes the project and
 * returns the user to the optics selection.
 */
#include "WizardPageStub.h"

#include "core/project/MessageTexts.h"
#include "core/project/StitchingProject.h"
#include "frmMessageBox.h"
#include "frmStitchingSelection.h"

using namespace ryn::stitcher;

TWizardPageStub::TWizardPageStub(TComponent* AOwner, const String& Name, const String& Title)
    : TSkinnedFormRyn(AOwner, Name, Title.empty() ? "  Kelvora Stitcher" : "  Kelvora Stitcher - " + Title,
                      Bounds(0, 0, 800, 580), sfMinimize | sfMaximize | sfResizeable | sfMinimizeApp) {
  Frame()->SetMinWidthRyn(800);
  Frame()->SetMinHeightRyn(580);
  OnCloseQuery = Method(this, &TWizardPageStub::FormCloseQuery);
}

TWizardPageStub::~TWizardPageStub() { DeleteStitchingProject(project_); }

void TWizardPageStub::OpenPage(StitchingProject* project) {
  ++executeCount_;
  // Passing the held project again keeps it; a different earlier one is deleted.
  if (project_ != project) DeleteStitchingProject(project_);
  project_ = project;
  if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
  Show();
}

void TWizardPageStub::FormCloseQuery(TObject*, bool& CanClose) {
  // Closing is always refused, and the page hides itself instead, so it stays available for the
  // next OpenPage.
  CanClose = false;
  // Any answer but Yes keeps page and project; without frmMessageBox no question is asked.
  if (frmMessageBox && frmMessageBox->Execute(this, LoadMessageText(50501), MB_YESNO, false) != IDYES) return;
  DeleteStitchingProject(project_);
  // Cleared so that the destructor and the next OpenPage do not delete it again.
  project_ = nullptr;
  if (frmStitchingSelection) {
    frmStitchingSelection->StoreWizardBounds(Frame());
    frmStitchingSelection->ShowOpticsSelection();
  }
  Hide();
}
