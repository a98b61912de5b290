// "Add image file as...": imports a JPEG as a custom texture of the library
// the texture window shows.
#pragma once

#include <functional>

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

class TfrmImportTex : public TSkinnedFormRyn2 {
 public:
  explicit TfrmImportTex(TComponent* AOwner);

  // The folder the texture window shows; set before showing.
  String SourcePath;
  String PickedFile;

  // The texture window: hidden while the dialog runs, shown again after,
  // and told to reload once a texture was added.
  std::function<void()> HideLibrary;
  std::function<void()> ShowLibrary;
  std::function<void()> LibraryChanged;
  // Whether an existing custom texture of that name may be replaced.
  std::function<bool(const String& name)> AskOverwrite;

  // The label text for a picked path: shortened to its last 45 characters.
  static String ShownPath(const String& path);
  // Imports the picked file under the typed name; false when nothing was written.
  bool ImportImage(const String& file);

  void FormShow(TObject* Sender);
  void ButtonBrowseClick(TObject* Sender);
  void BtnOkClick(TObject* Sender);
  void BtnCancelClick(TObject* Sender);

  TLabel* LabelResizingInfo = nullptr;
  TLabel* LabelFilename = nullptr;
  TEdit* EditAsName = nullptr;
  TImageButtonRyn* ButtonLoadImage = nullptr;
  TImageButtonRyn* BtnOk = nullptr;
  TImageButtonRyn* BtnCancel = nullptr;
  TOpenDialog* OpenPictureDialog = nullptr;
};

extern TfrmImportTex* frmImportTex;
