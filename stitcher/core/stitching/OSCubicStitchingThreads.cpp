/*
 * Turns pictures into full-turn panoramas in two ways: an annular thread unwraps the first picture
 * through the circle stored in its project, and a cube thread unwraps every face and blends them
 * by their masks. In both, RunStages runs CreatePanorama only when the create step is requested
 * and nothing was cancelled. It hands the result to the project only when the stage finished and a
 * result buffer exists. The annular thread first detects and stores the circle when the project
 * has none.
 */
#include "core/stitching/OSCubicStitchingThreads.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/project/CubicStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/stitching/StitchingBuffers.h"

namespace ryn::stitcher {

using namespace stitching;

namespace {

constexpr int kMsgCreatingPanorama = 50508;

}  // namespace

// ---- annular ----

OSStitchingThread::OSStitchingThread(OSStitchingProject* project, int steps)
    : StitchingThread(steps), project_(project) {}

// Gives the panorama's pitch for optic types 0 to 5; any other type gets a pitch of 0.
double OSStitchingThread::OpticPitch(int opticType) {
  static const double kPitch[] = {-22.0, -22.5, -15.0, 14.0, -35.0, -26.5};
  return opticType >= 0 && opticType < 6 ? kPitch[opticType] : 0.0;
}

void OSStitchingThread::RunStages() {
  // A detection already under way when the user cancels still stores nothing.
  if (!project_->HasDonut()) DetectCircle();
  // A detection that found no circle stored nothing, so HasDonut is checked again before creating.
  if (Terminated() || !(GetSteps() & StitchStepCreate) || !project_->HasDonut()) return;
  CreatePanorama();
  if (!Terminated() && result_) DeliverResult(project_);
}

void OSStitchingThread::DetectCircle() {
  double cx = 0, cy = 0, r = 0;
  if (DetectCircleOnFirstPicture(project_, false, &cx, &cy, &r)) project_->SetDonut(cx, cy, r, 0);
}

void OSStitchingThread::CreatePanorama() {
  BeginStage(kMsgCreatingPanorama);
  SetStageRange(0, 100);
  Bytes picture = NewPicture(project_, 0);
  project_->ReleasePixels();
  double d[4] = {0, 0, 0, 0};
  project_->GetDonut(&d[0], &d[1], &d[2], &d[3]);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  const int kind = project_->GetOpticType();

  resultHFOV_ = 360;
  resultPitch_ = OpticPitch(kind);
  int width = 0, height = 0;
  // The first call passes no output buffer and only asks for the size, so a false here means the
  // optic kind is unknown.
  if (!lib_.unwrapAnnular(kind, picture.get(), W, H, d[0], d[1], d[2], d[3], nullptr, &width, &height, nullptr, nullptr,
                          nullptr))
    throw std::runtime_error("the optic is not known");
  AllocateResult(width, height);
  // The vertical field follows the unwrapped aspect ratio, e.g. 3600 x 900 pixels gives 90
  // degrees.
  resultVFOV_ = height * 360.0 / width;
  lib_.unwrapAnnular(kind, picture.get(), W, H, d[0], d[1], d[2], d[3], result_.Data(), &width, &height,
                     &ProgressRelay, this, CancelFlag());
  picture.reset();

  if (!project_->HasCrop() && !Terminated()) {
    // A crop is stored as fractions of the height, e.g. rows 50 to 950 of 1000 give 0.05 and 0.95;
    // an existing crop is left unchanged.
    int first = 0, last = height - 1;
    lib_.getVerticalCrop(kind, result_.Data(), width, height, 1, &first, &last);
    project_->SetCrop(static_cast<double>(first) / height, static_cast<double>(last) / height, 0, 1);
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  if (project_->GetFlipHorizontal() && !Terminated()) {
    for (int y = 0; y < height; ++y) {
      unsigned char* row = result_.Data() + y * rowBytes;
      // Swaps whole RGB triplets; with an odd width the middle column stays in place.
      for (int x = 0; x < width / 2; ++x) std::swap_ranges(row + 3 * x, row + 3 * x + 3, row + 3 * (width - 1 - x));
    }
  }
  if (project_->GetFlipVertical() && !Terminated()) {
    for (int y = 0; y < height / 2; ++y)
      std::swap_ranges(result_.Data() + y * rowBytes, result_.Data() + (y + 1) * rowBytes,
                       result_.Data() + (height - 1 - y) * rowBytes);
    // Turning the frame upside down also flips the pitch and mirrors the crop, so a crop of 0.1 to
    // 0.8 becomes 0.2 to 0.9.
    resultPitch_ = -resultPitch_;
    double top = 0, bottom = 1;
    project_->GetCrop(&top, &bottom, nullptr, nullptr);
    project_->SetCrop(1 - bottom, 1 - top, 0, 1);
  }
  ReportProgress(StatusText(), 100);
}

// ---- cube ----

CubicStitchingThread::CubicStitchingThread(CubicStitchingProject* project, int steps)
    : StitchingThread(steps), project_(project) {}

void CubicStitchingThread::RunStages() {
  if (Terminated() || !(GetSteps() & StitchStepCreate)) return;
  CreatePanorama();
  if (!Terminated() && result_) DeliverResult(project_);
}

void CubicStitchingThread::CreatePanorama() {
  BeginStage(kMsgCreatingPanorama);
  const int W = project_->GetWidth(), H = project_->GetHeight();
  // The panorama's size comes from the faces' common size: without a face
  // there is nothing to stitch.
  if (project_->GetImageCount() == 0 || W <= 0 || H <= 0) throw std::runtime_error("no cube face is loaded");
  const double fov = project_->FocalLengthToHFOV(project_->GetFocalLength());

  int Wp = 0, Hp = 0;
  lib_.unwrapCubic(nullptr, W, H, fov, 0, nullptr, &Wp, &Hp, nullptr, nullptr, nullptr, nullptr);
  const std::size_t pixels = static_cast<std::size_t>(Wp) * static_cast<std::size_t>(Hp);
  AllocateResult(Wp, Hp);
  // Reserves 5 bytes per panorama pixel: 3 for the face panorama, 1 for the weights and 1 for the
  // mask.
  EnsureRoomFor(static_cast<long long>(pixels) * 5);
  std::vector<unsigned char> facePano(pixels * 3), weights(pixels, 0), faceMask(pixels);

  Bytes face;
  for (int f = 0; f < CubicStitchingProject::kFaceCount && !Terminated(); ++f) {
    // Splits the progress over six faces, so face 2 reports from 33 to 50 percent.
    SetStageRange(f * 100 / 6, (f * 100 + 100) / 6);
    // A missing face stays uncovered (black) in the panorama.
    unsigned char* picture = project_->GetImageRGB(f, face.get());
    if (!picture) continue;
    // The first picture returned is kept in `face` and passed back when each later face is read.
    if (!face) face.reset(picture);
    project_->ReleasePixels();
    int w = Wp, h = Hp;
    lib_.unwrapCubic(picture, W, H, fov, f, facePano.data(), &w, &h, faceMask.data(), &ProgressRelay, this,
                     CancelFlag());
    for (std::size_t i = 0; i < pixels; ++i) {
      const unsigned a = faceMask[i];
      if (a == 0) continue;
      const unsigned w0 = weights[i];
      // The weights are scaled to 1024 and then shifted back down by 10 bits. A pixel not covered
      // yet (w0 = 0) takes the face's colour outright, while equal masks of 255 average the old
      // and new colours 512 to 512.
      const unsigned oldWeight = w0 * 1024 / (a + w0);
      const unsigned newWeight = a * 1024 / (a + w0);
      unsigned char* dst = result_.Data() + i * 3;
      const unsigned char* src = facePano.data() + i * 3;
      for (int c = 0; c < 3; ++c) dst[c] = static_cast<unsigned char>((dst[c] * oldWeight + src[c] * newWeight) >> 10);
      // Keeps the strongest coverage seen so far, which then weighs the next face.
      weights[i] = static_cast<unsigned char>(std::max(a, w0));
    }
  }

  resultHFOV_ = 360;
  resultVFOV_ = 180;
  resultPitch_ = 0;
  // A cube panorama is never cropped: the whole frame, also after a cancel.
  project_->SetCrop(0, 1, 0, 1);
  ReportProgress(StatusText(), 100);
}

}  // namespace ryn::stitcher
