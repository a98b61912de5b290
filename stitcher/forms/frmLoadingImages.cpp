#include "frmLoadingImages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "imagefiles/FileManager.h"
#include "imagefiles/ImagePlayer.h"
#include "imagefiles/ImageProcessing.h"
#include "imagefiles/PictureFault.h"
#include "imagefiles/WorkingCopy.h"
#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/StitchingProject.h"
#include "frmMessageBox.h"
#include "frmResize.h"
#include "core/stitching/MemoryWatch.h"
#include "memory_budget.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmLoadingImages* frmLoadingImages = nullptr;

int LoadingBarBefore(int i, int n) { return static_cast<int>((i + 0.5) * 100 / n); }
int LoadingBarAfter(int i, int n) { return (i * 100 + 100) / n; }

namespace {

String Quoted(const String& fileName) { return "\"" + fileName + "\""; }

// Whether a picture of the project sits at index, which loading one there
// exchanges: a fisheye project's shots and a cube's faces have places of
// their own, a row's pictures follow each other.
bool HoldsPictureAt(const StitchingProject& project, int index) {
  if (const auto* fisheyes = dynamic_cast<const FEStitchingProject*>(&project)) return fisheyes->HasImage(index);
  if (const auto* cube = dynamic_cast<const CubicStitchingProject*>(&project))
    return index >= 0 && index < CubicStitchingProject::kFaceCount && cube->HasFace(index);
  return index >= 0 && index < project.GetImageCount();
}

std::function<std::uint64_t()>& MemoryReading() {
  static std::function<std::uint64_t()> reading;
  return reading;
}

}  // namespace

std::uint64_t MemoryForPictures() {
  if (MemoryReading()) return MemoryReading()();
  ryn::MemoryLimits limits = ryn::ReadMemoryLimits();
  // Held to few arenas, the run's threads leave the address space their own
  // arenas would reserve to the pictures, and no page cache counts against
  // the limit: the room the road counts on beside its pictures
  // (kRoomForTheRun) is that much smaller there.
  if (limits.addressSpace && KeepTheAllocatorLeanUnderALimit())
    *limits.addressSpace = std::min(*limits.addressSpace, std::numeric_limits<std::uint64_t>::max() - kArenaSpaceSpared) +
                           kArenaSpaceSpared;
  return ryn::MemoryLeft(limits);
}

void SetMemoryForPicturesReading(std::function<std::uint64_t()> reading) { MemoryReading() = std::move(reading); }

StitchingProject* ResizeAndLoad(TStringList& files, int target, bool searched,
                                const std::function<StitchingProject*()>& create) {
  if (files.Count() == 0) return nullptr;
  for (;;) {
    // Made before the size is chosen: its kind says what the road will hold.
    StitchingProject* project = create();
    int width = 0, height = 0;
    bool sized = false;
    // Memory that runs out while the first picture is measured is said by
    // the window that asked; the project made for it goes with it.
    try {
      sized = frmResize->Execute(files[0], target, width, height, searched, LoadRoadOf(*project, files.Count()));
    } catch (...) {
      DeleteStitchingProject(project);
      throw;
    }
    if (!sized) {
      DeleteStitchingProject(project);
      return nullptr;
    }
    if (frmLoadingImages->Execute(project, &files, width, height)) return project;
    DeleteStitchingProject(project);
    // The memory held less than the resize window counted on (other
    // programs took some meanwhile), or the disk of the working copies
    // filled: the same pictures, at another size. Or the temporary folder
    // cannot be written: the same pictures, once the user has mended it.
    if (!frmLoadingImages->SmallerMayLoad() && !frmLoadingImages->TemporaryFolderUnwritable()) return nullptr;
  }
}

