/*
 * Runs the one-shot and two-shot fisheye stitching stages: finding the circle, finding
 * orientations and field of view, and building the panorama. Both threads read and store every
 * result through their project (circle, control points, orientations, field of view, crop), so a
 * later run skips any stage whose result is already stored. Each stage checks Terminated between
 * steps, so a cancel ends the run early. Unwrapping, matching, parameter search and seam
 * correction go through lib_. Progress goes through ReportProgress, scaled into the ranges that
 * SetStageRange sets.
 */
#include "core/stitching/FEStitchingThreads.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/project/FEStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "core/stitching/PanoramaBand.h"
#include "core/stitching/StitchingBuffers.h"
#include "imagefiles/ImageProcessing.h"

namespace ryn::stitcher {

using namespace ryn::imagefiles;

using namespace stitching;

namespace {

// Message ids for LoadMessageText and BeginStage.
constexpr int kMsgDetectingParameters = 50514;
constexpr int kMsgCreatingPanorama = 50508;

// Entries of each of the matching library's four pair arrays.
constexpr int kMatchCapacity = 100;
// Box that FitMatchCrop fits the matched crop into.
constexpr int kMatchBox = 600;
// Width of the blend ramp in the middle of each overlap of the two-shot panorama.
constexpr double kFeatherDegrees = 3.0;

}  // namespace

// For example, a top of 0.004 becomes 0, while 0.02 stays as it is.
void SnapCropToPoles(double* top, double* bottom) {
  if (*top < 0.01) *top = 0;
  if (*bottom > 0.99) *bottom = 1;
}

// Reads the circle's centre and radius into one value.
FisheyeCircle CircleOf(const FEStitchingProject* project) {
  FisheyeCircle c;
  project->GetCircle(&c.x, &c.y, &c.r);
  return c;
}

// A stored field of view of zero or less counts as incomplete, even when every shot has its
// orientation.
bool ParametersComplete(const FEStitchingProject* project) {
  double fov = 0;
  return project->HasAllImageParameters() && project->GetFisheyeFOV(&fov) && fov > 0;
}

// The first argument halves the unwrap's width, because 180 of its 360 degrees form the crop.
// After fitting, the unwrap takes the crop's height and twice its width. For example, if the fit
// gives 600 x 600, panoW becomes 1200 and panoH 600.
MatchCrop FitMatchCrop(int box, int panoW, int panoH) {
  MatchCrop crop{};
  FitSizeInside(box, box, static_cast<int>(panoW * 180 / 360.0), panoH, crop.cropW, crop.cropH);
  crop.panoH = crop.cropH;
  crop.panoW = static_cast<int>(crop.cropW * 360 / 180.0);
  return crop;
}

// Cuts the middle columns at 4 bytes per pixel, starting at column (panoW - cropW) / 2, over rows
// 0 to cropH. For example, with panoW 1200 and cropW 600 the cut starts at column 300.
unsigned char* CutMatchCrop(const unsigned char* unwrap, const MatchCrop& crop) {
  return CutWindow(unwrap, crop.panoW, 4, (crop.panoW - crop.cropW) / 2, crop.cropW, 0, crop.cropH);
}

// The crop spans 180 degrees across its width, so x runs from -90 to 90. For example, with cropW
// 600, x 450 gives (450 - 300) * 180 / 600 = 45. Up is positive in y.
MatchPoint CropPixelToDegrees(int x, int y, const MatchCrop& crop) {
  return {(x - crop.cropW * 0.5) * 180 / crop.cropW, (crop.cropH * 0.5 - y) * 180 / crop.cropW};
}

// ---- one shot ----

OneFEStitchingThread::OneFEStitchingThread(OneFEStitchingProject* project, int steps)
    : StitchingThread(steps), project_(project) {}

// Detection runs even when only detection was asked for. The create step must be requested, and a
// circle must exist, before anything further happens.
void OneFEStitchingThread::RunStages() {
  // A detection already under way when the user cancels still stores nothing.
  if (!project_->HasCircle()) DetectCircle();
  // A cancel or a run without the create step stops after detection.
  if (Terminated() || !(GetSteps() & StitchStepCreate)) return;
  // Without a field of view there is nothing to unwrap with: the run ends
  // without parameters and the window asks for them.
  if (!project_->HasCircle() || !ParametersComplete(project_)) return;
  // DeliverResult is called only when the run was not cancelled and AllocateResult produced a
  // buffer.
  CreatePanorama();
  if (!Terminated() && result_) DeliverResult(project_);
}

void OneFEStitchingThread::DetectCircle() {
  double cx = 0, cy = 0, r = 0;
  if (DetectCircleOnFirstPicture(project_, false, &cx, &cy, &r)) project_->SetCircle(cx, cy, r);
}

// Progress: the unwrap fills 0 to 70, the window copy 70 to 90, and the crop and finish 100.
void OneFEStitchingThread::CreatePanorama() {
  // Shown only once its percentages reach what the run showed last.
  SetStatusTextQuietly(LoadMessageText(kMsgCreatingPanorama));
  ReportProgress(StatusText(), 0);

  double fov = 0;
  project_->GetFisheyeFOV(&fov);
  const FisheyeCircle c = CircleOf(project_);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  Bytes shot = NewPicture(project_, 0);
  // Raynox projects use their own unwrap; both take the same arguments.
  const auto unwrap = project_->IsRaynox() ? lib_.unwrapFER : lib_.unwrapFE;

  int Wp = 0, Hp = 0;
  // This call has no output buffers, and the allocations below are sized from the Wp and Hp it
  // leaves. The 0 after the mask pairs with the 3-byte pixel buffer; the two-shot calls pass 1
  // with 4-byte buffers.
  unwrap(shot.get(), c.x, c.y, c.r, W, H, fov, 0, 0, 0, nullptr, &Wp, &Hp, nullptr, 0, &ProgressRelay, this,
         CancelFlag());
  Bytes pano = NewBytes(3LL * Wp * Hp);
  Bytes mask = NewBytes(1LL * Wp * Hp);
  SetStageRange(0, 70);
  unwrap(shot.get(), c.x, c.y, c.r, W, H, fov, 0, 0, 0, pano.get(), &Wp, &Hp, mask.get(), 0, &ProgressRelay, this,
         CancelFlag());
  shot.reset();
  if (Terminated()) return;

  project_->ReleasePixels();
  // Keeps the part of the unwrap that the field of view covers, at most the whole unwrap. For
  // example, with fov 180, Wp 2000 and Hp 1000, the window is w 1000 by h 1000, and x0 below
  // becomes 500 and y0 0.
  const int w = std::min(static_cast<int>(Wp * fov / 360), Wp);
  const int h = std::min(static_cast<int>(Hp * fov / 180), Hp);
  AllocateResult(w, h);
  Bytes resultMask = NewBytes(1LL * w * h);
  resultHFOV_ = fov;
  // Vertical field of view follows the window's aspect ratio, capped at 180 degrees.
  resultVFOV_ = std::min(h * resultHFOV_ / w, 180.0);
  resultPitch_ = 0;

  const int x0 = static_cast<int>((Wp - w) * 0.5);
  const int y0 = static_cast<int>((Hp - h) * 0.5);
  // Copies the centred window row by row from the colour plane (3 bytes per pixel) and from the
  // mask (1 byte per pixel). On the last row the progress expression reaches 90.
  for (int i = 0; i < h && !Terminated(); ++i) {
    const std::size_t from = static_cast<std::size_t>(y0 + i) * Wp + x0;
    std::memcpy(result_.Data() + static_cast<std::size_t>(i) * w * 3, pano.get() + from * 3,
                static_cast<std::size_t>(w) * 3);
    std::memcpy(resultMask.get() + static_cast<std::size_t>(i) * w, mask.get() + from, w);
    ReportProgress(StatusText(), 70 + (20 * i + 20) / h);
  }

  if (!project_->HasCrop() && !Terminated()) {
    double top, bottom, left, right;
    FindAutoCrop(project_->IsFull360(), resultMask.get(), w, h, &top, &bottom, &left, &right);
    const double dv = bottom - top, dh = right - left;
    // Insets the automatic crop by 5% of its span on each side. For example, a top of 0.1 and a
    // bottom of 0.9 give dv 0.8 and store 0.14 and 0.86.
    project_->SetCrop(top + 0.05 * dv, bottom - 0.05 * dv, left + 0.05 * dh, right - 0.05 * dh);
  }
  ReportProgress(StatusText(), 100);
}

// ---- two shots ----

TwoFEStitchingThread::TwoFEStitchingThread(TwoFEStitchingProject* project, int steps)
    : StitchingThread(steps), project_(project) {}

// Stages chain through the project. Matching runs only without control points, and the search from
// control points runs only while orientations are missing. The create step is checked last, so
// detection stages run even without it.
void TwoFEStitchingThread::RunStages() {
  if (!Terminated() && !project_->HasCircle()) DetectCircle();
  if (Terminated() || !project_->HasCircle()) return;
  if (!project_->HasControlPoints()) MatchAndSearch();
  if (Terminated()) return;
  if (project_->HasControlPoints() && !project_->HasAllImageParameters()) SearchFromControlPoints();
  if (Terminated()) return;
  if (ParametersComplete(project_) && (GetSteps() & StitchStepCreate)) {
    CreatePanorama();
    if (!Terminated() && result_) DeliverResult(project_);
  }
}

void TwoFEStitchingThread::DetectCircle() {
  double cx = 0, cy = 0, r = 0;
  if (DetectCircleOnFirstPicture(project_, false, &cx, &cy, &r)) project_->SetCircle(cx, cy, r);
}

// Tries rolls of -5 to +5 degrees in 0.5 steps (k = 0 gives -5, k = 20 gives +5). Each roll gets a
// twenty-first of the progress: a quarter per shot unwrap, three quarters after matching, and all
// of it at the end.
void TwoFEStitchingThread::MatchAndSearch() {
  BeginStage(kMsgDetectingParameters);
  const FisheyeCircle c = CircleOf(project_);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  // With a single shot, crops[1] stays empty, matching is skipped and count stays 0.
  const int shots = std::min(project_->GetShotCount(), 2);

  // Scores are costs per pair; any real score beats this start value.
  double best = 1000000000.0;
  int x1[kMatchCapacity], x2[kMatchCapacity], y1[kMatchCapacity], y2[kMatchCapacity];
  for (int k = 0; k <= 20 && !Terminated(); ++k) {
    const double roll = -5 + 0.5 * k;
    const Orientation orientations[2] = {{0, 0, 0}, {0, 0, roll}};

    int Wp = 0, Hp = 0;
    lib_.unwrapFE(nullptr, c.x, c.y, c.r, W, H, kMatchFov, 0, 0, 0, nullptr, &Wp, &Hp, nullptr, 0, nullptr, nullptr,
                  nullptr);
    const MatchCrop crop = FitMatchCrop(kMatchBox, Wp, Hp);
    // From here Wp and Hp carry the shrunk unwrap size into the unwraps below.
    Wp = crop.panoW;
    Hp = crop.panoH;

    Bytes crops[2];
    {
      Bytes work = NewBytes(4LL * Wp * Hp);
      Bytes shotBuffer;
      for (int i = 0; i < shots && !Terminated(); ++i) {
        const unsigned char* shot = FetchPicture(project_, i, shotBuffer);
        const Orientation& o = orientations[i];
        lib_.unwrapFE(shot, c.x, c.y, c.r, W, H, kMatchFov, o.yaw, o.pitch, o.roll, work.get(), &Wp, &Hp, nullptr, 1,
                      nullptr, nullptr, nullptr);
        crops[i].reset(CutMatchCrop(work.get(), crop));
        ReportProgress(StatusText(), (100 * k + 25 * (i + 1)) / 21);
      }
    }

    int count = 0;
    if (!Terminated() && crops[0] && crops[1]) {
      lib_.matches(crops[0].get(), crops[1].get(), crop.cropW, crop.cropH, 1, x1, x2, y1, y2, &count);
      // Clamped because each coordinate array holds only kMatchCapacity entries.
      count = std::clamp(count, 0, kMatchCapacity);
      ReportProgress(StatusText(), (100 * k + 75) / 21);
    }
    crops[0].reset();
    crops[1].reset();

    // Pairs in degrees from the crop's centre, both axes scaled by its width;
    // those right of the first shot's axis form one overlap, the rest the other.
    MatchPointList right1, right2, left1, left2;
    for (int j = 0; j < count; ++j) {
      const MatchPoint p = CropPixelToDegrees(x1[j], y1[j], crop);
      const MatchPoint q = CropPixelToDegrees(x2[j], y2[j], crop);
      if (p.x > 0) {
        right1.push_back(p);
        right2.push_back(q);
      } else {
        left1.push_back(q);
        left2.push_back(p);
      }
    }
    // Converts a list from crop degrees to pixels of the shot unwrapped with orientation o, in
    // place. The first shot's halves (right1, left2) use orientation 0, and the second shot's
    // halves (right2, left1) use orientation 1.
    auto toShot = [&](MatchPointList& list, const Orientation& o) {
      const int n = static_cast<int>(list.size());
      lib_.panoToPhotoPoints(c.x, c.y, c.r, W, H, kMatchFov, o.yaw, o.pitch, o.roll, Coordinates(list), n,
                             Coordinates(list), n);
    };
    toShot(right1, orientations[0]);
    toShot(left2, orientations[0]);
    toShot(right2, orientations[1]);
    toShot(left1, orientations[1]);

    const int nR = static_cast<int>(right1.size()), nL = static_cast<int>(left1.size());
    // Needs more than two pairs in each overlap before searching.
    if (nR > 2 && nL > 2 && !Terminated()) {
      double fov = 0;
      Orientation found{0, 0, 0};
      // Dividing by count compares rolls per matched pair rather than by their total.
      const double score =
          lib_.getBestParameters2FE(c.x, c.y, c.r, W, H, Coordinates(right1), nR, Coordinates(right2), nR,
                                    Coordinates(left1), nL, Coordinates(left2), nL, project_->GetForceLens(),
                                    project_->GetLensValue(), project_->GetFindPitch(), project_->GetFindRoll(), &fov,
                                    &found, nullptr, nullptr, nullptr) /
          count;
      // Only an improving roll overwrites the project, so the stored control points and parameters
      // always belong to the same roll.
      if (score < best) {
        best = score;
        project_->SetControlPoints(right1.data(), nR, right2.data(), nR, left1.data(), nL, left2.data(), nL);
        project_->SetImageParameters(0, 0, 0, 0);
        project_->SetImageParameters(1, found.yaw, found.pitch, found.roll);
        project_->SetFisheyeFOV(fov);
      }
    }
    ReportProgress(StatusText(), (100 * k + 100) / 21);
  }
  ReportProgress(StatusText(), 100);
}

// Searches again from stored control points, in the order right1, right2, left1, left2 that
// MatchAndSearch stores them in. A cancel stores nothing.
void TwoFEStitchingThread::SearchFromControlPoints() {
  BeginStage(kMsgDetectingParameters);
  SetStageRange(0, 100);
  MatchPointList lists[4];
  project_->GetControlPoints(&lists[0], &lists[1], &lists[2], &lists[3]);
  const FisheyeCircle c = CircleOf(project_);
  auto n = [&](int i) { return static_cast<int>(lists[i].size()); };
  double fov = 0;
  Orientation found{0, 0, 0};
  lib_.getBestParameters2FE(c.x, c.y, c.r, project_->GetWidth(), project_->GetHeight(), Coordinates(lists[0]), n(0),
                            Coordinates(lists[1]), n(1), Coordinates(lists[2]), n(2), Coordinates(lists[3]), n(3),
                            project_->GetForceLens(), project_->GetLensValue(), project_->GetFindPitch(),
                            project_->GetFindRoll(), &fov, &found, &ProgressRelay, this, CancelFlag());
  if (Terminated()) return;
  project_->SetImageParameters(0, 0, 0, 0);
  project_->SetImageParameters(1, found.yaw, found.pitch, found.roll);
  project_->SetFisheyeFOV(fov);
}

void TwoFEStitchingThread::CreatePanorama() {
  BeginStage(kMsgCreatingPanorama);
  const FisheyeCircle c = CircleOf(project_);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  double fov = 0;
  project_->GetFisheyeFOV(&fov);
  Orientation o[2];
  project_->GetImageParameters(0, &o[0]);
  project_->GetImageParameters(1, &o[1]);

  int Wp = 0, Hp = 0;
  lib_.unwrapFE(nullptr, c.x, c.y, c.r, W, H, fov, 0, 0, 0, nullptr, &Wp, &Hp, nullptr, 0, nullptr, nullptr, nullptr);
  const std::size_t pixels = static_cast<std::size_t>(Wp) * static_cast<std::size_t>(Hp);

  const bool colourCorrection = project_->GetAutoColorCorrection();
  Bytes layers[2];
  {
    // Without colour correction the unwraps take 0 to 50, half per shot; with it they take 0 to
    // 10, seam correction 10 to 80, and blending the rest up to 100.
    const int start = 0, end = colourCorrection ? 10 : 50;
    Bytes shotBuffer;
    for (int i = 0; i < 2 && !Terminated(); ++i) {
      SetStageRange(start + (end - start) * i / 2, start + (end - start) * (i + 1) / 2);
      layers[i] = NewBytes(4LL * Wp * Hp);
      const unsigned char* shot = FetchPicture(project_, i, shotBuffer);
      lib_.unwrapFE(shot, c.x, c.y, c.r, W, H, fov, o[i].yaw, o[i].pitch, o[i].roll, layers[i].get(), &Wp, &Hp, nullptr,
                    1, &ProgressRelay, this, CancelFlag());
    }
  }
  if (colourCorrection && !Terminated()) {
    SetStageRange(10, 80);
    RefreshSeamCancel();
    lib_.seamCorrection(layers[0].get(), layers[1].get(), Wp, Hp, &SeamCorrectionStepRelay, this, SeamCancelValue());
  }
  if (Terminated()) return;

  AllocateResult(Wp, Hp);
  EnsureRoomFor(static_cast<long long>(pixels));
  // A zero weight means no shot has written that pixel yet. Otherwise it holds the first writer's
  // alpha, and the auto crop reads it afterwards.
  std::vector<unsigned char> weights(pixels, 0);
  // Columns that one shot's field of view spans.
  const int cw = static_cast<int>(Wp * fov / 360);
  const int start = colourCorrection ? 80 : 50, end = 100;
  SetStageRange(start, end);

  double yaw[2] = {o[0].yaw, o[1].yaw};
  for (int i = 0; i < 2 && !Terminated(); ++i) {
    const int a = start + (end - start) * i / 2;
    const int b = start + (end - start) * (i + 1) / 2;

    // First column of the shot's run, wrapped into 0..Wp-1. For example, with Wp 3600, fov 190 and
    // yaw 180, c0 is 2650, and the run of 1900 columns wraps past 3599 to column 949.
    int c0 = static_cast<int>((yaw[i] + 180 - fov / 2) * Wp / 360);
    while (c0 < 0) c0 += Wp;
    while (c0 >= Wp) c0 -= Wp;

    // Ramps as column offsets within the shot's run of cw columns: 3° wide
    // in the middle of each overlap, or the whole overlap when it is narrower.
    int L0 = 0, L1 = 0, R0 = cw, R1 = cw;
    if (i > 0) {
      while (yaw[i] < yaw[i - 1]) yaw[i] += 360;
      const int ov = static_cast<int>((yaw[i - 1] + fov / 2) - (yaw[i] - fov / 2));
      if (ov > kFeatherDegrees) {
        // For example, with yaws 0 and 180, fov 190 and Wp 3600, ov is 10, so L0 = 35 and L1 = 65.
        // The first shot's colour fades out across columns 35 to 65 of the second shot's run.
        L0 = static_cast<int>((ov - kFeatherDegrees) * 0.5 * Wp / 360);
        L1 = static_cast<int>(((ov - kFeatherDegrees) * 0.5 + kFeatherDegrees) * Wp / 360);
      } else {
        L0 = 0;
        L1 = ov * Wp / 360;
      }
    }
    if (i == 1) {
      double yaw0 = yaw[0];
      while (yaw0 < yaw[i]) yaw0 += 360;
      // The overlap of the second shot's right edge with the first shot, taken one turn later. In
      // the example above this gives R0 = 1835 and R1 = 1865.
      const int ov = static_cast<int>((yaw[i] + fov / 2) - (yaw0 - fov / 2));
      if (ov > kFeatherDegrees) {
        R0 = static_cast<int>(cw - ((ov - kFeatherDegrees) * 0.5 + kFeatherDegrees) * Wp / 360);
        R1 = static_cast<int>(cw - (ov - kFeatherDegrees) * 0.5 * Wp / 360);
      } else {
        R0 = cw - ov * Wp / 360;
        R1 = cw;
      }
    }

    const unsigned char* layer = layers[i].get();
    for (int y = 0; y < Hp && !Terminated(); ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * Wp;
      int column = c0;
      for (int x = 0; x < cw; ++x, ++column) {
        if (column >= Wp) column -= Wp;
        const unsigned char* src = layer + (row + column) * 4;
        // Byte 0 of a layer pixel is its alpha and bytes 1 to 3 its colour. Pixels with alpha 0
        // are left alone.
        if (src[0] == 0) continue;
        unsigned char* dst = result_.Data() + (row + column) * 3;
        unsigned char& weight = weights[row + column];
        // An unwritten pixel takes the layer's colour whole, whatever the ramps say.
        if (weight == 0) {
          weight = src[0];
          dst[0] = src[1];
          dst[1] = src[2];
          dst[2] = src[3];
          continue;
        }
        int oldWeight;
        // Before the left ramp and after the right ramp the existing colour is kept. Between the
        // ramps the new layer replaces it.
        if (x < L0) {
          continue;
        } else if (x < L1) {
          oldWeight = 1024 - ((x - L0) * 1024) / (L1 - L0);
        } else if (x < R0) {
          oldWeight = 0;
        } else if (x < R1) {
          oldWeight = ((x - R0) * 1024) / (R1 - R0);
        } else {
          continue;
        }
        const int newWeight = 1024 - oldWeight;
        // Weights are out of 1024, so the shift divides by 1024. An old weight of 512 averages the
        // two colours.
        for (int ch = 0; ch < 3; ++ch)
          dst[ch] = static_cast<unsigned char>((dst[ch] * oldWeight + src[ch + 1] * newWeight) >> 10);
      }
      ReportProgress(StatusText(), a + (y + 1) * (b - a) / Hp);
    }
    layers[i].reset();
  }
  layers[0].reset();
  layers[1].reset();

  if (!project_->HasCrop() && !Terminated()) {
    double top, bottom, left, right;
    FindAutoCrop(project_->IsFull360(), weights.data(), Wp, Hp, &top, &bottom, &left, &right);
    // Unlike the one-shot crop there is no 5% inset; only the snap to the poles applies.
    SnapCropToPoles(&top, &bottom);
    project_->SetCrop(top, bottom, left, right);
  }
  ReportProgress(StatusText(), 100);
  // The two-shot result is always stored as a full 360 by 180 degree panorama.
  resultHFOV_ = 360;
  resultVFOV_ = 180;
  resultPitch_ = 0;
}

}  // namespace ryn::stitcher
