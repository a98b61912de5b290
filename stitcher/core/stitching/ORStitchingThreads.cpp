#include "core/stitching/ORStitchingThreads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "core/stitching/PanoramaBand.h"
#include "core/stitching/RowLoop.h"
#include "core/stitching/StitchingBuffers.h"
#include "imagefiles/ImageProcessing.h"
#include "processors.h"

namespace ryn::stitcher {

using namespace ryn::imagefiles;

using namespace stitching;

namespace {

constexpr int kMsgDetectingLens = 50505;
constexpr int kMsgDetectingMatches = 50513;
constexpr int kMsgDetectingParameters = 50514;
constexpr int kMsgCreatingPanorama = 50508;

constexpr int kMatchCapacity = 100;
constexpr int kPairsKept = 6;
// Where the parameter search's percentages end when fine tuning follows.
constexpr int kSearchEndBeforeTuning = 25;

int OverlapCount(const ORStitchingProject* project) {
  const int n = project->GetImageCount();
  return project->IsFull360() ? n : n - 1;
}

// Match lists, two per overlap, as records for the row searches; the lists
// must outlive the records.
std::vector<RynPicturePairPoints> RecordsOf(std::vector<MatchPointList>& lists) {
  std::vector<RynPicturePairPoints> records(lists.size() / 2);
  for (std::size_t i = 0; i < records.size(); ++i)
    records[i] = {Coordinates(lists[2 * i]), static_cast<int>(lists[2 * i].size()), Coordinates(lists[2 * i + 1]),
                  static_cast<int>(lists[2 * i + 1].size())};
  return records;
}

// The overlaps' match lists as records for the row searches; the lists
// stay alive in `lists`.
std::vector<RynPicturePairPoints> PairRecords(const ORStitchingProject* project, std::vector<MatchPointList>& lists) {
  const int m = OverlapCount(project);
  lists.assign(2 * std::max(m, 0), MatchPointList());
  for (int i = 0; i < m; ++i) project->GetMatches(i, &lists[2 * i], &lists[2 * i + 1]);
  return RecordsOf(lists);
}

// Whether a row's closing yaw is one its search can give for a sound full
// turn. The closing yaw adds up the row's n yaw steps, each found among
// candidates `yawStep` degrees apart: rounding to the nearest candidate
// costs at most half a step per pair, and a field of view one step of the
// lens grid (0.25 degrees) off rescales a pair's step by less than one more
// candidate step; two steps per pair bound both. A row that closes further
// away has been placed with the wrong lens or the wrong pitch. Partial rows
// have no turn to close.
bool ClosesTurn(const ORStitchingProject* project, double closingYaw, double yawStep) {
  if (!project->IsFull360()) return true;
  const double tolerance = 2.0 * project->GetImageCount() * yawStep;
  return std::abs(closingYaw - 360.0) <= tolerance;
}

// How far the focal length marked on a lens may be from its real one, as a
// fraction of the real one.
constexpr double kMarkedFocalTolerance = 0.05;

// How far the lens detection may be from the lens a row was shot with, as a
// fraction of the detected focal length: on pictures of field and sky the
// scan lands up to 8 % away from the lens whose turn the row's matches
// close. A lens further away than this has matched the pictures with strips
// cut for another lens, and the turn of such matches tells no lens.
constexpr double kDetectedFocalTolerance = 0.10;

// The fields of view the parameter search tries, in degrees.
constexpr double kSearchedLensRange[2] = {25, 110};

// How often a full row is placed again with the lens its last chain asks
// for.
constexpr int kTurnClosingSearches = 3;
// How often a row is searched again from where its pictures meet.
constexpr int kPictureSearches = 3;
// How close to a whole turn a row placed where its pictures meet comes with
// the right lens, in degrees: two of the search's yaw steps.
constexpr double kPictureClosing = 1;

// A full row whose chain closes its turn at `closingYaw` with the lens
// `lens`, placed again with the lens that would close it at 360. Each pair's
// yaw step is the angle between its points in the two pictures, which grows
// with the lens they are read with, so the turn grows in proportion: where
// a few pairs cannot tell one lens from another (three or four points a
// step, all near the pictures' edges), the turn still can. `search` places
// the row with a forced lens and updates both values. Returns whether the
// turn closes; the lens stays within `lowest` to `highest`.
bool PlaceWithTurnClosingLens(const ORStitchingProject* project, double yawStep, double lowest, double highest,
                              double& lens, double& closingYaw, const std::function<void(double)>& search,
                              const std::function<bool()>& terminated) {
  for (int attempt = 0; attempt < kTurnClosingSearches; ++attempt) {
    if (terminated() || closingYaw <= 0) return false;
    const double turnLens = std::clamp(lens * 360.0 / closingYaw, lowest, highest);
    if (turnLens == lens) return false;
    search(turnLens);
    if (!terminated() && ClosesTurn(project, closingYaw, yawStep)) return true;
  }
  return false;
}

std::vector<Orientation> ProjectOrientations(const ORStitchingProject* project, int n) {
  std::vector<Orientation> o(n + 1, Orientation{0, 0, 0});
  for (int i = 0; i < n; ++i) project->GetImageParameters(i, &o[i]);
  return o;
}

}  // namespace

// ---- what both rows share ----

void RowStitchingThread::TuningWalk(std::vector<Orientation>& o, const TuneStep& tune) {
  const int n = row_->GetImageCount();
  const bool full = row_->IsFull360();
  Bytes prev = NewPicture(row_, 0);
  Bytes cur = NewPicture(row_, 1 % n);
  for (int k = 0; k <= n - 2; ++k) {
    Orientation local[3] = {o[k], o[k + 1], o[k + 2]};
    Bytes next;
    if (full || k != n - 2) next = NewPicture(row_, (k + 2) % n);
    SetStageRange(25 + 75 * k / (n - 1), 25 + (75 * k + 75) / (n - 1));
    tune(k, prev.get(), cur.get(), next.get(), local);
    prev = std::move(cur);
    cur = std::move(next);
  }
}

namespace {
struct FreeBytes {
  void operator()(unsigned char* p) const { std::free(p); }
};
}  // namespace

void RowStitchingThread::CreateRowPanorama(const RowLens& lens) {
  BeginStage(kMsgCreatingPanorama);
  const int n = row_->GetImageCount();
  const bool full = row_->IsFull360();
  const double fov = lens.fov;
  double closingYaw = 0;
  row_->GetLoopClosingYaw(&closingYaw);
  std::vector<Orientation> o = ProjectOrientations(row_, n);
  if (full) o[n] = Orientation{closingYaw, o[0].pitch, o[0].roll};
  const int layers = full ? n + 1 : n;

  // The band of rows any picture reaches, in hundredths, with a margin.
  int y0 = 100, y1 = 0;
  for (int i = 0; i < n; ++i) {
    int first = 0, last = 0;
    lens.rowRange(o[i], &first, &last);
    y0 = std::min(y0, first);
    y1 = std::max(y1, last);
  }
  y0 = std::max(y0 - 2, 0);
  y1 = y1 + 2;
  if (lens.rectilinear) {
    if (y1 >= 100) y1 = 99;
  } else {
    y1 = std::min(y1, 100);
  }

  int Wp = 0, Hp = 0;
  lens.size(&Wp, &Hp);
  const int width = static_cast<int>((closingYaw + fov) * Wp / 360);
  const int row0 = y0 * Hp / 100, row1 = y1 * Hp / 100;
  const int rows = row1 - row0;
  AllocateResult(width, rows);
  // Cleared as fresh pages from the system are, without a pass of its own.
  // Like the result, it is written a picture's columns at a time: small
  // pages keep the columns no picture has reached yet out of memory.
  const std::size_t weightBytes = static_cast<std::size_t>(width) * rows;
  std::unique_ptr<unsigned char[], FreeBytes> weights(
      static_cast<unsigned char*>(std::calloc(weightBytes ? weightBytes : 1, 1)));
  if (!weights) throw std::bad_alloc();

  Bytes picture;
  for (int i = 0; i < layers && !Terminated(); ++i) {
    FetchPicture(row_, i % n, picture);
    row_->ReleasePixels();
    SetStageRange(static_cast<int>((i + 0.05) * 100 / layers), (i + 1) * 100 / layers);
    ReportProgress(StatusText(), StageStart());
    lens.blend(picture.get(), o[i], result_.Data(), weights.get(), width, Hp, row0, row1);
    ReportProgress(StatusText(), StageEnd());
  }
  picture.reset();
  if (Terminated()) return;

  // The columns of the row: one turn for a full row, the covered ones of a
  // partial row.
  int x0 = 0, cutWidth = 0;
  double hfov = 360;
  if (full) {
    cutWidth = static_cast<int>(width * closingYaw / (closingYaw + fov) + 0.5);
    x0 = static_cast<int>(width * fov * 0.5 / (closingYaw + fov) + 0.5);
  } else {
    int first = width, last = -1;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x)
        if (weights[static_cast<std::size_t>(y) * width + x]) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    if (last < 0) first = last = 0;
    x0 = first;
    cutWidth = last - first + 1;
    hfov = std::min(closingYaw + fov, 360.0);
  }
  cutWidth = std::clamp(cutWidth, 1, width - std::clamp(x0, 0, width - 1));
  x0 = std::clamp(x0, 0, width - 1);

