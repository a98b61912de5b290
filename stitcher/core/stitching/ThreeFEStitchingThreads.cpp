/*
 * Runs the stitching stages for three circular fisheye shots: circle detection, matching of
 * neighbouring shots into control points, the orientation search, and the blend into a panorama
 * one turn wide. RunStages calls the stages in that order. It skips any stage whose result the
 * project already holds, so a rerun resumes at the first missing piece. Each stage checks
 * Terminated between steps and stores its results only after its work has finished. The
 * converter-lens subclass keeps detection and matching but replaces the search with one that also
 * yields a loop-closing yaw, and its panorama maps that yaw's span to a full turn.
 */
#include "core/stitching/ThreeFEStitchingThreads.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <stdexcept>
#include <vector>

#include "core/project/FEStitchingProject.h"
#include "core/stitching/FEStitchingThreads.h"
#include "core/stitching/PanoramaBand.h"
#include "core/stitching/StitchingBuffers.h"
#include "imagefiles/ImageProcessing.h"

namespace ryn::stitcher {

using namespace ryn::imagefiles;

using namespace stitching;

namespace {

constexpr int kMsgDetectingParameters = 50514;
constexpr int kMsgCreatingPanorama = 50508;

// This is the length of each of the four coordinate arrays handed to the matcher.
constexpr int kMatchCapacity = 100;
// FitMatchCrop uses this size to choose the crop that the matcher compares.
constexpr int kMatchBox = 500;
// If any overlap has fewer pairs than this, matching is abandoned. At most kMostPairs pairs are
// kept for each overlap.
constexpr int kFewestPairs = 3;
constexpr int kMostPairs = 10;

}  // namespace

ThreeFEStitchingThread::ThreeFEStitchingThread(ThreeFEStitchingProject* project, int steps)
    : StitchingThread(steps), project_(project) {}

RaynoxThreeFEStitchingThread::RaynoxThreeFEStitchingThread(ThreeFEStitchingProject* project, int steps)
    : ThreeFEStitchingThread(project, steps) {}

// The circle is a hard precondition, so without one the run stops. The panorama is made only when
// the parameters are complete and the StitchStepCreate bit is set in the steps. The result is
// delivered only if the blend produced one and no cancel came in.
void ThreeFEStitchingThread::RunStages() {
  if (!Terminated() && !project_->HasCircle()) DetectCircle();
  if (Terminated() || !project_->HasCircle()) return;
  if (!project_->HasControlPoints()) FindMatches();
  if (Terminated()) return;
  if (project_->HasControlPoints() && !project_->HasAllImageParameters()) FindParameters();
  if (Terminated()) return;
  if (ParametersComplete(project_) && (GetSteps() & StitchStepCreate)) {
    CreatePanorama();
    if (!Terminated() && result_) DeliverResult(project_);
  }
}

void ThreeFEStitchingThread::DetectCircle() {
  double cx = 0, cy = 0, r = 0;
  // The circle is stored only when detection on the first picture succeeds; otherwise RunStages
  // stops right after this stage.
  if (DetectCircleOnFirstPicture(project_, false, &cx, &cy, &r)) project_->SetCircle(cx, cy, r);
}

void ThreeFEStitchingThread::FindMatches() {
  BeginStage(kMsgDetectingParameters);
  const FisheyeCircle c = CircleOf(project_);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  MatchPointList lists[6];

  // This call has no image and no output buffer; it only obtains the unwrapped size Wp by Hp at
  // the matching field of view.
  int Wp = 0, Hp = 0;
  (project_->IsRaynox() ? lib_.unwrapFER : lib_.unwrapFE)(nullptr, c.x, c.y, c.r, W, H, kMatchFov, 0, 0, 0, nullptr,
                                                          &Wp, &Hp, nullptr, 0, nullptr, nullptr, nullptr);
  // Wp and Hp are replaced by the crop's panorama size. The work buffer and every later unwrap in
  // this stage use that size.
  const MatchCrop crop = FitMatchCrop(kMatchBox, Wp, Hp);
  Wp = crop.panoW;
  Hp = crop.panoH;

  Bytes work = NewBytes(4LL * Wp * Hp);
  Bytes crops[2];
  Bytes shotBuffer;
  int x1[kMatchCapacity], x2[kMatchCapacity], y1[kMatchCapacity], y2[kMatchCapacity];
  // Overlap k pairs shot k with shot (k+1) mod 3, so the overlaps are 0–1, 1–2 and 2–0. crops[0]
  // holds shot k and crops[1] holds its neighbour.
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 2 && !Terminated(); ++j) {
      const unsigned char* shot = FetchPicture(project_, (k + j) % 3, shotBuffer);
      // The matching unwraps use the plain lens model for both lenses.
      lib_.unwrapFE(shot, c.x, c.y, c.r, W, H, kMatchFov, 0, 0, 0, work.get(), &Wp, &Hp, nullptr, 1, nullptr, nullptr,
                    nullptr);
      crops[j].reset(CutMatchCrop(work.get(), crop));
    }
    // Each overlap takes a third of the bar. It reaches 0.2 of its third after unwrapping and the
    // full third after matching; for k = 1 that is 40, then 66.
    ReportProgress(StatusText(), static_cast<int>((k + 0.2) * 100 / 3));
    if (Terminated()) return;
    int count = 0;
    lib_.matchesOneSense(0, crops[0].get(), crops[1].get(), crop.cropW, crop.cropH, 1, x1, x2, y1, y2, &count);
    count = std::min(count, kMostPairs);
    // Too few pairs in any one overlap abandons the whole stage with no control points stored.
    // RunStages then skips both the parameter search and the panorama.
    if (count < kFewestPairs) return;

