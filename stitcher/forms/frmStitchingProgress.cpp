#include "frmStitchingProgress.h"

#include <utility>

#include "StitchingFinishRoute.h"
#include "core/project/MessageTexts.h"
#include "core/project/StitchingProject.h"
#include "core/stitching/StitchingThread.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "frmCrop.h"
#include "frmMessageBox.h"
#include "frmOneFEFOVSelection.h"
#include "frmLoadingImages.h"
#include "frmPointsSelection.h"
#include "frmResize.h"
#include "SmallerSizeRoad.h"

using namespace ryn::stitcher;

TfrmStitchingProgress* frmStitchingProgress = nullptr;

namespace {
constexpr int kHeightWithCancel = 205;
constexpr int kHeightWithoutCancel = 131;
constexpr TColor kBarColour = static_cast<TColor>(8810588);
}  // namespace

TfrmStitchingProgress::TfrmStitchingProgress(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmStitchingProgress", "  Kelvora Stitcher", Bounds(0, 0, 380, 240),
                      sfMinimize | sfMinimizeApp),
      ThreadFactory(CreateStitchingThread) {
  SetPosition(poDesktopCenter);
  OnCloseQuery = Method(this, &TfrmStitchingProgress::FormCloseQuery);
  BuildStatus();
  BuildCancel();
  SetClientHeight(kHeightWithCancel);
  TimerSmallerSize = new TTimer(this);
  TimerSmallerSize->SetName("TimerSmallerSize");
  TimerSmallerSize->SetEnabled(false);
  TimerSmallerSize->SetInterval(1);
  TimerSmallerSize->OnTimer = Method(this, &TfrmStitchingProgress::TimerSmallerSizeTimer);
}

TfrmStitchingProgress::~TfrmStitchingProgress() {
  if (smaller_) DeleteStitchingProject(smaller_);
}

void TfrmStitchingProgress::BuildStatus() {
  const int width = Client()->Width();
  Label = MakeFixedLabel(this, Client(), "Label", 16, 24, width - 32, 20);
  Label->SetAlignment(taCenter);
  Label->SetTransparent(true);
  Label->Font()->SetName("Arial");
  Label->Font()->SetHeight(-13);
  Label->Font()->SetStyle(fsBold);
  Label->Font()->SetColor(clWhite);
  Label->SetCaption("Loading source images");

  PanelProgressBar = Make<TPanel>(this, Client(), "PanelProgressBar", 24, 60, width - 48, 26);
  PanelProgressBar->SetBevelOuter(bvLowered);
  ProgressBar = Place(new TProgressBar(this), PanelProgressBar, alClient);
  ProgressBar->SetName("ProgressBar");
  ProgressBar->SetBarColor(kBarColour);
  ProgressBar->SetColor(clWhite);
  ProgressBar->SetCaption("50%");
}

void TfrmStitchingProgress::BuildCancel() {
  const int width = Client()->Width();
  ButtonCancel = Make<TImageButtonRyn>(this, Client(), "ButtonCancel", (width - 44) / 2, 112, 44, 44);
  ButtonCancel->SetAutoSize(true);
  ButtonCancel->SetStateImage(skins::picture("button/cancel").get());
  ButtonCancel->SetHint("Cancel stitching process");
  ButtonCancel->OnClick = Method(this, &TfrmStitchingProgress::ButtonCancelClick);
  Label1 = MakeFixedLabel(this, Client(), "Label1", (width - 84) / 2, 158, 84, 16);
  Label1->SetAlignment(taCenter);
  Label1->SetTransparent(true);
  Label1->SetCaption("Cancel");
  Label1->Font()->SetName("Arial");
  Label1->Font()->SetHeight(-12);
  Label1->Font()->SetColor(skins::colour::kLabel);
}

// The button and its caption lie below the shorter window, out of sight.
void TfrmStitchingProgress::SetClientHeight(int height) { SetHeight(Height() - Client()->Height() + height); }