  // The rows: the covered band, no higher than half the width (a band
  // reaching past the poles is cut evenly at both ends).
  const std::unique_ptr<unsigned char[]> cutWeights(CutWindow(weights.get(), width, 1, x0, cutWidth, 0, rows));
  weights.reset();
  RowBand band = FindCoveredBand(cutWeights.get(), cutWidth, rows);
  int height = band.bottom - band.top;
  if (!lens.rectilinear && height > cutWidth * 0.5) {
    band.top += static_cast<int>((height - cutWidth * 0.5) * 0.5);
    height = static_cast<int>(cutWidth * 0.5);
    band.bottom = band.top + height;
  }
  double vfov = height * hfov / cutWidth;
  if (lens.rectilinear && vfov > 180) {
    const int keep = static_cast<int>(cutWidth * 180 / hfov);
    band.top += (height - keep) / 2;
    height = keep;
    band.bottom = band.top + height;
    vfov = 180;
  }
  if (height <= 0) throw std::runtime_error("the pictures cover no rows");
  double pitch = BandPitch(band.top + row0, band.bottom + row0, Hp, height, vfov);
  if (lens.rectilinear) {
    if (pitch + vfov / 2 > 90)
      pitch = 90 - vfov / 2;
    else if (pitch - vfov / 2 < -90)
      pitch = -90 + vfov / 2;
  }

  // The result is cut in place: every row moves to where no later row is
  // read from, and a second buffer of the result's size would set the run's
  // peak of memory.
  unsigned char* cut = result_.Data();
  for (int y = band.top; y < band.bottom; ++y)
    std::memmove(cut + static_cast<std::size_t>(y - band.top) * cutWidth * 3,
                 cut + (static_cast<std::size_t>(y) * width + x0) * 3, static_cast<std::size_t>(cutWidth) * 3);
  result_.ShrinkTo(cutWidth, height);
  resultHFOV_ = hfov;
  resultVFOV_ = vfov;
  resultPitch_ = pitch;

  if (!row_->HasCrop()) {
    double top, bottom, left, right;
    FindAutoCrop(row_->IsFull360(), cutWeights.get() + static_cast<std::size_t>(band.top) * cutWidth, cutWidth, height,
                 &top, &bottom, &left, &right);
    row_->SetCrop(top, bottom, left, right);
  }
  ReportProgress(StatusText(), 100);
}

// ---- fisheye row ----