    // The one-sense pairs: (x2, y2) lie on the left shot of the overlap.
    MatchPointList& here = lists[2 * k];
    // Overlap k fills list 2k and list 2k+1, and the same index i in both lists forms one pair.
    MatchPointList& next = lists[2 * k + 1];
    for (int i = 0; i < count; ++i) {
      here.push_back(CropPixelToDegrees(x2[i], y2[i], crop));
      next.push_back(CropPixelToDegrees(x1[i], y1[i], crop));
    }
    // Each list is converted in place, from crop degrees to photo pixel positions, by the inverse
    // unwrap at the matching field of view.
    for (MatchPointList* list : {&here, &next})
      lib_.panoToPhotoPoints(c.x, c.y, c.r, W, H, kMatchFov, 0, 0, 0, Coordinates(*list), count, Coordinates(*list),
                             count);
    ReportProgress(StatusText(), (100 * k + 100) / 3);
  }
  auto n = [&](int i) { return static_cast<int>(lists[i].size()); };
  // This is reached only when all three overlaps produced enough pairs.
  project_->SetControlPoints(lists[0].data(), n(0), lists[1].data(), n(1), lists[2].data(), n(2), lists[3].data(), n(3),
                             lists[4].data(), n(4), lists[5].data(), n(5));
  ReportProgress(StatusText(), 100);
}

void ThreeFEStitchingThread::FindParameters() {
  BeginStage(kMsgDetectingParameters);
  SetStageRange(0, 100);
  MatchPointList l[6];
  project_->GetControlPoints(&l[0], &l[1], &l[2], &l[3], &l[4], &l[5]);
  const FisheyeCircle c = CircleOf(project_);
  auto n = [&](int i) { return static_cast<int>(l[i].size()); };
  double fov = 0;
  Orientation second{0, 0, 0}, third{0, 0, 0};
  // Progress comes back through ProgressRelay with this thread as context, and CancelFlag lets the
  // search stop early. The search returns the lens field of view and the second and third
  // orientations.
  lib_.getBestParameters3FE(c.x, c.y, c.r, project_->GetWidth(), project_->GetHeight(), Coordinates(l[0]), n(0),
                            Coordinates(l[1]), n(1), Coordinates(l[2]), n(2), Coordinates(l[3]), n(3),
                            Coordinates(l[4]), n(4), Coordinates(l[5]), n(5), project_->GetForceLens(),
                            project_->GetLensValue(), project_->GetFindPitch(), project_->GetFindRoll(), &fov, &second,
                            &third, &ProgressRelay, this, CancelFlag());
  if (Terminated()) return;
  // The first shot is the reference and is fixed at zero; the other two shots are relative to it.
  project_->SetImageParameters(0, 0, 0, 0);
  project_->SetImageParameters(1, second.yaw, second.pitch, second.roll);
  project_->SetImageParameters(2, third.yaw, third.pitch, third.roll);
  project_->SetFisheyeFOV(fov);
}

namespace {

// The shots' orientations, and the first shot's once more at `closingYaw`.
std::vector<Orientation> LoopOrientations(const FEStitchingProject* project, double closingYaw) {
  // The result has n+1 entries. With no images it still holds one zero orientation, whose yaw
  // becomes closingYaw.
  const int n = project->GetImageCount();
  std::vector<Orientation> o(n + 1, Orientation{0, 0, 0});
  for (int i = 0; i < n; ++i) project->GetImageParameters(i, &o[i]);
  o[n] = o[0];
  o[n].yaw = closingYaw;
  return o;
}

}  // namespace