bool TfrmStitchingProgress::Run(StitchingProject* project, THold hold, bool showCancel, bool createPanorama) {
  Screen->SetCursor(crHourGlass);
  SetClientHeight(showCancel ? kHeightWithCancel : kHeightWithoutCancel);
  ButtonCancel->SetVisible(showCancel);
  StitchingProgress("", 0);
  StitchingProject_ = project;
  hold_ = std::move(hold);
  handedOn_ = false;

  int steps = createPanorama ? StitchStepCreate : 0;
  const int kind = project ? project->GetKind() : 0;
  const TStitchingFinishFacts facts = StitchingFinishFactsOf(project, 0);
  if (kind == 1 || kind == 3 || (kind == 2 && facts.subkind == 1)) steps |= StitchStepCircles;

  Label->SetCaption("");
  // Said before the run rather than by a run that stops halfway: another
  // program may have taken the memory since the pictures were loaded.
  if (project && !RunFitsInMemory()) {
    Screen->SetCursor(crDefault);
    // Over the window the run was asked from: this one never showed.
    TForm* asker = Screen->ActiveForm();
    if (frmMessageBox) frmMessageBox->ShowMessage(asker && asker != this ? asker : this, OutOfMemoryText(project));
    const bool left = LeaveForSmallerSize();
    StitchingProject_ = nullptr;
    hold_ = nullptr;
    return left;
  }
  const bool started = StartThread(steps);
  Screen->SetCursor(crDefault);
  if (!started) {
    StitchingProject_ = nullptr;
    hold_ = nullptr;
    return false;
  }
  for (;;) {
    afterRun_ = TStitchingFinishRoute::Cancel;
    afterRunOutOfMemory_ = false;
    ShowModal();
    if (Application->Terminated()) {
      // The program ended under the run (the updater's close request): the
      // run stops and is gone before the windows, and the project it works
      // on, go; nothing it found opens a window or is said.
      if (StitchingThread_) StitchingThread_->StopAndJoin();
      StitchingThread_ = nullptr;
      StitchingProject_ = nullptr;
      hold_ = nullptr;
      return false;
    }
    // What the run left to say is said with the window closed, over the
    // window the run started from, not over a finished progress bar.
    switch (afterRun_) {
      case TStitchingFinishRoute::ReportError:
        if (frmMessageBox)
          frmMessageBox->ShowMessage(this, afterRunOutOfMemory_ ? OutOfMemoryText(project) : afterRunText_);
        if (afterRunOutOfMemory_) LeaveForSmallerSize();
        break;
      case TStitchingFinishRoute::ReportNoParameters:
        if (frmMessageBox) frmMessageBox->ShowMessage(this, WithLargeSizeNote(NoParametersText()));
        break;
      case TStitchingFinishRoute::AskPointsElseCancel:
        if (AskForControlPoints()) HandToControlPoints();
        break;
      case TStitchingFinishRoute::AskPointsElseRestart:
        if (AskForControlPoints()) {
          HandToControlPoints();
          break;
        }
        // The run again, in this window opened once more.
        if (StartThread(StitchStepCircles | StitchStepCreate)) continue;
        break;
      default:
        break;
    }
    StitchingProject_ = nullptr;
    hold_ = nullptr;
    return handedOn_;
  }
}

// The caller lets go before the next window takes the project, so that at no
// moment both hold it, whether or not the taker is the caller itself.
bool TfrmStitchingProgress::HandOn(const std::function<StitchingProject*()>& take) {
  if (hold_) hold_(false);
  handedOn_ = take() == StitchingProject_;
  if (!handedOn_ && hold_) hold_(true);
  return handedOn_;
}

bool TfrmStitchingProgress::StartThread(int steps) {
  StitchingThread* thread = ThreadFactory ? ThreadFactory(StitchingProject_, steps) : nullptr;
  StitchingThread_ = thread;
  if (!thread) return false;
  thread->OnProgress = Method(this, &TfrmStitchingProgress::StitchingProgress);
  thread->OnFinish = Method(this, &TfrmStitchingProgress::StitchingFinish);
  thread->SetFreeOnTerminate(true);
  thread->Resume();
  return true;
}