SigmaORStitchingThread::SigmaORStitchingThread(SigmaORStitchingProject* project, int steps)
    : RowStitchingThread(project, steps), project_(project) {}

void SigmaORStitchingThread::RunStages() {
  if (!Terminated() && !project_->HasCircle()) DetectCircle();
  if (Terminated() || !project_->HasCircle()) return;
  if (!project_->HasAllMatches()) {
    FindMatches();
    if (!project_->HasEnoughMatches()) return;
  }
  if (Terminated()) return;
  if (project_->HasAllMatches() && !project_->HasAllImageParameters()) FindParameters();
  if (Terminated()) return;
  if (project_->HasAllImageParameters() && project_->HasLensHFOV() && (GetSteps() & StitchStepCreate)) {
    CreatePanorama();
    if (!Terminated() && result_) DeliverResult(project_);
  }
}

void SigmaORStitchingThread::DetectCircle() {
  double cx = 0, cy = 0, r = 0;
  if (DetectCircleOnFirstPicture(project_, true, &cx, &cy, &r)) project_->SetCircle(cx, cy, r);
}

SigmaORStitchingThread::MatchWindow SigmaORStitchingThread::GetMatchWindow(const unsigned char* firstPicture) {
  MatchWindow window;
  double cx, cy, r;
  project_->GetCircle(&cx, &cy, &r);
  window.fov = lib_.getHFOVPointsSigma();
  window.panoW = static_cast<int>(lib_.getResolutionPointsSigma() * 360 / window.fov);
  window.panoH = static_cast<int>(window.panoW * 0.5);
  const int Wp = window.panoW, Hp = window.panoH;
  {
    Bytes pano = NewBytes(3LL * Wp * Hp);
    Bytes mask = NewBytes(1LL * Wp * Hp);
    int w = Wp, h = Hp;
    lib_.unwrapFE(firstPicture, cx, cy, r, project_->GetWidth(), project_->GetHeight(), window.fov, 0, 0, 0, pano.get(),
                  &w, &h, mask.get(), 0, nullptr, nullptr, nullptr);
    pano.reset();
    if (lib_.getNoBlackPointsSigma()) {
      double top, bottom, left, right;
      FindAutoCrop(false, mask.get(), Wp, Hp, &top, &bottom, &left, &right);
      window.y0 = static_cast<int>((Hp - 1) * top);
      window.y1 = static_cast<int>((Hp - 1) * bottom);
      window.x0 = static_cast<int>((Wp - 1) * left);
      window.x1 = static_cast<int>((Wp - 1) * right);
    } else {
      int first = -1, last = -1;
      for (int i = 0; i < Wp * Hp; ++i)
        if (mask[i]) {
          if (first < 0) first = i;
          last = i;
        }
      if (first < 0) first = last = 0;
      window.y0 = first / Wp;
      window.y1 = last / Wp + 1;
      int left = Wp, right = -1;
      for (int y = window.y0; y < window.y1; ++y)
        for (int x = 0; x < Wp; ++x)
          if (mask[static_cast<std::size_t>(y) * Wp + x]) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
      window.x0 = right < 0 ? 0 : left;
      window.x1 = right + 1;
    }
  }
  // The window's last row and column are included: keep them inside.
  window.x1 = std::clamp(window.x1, window.x0, Wp - 1);
  window.y1 = std::clamp(window.y1, window.y0, Hp - 1);
  return window;
}

void SigmaORStitchingThread::UnwrapMatchWindow(const unsigned char* picture, const Orientation& o,
                                               const MatchWindow& window, unsigned char* out) {
  double cx, cy, r;
  project_->GetCircle(&cx, &cy, &r);
  int Wp = window.panoW, Hp = window.panoH;
  Bytes pano = NewBytes(4LL * Wp * Hp);
  lib_.unwrapFE(picture, cx, cy, r, project_->GetWidth(), project_->GetHeight(), window.fov, o.yaw, o.pitch, o.roll,
                pano.get(), &Wp, &Hp, nullptr, 1, nullptr, nullptr, nullptr);
  const std::size_t rowBytes = static_cast<std::size_t>(window.Width()) * 4;
  for (int y = window.y0; y <= window.y1; ++y)
    std::memcpy(out + (y - window.y0) * rowBytes, pano.get() + (static_cast<std::size_t>(y) * Wp + window.x0) * 4,
                rowBytes);
}

MatchPointList SigmaORStitchingThread::MatchesToPhotoPoints(const int* xs, const int* ys, int count,
                                                            const MatchWindow& window, const Orientation& o) {
  MatchPointList points(count);
  const double Wp = window.panoW, Hp = window.panoH;
  for (int j = 0; j < count; ++j)
    points[j] = {(xs[j] + window.x0 - Wp * 0.5) * 360 / Wp, (Hp * 0.5 - (ys[j] + window.y0)) * 180 / Hp};
  double cx, cy, r;
  project_->GetCircle(&cx, &cy, &r);
  lib_.panoToPhotoPoints(cx, cy, r, project_->GetWidth(), project_->GetHeight(), window.fov, o.yaw, o.pitch, o.roll,
                         Coordinates(points), count, Coordinates(points), count);
  return points;
}