std::vector<unsigned char> ThreeFEStitchingThread::BlendTurn(const std::vector<Orientation>& o, int layers, double span,
                                                             bool raynox, int* x0, int* turn) {
  const int n = project_->GetImageCount();
  // The layers take the shots in turn; orientations can be known while no
  // shot is loaded.
  if (n <= 0) throw std::runtime_error("no shot is loaded");
  const FisheyeCircle c = CircleOf(project_);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  double fov = 0;
  project_->GetFisheyeFOV(&fov);

  int Wp = 0, Hp = 0;
  (raynox ? lib_.unwrapFER : lib_.unwrapFE)(nullptr, c.x, c.y, c.r, W, H, fov, o[0].yaw, o[0].pitch, o[0].roll, nullptr,
                                            &Wp, &Hp, nullptr, 0, nullptr, nullptr, nullptr);
  // Wp/360 is columns per degree, and the extra fov leaves room for the half-fields of the layers
  // at both ends. For example, span 360, fov 180 and Wp 1200 give 540 × 1200 / 360 = 1800 columns.
  const int width = static_cast<int>((span + fov) * Wp / 360);
  AllocateResult(width, Hp);
  EnsureRoomFor(static_cast<long long>(width) * Hp);
  // There is one cleared weight byte per result pixel, and it is passed to every blend so that
  // each layer merges with the coverage already laid down. The caller reads these weights to find
  // the covered rows and the crop.
  std::vector<unsigned char> weights(static_cast<std::size_t>(width) * Hp, 0);
  const bool colour = project_->GetAutoColorCorrection();
  Bytes shot;
  // Layer i uses shot i mod n, so with n+1 layers the first shot is blended a second time at o[n].
  for (int i = 0; i < layers && !Terminated(); ++i) {
    FetchPicture(project_, i % n, shot);
    project_->ReleasePixels();
    // Each layer gets an equal slice of the bar, starting 5% into the slice; with 4 layers, layer
    // 0 runs from 1 to 25.
    SetStageRange(static_cast<int>((i + 0.05) * 100 / layers), (i + 1) * 100 / layers);
    ReportProgress(StatusText(), StageStart());
    (raynox ? lib_.blendOSFER : lib_.blendOSFE)(shot.get(), c.x, c.y, c.r, W, H, fov, o[i].yaw, o[i].pitch, o[i].roll,
                                                result_.Data(), weights.data(), width, Hp, 0, Hp, colour, &ProgressRelay,
                                                this, CancelFlag());
    ReportProgress(StatusText(), StageEnd());
  }

  // The span at the unwrap's own scale. Taken back from the truncated width
  // it may come out a column short (1527 columns for 550 degrees at 1000 a
  // turn hold 999.5 a turn): a full sphere then loses a column, stays one
  // row taller than half its width and claims more than 180 degrees.
  *turn = std::clamp(static_cast<int>(span * Wp / 360 + 0.5), 1, width);
  *x0 = std::clamp(static_cast<int>(width * fov * 0.5 / (span + fov) + 0.5), 0, width - *turn);
  return weights;
}

void ThreeFEStitchingThread::CreatePanorama() {
  BeginStage(kMsgCreatingPanorama);
  // The first shot once more a turn further on, so the last overlap blends.
  const std::vector<Orientation> o = LoopOrientations(project_, 360);
  const int layers = static_cast<int>(o.size());
  int x0 = 0, turn = 0;
  // The layers are the image count plus the closing copy, and the span is one full turn.
  std::vector<unsigned char> weights = BlendTurn(o, layers, 360, project_->IsRaynox(), &x0, &turn);
  if (Terminated()) return;

  // One turn out of the layers, then the band of rows they cover.
  const int width = result_.Width(), Hp = result_.Height();
  // The weights are cut to the same turn window. Swapping with an empty vector then releases the
  // full-width weight memory, which clear would keep as capacity.
  std::unique_ptr<unsigned char[]> cutWeights(CutWindow(weights.data(), width, 1, x0, turn, 0, Hp));
  std::vector<unsigned char>().swap(weights);
  // The band holds rows [top, bottom) where the cut weights show coverage, and height is its row
  // count.
  const RowBand band = FindCoveredBand(cutWeights.get(), turn, Hp);
  const int height = band.bottom - band.top;
  // Cut in place: every row moves to where no later row is read from, and a
  // second buffer of the result's size would set the run's peak of memory.
  unsigned char* cut = result_.Data();
  for (int y = band.top; y < band.bottom; ++y)
    std::memmove(cut + static_cast<std::size_t>(y - band.top) * turn * 3,
                 cut + (static_cast<std::size_t>(y) * width + x0) * 3, static_cast<std::size_t>(turn) * 3);
  result_.ShrinkTo(turn, height);
  resultHFOV_ = 360;
  // The vertical field of view is in proportion to the turn: 600 rows over a 1200-column turn give
  // 180 degrees.
  resultVFOV_ = height * resultHFOV_ / turn;
  resultPitch_ = BandPitch(band.top, band.bottom, Hp, height, resultVFOV_);

  // A crop the project already has is kept. The auto crop reads the weights from the band's first
  // row onward, so it sees the same rows as the cut image.
  if (!project_->HasCrop()) {
    double top, bottom, left, right;
    FindAutoCrop(project_->IsFull360(), cutWeights.get() + static_cast<std::size_t>(band.top) * turn, turn, height,
                 &top, &bottom, &left, &right);
    SnapCropToPoles(&top, &bottom);
    project_->SetCrop(top, bottom, left, right);
  }
  ReportProgress(StatusText(), 100);
}