void TfrmStitchingProgress::StitchingProgress(const String& text, int percent) {
  if (Label->Caption() != text) Label->SetCaption(text);
  ProgressBar->SetPosition(percent);
  const String caption = IntToStr(percent) + "%";
  if (ProgressBar->Caption() != caption) ProgressBar->SetCaption(caption);
}

void TfrmStitchingProgress::StitchingFinish(bool cancelled) {
  StitchingThread* thread = StitchingThread_;
  const int steps = thread ? thread->GetSteps() : 0;
  const TStitchingFinishFacts facts = StitchingFinishFactsOf(StitchingProject_, steps);
  // A run that ends with the program leads nowhere.
  TStitchingFinishRoute route =
      Application->Terminated() ? TStitchingFinishRoute::Cancel : RouteStitchingFinish(cancelled, facts);
  const bool brokeOff = thread && !thread->GetErrorText().empty();
  // A run that broke off says why on every road: offering control points
  // for a picture that could not be read would hide the cause.
  if (route != TStitchingFinishRoute::Cancel && brokeOff)
    route = TStitchingFinishRoute::ReportError;
  else if (route == TStitchingFinishRoute::Crop && !(thread && thread->GetResult()))
    route = RouteRunWithoutPanorama(brokeOff, facts);
  // Ok once the next window holds the project; the hand-over itself moved
  // it, so a close in the same turn that turns this into Cancel loses nothing.
  TModalResult result = mrCancel;
  switch (route) {
    case TStitchingFinishRoute::Cancel:
      break;
    case TStitchingFinishRoute::Crop:
      if (OpenCrop()) result = mrOk;
      break;
    case TStitchingFinishRoute::ReportError:
    case TStitchingFinishRoute::ReportNoParameters:
    case TStitchingFinishRoute::AskPointsElseCancel:
    case TStitchingFinishRoute::AskPointsElseRestart:
      // Execute says it once the window has closed; the thread is gone by then.
      afterRun_ = route;
      afterRunText_ = thread ? thread->GetErrorText() : String();
      afterRunOutOfMemory_ = thread && thread->RanOutOfMemory();
      break;
    case TStitchingFinishRoute::FieldOfView:
      // The field chosen there is the one the panorama is made with, so the
      // run goes on in this window; a cancelled choice leaves the project
      // with the window the run started from.
      if (frmOneFEFOVSelection && frmOneFEFOVSelection->Execute(StitchingProject_) &&
          StartThread(steps | StitchStepCreate))
        return;
      break;
  }
  StitchingThread_ = nullptr;
  SetModalResult(result);
}

namespace {

// The road of the project's pictures as the resize window counted it, and
// what of it is held already: the pictures, their copies where those take
// memory, and the source window's views of them (one for a row or an
// annular shot, one per fisheye shot, none at full size for cube faces).
TLoadRoad RoadOf(const StitchingProject& project, std::uint64_t* held) {
  const int count = std::max(project.GetImageCount(), 1);
  const TLoadRoad road = LoadRoadOf(project, count);
  if (held) {
    const int views = road.kind == TRoadKind::Fisheyes ? count : road.kind == TRoadKind::Cube ? 0 : 1;
    const std::uint64_t picture = static_cast<std::uint64_t>(std::max(project.GetSourceWidth(), 0)) *
                                  static_cast<std::uint64_t>(std::max(project.GetSourceHeight(), 0)) * 3;
    *held = picture * static_cast<std::uint64_t>(count * (road.copiesInMemory ? 2 : 1) + views);
  }
  return road;
}

}  // namespace

