// The modal window that runs one stitching run of a project: the thread's
// status text and percentage, Cancel, and where the wizard goes when the run
// ends (the crop window, control points, the fisheye field of view, or the
// run once more).
#pragma once

#include <functional>

#include "FormLook.h"
#include "StitchingFinishRoute.h"
#include "vcl/Bars.h"
#include "vcl/ExtCtrls.h"

namespace ryn::stitcher {
class StitchingProject;
class StitchingThread;
}  // namespace ryn::stitcher

class TfrmStitchingProgress : public TSkinnedFormRyn {
 public:
  // Makes the suspended thread of a run; CreateStitchingThread unless a test
  // puts a stand-in in its place.
  using TThreadFactory = std::function<ryn::stitcher::StitchingThread*(ryn::stitcher::StitchingProject* project, int steps)>;

  explicit TfrmStitchingProgress(TComponent* AOwner);
  ~TfrmStitchingProgress() override;

  // Runs the stitching of the caller's project until it ends and routes the
  // wizard on. The project moves out of project, left null, at the moment the
  // next window takes it over; true then. Otherwise (the run cancelled, or
  // leading nowhere) it stays where it was. How the window closed never
  // decides who holds the project. A run short of memory is the one road
  // that takes the project from its caller without a next window: true, and
  // once the caller has closed, the resize window opens for the project's
  // files (ChooseSmallerSize).
  template <class Project>
  bool Execute(Project*& project, bool showCancel, bool createPanorama) {
    Project* const held = project;
    return Run(
        held, [&project, held](bool back) { project = back ? held : nullptr; }, showCancel, createPanorama);
  }

  void StitchingProgress(const String& text, int percent);
  void StitchingFinish(bool cancelled);
  void ButtonCancelClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void TimerSmallerSizeTimer(TObject* Sender);

  // The run going on now, null between runs.
  ryn::stitcher::StitchingThread* CurrentThread() const { return StitchingThread_; }

  TThreadFactory ThreadFactory;

  TLabel* Label = nullptr;
  TPanel* PanelProgressBar = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TLabel* Label1 = nullptr;
  TTimer* TimerSmallerSize = nullptr;

 private:
  // hold(false) empties the caller's hold on the project, hold(true) gives it back.
  using THold = std::function<void(bool back)>;
  bool Run(ryn::stitcher::StitchingProject* project, THold hold, bool showCancel, bool createPanorama);
  // Moves the project out of the caller's hold into the next window, which
  // take() shows; back to the caller when that window did not take it.
  bool HandOn(const std::function<ryn::stitcher::StitchingProject*()>& take);
  void BuildStatus();
  void BuildCancel();
  void SetClientHeight(int height);
  // Creates, hooks and starts a thread; false when the project's kind has none.
  bool StartThread(int steps);
  // Each true when the next window took the project.
  bool OpenCrop();
  bool HandToControlPoints();
  bool AskForControlPoints();
  static String NoParametersText();
  // Whether the memory left holds the rest of the project's road: its run,
  // the crop and the save.
  bool RunFitsInMemory() const;
  // That the memory ran out, naming the largest size the project's pictures
  // would hold at now.
  static String OutOfMemoryText(const ryn::stitcher::StitchingProject* project);
  String WithLargeSizeNote(const String& text) const;
  // After the out-of-memory message: takes the project from the caller and
  // leaves it for the resize window; false where its kind has no road there.
  bool LeaveForSmallerSize();

  ryn::stitcher::StitchingProject* StitchingProject_ = nullptr;
  THold hold_;
  bool handedOn_ = false;
  ryn::stitcher::StitchingThread* StitchingThread_ = nullptr;
  // What the run's end leaves to say or ask once the window has closed.
  TStitchingFinishRoute afterRun_ = TStitchingFinishRoute::Cancel;
  String afterRunText_;
  bool afterRunOutOfMemory_ = false;
  // Taken from the caller after a run short of memory, until the resize
  // window opens for its files.
  ryn::stitcher::StitchingProject* smaller_ = nullptr;
};

extern TfrmStitchingProgress* frmStitchingProgress;
