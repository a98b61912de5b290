/*
 * Lays the pictures of a stitching project out as records on a small equirectangular strip, each
 * holding its orientation in degrees, its rectangle there and its picture warped into it.
 * BeginAligningChain reads lens angle, picture size and circle from the project and builds one
 * record per picture in order, each pointing at the record before it, plus a closing copy of the
 * first picture for fisheye projects and full-turn rows. Nothing is laid out until
 * SetChainPanoramaHeight has built the trigonometric tables; after that, rectangles and previews
 * are recomputed lazily through each record's dirty flags. Orientation changes pass through the
 * records' SetOrientation, which enforce the angle rules and, in a locked row, carry the following
 * pictures; RenderChain then draws the records in chain order, later over earlier.
 */
#include "AligningChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"

namespace ryn::stitcher {

namespace {

// Orientations are kept in degrees; kDegree turns them into the radians that RotateVector,
// UnrotateVector and std::atan2 work in.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

// Rectangles are half-open, so a zero width or height counts as empty, and so does the inverted
// rectangle Intersection gives for disjoint inputs: {0,0,10,10} with {20,0,30,10} gives
// {20,0,10,10}, right below left.
bool Empty(const RynRect& r) { return r.right <= r.left || r.bottom <= r.top; }

RynRect Intersection(const RynRect& a, const RynRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Negative for an inverted rectangle; callers test Empty or clamp with std::max before sizing
// buffers.
int Width(const RynRect& r) { return r.right - r.left; }
int Height(const RynRect& r) { return r.bottom - r.top; }

// Only lifts negative yaws by whole turns, -30 becoming 330; nothing above 360 is folded back, so
// a closing copy at 360 keeps that value.
double NonNegativeYaw(double yaw) {
  while (yaw < 0) yaw += 360;
  return yaw;
}

// The yaw a picture may take after previous: at least 0.2 and at most
// `widest` lens angles further; a yaw outside snaps to the bound on the side
// of the middle where the picture stands now.
double RuledYaw(double yaw, double currentYaw, double previousYaw, double lens, double widest) {
  while (yaw < previousYaw) yaw += 360;
  // The loop above lifts yaw by whole turns until it is not behind previousYaw, so d is the
  // forward step. Example, lens 60 and widest 0.95: allowed steps are 12 to 57 degrees with 34.5
  // as middle; with previousYaw 0 a request of 70 becomes 57 when the picture stands at 40 now,
  // but 12 when it stands at 20, since the current yaw, not the request, chooses the bound.
  const double d = yaw - previousYaw;
  if (d > widest * lens || d < 0.2 * lens)
    yaw = currentYaw >= previousYaw + (0.2 * lens + widest * lens) / 2 ? previousYaw + widest * lens
                                                                        : previousYaw + 0.2 * lens;
  return yaw;
}

}  // namespace

// Turns the vector in place: roll in the x-y plane, then pitch in the y-z plane, then yaw in the
// x-z plane, with z the direction at longitude 0 and y growing with latitude as SetOrientation
// builds its vectors. Example: a yaw of pi/2 takes (0,0,1) to (1,0,0).
void RotateVector(double& x, double& y, double& z, double yaw, double pitch, double roll) {
  double nx = x * std::cos(roll) - y * std::sin(roll);
  double ny = y * std::cos(roll) + x * std::sin(roll);
  x = nx;
  y = ny;
  ny = y * std::cos(pitch) + z * std::sin(pitch);
  double nz = z * std::cos(pitch) - y * std::sin(pitch);
  y = ny;
  z = nz;
  nx = x * std::cos(yaw) + z * std::sin(yaw);
  nz = z * std::cos(yaw) - x * std::sin(yaw);
  x = nx;
  z = nz;
}

// Applies the negated angles in the reverse order, yaw, pitch, roll, so it undoes RotateVector
// called with the same three angles.
void UnrotateVector(double& x, double& y, double& z, double yaw, double pitch, double roll) {
  double nx = x * std::cos(-yaw) + z * std::sin(-yaw);
  double nz = z * std::cos(-yaw) - x * std::sin(-yaw);
  x = nx;
  z = nz;
  double ny = y * std::cos(-pitch) + z * std::sin(-pitch);
  nz = z * std::cos(-pitch) - y * std::sin(-pitch);
  y = ny;
  z = nz;
  nx = x * std::cos(-roll) - y * std::sin(-roll);
  ny = y * std::cos(-roll) + x * std::sin(-roll);
  x = nx;
  y = ny;
}

// ---- records ---------------------------------------------------------------

AligningImage::AligningImage(AligningChain& chain, int index, AligningImage* previous)
    : chain_(chain), index_(index), previous_(previous) {
  // The whole picture as RGB, 3 bytes a pixel; a zero width or height leaves the buffer empty and
  // skips the read, and UpdatePreview then warps nothing.
  source_.resize(static_cast<std::size_t>(chain.PictureWidth()) * chain.PictureHeight() * 3);
  if (!source_.empty()) chain.Project()->GetImageRGB(PictureIndex(), source_.data());
}

AligningImage::~AligningImage() = default;

// The closing copy's index equals the picture count, so the modulo maps it back to picture 0: with
// 3 pictures, index 3 reads picture 0. A project with no pictures gives 0 rather than a division
// by zero.
int AligningImage::PictureIndex() const {
  const int count = chain_.PictureCount();
  return count > 0 ? index_ % count : 0;
}

// Compares with the project's current count, so it holds only for the record one past the last
// picture.
bool AligningImage::IsClosingCopy() const { return index_ == chain_.PictureCount(); }

// Unlike AssignOrientation, lifts a negative yaw by whole turns; both mark the geometry dirty so
// the next UpdateBounds recomputes the rectangle.
void AligningImage::Store(double yaw, double pitch, double roll) {
  yaw_ = NonNegativeYaw(yaw);
  pitch_ = pitch;
  roll_ = roll;
  geometryDirty_ = true;
}

void AligningImage::AssignOrientation(double yaw, double pitch, double roll) {
  yaw_ = yaw;
  pitch_ = pitch;
  roll_ = roll;
  geometryDirty_ = true;
}

// Does nothing until SetChainPanoramaHeight has given a positive height and built the tables; the
// geometry then stays dirty and is computed on the first call after. The rectangle function is
// picked as the chain is non-fisheye, fisheye with converter, or plain fisheye, and UpdatePreview
// makes the same choice.
void AligningImage::UpdateBounds() {
  if (!geometryDirty_) return;
  const int n = chain_.GetChainPanoramaHeight();
  if (n <= 0) return;
  const double* c = chain_.Circle();
  const int W = chain_.PictureWidth(), H = chain_.PictureHeight();
  const double L = chain_.GetChainLensAngle();
  if (!chain_.UsesFisheye())
    getRectUnwrapORFast_STCRyn(W, H, chain_.CosLon(), chain_.SinLon(), chain_.CosLat(), chain_.SinLat(), L, yaw_,
                               pitch_, roll_, n, &bounds_, &firstColumn_, &lastColumn_);
  else if (chain_.UsesConverter())
    getRectUnwrapOSFERFast_STCRyn(c[0], c[1], c[2], W, H, chain_.CosLon(), chain_.SinLon(), chain_.CosLat(),
                                  chain_.SinLat(), L, yaw_, pitch_, roll_, n, &bounds_, &firstColumn_, &lastColumn_);
  else
    getRectUnwrapOSFEFast_STCRyn(c[0], c[1], c[2], W, H, chain_.CosLon(), chain_.SinLon(), chain_.CosLat(),
                                 chain_.SinLat(), L, yaw_, pitch_, roll_, n, &bounds_, &firstColumn_, &lastColumn_);
  // A new rectangle invalidates the warped preview, which is rebuilt at the new size on the next
  // UpdatePreview.
  previewDirty_ = true;
  geometryDirty_ = false;
}

// Reallocates preview and mask to the rectangle, zero-filled, so a pixel left at mask 0 counts as
// uncovered; the flag is cleared before the early return so an empty rectangle or empty source is
// not retried on every draw.
void AligningImage::UpdatePreview() {
  if (!previewDirty_) return;
  const int w = std::max(0, Width(bounds_)), h = std::max(0, Height(bounds_));
  preview_.assign(static_cast<std::size_t>(w) * h * 3, 0);
  mask_.assign(static_cast<std::size_t>(w) * h, 0);
  previewDirty_ = false;
  if (!w || !h || source_.empty()) return;
  // Read again so that colour changes show.
  chain_.Project()->GetImageRGB(PictureIndex(), source_.data());
  const double* c = chain_.Circle();
  const int W = chain_.PictureWidth(), H = chain_.PictureHeight();
  const double L = chain_.GetChainLensAngle();
  const RynRect& b = bounds_;
  // Uses the rectangle and the column range found by UpdateBounds, so the preview lines up with
  // bounds_ pixel for pixel.
  if (!chain_.UsesFisheye())
    unwrapORFast_STCRyn(source_.data(), W, H, chain_.CosLon(), chain_.SinLon(), chain_.CosLat(), chain_.SinLat(), L,
                        yaw_, pitch_, roll_, preview_.data(), mask_.data(), b.left, b.top, b.right, b.bottom,
                        firstColumn_, lastColumn_);
  else if (chain_.UsesConverter())
    unwrapOSFERFast_STCRyn(source_.data(), c[0], c[1], c[2], W, H, chain_.CosLon(), chain_.SinLon(), chain_.CosLat(),
                           chain_.SinLat(), L, yaw_, pitch_, roll_, preview_.data(), mask_.data(), b.left, b.top,
                           b.right, b.bottom, firstColumn_, lastColumn_);
  else
    unwrapOSFEFast_STCRyn(source_.data(), c[0], c[1], c[2], W, H, chain_.CosLon(), chain_.SinLon(), chain_.CosLat(),
                          chain_.SinLat(), L, yaw_, pitch_, roll_, preview_.data(), mask_.data(), b.left, b.top,
                          b.right, b.bottom, firstColumn_, lastColumn_);
}

// Bounds are brought up to date before the visibility test, and the warp runs only for a record
// that shows in the view, so records off the view keep a dirty preview until they come into it.
void AligningImage::DrawInto(unsigned char* view, unsigned char* coverage, const RynRect& viewRect, bool merge) {
  UpdateBounds();
  const RynRect shown = Intersection(bounds_, viewRect);
  if (Empty(shown)) return;
  UpdatePreview();
  const int vw = Width(viewRect);
  const int bw = Width(bounds_);
  // Pixel indices, row-major, multiplied by 3 for the RGB buffers: viewAt counts from the view's
  // corner, ownAt from the record's rectangle, so the same panorama point addresses both.
  auto viewAt = [&](int x, int y) { return static_cast<std::size_t>(y - viewRect.top) * vw + (x - viewRect.left); };
  auto ownAt = [&](int x, int y) { return static_cast<std::size_t>(y - bounds_.top) * bw + (x - bounds_.left); };

  AligningImage* p = previous_;
  // The previous record may still hold a stale rectangle; it is refreshed so the overlap is
  // measured against where it stands now. The first record has no previous and an empty overlap.
  if (p) p->UpdateBounds();
  const RynRect overlap = p ? Intersection(p->bounds_, bounds_) : RynRect{0, 0, 0, 0};

  // Merged drawing: getBlendedRegion is given both previews and masks with their rectangles and
  // fills block, blockMask and the blended rectangle, and with auto colour correction on also
  // fills corrected, sized like this preview.
  if (merge && p) {
    std::vector<unsigned char> block, blockMask, corrected;
    RynRect blended{0, 0, 0, 0};
    // Blending is skipped when the overlap is empty or lies outside the view; blended then stays
    // empty and corrected unallocated, so this record draws its plain preview.
    if (!Empty(overlap) && !Empty(Intersection(overlap, viewRect))) {
      p->UpdatePreview();
      block.assign(static_cast<std::size_t>(Width(overlap)) * Height(overlap) * 3, 0);
      blockMask.assign(static_cast<std::size_t>(Width(overlap)) * Height(overlap), 0);
      if (chain_.Project()->GetAutoColorCorrection()) corrected.assign(preview_.size(), 0);
      const RynRect& a = p->bounds_;
      getBlendedRegion(p->preview_.data(), p->mask_.data(), preview_.data(), mask_.data(), a.left, a.top, a.right,
                       a.bottom, bounds_.left, bounds_.top, bounds_.right, bounds_.bottom, block.data(),
                       blockMask.data(), &blended, corrected.empty() ? nullptr : corrected.data());
    }
    // Every masked pixel of this record overwrites what earlier records drew; the blended block
    // then goes on top where blockMask is set.
    const unsigned char* pixels = corrected.empty() ? preview_.data() : corrected.data();
    for (int y = shown.top; y < shown.bottom; ++y)
      for (int x = shown.left; x < shown.right; ++x) {
        const std::size_t own = ownAt(x, y);
        if (!mask_[own]) continue;
        const std::size_t v = viewAt(x, y);
        std::memcpy(view + v * 3, pixels + own * 3, 3);
        coverage[v] = 1;
      }
    // blended is in panorama coordinates and is clipped to the view here; o indexes the block from
    // blended's own corner.
    const RynRect over = Intersection(blended, viewRect);
    if (!Empty(blended) && !Empty(over)) {
      const int ow = Width(blended);
      for (int y = over.top; y < over.bottom; ++y)
        for (int x = over.left; x < over.right; ++x) {
          const std::size_t o = static_cast<std::size_t>(y - blended.top) * ow + (x - blended.left);
          if (!blockMask[o]) continue;
          const std::size_t v = viewAt(x, y);
          std::memcpy(view + v * 3, block.data() + o * 3, 3);
          coverage[v] = 1;
        }
    }
    return;
  }

  // Unmerged, the overlap with the previous picture shows both half and
  // half, so that a misalignment is plain to see.
  const int wo = Empty(overlap) ? 0 : Width(overlap);
  // Columns are counted from this record's left edge, not from where the overlap begins. For a row
  // of fisheye pictures with a 200-column overlap, z1 is 50 and z2 150: columns below 50 only fill
  // pixels nothing has covered yet, 50 to 149 average with covered pixels, and the rest overwrite;
  // other chains average over the first wo columns. The average is (dst + src) >> 1, so 200 and
  // 101 give 150.
  const bool rowFisheye = !chain_.IsFisheyeChain() && chain_.UsesFisheye();
  const int z1 = rowFisheye ? static_cast<int>(std::trunc(0.25 * wo)) : 0;
  const int z2 = rowFisheye ? static_cast<int>(std::trunc(0.75 * wo)) : wo;
  for (int y = shown.top; y < shown.bottom; ++y)
    for (int x = shown.left; x < shown.right; ++x) {
      const std::size_t own = ownAt(x, y);
      if (!mask_[own]) continue;
      const std::size_t v = viewAt(x, y);
      const unsigned char* src = preview_.data() + own * 3;
      unsigned char* dst = view + v * 3;
      const int c = x - bounds_.left;
      if (c < z1) {
        if (!coverage[v]) std::memcpy(dst, src, 3);
      } else if (c < z2 && coverage[v]) {
        for (int k = 0; k < 3; ++k) dst[k] = static_cast<unsigned char>((dst[k] + src[k]) >> 1);
      } else {
        std::memcpy(dst, src, 3);
      }
      coverage[v] = 1;
    }
}

// Rows above the top or below the bottom return all flags false; rows on either edge still count.
// inside is strict on all four sides, while the near flags test one coordinate each, so a point
// left of the rectangle also sets nearLeft; the else makes left win over right and top over
// bottom. Example, left 0 and width 100: x below 10 is near left, x above 90 near right.
AligningZones AligningImage::TestZones(int x, int y) const {
  AligningZones z;
  const RynRect& b = bounds_;
  if (y < b.top || y > b.bottom) return z;
  const double w = Width(b), h = Height(b);
  z.inside = b.left < x && x < b.right && b.top < y && y < b.bottom;
  if (x < b.left + 0.1 * w) z.nearLeft = true;
  else if (x > b.right - 0.1 * w) z.nearRight = true;
  if (y < b.top + 0.1 * h) z.nearTop = true;
  else if (y > b.bottom - 0.1 * h) z.nearBottom = true;
  return z;
}

// Written through the project under the picture's index, so a closing copy edits picture 0's
// values; the dirty preview makes UpdatePreview read the picture again and warp it anew.
void AligningImage::SetColorParameter(int k, double value) {
  StitchingProject* project = chain_.Project();
  if (project->GetKind() == ProjectKindFE)
    static_cast<FEStitchingProject*>(project)->SetColorParameter(PictureIndex(), k, value);
  else
    static_cast<ORStitchingProject*>(project)->SetColorParameter(PictureIndex(), k, value);
  previewDirty_ = true;
}

// Any kind other than ProjectKindFE is read as a one-row project.
double AligningImage::GetColorParameter(int k) const {
  const StitchingProject* project = chain_.Project();
  if (project->GetKind() == ProjectKindFE)
    return static_cast<const FEStitchingProject*>(project)->GetColorParameter(PictureIndex(), k);
  return static_cast<const ORStitchingProject*>(project)->GetColorParameter(PictureIndex(), k);
}

void AligningImage::ResetColorParameters() {
  StitchingProject* project = chain_.Project();
  if (project->GetKind() == ProjectKindFE)
    static_cast<FEStitchingProject*>(project)->ResetColorParameters(PictureIndex());
  else
    static_cast<ORStitchingProject*>(project)->ResetColorParameters(PictureIndex());
  previewDirty_ = true;
}

// Takes the orientation stored in the project without applying the rules; a closing copy takes the
// project's loop-closing yaw when the project reports one. The geometry is still dirty from
// construction, so the first UpdateBounds lays it out.
AligningSORImage::AligningSORImage(AligningChain& chain, int index, AligningImage* previous)
    : AligningImage(chain, index, previous) {
  auto* project = static_cast<ORStitchingProject*>(chain.Project());
  Orientation o{0, 0, 0};
  project->GetImageParameters(PictureIndex(), &o);
  // The window turns fisheye pictures of a row the other way round.
  if (project->GetSubkind() == 1) o.roll = -o.roll;
  double closingYaw = 0;
  if (IsClosingCopy() && project->GetLoopClosingYaw(&closingYaw)) o.yaw = closingYaw;
  yaw_ = NonNegativeYaw(o.yaw);
  pitch_ = o.pitch;
  roll_ = o.roll;
}

// Old values and the dirty flag are kept so this record can be restored when a following record
// refuses further down.
bool AligningSORImage::SetOrientation(double yaw, double pitch, double roll, bool force) {
  const double oldYaw = yaw_, oldPitch = pitch_, oldRoll = roll_;
  const bool oldDirty = geometryDirty_;
  const double L = chain_.GetChainLensAngle();
  // The first record, without previous, is not clamped and moves only when forced, which is how
  // BeginAligningChain anchors it; other records get pitch and roll within 45 degrees either way
  // and a yaw 0.2 to 0.95 lens angles past the previous record's.
  if (previous_) {
    pitch = std::clamp(pitch, -45.0, 45.0);
    roll = std::clamp(roll, -45.0, 45.0);
    yaw = RuledYaw(yaw, yaw_, previous_->GetOrientation().yaw, L, 0.95);
  } else if (!force) {
    return false;
  }
  // Ends the carrying with success when the rules leave nothing to change.
  if (yaw == yaw_ && pitch == pitch_ && roll == roll_) return true;

  // Unlocked, a record moves alone; a closing copy then takes only the yaw and keeps its pitch and
  // roll.
  if (!chain_.chainLocked) {
    if (IsClosingCopy()) Store(yaw, pitch_, roll_);
    else Store(yaw, pitch, roll);
    return true;
  }
  // Locked, the closing copy refuses a pitch or roll of 1 degree or more unless forced; that
  // refusal unwinds every record that was carrying it.
  if (IsClosingCopy()) {
    if (!force && (std::abs(roll) >= 1 || std::abs(pitch) >= 1)) return false;
    Store(yaw, pitch, roll);
    return true;
  }
  // The index is clamped, so for the last record next is itself and it moves alone.
  auto* next = static_cast<AligningSORImage*>(chain_.GetChainImage(index_ + 1));
  if (!next || next == this) {
    Store(yaw, pitch, roll);
    return true;
  }

  // Carry the next picture rigidly: two directions fixed to it (its centre
  // and the middle of its right edge, as a 90-degree picture) are turned back
  // from this picture's old orientation and forward by the new one.
  const int W = chain_.PictureWidth(), H = chain_.PictureHeight();
  const RynOrientation n = next->GetOrientation();
  const double points[4] = {W / 2.0, H / 2.0, static_cast<double>(W), H / 2.0};
  double out[4] = {};
  // out holds the two directions as longitude and latitude, which the code below treats as
  // radians; each becomes a unit vector with z at longitude 0 and y growing with latitude.
  photoORToUnwrapPoints_STCRyn(W, H, 90.0, n.yaw, n.pitch, n.roll, points, 2, out, 2);
  double v[2][3];
  for (int i = 0; i < 2; ++i) {
    const double lambda = out[2 * i], phi = out[2 * i + 1];
    v[i][0] = std::sin(lambda) * std::cos(phi);
    v[i][1] = std::sin(phi);
    v[i][2] = std::cos(lambda) * std::cos(phi);
    UnrotateVector(v[i][0], v[i][1], v[i][2], oldYaw * kDegree, oldPitch * kDegree, oldRoll * kDegree);
    RotateVector(v[i][0], v[i][1], v[i][2], yaw * kDegree, pitch * kDegree, roll * kDegree);
  }
  // The centre direction gives the carried picture's yaw and pitch; its roll follows from where
  // the right-edge direction lies once that yaw and pitch are taken off again.
  const double newYaw = std::atan2(v[0][0], v[0][2]);
  const double newPitch = std::asin(std::clamp(v[0][1], -1.0, 1.0));
  double x1 = v[1][0], y1 = v[1][1], z1 = v[1][2];
  // Un-yaw, then un-pitch, by the carried picture's new direction.
  double nx = x1 * std::cos(-newYaw) + z1 * std::sin(-newYaw);
  double nz = z1 * std::cos(-newYaw) - x1 * std::sin(-newYaw);
  x1 = nx;
  z1 = nz;
  const double ny = y1 * std::cos(-newPitch) + z1 * std::sin(-newPitch);
  y1 = ny;
  const double newRoll = std::atan2(y1, x1);

  // Stored before the recursive call so the next record's yaw rule sees this record's new yaw as
  // its previous.
  Store(yaw, pitch, roll);
  // On refusal every record further down has already restored itself, so restoring this one leaves
  // the chain unchanged.
  if (!next->SetOrientation(newYaw / kDegree, newPitch / kDegree, newRoll / kDegree, force)) {
    yaw_ = oldYaw;
    pitch_ = oldPitch;
    roll_ = oldRoll;
    geometryDirty_ = oldDirty;
    return false;
  }
  return true;
}

AligningFEImage::AligningFEImage(AligningChain& chain, int index, AligningImage* previous)
    : AligningImage(chain, index, previous) {
  // Unlike AligningSORImage, the stored angles go through SetOrientation, so the rules apply at
  // once and the first shot's yaw becomes 0.
  auto* project = static_cast<FEStitchingProject*>(chain.Project());
  Orientation o{0, 0, 0};
  project->GetImageParameters(PictureIndex(), &o);
  o.roll = -o.roll;
  double closingYaw = 0;
  // Only a three-shot converter project supplies a closing yaw here; otherwise SetOrientation pins
  // the closing copy at 360.
  if (IsClosingCopy() && chain.UsesConverter() && project->GetShotCount() == 3 &&
      static_cast<ThreeFEStitchingProject*>(project)->GetLoopClosingYaw(&closingYaw))
    o.yaw = closingYaw;
  // Records are appended only after construction, so during BeginAligningChain the first shot
  // finds no partner, while the closing copy, built last, passes its pitch and roll on to the
  // first shot.
  SetOrientation(o.yaw, o.pitch, o.roll);
}

void AligningFEImage::SetOrientation(double yaw, double pitch, double roll) {
  // busy_ stops the partner's own partner call from coming back into this record and recursing
  // without end.
  if (busy_) return;
  busy_ = true;
  pitch = std::clamp(pitch, -45.0, 45.0);
  roll = std::clamp(roll, -45.0, 45.0);
  const bool closing = IsClosingCopy();
  // Example: lens 190 with previous at 0 allows 38 to 188.1 degrees; the first shot is pinned at 0
  // and, without converter, the closing copy at one full turn.
  if (index_ == 0) yaw = 0;
  else if (closing && !chain_.UsesConverter()) yaw = 360;
  else if (previous_) yaw = RuledYaw(yaw, yaw_, previous_->GetOrientation().yaw, chain_.GetChainLensAngle(), 0.99);
  // When nothing changes, the partner is left untouched.
  if (yaw == yaw_ && pitch == pitch_ && roll == roll_) {
    busy_ = false;
    return;
  }
  Store(yaw, pitch, roll);
  // The first shot and its closing copy share pitch and roll.
  AligningFEImage* partner = nullptr;
  // The first shot's partner exists only once the closing copy has been appended, that is when
  // ChainCount exceeds the picture count.
  if (index_ == 0 && chain_.ChainCount() > chain_.PictureCount())
    partner = static_cast<AligningFEImage*>(chain_.GetChainImage(chain_.PictureCount()));
  else if (closing && chain_.ChainCount() > 0)
    partner = static_cast<AligningFEImage*>(chain_.GetChainImage(0));
  if (partner && partner != this) partner->SetOrientation(partner->yaw_, pitch, roll);
  busy_ = false;
}

// ---- the chain -----------------------------------------------------------------

AligningChain::AligningChain() = default;
// Releases the records, which hold a reference to this chain, before the chain itself goes.
AligningChain::~AligningChain() { EndAligningChain(); }

// Read from the project each time, 0 without one; records use it for their picture index and
// closing-copy test.
int AligningChain::PictureCount() const { return project_ ? project_->GetImageCount() : 0; }

// Any earlier chain is dropped first and the lock is set again on every begin. The project is kept
// as a plain pointer and is only forgotten by EndAligningChain.
void AligningChain::BeginAligningChain(StitchingProject* project) {
  EndAligningChain();
  project_ = project;
  chainLocked = true;
  pictureWidth_ = project->GetWidth();
  pictureHeight_ = project->GetHeight();
  const int count = project->GetImageCount();
  // building_ stays true while the records are constructed and is cleared on both ways out.
  building_ = true;
  if (project->GetKind() == ProjectKindFE) {
    auto* fe = static_cast<FEStitchingProject*>(project);
    fisheyeChain_ = true;
    fisheye_ = true;
    double fov = 0;
    fe->GetFisheyeFOV(&fov);
    lensAngle_ = fov;
    converter_ = fe->GetShotCount() == 3 && static_cast<ThreeFEStitchingProject*>(fe)->IsRaynox();
    fe->GetCircle(&circle_[0], &circle_[1], &circle_[2]);
    // i <= count: a fisheye chain always has a closing copy, one record more than pictures.
    for (int i = 0; i <= count; ++i) {
      AligningImage* previous = images_.empty() ? nullptr : images_.back().get();
      images_.push_back(std::make_unique<AligningFEImage>(*this, i, previous));
    }
    building_ = false;
    return;
  }
  auto* row = static_cast<ORStitchingProject*>(project);
  fisheyeChain_ = false;
  converter_ = false;
  double hfov = 0;
  row->GetLensHFOV(&hfov);
  lensAngle_ = hfov;
  // Subkind 1 marks a row of fisheye pictures; only then is the circle read.
  fisheye_ = row->GetSubkind() == 1;
  if (fisheye_) static_cast<SigmaORStitchingProject*>(row)->GetCircle(&circle_[0], &circle_[1], &circle_[2]);
  // A full turn adds the closing copy; an open row has one record per picture.
  const int n = project->IsFull360() ? count + 1 : count;
  for (int i = 0; i < n; ++i) {
    AligningImage* previous = images_.empty() ? nullptr : images_.back().get();
    images_.push_back(std::make_unique<AligningSORImage>(*this, i, previous));
  }
  building_ = false;
  // The first picture is the anchor at (0, 0, 0); the locked chain keeps
  // every other picture where it stands against the one before it.
  if (!images_.empty()) static_cast<AligningSORImage*>(images_.front().get())->SetOrientation(0, 0, 0, true);
}

// The height goes back to -1, so no record of a new chain is laid out until SetChainPanoramaHeight
// is called again.
void AligningChain::EndAligningChain() {
  images_.clear();
  cosLon_.clear();
  sinLon_.clear();
  cosLat_.clear();
  sinLat_.clear();
  panoramaHeight_ = -1;
  project_ = nullptr;
}

// Only marks; each rectangle is recomputed on its next draw, hit test or extent query.
void AligningChain::SetChainLensAngle(double angle) {
  if (angle == lensAngle_) return;
  lensAngle_ = angle;
  for (auto& image : images_) image->MarkGeometryDirty();
}

// Nonpositive heights and repeats are ignored. The strip is twice as wide as high, so height 500
// builds 1000 longitude entries and 500 latitude entries, with the table variant matching the
// chain's fisheye flag.
void AligningChain::SetChainPanoramaHeight(int height) {
  if (height == panoramaHeight_ || height <= 0) return;
  panoramaHeight_ = height;
  for (auto& image : images_) image->MarkGeometryDirty();
  cosLon_.assign(static_cast<std::size_t>(2) * height, 0);
  sinLon_.assign(static_cast<std::size_t>(2) * height, 0);
  cosLat_.assign(height, 0);
  sinLat_.assign(height, 0);
  if (fisheye_)
    createOSFEFastTables_STCRyn(2 * height, height, cosLon_.data(), sinLon_.data(), cosLat_.data(), sinLat_.data());
  else
    createORFastTables_STCRyn(2 * height, height, cosLon_.data(), sinLon_.data(), cosLat_.data(), sinLat_.data());
}

// Example with 5 records: 7 gives the last, -1 the first.
AligningImage* AligningChain::GetChainImage(int i) const {
  if (images_.empty()) return nullptr;
  return images_[std::clamp(i, 0, static_cast<int>(images_.size()) - 1)].get();
}

// An unknown record also gives 0, the same as the first record.
int AligningChain::IndexOfChainImage(const AligningImage* record) const {
  for (std::size_t i = 0; i < images_.size(); ++i)
    if (images_[i].get() == record) return static_cast<int>(i);
  return 0;
}

// Union of all rectangles, each brought up to date first; the first record seeds it so the origin
// is not pulled in.
RynRect AligningChain::GetChainExtent() {
  if (images_.empty()) return {0, 0, 0, 0};
  RynRect extent{0, 0, 0, 0};
  bool first = true;
  for (auto& image : images_) {
    image->UpdateBounds();
    const RynRect b = image->GetBounds();
    if (first) {
      extent = b;
      first = false;
      continue;
    }
    extent = {std::min(extent.left, b.left), std::min(extent.top, b.top), std::max(extent.right, b.right),
              std::max(extent.bottom, b.bottom)};
  }
  return extent;
}

// The current record wins wherever it lies under the point, even if later records cover it;
// otherwise the search runs from the last record, which is drawn on top. Containment is half-open,
// unlike TestZones.
AligningImage* AligningChain::HitTestChain(int x, int y, AligningImage* current) {
  auto contains = [x, y](const RynRect& r) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; };
  if (current) {
    current->UpdateBounds();
    if (contains(current->GetBounds())) return current;
  }
  for (auto it = images_.rbegin(); it != images_.rend(); ++it) {
    (*it)->UpdateBounds();
    if (contains((*it)->GetBounds())) return it->get();
  }
  return nullptr;
}

// buffer must hold w*h*3 bytes; coverage starts empty on each call, so the unmerged half-and-half
// only mixes records of this render. Inverted bounds give an empty view.
void AligningChain::RenderChain(unsigned char* buffer, int left, int top, int right, int bottom, bool merge) {
  const int w = std::max(0, right - left), h = std::max(0, bottom - top);
  std::memset(buffer, 0, static_cast<std::size_t>(w) * h * 3);
  std::vector<unsigned char> coverage(static_cast<std::size_t>(w) * h, 0);
  const RynRect view{left, top, right, bottom};
  for (auto& image : images_) image->DrawInto(buffer, coverage.data(), view, merge);
}

}  // namespace ryn::stitcher