void SigmaORStitchingThread::FindMatches() {
  BeginStage(kMsgDetectingMatches);
  const int n = project_->GetImageCount();
  const int m = OverlapCount(project_);
  const Orientation ahead{0, 0, 0};
  Bytes picture;
  FetchPicture(project_, 0, picture);
  const MatchWindow window = GetMatchWindow(picture.get());
  Bytes a = NewBytes(4LL * window.Width() * window.Height());
  Bytes b = NewBytes(4LL * window.Width() * window.Height());

  int x1[kMatchCapacity], x2[kMatchCapacity], y1[kMatchCapacity], y2[kMatchCapacity];
  bool stored = true;
  for (int i = 0; i < m && stored && !Terminated(); ++i) {
    const double t0 = static_cast<double>(i) / m, t1 = static_cast<double>(i + 1) / m;
    UnwrapMatchWindow(picture.get(), ahead, window, a.get());
    FetchPicture(project_, (i + 1) % n, picture);
    project_->ReleasePixels();
    UnwrapMatchWindow(picture.get(), ahead, window, b.get());
    ReportProgress(StatusText(), static_cast<int>((t0 + 0.4 * (t1 - t0)) * 100));

    int count = 0;
    lib_.matchesSigma(a.get(), b.get(), a.get(), b.get(), window.Width(), window.Height(), window.Width(),
                      window.Height(), 1, x1, x2, y1, y2, &count, window.fov);
    ReportProgress(StatusText(), static_cast<int>((t0 + 0.8 * (t1 - t0)) * 100));

    count = std::clamp(count, 0, kPairsKept);
    if (count > 0) {
      // The one-sense pairs: (x2, y2) lie on the left picture of the overlap.
      const MatchPointList here = MatchesToPhotoPoints(x2, y2, count, window, ahead);
      const MatchPointList next = MatchesToPhotoPoints(x1, y1, count, window, ahead);
      project_->SetMatches(i, here.data(), count, next.data(), count);
    } else {
      stored = false;
    }
    ReportProgress(StatusText(), static_cast<int>(t1 * 100));
  }
  ReportProgress(StatusText(), 100);
}

void SigmaORStitchingThread::FindParameters() {
  BeginStage(kMsgDetectingParameters);
  const int n = project_->GetImageCount();
  std::vector<MatchPointList> lists;
  std::vector<RynPicturePairPoints> records = PairRecords(project_, lists);
  double cx, cy, r;
  project_->GetCircle(&cx, &cy, &r);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  std::vector<Orientation> o(n + 1, Orientation{0, 0, 0});
  const bool tuning = project_->GetApplyFineTuning();
  SetStageRange(0, tuning ? kSearchEndBeforeTuning : 100);

  double fov = 0, closingYaw = 0;
  auto search = [&](bool forceLens, double lens) {
    lib_.getBestParametersFEOneSense(cx, cy, r, W, H, records.data(), n, project_->IsFull360(), &fov, o.data(),
                                     forceLens, lens, project_->GetFindPitch(), project_->GetFindRoll(), &closingYaw,
                                     &ProgressRelay, this, CancelFlag());
  };
  search(project_->GetForceLens(), project_->GetLensValue());
  // The fisheye row's yaw candidates lie one grid step, 0.25 degrees, apart.
  constexpr double kYawStep = 0.25;
  if (!Terminated() && !ClosesTurn(project_, closingYaw, kYawStep)) {
    // The lens is already free in this search and the pitch and the roll
    // are the user's to choose: a row the run matched itself that misses its
    // turn keeps no parameters and the user is offered control points.
    // Control points are the user's word for where the pictures meet, so
    // their row is placed with the lens its turn asks for, within the 130
    // to 190 degrees the search tries, unless the user forced one.
    if (project_->GetForceLens() || !project_->MatchesPlacedByHand()) return;
    if (!PlaceWithTurnClosingLens(
            project_, kYawStep, 130, 190, fov, closingYaw, [&](double lens) { search(true, lens); },
            [&] { return Terminated(); }))
      return;
  }
  o[n] = Orientation{closingYaw, 0, 0};

  if (tuning) {
    TuningWalk(o, [&](int k, const unsigned char* prev, const unsigned char* cur, const unsigned char* next,
                      Orientation* local) {
      // Weights lean towards the neighbour already tuned: 2/3 and 1/3
      // for the first picture tuned, 1/3 and 2/3 for the last.
      const double a0 = n < 3 ? 0.5 : static_cast<double>((n - 2) - k) / (n - 2);
      const double a = a0 + 1, b = 2 - a0;
      lib_.tuneOSFE(prev, cur, next, cx, cy, r, W, H, a / (a + b), b / (a + b), 0, fov, local, &o[k + 1], nullptr,
                    &ProgressRelay, this, CancelFlag());
    });
    closingYaw = project_->IsFull360() ? o[n].yaw : o[n - 1].yaw;
  }

  if (Terminated()) return;
  project_->SetLensHFOV(fov);
  project_->SetLoopClosingYaw(closingYaw);
  for (int i = 0; i < n; ++i) project_->SetImageParameters(i, o[i].yaw, o[i].pitch, o[i].roll);
}

void SigmaORStitchingThread::CreatePanorama() {
  double cx, cy, r, fov = 0;
  project_->GetCircle(&cx, &cy, &r);
  project_->GetLensHFOV(&fov);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  const bool colour = project_->GetAutoColorCorrection();
  RowLens lens;
  lens.rectilinear = false;
  lens.fov = fov;
  lens.rowRange = [&](const Orientation& o, int* first, int* last) {
    lib_.getUnwrapYRangeFE(cx, cy, r, W, H, fov, o.yaw, o.pitch, o.roll, first, last);
  };
  Orientation o0{0, 0, 0};
  project_->GetImageParameters(0, &o0);
  lens.size = [&](int* Wp, int* Hp) {
    lib_.unwrapFE(nullptr, cx, cy, r, W, H, fov, o0.yaw, o0.pitch, o0.roll, nullptr, Wp, Hp, nullptr, 0, nullptr,
                  nullptr, nullptr);
  };
  lens.blend = [&](const unsigned char* picture, const Orientation& o, unsigned char* result, unsigned char* weights,
                   int panoW, int panoH, int row0, int row1) {
    lib_.blendOSFE(picture, cx, cy, r, W, H, fov, o.yaw, o.pitch, o.roll, result, weights, panoW, panoH, row0, row1,
                   colour, &ProgressRelay, this, CancelFlag());
  };
  CreateRowPanorama(lens);
}

// ---- ordinary lens ----

StandardORStitchingThread::StandardORStitchingThread(StandardORStitchingProject* project, int steps)
    : RowStitchingThread(project, steps), project_(project) {}

