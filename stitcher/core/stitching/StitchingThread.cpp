/*
 * Base of a stitching run on a worker thread: it counts live threads, keeps cancel in a byte the
 * libraries also read, and passes progress, the result and the finish to the window thread through
 * Synchronize. Execute runs the subclass's RunStages, turns any failure into error text and a
 * dropped result, then raises the finish once. The two relays map a library's percentage into the
 * current stage range and check memory on every sixteenth call. FindAutoCrop is a pure function of
 * a coverage mask and shares no state with the run.
 */
#include "core/stitching/StitchingThread.h"

#include <stdexcept>

#include "core/project/MessageTexts.h"
#include "core/project/StitchingProject.h"
#include "core/stitching/MemoryWatch.h"
#include "core/stitching/StitchingBuffers.h"

namespace ryn::stitcher {

namespace {

// Raised in the constructor and lowered in the destructor, so it counts threads constructed and
// not yet destroyed.
std::atomic<int> gLiveThreads{0};

// Counts the zero bytes of a row segment or a column segment of the mask.
int ZerosInRow(const unsigned char* mask, int width, int row, int from, int to) {
  const unsigned char* p = mask + static_cast<std::size_t>(row) * width;
  int zeros = 0;
  for (int x = from; x <= to; ++x) zeros += p[x] == 0;
  return zeros;
}

int ZerosInColumn(const unsigned char* mask, int width, int column, int from, int to) {
  int zeros = 0;
  for (int y = from; y <= to; ++y) zeros += mask[static_cast<std::size_t>(y) * width + column] == 0;
  return zeros;
}

}  // namespace

StitchingThread::StitchingThread(int steps) : TThread(true), lib_(CurrentStitchingLibraries()), steps_(steps) {
  ++gLiveThreads;
}

StitchingThread::~StitchingThread() { --gLiveThreads; }

int StitchingThread::LiveCount() { return gLiveThreads.load(); }

void StitchingThread::Terminate() {
  // The byte is written atomically so the libraries, which read it at their own check points, see
  // the cancel; the base flag is set too.
  __atomic_store_n(&cancel_, static_cast<unsigned char>(1), __ATOMIC_RELAXED);
  TThread::Terminate();
}

void StitchingThread::StopAndJoin() {
  // The events are cleared first, so nothing the thread still synchronizes reaches a window that
  // is going away.
  OnProgress = nullptr;
  OnFinish = nullptr;
  // Safe to take back here: the thread decides to free itself only after its
  // finish went through this thread, which is still to come.
  SetFreeOnTerminate(false);
  Terminate();
  // Only a thread that was resumed is waited on; it is freed either way.
  if (!Suspended()) WaitFor();
  Free();
}

bool StitchingThread::Terminated() const {
  // Either flag ends the run, so a cancel through the byte and one through the base count alike.
  return __atomic_load_n(&cancel_, __ATOMIC_RELAXED) != 0 || TThread::Terminated();
}

void StitchingThread::ReportProgress(const String& text, int percent) {
  // Only a lower percentage under an unchanged text is dropped: at 40 with text "A", a report of
  // 30 with "A" is dropped, while a new text at 0 passes.
  if (percent < lastPercent_ && text == statusText_) return;
  statusText_ = text;
  lastPercent_ = percent;
  shownAny_ = true;
  shownText_ = text;
  shownPercent_ = percent;
  Synchronize([this] { SyncProgress(); });
}

void StitchingThread::SyncProgress() {
  if (OnProgress && !Terminated()) OnProgress(statusText_, lastPercent_);
}

void StitchingThread::DeliverResult(StitchingProject* project) {
  deliveryProject_ = project;
  Synchronize([this] { SyncStoreResult(); });
}

void StitchingThread::SyncStoreResult() {
  if (deliveryProject_ && result_)
    deliveryProject_->StoreResult(result_.Data(), result_.Width(), result_.Height(), resultHFOV_, resultVFOV_,
                                  resultPitch_);
}

void StitchingThread::SyncFinish() {
  // A run the memory watch stopped was not cancelled by anyone: it says why.
  const bool cancelled = Terminated() && !outOfMemory_;
  // A cancelled run keeps no partial panorama; a run stopped for lack of memory reports cancelled
  // as false.
  if (cancelled) FreeResult();
  if (OnFinish) OnFinish(cancelled);
}

void StitchingThread::Execute() {
  try {
    RunStages();
    // WatchMemory stops a run without throwing, so a run that ends normally can still have run out
    // of memory and is handled like bad_alloc.
    if (outOfMemory_) {
      errorText_ = LoadMessageText(50582);
      FreeResult();
    }
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    errorText_ = LoadMessageText(50582);
    FreeResult();
  } catch (const std::exception& e) {
    errorText_ = e.what();
    FreeResult();
  } catch (...) {
    errorText_ = "stitching stopped by an unknown error";
    FreeResult();
  }
  // Reached after every outcome, so the finish runs exactly once and last.
  Synchronize([this] { SyncFinish(); });
}

void StitchingThread::BeginStage(int message) { ReportProgress(LoadMessageText(message), 0); }

void StitchingThread::WatchMemory() {
  // A look reads three small files; the libraries report every output row.
  if (outOfMemory_ || watchCount_++ % 16 != 0) return;
  if (RoomFor(0)) return;
  outOfMemory_ = true;
  Terminate();
}

void StitchingThread::ProgressRelay(void* user, int percent) {
  auto* thread = static_cast<StitchingThread*>(user);
  thread->WatchMemory();
  const int start = thread->stageStart_;
  const int end = thread->stageEnd_;
  // With stage range 20..60 and a library report of 50, mapped is 20 + 40 * 50 / 100 = 40.
  const int mapped = start + (end - start) * percent / 100;
  if (thread->shownAny_ && mapped == thread->shownPercent_ && thread->statusText_ == thread->shownText_) return;
  thread->ReportProgress(thread->statusText_, mapped);
}

void StitchingThread::SeamCorrectionStepRelay(void* user, int step, int total) {
  auto* thread = static_cast<StitchingThread*>(user);
  thread->WatchMemory();
  // A total of zero reports 0 instead of dividing by zero.
  const int percent = total != 0 ? step * 100 / total : 0;
  thread->RefreshSeamCancel();
  const int start = thread->stageStart_;
  const int end = thread->stageEnd_;
  thread->ReportProgress(thread->statusText_, start + (end - start) * percent / 100);
}

bool StitchingThread::DetectCircleOnFirstPicture(StitchingProject* project, bool mayLeaveFrame, double* cx, double* cy,
                                                 double* r) {
  BeginStage(50519);
  SetStageRange(0, 100);
  const stitching::Bytes picture = stitching::NewPicture(project, 0);
  lib_.detectCircle(picture.get(), project->GetWidth(), project->GetHeight(), 300, 300, mayLeaveFrame ? 1 : 0, cx, cy,
                    r, &ProgressRelay, this, CancelFlag());
  return !Terminated();
}

void StitchingThread::AllocateResult(int width, int height) {
  FreeResult();
  if (width <= 0 || height <= 0) throw std::runtime_error("the panorama has no size");
  // Three bytes a pixel, multiplied in long long; the check throws bad_alloc, which Execute
  // reports as out of memory.
  stitching::EnsureRoomFor(3LL * width * height);
  result_ = RgbBuffer(width, height);
}

void StitchingThread::FindAutoCrop(bool horizontalOnly, const unsigned char* mask, int width, int height, double* top,
                                   double* bottom, double* left, double* right) {
  auto write = [&](double t, double b, double l, double r) {
    if (top) *top = t;
    if (bottom) *bottom = b;
    if (left) *left = l;
    if (right) *right = r;
  };
  if (!mask || width <= 0 || height <= 0) {
    write(0.0, 1.0, 0.0, 1.0);
    return;
  }

  int t = 0, b = height - 1, l = 0, r = width - 1;
  // A row counts as covered when at least one of its bytes is not zero.
  auto rowCovered = [&](int y) { return ZerosInRow(mask, width, y, 0, width - 1) < width; };
  bool anyCovered = false;
  for (int y = 0; y < height; ++y)
    if (rowCovered(y)) {
      t = y;
      anyCovered = true;
      break;
    }
  // Nothing covered at all: the rows and the columns both collapse, which
  // gives the whole frame back (the walk itself would only ever empty the
  // side that wins every tie).
  if (!anyCovered && !horizontalOnly) {
    // The bottom and right come back as (size - 1) / size, unlike the 1.0 of the no-mask case.
    write(0.0, static_cast<double>(height - 1) / height, 0.0, static_cast<double>(width - 1) / width);
    return;
  }
  for (int y = height - 1; y >= 0; --y)
    if (rowCovered(y)) {
      b = y;
      break;
    }
  if (!horizontalOnly) {
    auto columnCovered = [&](int x) { return ZerosInColumn(mask, width, x, 0, height - 1) < height; };
    for (int x = 0; x < width; ++x)
      if (columnCovered(x)) {
        l = x;
        break;
      }
    for (int x = width - 1; x >= 0; --x)
      if (columnCovered(x)) {
        r = x;
        break;
      }
  }

  // Sides in the order that breaks ties: bottom, top, left, right.
  enum { kBottom, kTop, kLeft, kRight };
  const int sides = horizontalOnly ? 2 : 4;
  int counts[4] = {0, 0, 0, 0};
  bool recount[4] = {true, true, true, true};
  // Each pass counts zero bytes again only on the sides marked for it, which after the first pass
  // is the side that last moved.
  for (;;) {
    for (int s = 0; s < sides; ++s) {
      if (!recount[s]) continue;
      recount[s] = false;
      switch (s) {
        case kBottom:
          counts[s] = ZerosInRow(mask, width, b, l, r);
          break;
        case kTop:
          counts[s] = ZerosInRow(mask, width, t, l, r);
          break;
        case kLeft:
          counts[s] = ZerosInColumn(mask, width, l, t, b);
          break;
        default:
          counts[s] = ZerosInColumn(mask, width, r, t, b);
          break;
      }
    }
    int winner = -1;
    int best = 0;
    for (int s = 0; s < sides; ++s)
      if (counts[s] > best) {
        best = counts[s];
        winner = s;
      }
    // Stops once no side touches a zero byte, or once the rectangle has shrunk to a single row or
    // column.
    if (winner < 0 || !(t < b && l < r)) break;
    switch (winner) {
      case kBottom:
        --b;
        break;
      case kTop:
        ++t;
        break;
      case kLeft:
        ++l;
        break;
      default:
        --r;
        break;
    }
    recount[winner] = true;
  }
  // When both directions have collapsed, the whole frame is returned instead.
  if (l >= r && t >= b) {
    t = 0;
    b = height - 1;
    l = 0;
    r = width - 1;
  }
  // Indices become fractions: t = 10 with height 200 gives 0.05.
  write(static_cast<double>(t) / height, static_cast<double>(b) / height, static_cast<double>(l) / width,
        static_cast<double>(r) / width);
}

}  // namespace ryn::stitcher