bool TfrmStitchingProgress::RunFitsInMemory() const {
  std::uint64_t held = 0;
  const TLoadRoad road = RoadOf(*StitchingProject_, &held);
  const std::uint64_t needed = RoadBytes(road, StitchingProject_->GetSourceWidth(), StitchingProject_->GetSourceHeight());
  // What the loaded pictures hold is in the road already.
  return needed <= held || MemoryForPictures() >= needed - held;
}

String TfrmStitchingProgress::OutOfMemoryText(const StitchingProject* project) {
  if (!project) return LoadMessageText(50582);
  std::uint64_t held = 0;
  const TLoadRoad road = RoadOf(*project, &held);
  const int width = project->GetSourceWidth(), height = project->GetSourceHeight();
  // The pictures loaded again at a smaller size give back what they hold now.
  const TSize largest = LargestLoadableResize(width, height, road, MemoryForPictures() + held);
  if (largest.cx <= 0 || largest.cy <= 0 || (largest.cx >= width && largest.cy >= height))
    return LoadMessageText(50582);
  return LoadMessageText(50583, "$SIZE$", IntToStr(width) + " x " + IntToStr(height), "$LARGEST$",
                         IntToStr(largest.cx) + " x " + IntToStr(largest.cy));
}

// The caller closes on true; only then, with no window showing the pictures,
// are they given up, so that the resize window counts their memory as free.
bool TfrmStitchingProgress::LeaveForSmallerSize() {
  if (!hold_ || !StitchingProject_ || smaller_ || !SourceRoadOf(*StitchingProject_).create) return false;
  hold_(false);
  handedOn_ = true;
  smaller_ = StitchingProject_;
  TimerSmallerSize->SetEnabled(true);
  return true;
}

void TfrmStitchingProgress::TimerSmallerSizeTimer(TObject*) {
  TimerSmallerSize->SetEnabled(false);
  ChooseSmallerSize(std::exchange(smaller_, nullptr));
}

bool TfrmStitchingProgress::OpenCrop() {
  StitchingThread* t = StitchingThread_;
  if (!frmCrop || !t) return false;
  const double hfov = t->GetResultHFOV();
  const double vfov = t->GetResultVFOV();
  const double pitch = t->GetResultPitch();
  return HandOn([&] {
    frmCrop->Execute(StitchingProject_, t->TakeResult(), hfov, vfov, pitch, false, false);
    return frmCrop->Project();
  });
}

bool TfrmStitchingProgress::AskForControlPoints() {
  return frmMessageBox && frmMessageBox->Execute(this, WithLargeSizeNote(LoadMessageText(50516)), MB_YESNO, false) ==
                              IDYES;
}

// A search the user let run on pictures above the recommended size is told,
// below the first line, which size it would rather have had.
String TfrmStitchingProgress::WithLargeSizeNote(const String& text) const {
  if (!frmResize || !StitchingProject_ || StitchingProject_->IsManualMode()) return text;
  const String note = frmResize->LargeSizeNote();
  if (note.empty()) return text;
  const size_t end = text.find('\n');
  return end == String::npos ? text + "\n" + note : text.substr(0, end) + "\n" + note + text.substr(end);
}

bool TfrmStitchingProgress::HandToControlPoints() {
  if (!frmPointsSelection) return false;
  return HandOn([this] {
    frmPointsSelection->Execute(StitchingProject_, true);
    return frmPointsSelection->Project();
  });
}

// The question's first line: what a run without parameters says where no
// control points can be placed.
String TfrmStitchingProgress::NoParametersText() {
  const String text = LoadMessageText(50516);
  const size_t end = text.find('\n');
  return end == String::npos ? text : text.substr(0, end);
}

void TfrmStitchingProgress::ButtonCancelClick(TObject*) {
  if (StitchingThread_) StitchingThread_->Terminate();
}

// Closing the window while a run goes on cancels the run; the finish event
// then closes the window, so no thread is left reporting to a closed window.
void TfrmStitchingProgress::FormCloseQuery(TObject*, bool& CanClose) {
  if (!StitchingThread_) return;
  CanClose = false;
  StitchingThread_->Terminate();
}