TfrmLoadingImages::TfrmLoadingImages(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmLoadingImages", "  Kelvora Stitcher", Bounds(0, 0, 361, 139), 0),
      fileManager_(std::make_unique<FileManager>()),
      clock_(&Clock::now) {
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

void TfrmLoadingImages::SetClock(std::function<Clock::time_point()> clock) {
  clock_ = clock ? std::move(clock) : std::function<Clock::time_point()>(&Clock::now);
}

bool TfrmLoadingImages::Execute(StitchingProject* project, TStringList* files, int width, int height) {
  project_ = project;
  files_ = files;
  outOfMemory_ = false;
  diskFull_ = false;
  folderUnwritable_ = false;
  copies_.clear();
  const int before = project->GetImageCount();
  const bool newProject = before == 0;
  if (newProject) {
    if (!folder_.empty()) fileManager_->DeleteTempFolder(folder_);
    folder_ = fileManager_->CreateTempFolder();
    targetWidth_ = width;
    targetHeight_ = height;
  } else {
    targetWidth_ = project->GetSourceWidth();
    targetHeight_ = project->GetSourceHeight();
  }
  copiesInMemory_ = ryn::FolderHoldsFilesInMemory(folder_);
  const TModalResult result = ShowModal();
  Timer->SetEnabled(false);
  if (result != mrOk) {
    // Pictures added to a row that holds some already go again: the row
    // stays as it was before the load, with no copy of theirs left behind.
    if (auto* row = dynamic_cast<ORStitchingProject*>(project); row && !newProject)
      while (row->GetImageCount() > before) row->RemoveImage(row->GetImageId(row->GetImageCount() - 1));
    TakeBackCopies(newProject);
  }
  copies_.clear();
  project_ = nullptr;
  files_ = nullptr;
  return result == mrOk;
}

void TfrmLoadingImages::TakeBackCopies(bool newProject) {
  if (newProject && !folder_.empty()) {
    fileManager_->DeleteTempFolder(folder_);
    folder_.clear();
  } else {
    for (const String& copy : copies_) std::remove(copy.c_str());
  }
  copies_.clear();
}

bool TfrmLoadingImages::StopAsked(bool now) {
  if (!Visible()) return false;
  const Clock::time_point time = clock_();
  if (now || time - lastLook_ >= kLookEvery) {
    lastLook_ = time;
    Application->ProcessMessages();
  }
  return Stopped();
}

// The user closed the window, or the program ended (the updater's close
// request, heard while the bar was repainted): no picture more is read.
bool TfrmLoadingImages::Stopped() const { return ModalResult() != mrNone || Application->Terminated(); }

bool TfrmLoadingImages::MemoryHolds(std::int64_t width, std::int64_t height, std::uint64_t freed) const {
  if (width <= 0 || height <= 0) {
    width = MaxPicturePixels();
    height = 1;
  }
  // A picture read from its file is held twice for a moment, decoded and as
  // pixels: two of its size at once. The same room serves a resized one,
  // made beside the picture it comes from; its copy takes a third where the
  // working folder lies in memory.
  const std::uint64_t pictures = copiesInMemory_ ? 3 : 2;
  const std::uint64_t room = MemoryForPictures() + freed;
  return room / pictures / 3 >= static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

void TfrmLoadingImages::TellOutOfMemory(TForm* messageOwner) {
  outOfMemory_ = true;
  frmMessageBox->ShowMessage(messageOwner, LoadMessageText(50582));
}

void TfrmLoadingImages::TellFolderUnwritable(const String& folder, const String& reason, TForm* messageOwner) {
  folderUnwritable_ = true;
  frmMessageBox->ShowMessage(messageOwner, LoadMessageText(50595, "$FOLDER$", Quoted(folder), "$REASON$", reason));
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

String TfrmLoadingImages::ResizedCopy(const String& fileName, TForm* messageOwner, bool stoppable,
                                      PicturePixels& held, std::uint64_t freed) {
  String reason;
  bool noMemory = false;
  // A size typed by hand beyond what any picture may have is refused before
  // the picture is even read, never left to an allocation to fail.
  const bool allowed = PictureSizeAllowed(targetWidth_, targetHeight_);
  // Without a working folder no copy can be made, whatever the picture: the
  // temporary folder is named, and the picture not blamed.
  if (folder_.empty()) folder_ = fileManager_->CreateTempFolder();
  if (folder_.empty()) {
    const int error = fileManager_->RefusalError();
    const WriteFailure failure = WriteFailureFromErrno(error);
    // What the system calls it where no words of ours fit (no descriptor left, say).
    TellFolderUnwritable(fileManager_->RefusingFolder(),
                         failure == WriteFailure::Unwritable ? String(std::strerror(error)) : WriteFailureText(failure),
                         messageOwner);
    return String();
  }
  try {
    if (!allowed) {
      reason = PictureFaultText(PictureFault::TooLarge);
      throw EInvalidGraphic("Resized picture too large");
    }
    // Looked at before the picture is read: memory that runs out deep in a
    // reader or a bitmap comes back as a damaged picture, or not at all.
    if (!MemoryHolds(targetWidth_, targetHeight_, freed)) throw std::bad_alloc();
    const String path = folder_ + "/" + IntToStr(counter_++) + ".bmp";
    // At the largest sizes one picture takes a quarter of a minute: the close
    // box is looked at between the rows of its resizing and of its writing.
    const ResizeRowCheck keepGoing = stoppable ? ResizeRowCheck([this] { return !StopAsked(); }) : ResizeRowCheck();
    std::unique_ptr<unsigned char[]> pixels;
    {
      auto player = CreateImagePlayer(fileName);
      pixels.reset(ResizeBitmapPixels(1, player->Bitmap(), targetWidth_, targetHeight_, keepGoing));
    }
    if (!pixels) return String();
    copies_.push_back(path);
    if (WriteWorkingCopy(path, pixels.get(), targetWidth_, targetHeight_, keepGoing) == WorkingCopyEnd::Stopped)
      return String();
    // The copy is read back from exactly these rows; reading it would cost
    // seconds at the largest sizes that no close box could cut short.
    held = PicturePixels{std::move(pixels), targetWidth_, targetHeight_};
    return path;
  } catch (const PlayerException& e) {
    reason = e.Reason;
  } catch (const EWorkingCopyFailure& e) {
    // A working folder that takes no files (any more) is said as such.
    if (e.Failure == WriteFailure::NoPermission || e.Failure == WriteFailure::ReadOnlyDisk ||
        e.Failure == WriteFailure::MissingFolder) {
      TellFolderUnwritable(folder_, WriteFailureText(e.Failure), messageOwner);
      return String();
    }
    reason = String("its resized copy cannot be saved: ") + WriteFailureText(e.Failure);
    diskFull_ = e.Failure == WriteFailure::DiskFull;
  } catch (const std::bad_alloc&) {
    noMemory = true;
  } catch (const std::exception&) {
    // Unreadable, too large to resize (a typed size no picture may have) or
    // not writable: said as far as it is known.
  }
  // What failed for want of memory is said as such, whatever it threw.
  if (noMemory || (allowed && !diskFull_ && !MemoryHolds(targetWidth_, targetHeight_, freed)))
    TellOutOfMemory(messageOwner);
  else frmMessageBox->ShowMessage(messageOwner, PictureLoadError(fileName, reason));
  return String();
}

bool TfrmLoadingImages::Accepted(int result, const String& fileName, const String& reason, TForm* messageOwner) {
  if (result == 1) {
    frmMessageBox->ShowMessage(messageOwner, LoadMessageText(50000, "$FILE$", Quoted(fileName)));
  } else if (result != 0) {
    // A picture read at a size known beforehand failed for want of memory
    // when that memory is not there; one of a size not known yet only when
    // its reader found it too large and the memory could not hold the
    // largest picture a reader takes.
    const bool sized = targetWidth_ > 0 && targetHeight_ > 0;
    if ((sized || reason == PictureFaultText(PictureFault::TooLarge)) && !MemoryHolds(targetWidth_, targetHeight_))
      TellOutOfMemory(messageOwner);
    else
      frmMessageBox->ShowMessage(messageOwner, PictureLoadError(fileName, reason));
  }
  return result == 0;
}

void TfrmLoadingImages::TimerTimer(TObject*) {
  Timer->SetEnabled(false);
  if (!project_ || !files_) return;
  lastLook_ = clock_();
  const int n = files_->Count();
  for (int i = 0; i < n; ++i) {
    // The window closed by its frame while the bar was repainted: the user
    // stopped the loading.
    if (Stopped()) return;
    const String& fileName = files_->Strings(i);
    String path = fileName;
    PicturePixels pixels;
    if (targetWidth_ != 0 && targetHeight_ != 0) {
      SetBar(LoadingBarBefore(i, n));
      path = ResizedCopy(fileName, this, true, pixels);
      if (path.empty()) {
        if (ModalResult() == mrNone) SetModalResult(mrCancel);
        return;
      }
      // A stop while the copy was saved ends the load before the picture joins.
      if (StopAsked(true)) return;
    }
    int result = 2;
    bool noMemory = false;
    try {
      result = project_->SetImage(fileName, path, project_->GetImageCount(), std::move(pixels));
    } catch (const std::bad_alloc&) {
      noMemory = true;
    } catch (const std::exception&) {
      result = 2;
    }
    if (noMemory) {
      TellOutOfMemory(this);
      SetModalResult(mrCancel);
      return;
    }
    SetBar(LoadingBarAfter(i, n));
    if (Stopped()) return;
    if (!Accepted(result, fileName, project_->ImageLoadFailure(), this)) {
      SetModalResult(mrCancel);
      return;
    }
  }
  SetModalResult(mrOk);
}

bool TfrmLoadingImages::LoadSingleImage(StitchingProject* project, const String& fileName, int index) {
  outOfMemory_ = false;
  diskFull_ = false;
  folderUnwritable_ = false;
  copies_.clear();
  targetWidth_ = project->GetSourceWidth();
  targetHeight_ = project->GetSourceHeight();
  copiesInMemory_ = ryn::FolderHoldsFilesInMemory(folder_);
  String path = fileName;
  PicturePixels pixels;
  if (targetWidth_ != 0 && targetHeight_ != 0) {
    // The picture exchanged goes once the new one is in: its pixels are
    // room for the new one (its copy stays with the project's folder).
    const std::uint64_t freed =
        HoldsPictureAt(*project, index) ? static_cast<std::uint64_t>(targetWidth_) * targetHeight_ * 3 : 0;
    path = ResizedCopy(fileName, this, false, pixels, freed);
    if (path.empty()) {
      TakeBackCopies(false);
      return false;
    }
  }
  int result = 2;
  bool noMemory = false;
  try {
    result = project->SetImage(fileName, path, index, std::move(pixels));
  } catch (const std::bad_alloc&) {
    noMemory = true;
  } catch (const std::exception&) {
  }
  if (result == 0 && !noMemory) {
    copies_.clear();
    return true;
  }
  TakeBackCopies(false);
  if (noMemory) {
    TellOutOfMemory(this);
    return false;
  }
  return Accepted(result, fileName, project->ImageLoadFailure(), this);
}
