// Loads the chosen picture files into a project with a progress bar,
// resizing each into a temporary bitmap file when a size was chosen, and
// refuses a picture whose size differs from the ones already loaded.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "FormLook.h"
#include "vcl/Bars.h"
#include "vcl/StdCtrls.h"

namespace ryn::imagefiles {
class FileManager;
}
namespace ryn::stitcher {
class StitchingProject;
struct PicturePixels;
}

class TfrmLoadingImages : public TSkinnedFormRyn {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TfrmLoadingImages(TComponent* AOwner);
  ~TfrmLoadingImages() override;

  // Loads every file of files into project in list order; true when all
  // were loaded. Width and height 0 keep the pictures' own size; a project
  // that has pictures already takes its own source size instead. A load
  // that ends early (refused, out of memory, or stopped by the window's
  // close box) takes back the copies it made that no picture of the project
  // holds; for a new project, which its caller then deletes, that is all of
  // them, with their working folder.
  bool Execute(ryn::stitcher::StitchingProject* project, TStringList* files, int width, int height);
  // Loads one file as picture index of a project that has pictures, at the
  // project's source size, without showing the window.
  bool LoadSingleImage(ryn::stitcher::StitchingProject* project, const String& fileName, int index);
  // The last Execute or LoadSingleImage failed because the memory ran out
  // (message 50582): the same pictures may still load at a smaller size.
  bool RanOutOfMemory() const { return outOfMemory_; }
  // The last Execute failed for want of room, in memory or on the disk of
  // the working copies: the same pictures may still load at a smaller size.
  bool SmallerMayLoad() const { return outOfMemory_ || diskFull_; }
  // The last Execute or LoadSingleImage failed because the temporary folder
  // of the working copies cannot be written (message 50595): the same
  // pictures may load once it can.
  bool TemporaryFolderUnwritable() const { return folderUnwritable_; }

  // The working folder of the resized copies; empty before the first load.
  const String& WorkingFolder() const { return folder_; }
  // The clock that paces the looks at the window (its repaint and its
  // close box) while a picture is resized and its copy written; tests set
  // their own.
  void SetClock(std::function<Clock::time_point()> clock);
  // How often those looks come.
  static constexpr std::chrono::milliseconds kLookEvery{40};

  void FormShow(TObject* Sender);
  void TimerTimer(TObject* Sender);

  TLabel* Label = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TTimer* Timer = nullptr;

 private:
  void SetBar(int percent);
  // While the window shows: lets it repaint and take its close box, when
  // the last look lies kLookEvery back or `now`; true once it was closed,
  // which stops the load.
  bool StopAsked(bool now = false);
  bool Stopped() const;
  // A resized copy of fileName in the working folder, its pixels into
  // `held`, or empty text: after message 50001 and the reason when the
  // picture cannot be read, resized or saved, after message 50582 when the
  // memory ran out, and silently when the window was closed meanwhile (only
  // with `stoppable`).
  String ResizedCopy(const String& fileName, TForm* messageOwner, bool stoppable,
                     ryn::stitcher::PicturePixels& held, std::uint64_t freed = 0);
  // Message 50000, or 50001 and the reason, or 50582, for a SetImage result
  // other than 0; true for 0.
  bool Accepted(int result, const String& fileName, const String& reason, TForm* messageOwner);
  // Whether the memory left, and `freed` bytes that go once the picture is
  // in, holds the working copies of one more picture of width x height; a
  // size not known yet is one as large as a reader takes.
  bool MemoryHolds(std::int64_t width, std::int64_t height, std::uint64_t freed = 0) const;
  void TellOutOfMemory(TForm* messageOwner);
  // Message 50595: `folder`, the temporary folder or the working folder in
  // it, cannot be written, for `reason`.
  void TellFolderUnwritable(const String& folder, const String& reason, TForm* messageOwner);
  // Deletes the copies made that no picture holds; all of them, with the
  // working folder, after a new project's load.
  void TakeBackCopies(bool newProject);

  ryn::stitcher::StitchingProject* project_ = nullptr;
  TStringList* files_ = nullptr;
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  std::unique_ptr<ryn::imagefiles::FileManager> fileManager_;
  int counter_ = 0;
  String folder_;
  std::vector<String> copies_;  // made by the load in hand, not yet held by a picture
  bool outOfMemory_ = false;
  bool diskFull_ = false;
  bool folderUnwritable_ = false;
  bool copiesInMemory_ = false;  // the working folder lies on a memory file system
  std::function<Clock::time_point()> clock_;
  Clock::time_point lastLook_;
};

extern TfrmLoadingImages* frmLoadingImages;

// What the bar shows for file i of n: before it is read (only when
// resizing) and once it is loaded.
int LoadingBarBefore(int i, int n);
int LoadingBarAfter(int i, int n);

// The bytes the program may still take for pictures: the least room left
// under the machine's memory, the address-space limit and the memory
// cgroup's limit. Tests set a reading of their own; an empty one puts the
// system's back.
std::uint64_t MemoryForPictures();
void SetMemoryForPicturesReading(std::function<std::uint64_t()> reading);

// The user's road from chosen files to a loaded project: the resize window
// for the first file (target and searched as there), then the loading into
// a new project made by create. When the memory or the working copies' disk
// ran out the project goes and the resize window opens again for the same
// files. The loaded project,
// which the caller then owns, or null when the user cancelled or the load
// failed otherwise.
ryn::stitcher::StitchingProject* ResizeAndLoad(TStringList& files, int target, bool searched,
                                               const std::function<ryn::stitcher::StitchingProject*()>& create);
