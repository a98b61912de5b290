// A stitching run on a worker thread, so the wizard stays responsive and the
// user can cancel. The base owns what every run shares: the result (pixels,
// size, angles), the steps mask, the progress rule, the hand-over of the
// result to the project, and the automatic crop.
//
// The progress window creates the thread with CreateStitchingThread (see
// StitchingThreadFactory.h; it comes back suspended), sets OnProgress,
// OnFinish and free-on-terminate, and resumes it. OnFinish runs exactly once
// per run, on the window thread, as the last thing the run does; a run that
// was not cancelled keeps its result until someone takes it with TakeResult
// or the thread is freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/stitching/LibraryTable.h"
#include "core/stitching/RgbBuffer.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace ryn::stitcher {

class StitchingProject;

// The mask a thread is created with.
enum StitchingSteps : int {
  StitchStepCircles = 1,  // carried only
  StitchStepCreate = 2,   // build the panorama once the parameters are known
};

// Status text and percentage 0 to 100.
using TStitchingProgressEvent = std::function<void(const String& text, int percent)>;
// True when the run was cancelled.
using TStitchingFinishEvent = std::function<void(bool cancelled)>;

class StitchingThread : public TThread {
 public:
  // Suspended, with an empty status text, no events and no result.
  explicit StitchingThread(int steps);
  ~StitchingThread() override;

  int GetResultWidth() const { return result_.Width(); }
  int GetResultHeight() const { return result_.Height(); }
  // Empty when no panorama was built, the run was cancelled or the result
  // was taken.
  const RgbBuffer& GetResult() const { return result_; }
  // Hands the result over, leaving the thread without one.
  RgbBuffer TakeResult() { return std::move(result_); }
  double GetResultHFOV() const { return resultHFOV_; }
  double GetResultVFOV() const { return resultVFOV_; }
  // Elevation of the result's centre row, degrees, up positive.
  double GetResultPitch() const { return resultPitch_; }
  int GetSteps() const { return steps_; }
  // What ended the run early when a stage failed (out of memory, a picture
  // that could not be read), in words for the user; empty otherwise.
  const String& GetErrorText() const { return errorText_; }
  // The run ended because the memory ran out, or came so near the limit
  // that the kernel would have ended the program.
  bool RanOutOfMemory() const { return outOfMemory_; }

  // Cancel: the stages test it between library calls, and the libraries read
  // the same byte through CancelFlag at their own check points, so the byte
  // the libraries read is the one the window writes.
  void Terminate() override;
  bool Terminated() const override;
  // The terminate byte, as the libraries' cancel argument.
  const unsigned char* CancelFlag() const { return &cancel_; }

  // On the worker: a lower percentage with an unchanged text is dropped;
  // anything else is stored and shown, the worker waiting for the window.
  void ReportProgress(const String& text, int percent);
  // Hands a copy of the result to the project on the window thread.
  void DeliverResult(StitchingProject* project);

  // The crop a greedy inward walk reaches when no side of the rectangle
  // touches an empty mask byte any more, as fractions of the size (index /
  // size). With horizontalOnly only the top and bottom move. Every output
  // may be null.
  static void FindAutoCrop(bool horizontalOnly, const unsigned char* mask, int width, int height, double* top,
                           double* bottom, double* left, double* right);

  // How many stitching threads exist right now: one run at a time is the
  // rule, and a run's thread is gone once it freed itself.
  static int LiveCount();

  // Ends a run, from the window thread, whose finish has not reached the
  // window yet (a run that frees itself would otherwise go on alone, on a
  // project its window is about to free): its events are dropped, it is told
  // to stop, its calls to the window thread are answered while it stops, and
  // it is joined and deleted. Nothing of it is left once this returns.
  void StopAndJoin();

  TStitchingProgressEvent OnProgress;
  TStitchingFinishEvent OnFinish;

 protected:
  // Runs the worker's stages, then the finish step; a stage that throws ends
  // the run without a result, and the finish event is still raised once.
  void Execute() final;
  virtual void RunStages() = 0;

  // The library's progress callback: maps the library's percentage into the
  // current stage range and reports it with the current status text. The
  // libraries call it for every output row, and most rows map to the
  // percentage already on the window: those pass nothing on, so a run costs
  // one round trip to the window per step of the bar instead of one per row.
  // Cancel does not depend on it: the libraries read the terminate byte
  // themselves at every row.
  static void ProgressRelay(void* user, int percent);
  // Seam correction's step callback: refreshes the seam cancel value from the
  // terminate byte, then reports like ProgressRelay.
  static void SeamCorrectionStepRelay(void* user, int step, int total);
  void SetStageRange(int start, int end) {
    stageStart_ = start;
    stageEnd_ = end;
  }
  int StageStart() const { return stageStart_; }
  int StageEnd() const { return stageEnd_; }
  const int* SeamCancelValue() { return &seamCancel_; }
  void RefreshSeamCancel() { seamCancel_ = Terminated() ? 1 : 0; }
  const String& StatusText() const { return statusText_; }
  // Sets the status text without showing it, so the stage's reports pass
  // only once they reach the highest percentage shown so far.
  void SetStatusTextQuietly(const String& text) { statusText_ = text; }
  // Status `message` from the string table, reported with 0.
  void BeginStage(int message);

  // Detects the lens circle (or the annular ring) on picture 0 within a
  // 300 x 300 box, stage range 0..100, through the relay and the terminate
  // byte. False when terminated, so nothing found is stored; a picture that
  // cannot be read throws and ends the run.
  bool DetectCircleOnFirstPicture(StitchingProject* project, bool mayLeaveFrame, double* cx, double* cy, double* r);

  // Drops the result.
  void FreeResult() { result_ = RgbBuffer(); }
  // A new result of width x height, cleared.
  void AllocateResult(int width, int height);

  const StitchingLibraries lib_;
  RgbBuffer result_;
  double resultHFOV_ = 0.0;
  double resultVFOV_ = 0.0;
  double resultPitch_ = 0.0;

 private:
  void SyncProgress();
  void SyncStoreResult();
  void SyncFinish();
  // On the worker, now and then: stops the run as out of memory when the
  // room before the kernel's limit falls below the run's margin.
  void WatchMemory();

  int steps_;
  String statusText_;
  int lastPercent_ = 0;
  // What the window was last handed, to know when a relayed report would
  // change nothing there.
  bool shownAny_ = false;
  String shownText_;
  int shownPercent_ = 0;
  StitchingProject* deliveryProject_ = nullptr;
  String errorText_;
  bool outOfMemory_ = false;
  unsigned watchCount_ = 0;
  int stageStart_ = 0;
  int stageEnd_ = 100;
  std::int32_t seamCancel_ = 0;
  // Written by the window thread, read by the worker and the libraries, each
  // with an atomic access on the byte itself.
  unsigned char cancel_ = 0;
};

}  // namespace ryn::stitcher
