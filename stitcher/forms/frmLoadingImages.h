// Loads the chosen picture files into a project with a progress bar,
// resizing each into a temporary bitmap file when a size was chosen, and
// refuses a picture whose size differs from the ones already loaded.
#pragma once

#include <memory>

#include "FormLook.h"
#include "vcl/Bars.h"
#include "vcl/StdCtrls.h"

namespace ryn::imagefiles {
class FileManager;
}
namespace ryn::stitcher {
class StitchingProject;
}

class TfrmLoadingImages : public TSkinnedFormRyn {
 public:
  explicit TfrmLoadingImages(TComponent* AOwner);
  ~TfrmLoadingImages() override;

  // Loads every file of files into project in list order; true when all
  // were loaded. Width and height 0 keep the pictures' own size; a project
  // that has pictures already takes its own source size instead.
  bool Execute(ryn::stitcher::StitchingProject* project, TStringList* files, int width, int height);
  // Loads one file as picture index of a project that has pictures, at the
  // project's source size, without showing the window.
  bool LoadSingleImage(ryn::stitcher::StitchingProject* project, const String& fileName, int index);

  // The working folder of the resized copies; empty before the first load.
  const String& WorkingFolder() const { return folder_; }

  void FormShow(TObject* Sender);
  void TimerTimer(TObject* Sender);

  TLabel* Label = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TTimer* Timer = nullptr;

 private:
  void SetBar(int percent);
  // A resized copy of fileName in the working folder, or empty text after
  // message 50001 and the reason when the picture cannot be read, resized or saved.
  String ResizedCopy(const String& fileName, TForm* messageOwner);
  // Message 50000, or 50001 and the reason, for a SetImage result other than
  // 0; true for 0.
  bool Accepted(int result, const String& fileName, const String& reason, TForm* messageOwner);

  ryn::stitcher::StitchingProject* project_ = nullptr;
  TStringList* files_ = nullptr;
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  std::unique_ptr<ryn::imagefiles::FileManager> fileManager_;
  int counter_ = 0;
  String folder_;
};

extern TfrmLoadingImages* frmLoadingImages;

// What the bar shows for file i of n: before it is read (only when
// resizing) and once it is loaded.
int LoadingBarBefore(int i, int n);
int LoadingBarAfter(int i, int n);
