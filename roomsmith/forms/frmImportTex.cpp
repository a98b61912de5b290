/*
 * Imports a JPEG as a custom texture in the folder given by SourcePath. Browse fills PickedFile
 * and suggests a name from the file's stem. OK sanitizes the typed name, works out the texture and
 * thumbnail paths, asks before overwriting or replacing read-only files, then calls
 * ImportCustomTexture and reports files that cannot be read or saved. The HideLibrary, ShowLibrary
 * and LibraryChanged callbacks tie the dialog to the texture window: it is hidden on show, shown
 * again on OK or Cancel, and told to reload after a successful import.
 */
#include "forms/frmImportTex.h"

#include <filesystem>

#include "app/ProgramFolder.h"
#include "app/StringTable.h"
#include "forms/EditorLook.h"
#include "forms/SmallWindow.h"
#include "forms/frmSaveFileError.h"
#include "picture/PictureFiles.h"
#include "picture/TextureImport.h"
#include "vcl/MessageBox.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmImportTex* frmImportTex = nullptr;

namespace {

// AutoSize is turned off before SetBounds, so the given box sets the label's size, not its text;
// word wrap then breaks long captions inside that box.
TLabel* NewLabel(TForm* owner, TWinControl* parent, const String& name, const String& text, int left, int top, int width,
             int height) {
  auto* l = Make<TLabel>(owner, parent, name, left, top, width, height);
  l->SetAutoSize(false);
  l->SetBounds(left, top, width, height);
  l->SetWordWrap(true);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-11);
  l->Font()->SetColor(look::kLabel);
  l->SetCaption(text);
  return l;
}

}  // namespace

TfrmImportTex::TfrmImportTex(TComponent* AOwner)
    : TSkinnedFormRyn2(AOwner, "frmImportTex", "Add image file as...", Bounds(0, 0, 400, 250), 0) {
  SetPosition(poScreenCenter);
  Client()->SetColor(look::kWindow);
  LabelResizingInfo = NewLabel(this, Client(), "LabelResizingInfo", "", 16, 10, 350, 32);
  ButtonLoadImage = AddTextButton(this, Client(), "ButtonLoadImage", "Browse...", 16, 48, 100, "Load image from file");
  ButtonLoadImage->OnClick = Method(this, &TfrmImportTex::ButtonBrowseClick);
  LabelFilename = NewLabel(this, Client(), "LabelFilename", "", 124, 50, 250, 32);
  NewLabel(this, Client(), "LabelAsName", "Roomsmith will store it as...", 16, 94, 300, 16);
  EditAsName = Make<TEdit>(this, Client(), "EditAsName", 16, 112, 250, 22);
  BtnOk = AddTextButton(this, Client(), "BtnOk", "Ok", 90, 152, 90, "");
  BtnOk->OnClick = Method(this, &TfrmImportTex::BtnOkClick);
  BtnCancel = AddTextButton(this, Client(), "BtnCancel", "Cancel", 200, 152, 90, "");
  BtnCancel->OnClick = Method(this, &TfrmImportTex::BtnCancelClick);
  OpenPictureDialog = new TOpenDialog(this);
  OpenPictureDialog->SetName("OpenPictureDialog");
  OpenPictureDialog->SetTitle("Load image file");
  // Only .jpg and .jpeg are offered; ofFileMustExist makes the dialog refuse a typed name that
  // does not exist.
  OpenPictureDialog->SetFilter(
      "All (*.jpg;*.jpeg)|*.jpg;*.jpeg|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg");
  OpenPictureDialog->SetOptions(ofFileMustExist);
  // A default that callers may replace; it counts only a Yes answer as consent, with the typed
  // name put into the resource string's placeholder.
  AskOverwrite = [](const String& name) {
    return Application->MessageBox(LoadResStringReplace(9102, "$NAME$", name), "Add image file as...", MB_YESNO) ==
           IDYES;
  };
  OnShow = Method(this, &TfrmImportTex::FormShow);
  AfterConstruction();
}