void StandardORStitchingThread::RunStages() {
  if (Terminated()) return;
  if (!project_->HasAllMatches() && !project_->HasLensHFOV()) {
    if (project_->GetForceLens())
      project_->SetLensHFOV(project_->FocalLengthToHFOV(project_->GetLensValue()));
    else
      DetectLens();
  }
  if (Terminated()) return;
  if (!project_->HasAllMatches() && !project_->HasAllImageParameters() && project_->HasLensHFOV()) FindMatches();
  if (Terminated()) return;
  if (project_->HasAllMatches() && !project_->HasAllImageParameters()) {
    FindParameters();
    // A row left without parameters keeps nothing the run derived for it:
    // its matches were made with a lens the user may change next (a forced
    // one the run took as its lens), and a lens left in the project would
    // be taken for a detected one by the next run, which would then never
    // try what a new project with the same settings tries. The next run
    // starts afresh. Control points are the user's, and stay.
    if (!Terminated() && !project_->HasAllImageParameters() && !project_->MatchesPlacedByHand())
      project_->ClearMatches();
  }
  if (Terminated()) return;
  if (project_->HasAllImageParameters() && project_->HasLensHFOV() && (GetSteps() & StitchStepCreate)) {
    project_->ReleasePixels();
    CreatePanorama();
    if (!Terminated() && result_) DeliverResult(project_);
  }
}

void StandardORStitchingThread::ScanLensRange(int size, double from, double to, double step, double* bestFov,
                                              double* bestScore, int pf, int pt, std::vector<double>* scores) {
  const int n = project_->GetImageCount();
  const int W = project_->GetWidth(), H = project_->GetHeight();
  const bool closed = project_->IsFull360();
  std::vector<double> fovs;
  for (double hfov = from; hfov <= to; hfov += step) fovs.push_back(hfov);
  if (fovs.empty() || Terminated()) return;

  // Read where the project holds them: a copy per field of view would cost
  // more than the small unwraps they feed.
  std::vector<const unsigned char*> pictures(n);
  for (int i = 0; i < n; ++i) {
    pictures[i] = project_->ImagePixels(i);
    if (!pictures[i]) throw std::runtime_error("a picture cannot be read");
  }

  // The score of one field of view depends on nothing but the pictures, so
  // a block of them is scored at once, one per processor the run may use
  // (its helpers inherit its mask); the scores are then taken in order, as
  // one at a time would have taken them.
  const auto scoreOf = [&](double hfov, std::vector<Bytes>& strips) {
    int w = 0, h = 0;
    lib_.unwrapPhoto(nullptr, W, H, hfov, nullptr, &w, &h, nullptr, nullptr, nullptr);
    if (w > h) {
      h = size * h / w;
      w = size;
    } else {
      w = size * w / std::max(h, 1);
      h = size;
    }
    std::vector<const unsigned char*> pointers;
    for (int i = 0; i < n; ++i) {
      int sw = w, sh = h;
      lib_.unwrapPhoto(pictures[i], W, H, hfov, strips[i].get(), &sw, &sh, nullptr, nullptr, nullptr);
      pointers.push_back(strips[i].get());
    }
    double score = 0, correction = 0;
    lib_.getLensScore(pointers.data(), w, h, hfov, closed, n, &score, &correction);
    return score;
  };
  const int lanes = std::clamp(ryn::usableProcessors(), 1, static_cast<int>(fovs.size()));
  std::vector<std::vector<Bytes>> strips(lanes);
  for (std::vector<Bytes>& laneStrips : strips)
    for (int i = 0; i < n; ++i) laneStrips.push_back(NewBytes(3LL * size * size));

  double best = 0;
  std::vector<double> blockScores(lanes);
  for (std::size_t first = 0; first < fovs.size() && !Terminated(); first += lanes) {
    const int count = static_cast<int>(std::min<std::size_t>(lanes, fovs.size() - first));
    std::vector<std::exception_ptr> failed(count);
    const auto scoreAt = [&](int k) {
      try {
        blockScores[k] = scoreOf(fovs[first + k], strips[k]);
      } catch (...) {
        failed[k] = std::current_exception();
      }
    };
    std::vector<std::thread> helpers;
    int helped = 1;
    try {
      for (; helped < count; ++helped) helpers.emplace_back(scoreAt, helped);
    } catch (const std::system_error&) {
      // no more threads to be had: the rest are scored here
    }
    for (int k = helped; k < count; ++k) scoreAt(k);
    scoreAt(0);
    for (std::thread& t : helpers) t.join();
    for (const std::exception_ptr& e : failed)
      if (e) std::rethrow_exception(e);
    for (int k = 0; k < count; ++k) {
      if (k > 0 && Terminated()) return;
      const double hfov = fovs[first + k];
      const double score = blockScores[k];
      if (scores) scores->push_back(score);
      if (score > best) {
        best = score;
        *bestFov = hfov;
        *bestScore = score;
      }
      ReportProgress(StatusText(), static_cast<int>((hfov - from) * (pt - pf) / (to - from) + pf));
    }
  }
}

void StandardORStitchingThread::DetectLens() {
  BeginStage(kMsgDetectingLens);
  double from = 0, to = 0;
  project_->GetHFOVRange(&from, &to);
  // Every field of view of the coarse scan keeps its score.
  std::vector<double> kept;
  double ignoredFov = 0, ignoredScore = 0;
  ScanLensRange(60, from, to, 1, &ignoredFov, &ignoredScore, 0, 40, &kept);
  kept.resize(static_cast<std::size_t>(static_cast<int>(to - from) + 2), 0.0);
  const int count = static_cast<int>(kept.size());

  double bestScore = 0, bestFov = from + (to - from) * 0.5;
  for (int c = 0; c < 3 && !Terminated(); ++c) {
    int index = -1;
    for (int i = 0; i < count; ++i)
      if (kept[i] > 0 && (index < 0 || kept[i] > kept[index])) index = i;
    if (index < 0) continue;
    const double centre = from + index;
    double fov = centre, score = 0;
    ScanLensRange(100, centre - 8, centre + 8, 2, &fov, &score, 40 + 50 * c / 3, 40 + (50 * c + 50) / 3);
    if (score > bestScore) {
      bestScore = score;
      bestFov = fov;
    }
    for (int i = std::max(index - 8, 0); i < std::min(index + 8, count); ++i) kept[i] = 0;
  }
  if (!Terminated()) ScanLensRange(150, bestFov - 1, bestFov + 1, 1, &bestFov, &bestScore, 90, 100);
  if (!Terminated()) project_->SetLensHFOV(bestFov);
}

