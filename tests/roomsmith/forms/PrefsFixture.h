// The editor's windows with the preferences dialog, the small dialogs and
// the real document file in place of the recording one.
#pragma once

#include "EditorFixture.h"
#include "forms/EditorDocument.h"
#include "forms/frmCanvasSizeError.h"
#include "forms/frmFileNotFound.h"
#include "forms/frmForumWeb.h"
#include "forms/frmNeedOpenGL.h"
#include "forms/frmWizard.h"
#include "forms/frmImportTex.h"
#include "forms/frmNewUpdates.h"
#include "forms/frmOpenFileError.h"
#include "forms/frmProperties.h"
#include "forms/frmSaveFileError.h"
#include "forms/frmSketchImageGuide.h"

namespace rtest {

class EditorWithDialogs : public Editor {
 protected:
  void TearDown() override {
    Editor::TearDown();
    frmProperties = nullptr;
    frmOpenFileError = nullptr;
    frmSaveFileError = nullptr;
    frmForumWeb = nullptr;
    frmNeedOpenGL = nullptr;
    frmWizard = nullptr;
    frmSketchImageGuide = nullptr;
    frmImportTex = nullptr;
    frmNewUpdates = nullptr;
    frmCanvasSizeError = nullptr;
    frmFileNotFound = nullptr;
  }

  // The windows as the program makes them; the sketch and decoration
  // controllers stay the recording ones, the document file is the real one.
  void MakeAll() {
    MakeWindows();
    Application->CreateForm(frmProperties);
    Application->CreateForm(frmOpenFileError);
    Application->CreateForm(frmSaveFileError);
    Application->CreateForm(frmForumWeb);
    Application->CreateForm(frmNeedOpenGL);
    Application->CreateForm(frmWizard);
    Application->CreateForm(frmSketchImageGuide);
    Application->CreateForm(frmImportTex);
    Application->CreateForm(frmNewUpdates);
    Application->CreateForm(frmCanvasSizeError);
    Application->CreateForm(frmFileNotFound);
    InstallPreferences(frmMain, frmProperties);
    auto store = std::make_unique<ryn::roomsmith::EditorDocument>(frmMain, frmProperties);
    store_ = store.get();
    document = nullptr;
    frmMain->SetDocumentStore(std::move(store));
  }

  ryn::roomsmith::EditorDocument* store_ = nullptr;
};

}  // namespace rtest