// Paths of up to 45 characters are shown whole; a 50-character path becomes "..." plus its last 45
// characters, 48 in all.
String TfrmImportTex::ShownPath(const String& path) {
  return path.size() < 46 ? path : "..." + path.substr(path.size() - 45);
}

// Each showing clears the pick, the name and the labels, so a file chosen in an earlier showing is
// never imported by accident.
void TfrmImportTex::FormShow(TObject*) {
  if (HideLibrary) HideLibrary();
  LabelResizingInfo->SetCaption(LoadResString(9100));
  PickedFile.clear();
  LabelFilename->SetCaption(LoadResString(9101));
  EditAsName->SetText("");
}

void TfrmImportTex::ButtonBrowseClick(TObject*) {
  if (!OpenPictureDialog->Execute()) return;
  PickedFile = OpenPictureDialog->FileName();
  // The stem drops folder and extension: "pics/oak.jpg" suggests "oak".
  EditAsName->SetText(std::filesystem::path(PickedFile).stem().string());
  LabelFilename->SetCaption(ShownPath(PickedFile));
}

// Returns false without writing when the name sanitizes to nothing, no target paths can be made,
// or the user turns down overwriting or replacing read-only files.
bool TfrmImportTex::ImportImage(const String& file) {
  const auto name = SanitizeTextureName(EditAsName->Text());
  if (!name) return false;
  const auto target = CustomTextureFiles(ProgramFolder(), SourcePath, *name);
  if (!target) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  // With the error_code overloads, a check that fails counts as "does not exist" and throws
  // nothing; when AskOverwrite is empty, an existing file is never replaced.
  if ((fs::exists(target->texture, ec) || fs::exists(target->thumbnail, ec)) && !(AskOverwrite && AskOverwrite(*name)))
    return false;
  ryn::imagefiles::ReadOnlyReplaceConsent consent;
  if (!AgreeToReplaceReadOnly(consent, {target->texture, target->thumbnail}, "Add image file as...")) return false;
  // The hourglass covers only the import and is reset before any message box appears.
  Screen->SetCursor(crHourGlass);
  ryn::imagefiles::WriteFailure why = ryn::imagefiles::WriteFailure::None;
  ryn::imagefiles::PictureFault unreadable = ryn::imagefiles::PictureFault::None;
  const ImportResult result = ImportCustomTexture(file, *target, &why, &unreadable);
  Screen->SetCursor(crDefault);
  // Only the Unreadable and NotWritten results are reported; any other result that is not Imported
  // returns false silently.
  if (result == ImportResult::Unreadable)
    Application->MessageBox(PictureReadError(file, unreadable), "Add image file as...", MB_OK);
  // One that cannot be stored is a failed save (texture and thumbnail share
  // the file's name).
  if (result == ImportResult::NotWritten && frmSaveFileError)
    frmSaveFileError->ShowWithReason(target->texture, ryn::imagefiles::WriteFailureText(why));
  return result == ImportResult::Imported;
}

// With no file picked, OK just closes the dialog. The name is checked here first so that an empty
// name keeps the dialog open; any other failure inside ImportImage still closes it.
void TfrmImportTex::BtnOkClick(TObject*) {
  if (!PickedFile.empty()) {
    // A name that leaves nothing to store under stays open for another one.
    if (!SanitizeTextureName(EditAsName->Text())) {
      if (EditAsName->CanFocus()) EditAsName->SetFocus();
      return;
    }
    // The library is told to reload only when a texture was actually written.
    if (ImportImage(PickedFile) && LibraryChanged) LibraryChanged();
  }
  if (ShowLibrary) ShowLibrary();
  SetModalResult(mrOk);
}

// Cancel gives the texture window back just as OK does.
void TfrmImportTex::BtnCancelClick(TObject*) {
  if (ShowLibrary) ShowLibrary();
  SetModalResult(mrCancel);
}
