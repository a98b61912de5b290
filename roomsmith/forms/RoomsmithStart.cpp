#include "forms/RoomsmithStart.h"

#include <cstdint>
#include <memory>

#include "app/ProgramFolder.h"
#include "forms/DecorationController.h"
#include "forms/DecorationWiring.h"
#include "forms/EditorDocument.h"
#include "forms/SketchController.h"
#include "forms/View3DMode.h"
#include "forms/frmAskForSaveChanges.h"
#include "forms/frmCanvasSizeError.h"
#include "forms/frmExportDialog.h"
#include "forms/frmFileNotFound.h"
#include "forms/frmForumWeb.h"
#include "forms/frmImportTex.h"
#include "forms/frmLibraryFurnitures.h"
#include "forms/frmLibraryTextures.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmNeedOpenGL.h"
#include "forms/frmNewUpdates.h"
#include "forms/frmOpenFileError.h"
#include "forms/frmProperties.h"
#include "forms/frmPropertiesLights.h"
#include "forms/frmPropertiesTexture.h"
#include "forms/frmPropertiesWall.h"
#include "forms/frmSaveFileError.h"
#include "forms/frmSketchImageGuide.h"
#include "forms/frmSplashScreen.h"
#include "forms/frmToolbarTexture.h"
#include "forms/frmWizard.h"
#include "returning_heap.h"
#include "vcl/Forms.h"
#include "views/GLWarmUp.h"

void CreateRoomsmithWindows(const char* document) {
  // What the start freed goes back once it is over; from then on the work
  // that frees much (a plan closed, a scene left, a render or an export
  // done) says so itself.
  ryn::handFreePagesBackOnceQuiet();
  Application->CreateForm(frmMain);
  auto sketch = std::make_unique<ryn::roomsmith::SketchModeController>(frmMain);
  ryn::roomsmith::uSketchMode& sketchMode = sketch->Sketch();
  TfrmToolbarSketch* sketchToolbar = sketch->Toolbar();
  frmMain->SetSketchController(std::move(sketch));
  frmMain->SetView3DController(std::make_unique<ryn::roomsmith::uVis3DMode>(frmMain));
  Application->CreateForm(frmMessage);
  Application->CreateForm(frmSplashScreen);
  // The splash shows at once: showing it is the single-instance guard.
  frmSplashScreen->Show();
  Application->CreateForm(frmPropertiesTexture);
  Application->CreateForm(frmToolbarTexture);
  Application->CreateForm(frmProperties);
  Application->CreateForm(frmPropertiesWall);
  Application->CreateForm(frmPropertiesLights);
  Application->CreateForm(frmLibraryFurnitures);
  Application->CreateForm(frmLibraryTextures);
  Application->CreateForm(frmNeedOpenGL);
  Application->CreateForm(frmAskForSaveChanges);
  Application->CreateForm(frmOpenFileError);
  Application->CreateForm(frmSaveFileError);
  Application->CreateForm(frmForumWeb);
  Application->CreateForm(frmWizard);
  Application->CreateForm(frmSketchImageGuide);
  Application->CreateForm(frmImportTex);
  Application->CreateForm(frmNewUpdates);
  Application->CreateForm(frmCanvasSizeError);
  Application->CreateForm(frmFileNotFound);
  Application->CreateForm(frmExportDialog);
  InstallPreferences(frmMain, frmProperties);
  KeepSketchToolbarPlace(frmMain, frmProperties->Places, sketchToolbar);
  auto decoration = std::make_unique<ryn::roomsmith::DecorationModeController>(frmMain, frmProperties);
  ryn::roomsmith::DecorationModeController& decorationMode = *decoration;
  frmMain->SetDecorationController(std::move(decoration));
  // The decoration panels and plan follow the preferences while the main
  // window still has its decoration mode.
  const auto decorationFollows = [] {
    if (auto* d = dynamic_cast<ryn::roomsmith::DecorationModeController*>(frmMain->Decoration()))
      d->PreferencesChanged();
  };
  // The sketch's grid and length labels follow the preferences' unit.
  auto redraw = frmProperties->OnUnitChanged;
  frmProperties->OnUnitChanged = [sketchMode = &sketchMode, redraw, decorationFollows] {
    sketchMode->Canvas().UnitIndex = frmProperties->UnitIndex;
    if (redraw) redraw();
    decorationFollows();
  };
  frmProperties->OnShadowsChanged = decorationFollows;
  frmProperties->OnWallColorChanged = [decorationFollows](std::uint32_t) { decorationFollows(); };
  ryn::roomsmith::ConnectDecorationWindows(
      frmMain, frmProperties, decorationMode,
      {frmToolbarTexture, frmPropertiesTexture, frmPropertiesWall, frmPropertiesLights, frmLibraryFurnitures,
       frmLibraryTextures, frmImportTex});
  sketchMode.ShowCanvasSizeError = [] { frmCanvasSizeError->ShowModal(); };
  // A picture or model the data folder lacks is named once, and the plan goes
  // on with white pictures and empty items.
  ryn::roomsmith::InstallFileNotices(frmFileNotFound);
  frmMain->SetDocumentStore(std::make_unique<ryn::roomsmith::EditorDocument>(frmMain, frmProperties));
  InstallDriverNotice(frmMain, frmForumWeb);
  // While the user is still on the plan, the driver learns the 3D view's
  // drawing, so that its first picture does not wait for that.
  frmMain->GLContextMade = [] { ryn::roomsmith::StartGLWarmUp(ryn::roomsmith::ProgramFolder()); };
  frmMain->AskToInstallUpdates = [](const String& text, bool question) { return frmNewUpdates->Ask(text, question); };
  if (document) frmMain->SetCommandLineDocument(document);
  frmMain->ListenForCloseRequest();
}