namespace {

// A picture as the matching library's four-byte form: 255, then the
// colour bytes in reverse order.
void FourBytes(const unsigned char* picture, const unsigned char* mask, int pixels, unsigned char* out) {
  for (int i = 0; i < pixels; ++i) {
    out[4 * i] = mask ? mask[i] : 255;
    out[4 * i + 1] = picture[3 * i + 2];
    out[4 * i + 2] = picture[3 * i + 1];
    out[4 * i + 3] = picture[3 * i];
  }
}

}  // namespace

void StandardORStitchingThread::FindMatches() {
  BeginStage(kMsgDetectingMatches);
  const int n = project_->GetImageCount();
  const int W = project_->GetWidth(), H = project_->GetHeight();
  double hfov = 0;
  project_->GetLensHFOV(&hfov);
  const int m = OverlapCount(project_);

  int mw = 0, mh = 0, uw = 0, uh = 0, aw = 0, ah = 0;
  FitSizeInside(500, 500, W, H, mw, mh);
  lib_.unwrapPhoto(nullptr, W, H, hfov, nullptr, &uw, &uh, nullptr, nullptr, nullptr);
  FitSizeInside(250, 250, uw, uh, aw, ah);

  Bytes stripMask = NewBytes(1LL * aw * ah);
  lib_.getUnwrapMask(W, H, hfov, aw, ah, stripMask.get());
  Bytes strip = NewBytes(3LL * aw * ah);
  Bytes m1 = NewBytes(4LL * mw * mh), m2 = NewBytes(4LL * mw * mh);
  Bytes a1 = NewBytes(4LL * aw * ah), a2 = NewBytes(4LL * aw * ah);
  Bytes picture;
  // The matching picture and the aligner strip of the picture in `picture`.
  auto prepare = [&](double i, bool report) {
    std::unique_ptr<unsigned char[]> small(ResizeRGBBicubic(picture.get(), W, H, mw, mh));
    if (!small) throw std::runtime_error("a picture cannot be resized");
    FourBytes(small.get(), nullptr, mw * mh, m2.get());
    if (report) ReportProgress(StatusText(), static_cast<int>((i + 0.4) * 100 / m));
    int sw = aw, sh = ah;
    lib_.unwrapPhoto(picture.get(), W, H, hfov, strip.get(), &sw, &sh, nullptr, nullptr, nullptr);
    if (report) ReportProgress(StatusText(), static_cast<int>((i + 0.5) * 100 / m));
    FourBytes(strip.get(), stripMask.get(), aw * ah, a2.get());
    if (report) ReportProgress(StatusText(), static_cast<int>((i + 0.6) * 100 / m));
  };
  FetchPicture(project_, 0, picture);
  prepare(0, false);

  std::vector<MatchPointList> here(m), next(m);
  int x1[kMatchCapacity], x2[kMatchCapacity], y1[kMatchCapacity], y2[kMatchCapacity];
  int matched = 0;
  for (int i = 0; i < m && !Terminated(); ++i) {
    std::memcpy(m1.get(), m2.get(), 4ULL * mw * mh);
    std::memcpy(a1.get(), a2.get(), 4ULL * aw * ah);
    ReportProgress(StatusText(), static_cast<int>((i + 0.1) * 100 / m));
    FetchPicture(project_, (i + 1) % n, picture);
    ReportProgress(StatusText(), static_cast<int>((i + 0.2) * 100 / m));
    prepare(i, true);
    ReportProgress(StatusText(), static_cast<int>((i + 0.7) * 100 / m));
    int count = 0;
    lib_.matchesOneRow(m1.get(), m2.get(), a1.get(), a2.get(), mw, mh, aw, ah, 1, x1, x2, y1, y2, &count, hfov);
    ReportProgress(StatusText(), (100 * i + 100) / m);
    count = std::clamp(count, 0, kMatchCapacity);
    for (int j = 0; j < count; ++j) {
      here[i].push_back({static_cast<double>(x2[j] * W / mw), static_cast<double>(y2[j] * W / mw)});
      next[i].push_back({static_cast<double>(x1[j] * W / mw), static_cast<double>(y1[j] * W / mw)});
    }
    ++matched;
  }
  if (matched < m) return;
  int c = kPairsKept;
  for (int i = 0; i < m; ++i) c = std::min(c, static_cast<int>(here[i].size()));
  for (int i = 0; i < m; ++i) project_->SetMatches(i, here[i].data(), c, next[i].data(), c);
}

