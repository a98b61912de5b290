#include "frmLoadingImages.h"

#include "imagefiles/FileManager.h"
#include "imagefiles/ImagePlayer.h"
#include "imagefiles/ImageProcessing.h"
#include "core/project/MessageTexts.h"
#include "core/project/StitchingProject.h"
#include "frmMessageBox.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmLoadingImages* frmLoadingImages = nullptr;

int LoadingBarBefore(int i, int n) { return static_cast<int>((i + 0.5) * 100 / n); }
int LoadingBarAfter(int i, int n) { return (i * 100 + 100) / n; }

namespace {

String Quoted(const String& fileName) { return "\"" + fileName + "\""; }

}  // namespace

TfrmLoadingImages::TfrmLoadingImages(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmLoadingImages", "  Kelvora Stitcher", Bounds(0, 0, 361, 139), 0),
      fileManager_(std::make_unique<FileManager>()) {
  SetPosition(poScreenCenter);
  OnShow = Method(this, &TfrmLoadingImages::FormShow);
  FileManager::SetBaseFolder(SystemTempPath());
  FileManager::SetFolderName(FileManager::kDefaultFolderName);

  Label = MakeFixedLabel(this, Client(), "Label", 10, 12, Client()->Width() - 20, 18);
  Label->SetAlignment(taCenter);
  Label->SetTransparent(true);
  Label->Font()->SetName("Arial");
  Label->Font()->SetHeight(-13);
  Label->Font()->SetStyle(fsBold);
  Label->Font()->SetColor(clWhite);
  ProgressBar = Make<TProgressBar>(this, Client(), "ProgressBar", 20, 44, Client()->Width() - 40, 22);
  ProgressBar->SetBarColor(RGB(255, 154, 64));
  ProgressBar->SetColor(RGB(40, 60, 78));
  ProgressBar->Font()->SetColor(clWhite);

  Timer = new TTimer(this);
  Timer->SetName("Timer");
  Timer->SetEnabled(false);
  Timer->SetInterval(100);
  Timer->OnTimer = Method(this, &TfrmLoadingImages::TimerTimer);
}

TfrmLoadingImages::~TfrmLoadingImages() {
  if (!folder_.empty()) fileManager_->DeleteTempFolder(folder_);
}

bool TfrmLoadingImages::Execute(StitchingProject* project, TStringList* files, int width, int height) {
  project_ = project;
  files_ = files;
  if (project->GetImageCount() == 0) {
    if (!folder_.empty()) fileManager_->DeleteTempFolder(folder_);
    folder_ = fileManager_->CreateTempFolder();
    targetWidth_ = width;
    targetHeight_ = height;
  } else {
    targetWidth_ = project->GetSourceWidth();
    targetHeight_ = project->GetSourceHeight();
  }
  const TModalResult result = ShowModal();
  Timer->SetEnabled(false);
  project_ = nullptr;
  files_ = nullptr;
  return result == mrOk;
}

void TfrmLoadingImages::SetBar(int percent) {
  ProgressBar->SetPosition(percent);
  ProgressBar->SetCaption(IntToStr(percent) + "%");
  Application->ProcessMessages();
}

void TfrmLoadingImages::FormShow(TObject*) {
  Label->SetCaption(LoadMessageText(50500));
  ProgressBar->SetPosition(0);
  ProgressBar->SetCaption("0%");
  Timer->SetEnabled(true);
}

String TfrmLoadingImages::ResizedCopy(const String& fileName, TForm* messageOwner) {
  String reason;
  try {
    if (folder_.empty()) throw EInOutError("No working folder");
    // A size typed by hand beyond what any picture may have is refused before
    // the picture is even read, never left to an allocation to fail.
    if (!PictureSizeAllowed(targetWidth_, targetHeight_)) {
      reason = PictureFaultText(PictureFault::TooLarge);
      throw EInvalidGraphic("Resized picture too large");
    }
    const String path = folder_ + "/" + IntToStr(counter_++) + ".bmp";
    std::unique_ptr<TBitmap> resized;
    {
      auto player = CreateImagePlayer(fileName);
      resized.reset(ResizeBitmap(1, player->Bitmap(), targetWidth_, targetHeight_));
    }
    if (!resized) {
      reason = PictureFaultText(PictureFault::TooLarge);
      throw EInvalidGraphic("Cannot resize");
    }
    reason = "its resized copy cannot be saved";
    resized->SaveToFile(path);
    return path;
  } catch (const PlayerException& e) {
    reason = e.Reason;
  } catch (const std::bad_alloc&) {
    reason = PictureFaultText(PictureFault::TooLarge);
  } catch (const std::exception&) {
    // Unreadable, too large to resize (a typed size no picture may have) or
    // not writable: said as far as it is known.
  }
  frmMessageBox->ShowMessage(messageOwner, PictureLoadError(fileName, reason));
  return String();
}

bool TfrmLoadingImages::Accepted(int result, const String& fileName, const String& reason, TForm* messageOwner) {
  if (result == 1) frmMessageBox->ShowMessage(messageOwner, LoadMessageText(50000, "$FILE$", Quoted(fileName)));
  else if (result != 0) frmMessageBox->ShowMessage(messageOwner, PictureLoadError(fileName, reason));
  return result == 0;
}

void TfrmLoadingImages::TimerTimer(TObject*) {
  Timer->SetEnabled(false);
  if (!project_ || !files_) return;
  const int n = files_->Count();
  for (int i = 0; i < n; ++i) {
    // The window closed by its frame while the bar was repainted: the user
    // stopped the loading.
    if (ModalResult() != mrNone) return;
    const String& fileName = files_->Strings(i);
    String path = fileName;
    if (targetWidth_ != 0 && targetHeight_ != 0) {
      SetBar(LoadingBarBefore(i, n));
      path = ResizedCopy(fileName, this);
      if (path.empty()) {
        SetModalResult(mrCancel);
        return;
      }
    }
    int result = 2;
    try {
      result = project_->SetImage(fileName, path, project_->GetImageCount());
    } catch (const std::exception&) {
      result = 2;
    }
    SetBar(LoadingBarAfter(i, n));
    if (ModalResult() != mrNone) return;
    if (!Accepted(result, fileName, project_->ImageLoadFailure(), this)) {
      SetModalResult(mrCancel);
      return;
    }
  }
  SetModalResult(mrOk);
}

bool TfrmLoadingImages::LoadSingleImage(StitchingProject* project, const String& fileName, int index) {
  targetWidth_ = project->GetSourceWidth();
  targetHeight_ = project->GetSourceHeight();
  String path = fileName;
  if (targetWidth_ != 0 && targetHeight_ != 0) {
    path = ResizedCopy(fileName, this);
    if (path.empty()) return false;
  }
  int result = 2;
  try {
    result = project->SetImage(fileName, path, index);
  } catch (const std::exception&) {
  }
  return Accepted(result, fileName, project->ImageLoadFailure(), this);
}