// ---- converter lens ----

void RaynoxThreeFEStitchingThread::FindParameters() {
  BeginStage(kMsgDetectingParameters);
  MatchPointList l[6];
  project_->GetControlPoints(&l[0], &l[1], &l[2], &l[3], &l[4], &l[5]);
  const FisheyeCircle c = CircleOf(project_);
  std::vector<Orientation> o(4, Orientation{0, 0, 0});
  // The search's progress fills half the bar when fine tuning is on, and the whole bar otherwise.
  SetStageRange(0, project_->GetApplyFineTuning() ? 50 : 100);
  // There is one record per overlap. Each points at the two lists that matching stored for shots k
  // and (k+1) mod 3, in that order.
  RynPicturePairPoints records[3];
  for (int k = 0; k < 3; ++k)
    records[k] = {Coordinates(l[2 * k]), static_cast<int>(l[2 * k].size()), Coordinates(l[2 * k + 1]),
                  static_cast<int>(l[2 * k + 1].size())};
  double fov = 0, closingYaw = 0;
  lib_.getBestParametersFEROneSense(c.x, c.y, c.r, project_->GetWidth(), project_->GetHeight(), records, 3,
                                    project_->IsFull360(), &fov, o.data(), project_->GetForceLens(),
                                    project_->GetLensValue(), project_->GetFindPitch(), project_->GetFindRoll(),
                                    &closingYaw, &ProgressRelay, this, CancelFlag());
  if (Terminated()) return;
  o[3] = Orientation{closingYaw, 0, 0};
  project_->SetFisheyeFOV(fov);
  // The closing yaw is stored for CreatePanorama, which will not blend without a positive one.
  project_->SetLoopClosingYaw(closingYaw);
  for (int i = 0; i < 3; ++i) project_->SetImageParameters(i, o[i].yaw, o[i].pitch, o[i].roll);
}

void RaynoxThreeFEStitchingThread::CreatePanorama() {
  BeginStage(kMsgCreatingPanorama);
  double closingYaw = 0;
  // Without the search's closing yaw the turn has no width to map.
  if (!project_->GetLoopClosingYaw(&closingYaw) || closingYaw <= 0) return;
  const std::vector<Orientation> o = LoopOrientations(project_, closingYaw);
  const int n = project_->GetImageCount();
  // Only a full 360 project repeats the first shot at the closing yaw; otherwise each shot is
  // blended exactly once.
  const int layers = project_->IsFull360() ? n + 1 : n;
  int x0 = 0, turn = 0;
  const std::vector<unsigned char> weights = BlendTurn(o, layers, closingYaw, true, &x0, &turn);
  if (Terminated()) return;

  // The closing yaw's span becomes one turn: cut it out and squeeze the
  // rows to half its width.
  const int width = result_.Width(), Hp = result_.Height();
  // The auto crop is computed on the weights at the blend's own height Hp, before the rows are
  // resized.
  if (!project_->HasCrop()) {
    std::unique_ptr<unsigned char[]> cutWeights(CutWindow(weights.data(), width, 1, x0, turn, 0, Hp));
    double top, bottom, left, right;
    FindAutoCrop(project_->IsFull360(), cutWeights.get(), turn, Hp, &top, &bottom, &left, &right);
    project_->SetCrop(top, bottom, left, right);
  }
  // The height is half the turn, rounded and at least 1: a 1201-column turn gives 601 rows, so the
  // cut spans 360 by 180 degrees.
  const int height = std::max(static_cast<int>(turn * 0.5 + 0.5), 1);
  // Only the row count changes and the width stays the same, so x0 and turn still address the same
  // columns after the resize.
  std::unique_ptr<unsigned char[]> squeezed(ResizeRGBBicubic(result_.Data(), width, Hp, width, height));
  if (!squeezed) throw std::runtime_error("the panorama cannot be resized");
  std::unique_ptr<unsigned char[]> cut(CutWindow(squeezed.get(), width, 3, x0, turn, 0, height));
  // The previous full-width result is replaced by the cut, and the squeezed copy is freed when it
  // leaves scope.
  result_ = RgbBuffer(std::move(cut), turn, height);
  resultHFOV_ = 360;
  resultVFOV_ = 180;
  resultPitch_ = 0;
  ReportProgress(StatusText(), 100);
}

}  // namespace ryn::stitcher
