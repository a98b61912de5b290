#include "forms/EditorDocument.h"

#include "forms/frmMain.h"
#include "forms/frmOpenFileError.h"
#include "forms/frmProperties.h"
#include "forms/frmSaveFileError.h"

namespace ryn::roomsmith {

EditorDocument::EditorDocument(TfrmMain* main, TfrmProperties* properties) : main_(main), properties_(properties) {
  NewDocument();
}

const SketchController* EditorDocument::SketchOwner() const {
  const SketchController* sketch = main_->Sketch();
  return sketch && sketch->Model() && sketch->CanvasRecord() && sketch->ScrollRecord() ? sketch : nullptr;
}

DocumentParts EditorDocument::Parts(DecorationBlock& decoration, ViewValues& view) {
  decoration = kept_.decoration;
  // The live model, once there is one, is what the user sees and edits.
  if (DecorationController* live = main_->Decoration()) live->DocumentBlock(decoration);
  if (properties_) decoration.properties = properties_->SaveProperties();
  view = main_->SaveView();
  if (const SketchController* sketch = SketchOwner())
    return DocumentParts{*sketch->Model(), *sketch->CanvasRecord(), *sketch->ScrollRecord(), decoration, view};
  return DocumentParts{kept_.sketch, kept_.canvas, kept_.scroll, decoration, view};
}

bool EditorDocument::Changed() {
  DecorationBlock decoration;
  ViewValues view;
  return DocumentChanged(Parts(decoration, view), main_->DocumentName);
}

bool EditorDocument::Write(const std::string& path) {
  DecorationBlock decoration;
  ViewValues view;
  error_.clear();
  const DocumentParts parts = Parts(decoration, view);
  imagefiles::WriteFailure why = imagefiles::WriteFailure::None;
  if (WriteDocument(path, parts, &why)) {
    // Only now does the model lose the doors and windows the file left out;
    // the change test writes too and must not.
    if (DecorationController* live = main_->Decoration()) live->DocumentWritten(parts.sketch);
    // The scroll just written is the file's now, whatever the window's size later.
    if (SketchOwner())
      main_->Sketch()->SketchBlockWritten();
    else
      kept_.canvas.RememberStoredScroll(kept_.scroll);
    return true;
  }
  error_ = imagefiles::WriteFailureText(why);
  if (frmSaveFileError) frmSaveFileError->ShowWithReason(path, error_);
  return false;
}

bool EditorDocument::Read(const std::string& path) {
  ReadResult result = ReadDocument(path);
  if (!result.document) {
    error_ = result.error;
    if (frmOpenFileError) frmOpenFileError->ShowWithReason(path, result.reason);
    return false;
  }
  error_.clear();
  FloorPlanDocument& read = *result.document;
  main_->SetMode(0);
  SketchController* sketch = main_->Sketch();
  if (!sketch || !sketch->TakeSketchBlock(std::move(read.sketch), read.canvas, read.scroll)) {
    kept_.sketch = std::move(read.sketch);
    kept_.canvas = read.canvas;
    kept_.scroll = read.scroll;
  }
  if (properties_) properties_->LoadProperties(read.decoration.properties);
  // The decoration's doors and windows name the walls of the sketch just
  // taken, wherever it went.
  const SketchController* owner = SketchOwner();
  const uSetObj& readSketch = owner ? *owner->Model() : kept_.sketch;
  kept_.decoration = read.decoration;
  DecorationController* live = main_->Decoration();
  if (live && live->TakeDocumentBlock(read.decoration, readSketch)) kept_.decoration.content.reset();
  main_->LoadView(read.view);
  main_->SetMode(1);
  if (sketch) sketch->Redraw();
  return true;
}

void EditorDocument::NewDocument() {
  const TWinControl* area = main_->WorkingArea;
  ryn::roomsmith::NewDocument(kept_, area ? area->ClientWidth() : 0, area ? area->ClientHeight() : 0);
}

}  // namespace ryn::roomsmith