bool StandardORStitchingThread::PlaceRow(const std::vector<RynPicturePairPoints>& records, bool findPitch,
                                         Placement& placed, bool fromPictures) {
  const int n = project_->GetImageCount();
  const int W = project_->GetWidth(), H = project_->GetHeight();
  std::vector<Orientation>& o = placed.o;
  o.assign(n + 1, Orientation{0, 0, 0});
  double& hfov = placed.hfov;
  double& closingYaw = placed.closingYaw;
  const bool tuning = !fromPictures && project_->GetApplyFineTuning();
  SetStageRange(0, tuning ? kSearchEndBeforeTuning : 100);

  auto search = [&](bool forceLens, double lens) {
    lib_.getBestParametersOR(W, H, records.data(), n, project_->IsFull360(), &hfov, o.data(), forceLens, lens,
                             findPitch, project_->GetFindRoll(), &closingYaw, &ProgressRelay, this, CancelFlag());
  };
  const double projectLens = project_->FocalLengthToHFOV(project_->GetLensValue());
  search(project_->GetForceLens(), projectLens);
  // The search steps each picture's yaw by two grid steps of 0.25 degrees.
  constexpr double kYawStep = 0.5;
  // The lenses a turn may ask for: within the tolerance of a forced lens's
  // marking or of the lens the matches were made with, or, for control
  // points, within the search's own range.
  double detected = 0;
  const bool measured = !project_->GetForceLens() && project_->GetLensHFOV(&detected);
  double lowest = kSearchedLensRange[0], highest = kSearchedLensRange[1];
  if (project_->GetForceLens()) {
    const double marked = project_->GetLensValue();
    lowest = project_->FocalLengthToHFOV(marked * (1 + kMarkedFocalTolerance));
    highest = project_->FocalLengthToHFOV(marked * (1 - kMarkedFocalTolerance));
  } else if (measured && !project_->MatchesPlacedByHand()) {
    const double focal = project_->HFOVToFocalLength(detected);
    lowest = project_->FocalLengthToHFOV(focal * (1 + kDetectedFocalTolerance));
    highest = project_->FocalLengthToHFOV(focal * (1 - kDetectedFocalTolerance));
  }
  if (!Terminated() && !ClosesTurn(project_, closingYaw, kYawStep)) {
    // Judged by their best pairs alone, narrow lenses score well, and the
    // chain of a lens that is off misses the turn; with the pitch searched
    // and the roll not, a row shot a little tilted favours a lens several
    // degrees narrow. When the lens was left to the run, the one it matched
    // with was measured on whole pictures: the row is placed once more with
    // that lens. Control points come without one, and are the user's word
    // for where the pictures meet. A row that still misses is placed with
    // the lens its turn asks for: for control points within the 25 to 110
    // degrees the search tries, for matches within the tolerance of the lens
    // they were made with. The searches keep the pitch and roll searches
    // they were asked for, or the settings would make no difference to what
    // the run finds.
    if (project_->GetForceLens()) {
      // A forced focal length is the one marked on the lens, and a marking
      // may be off by up to 5 % of the real focal length: 2 % already turns
      // a row of eight 8 degrees away from its turn. The row is placed with
      // the lens its turn asks for, as long as that lens keeps within the
      // marking's tolerance; further away the user's lens is not the one
      // the pictures were taken with, and the row is not placed.
      if (!PlaceWithTurnClosingLens(
              project_, kYawStep, lowest, highest, hfov, closingYaw, [&](double lens) { search(true, lens); },
              [&] { return Terminated(); }))
        return false;
    } else {
      bool closed = false;
      if (measured) {
        search(true, detected);
        closed = !Terminated() && ClosesTurn(project_, closingYaw, kYawStep);
      }
      if (!closed) {
        closed = PlaceWithTurnClosingLens(
            project_, kYawStep, lowest, highest, hfov, closingYaw, [&](double lens) { search(true, lens); },
            [&] { return Terminated(); });
      }
      if (!closed) return false;
    }
  }
  // Matches pick the lens by their best pairs, and a lens a little off
  // still closes the turn within two yaw steps a picture. Where the
  // pictures place the pairs, their steps are right to the search's grid,
  // and the turn tells the lens better: the row is placed again with the
  // lens that closes it, as long as that comes closer.
  for (int attempt = 0; fromPictures && attempt < kTurnClosingSearches && !Terminated() &&
                        std::abs(closingYaw - 360) > kPictureClosing && closingYaw > 0;
       ++attempt) {
    const Placement before = placed;
    const double turnLens = std::clamp(hfov * 360.0 / closingYaw, lowest, highest);
    if (turnLens == hfov) break;
    search(true, turnLens);
    if (std::abs(closingYaw - 360) >= std::abs(before.closingYaw - 360)) {
      placed = before;
      break;
    }
  }
  // The tuning walk tunes the last picture against the first as the search
  // closes the turn: met again at the closing yaw, in yaw alone.
  o[n] = Orientation{closingYaw, 0, 0};

  if (tuning) {
    TuningWalk(o, [&](int k, const unsigned char* prev, const unsigned char* cur, const unsigned char* next,
                      Orientation* local) {
      double rightYaw = local[2].yaw;
      lib_.tuneOR(prev, cur, next, W, H, 0.5, 0.5, hfov, local, &o[k + 1], &rightYaw, &ProgressRelay, this,
                  CancelFlag());
      // The right neighbour's new yaw carries the rest of the row along.
      const double d = rightYaw - o[k + 2].yaw;
      for (int j = k + 3; j <= n; ++j) o[j].yaw += d;
      o[k + 2].yaw = rightYaw;
    });
    closingYaw = project_->IsFull360() ? o[n].yaw : o[n - 1].yaw;
  }
  o[n] = Orientation{closingYaw, o[0].pitch, o[0].roll};
  return !Terminated();
}

void StandardORStitchingThread::StorePlacement(const Placement& placed) {
  if (Terminated()) return;
  project_->SetLensHFOV(placed.hfov);
  project_->SetLoopClosingYaw(placed.closingYaw);
  for (int i = 0; i < project_->GetImageCount(); ++i)
    project_->SetImageParameters(i, placed.o[i].yaw, placed.o[i].pitch, placed.o[i].roll);
}

RowLoop::Closing StandardORStitchingThread::CloseWherePicturesMeet(std::vector<MatchPointList> lists,
                                                                   Placement& placed) {
  const int W = project_->GetWidth(), H = project_->GetHeight();
  const auto pictures = [&](int i) { return project_->ImagePixels(i); };
  std::vector<RynPicturePairPoints> records = RecordsOf(lists);
  bool roll = project_->GetFindRoll();
  RowLoop::Closing fit = RowLoop(W, H, placed.hfov, records, true, roll).Close(placed.o, pictures);
  for (int round = 0; round < kPictureSearches && fit.fitted && !fit.sound && !project_->MatchesPlacedByHand() &&
                      !Terminated();
       ++round) {
    // Where the pictures show every pair but one, and that one nowhere, the
    // turn tells where it lies: its step is what the others leave of 360
    // degrees, and there the pictures are looked at again.
    if (!fit.misplaced && fit.unheld.size() == 1) {
      std::vector<Orientation> closed = fit.o;
      for (std::size_t i = fit.unheld[0] + 1; i < closed.size(); ++i) closed[i].yaw += 360 - placed.closingYaw;
      fit = RowLoop(W, H, placed.hfov, records, true, roll).Close(closed, pictures);
      if (!fit.fitted) break;
      placed.o = closed;
      placed.closingYaw = 360;
    }
    if (fit.sound || !fit.misplaced) break;
    // Every pair the pictures show takes their points, also those they
    // confirm: searched again from their matches, they would be as far off
    // as before the tuning.
    std::vector<MatchPointList> seenLists = lists;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (fit.seenHere[i].empty()) continue;
      seenLists[2 * i] = fit.seenHere[i];
      seenLists[2 * i + 1] = fit.seenNext[i];
    }
    const std::vector<RynPicturePairPoints> seen = RecordsOf(seenLists);
    Placement again;
    if (!PlaceRow(seen, true, again, true)) break;
    // A row searched again is not tuned, and the tuning is what gives a
    // row its rolls when the search holds them: the fit takes its part
    // there, and fits the rolls as well.
    RowLoop::Closing fitAgain = RowLoop(W, H, again.hfov, seen, true, true).Close(again.o, pictures);
    if (!fitAgain.fitted) break;
    roll = true;
    placed = std::move(again);
    fit = std::move(fitAgain);
    lists = std::move(seenLists);
    records = RecordsOf(lists);
  }
  if (fit.fitted) placed.o = fit.o;
  return fit;
}

void StandardORStitchingThread::FindParameters() {
  BeginStage(kMsgDetectingParameters);
  std::vector<MatchPointList> lists;
  const std::vector<RynPicturePairPoints> records = PairRecords(project_, lists);
  Placement placed;
  // Rows that are not full turns have no loop to close, and a row searched
  // level has its pitches from picture 0 alone: both stay as searched.
  if (!project_->IsFull360() || !project_->GetFindPitch()) {
    if (PlaceRow(records, project_->GetFindPitch(), placed)) StorePlacement(placed);
    return;
  }

  // A full turn searched in pitch meets itself in pitch and roll too. The
  // search places each pair by its matches alone, and false matches put
  // pairs degrees off along the turn, where the tuning's yaws do not reach;
  // where the pictures show such a pair meeting elsewhere, the row is
  // searched again from where they meet. That search is not tuned: the
  // tuning compares whole grey pictures, on which sky and ground meet the
  // same at any yaw, and moved seams the pictures had just placed by
  // degrees. Where the pitch search cannot close the turn, the level
  // search's row is where the pictures are first compared.
  const bool searched = PlaceRow(records, true, placed);
  Placement level;
  bool levelTried = false, levelPlaced = false;
  if (!searched && !Terminated()) {
    levelTried = true;
    levelPlaced = PlaceRow(records, false, level);
    if (levelPlaced) placed = level;
  }
  RowLoop::Closing fit;
  if (searched || levelPlaced) {
    fit = CloseWherePicturesMeet(lists, placed);
    if (fit.fitted && fit.sound) {
      StorePlacement(placed);
      return;
    }
  }
  if (Terminated()) return;

  // Where the pictures cannot place every pair, what the same shots give
  // with the pitch left to the level search is the least the user gets: the
  // fit stays only where the pictures show every seam they do not confirm,
  // and show its seams meeting better than the level row's. A seam the
  // pictures show nowhere leaves its pictures to the pull towards level,
  // which may be where the horizon is not. A row the level search cannot
  // place keeps what the pitch search placed.
  if (!levelTried) levelPlaced = PlaceRow(records, false, level);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  const auto pictures = [&](int i) { return project_->ImagePixels(i); };
  if (levelPlaced && (!fit.fitted || !fit.unheld.empty() ||
                      RowLoop(W, H, level.hfov, records, false, false).Misfit(level.o, pictures) <
                          RowLoop(W, H, placed.hfov, records, true, false).Misfit(placed.o, pictures))) {
    StorePlacement(level);
  } else if (fit.fitted || searched) {
    StorePlacement(placed);
  }
}

void StandardORStitchingThread::CreatePanorama() {
  double hfov = 0;
  project_->GetLensHFOV(&hfov);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  const bool colour = project_->GetAutoColorCorrection();
  RowLens lens;
  lens.rectilinear = true;
  lens.fov = hfov;
  lens.rowRange = [&](const Orientation& o, int* first, int* last) {
    lib_.getUnwrapYRange(W, H, hfov, o.yaw, o.pitch, o.roll, first, last);
  };
  Orientation o0{0, 0, 0};
  project_->GetImageParameters(0, &o0);
  lens.size = [&](int* Wp, int* Hp) {
    lib_.unwrapOR(nullptr, W, H, hfov, o0.yaw, o0.pitch, o0.roll, nullptr, Wp, Hp, nullptr, 0, nullptr, nullptr,
                  nullptr);
  };
  lens.blend = [&](const unsigned char* picture, const Orientation& o, unsigned char* result, unsigned char* weights,
                   int panoW, int panoH, int row0, int row1) {
    lib_.blendOR(picture, W, H, hfov, o.yaw, o.pitch, o.roll, result, weights, panoW, panoH, row0, row1, colour,
                 &ProgressRelay, this, CancelFlag());
  };
  CreateRowPanorama(lens);
}

}  // namespace ryn::stitcher
