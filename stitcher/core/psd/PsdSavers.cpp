/*
 * Builds a layered document from a stitching project, with one layer per picture, each warped into
 * its own rectangle of the equirectangular panorama. The saver places every layer on a canvas and
 * gives the document callbacks, so a layer's pixels are made only when the document asks for them.
 * Layers are made in order because each layer's fade mask and colour match read a strip kept from
 * the layer before it. Making a layer renders its rows band by band, fills its mask, matches it to
 * that strip, cuts its own strip for the next layer and replays every colour adjustment so far.
 * During a save or composite a walk lets each layer go once the next is made; StreamBytes
 * estimates the peak memory of that order.
 */
#include "core/psd/PsdSavers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/StitchingProject.h"
#include "imagefiles/BitmapUtils.h"

namespace ryn::stitcher {

using namespace ryn::imagefiles;

namespace {

// Truncation toward zero that stays an int whatever the value; NaN gives 0,
// so a broken orientation cannot make a rectangle undefined.
int TruncToInt(double value) {
  // NaN is tested before clamping because every comparison with NaN is false, so clamp would hand
  // it to a cast with no defined result.
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  // Truncating first turns -0.7 into 0 rather than rounding it, and any value past the int range
  // becomes the int minimum or maximum.
  return static_cast<int>(std::clamp(std::trunc(value), lo, hi));
}

// Multiplying degrees by this gives radians, and dividing radians by it gives degrees.
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// A zero or negative side gives 0, so a broken size yields an empty buffer instead of a wrapped
// product; the product is taken in size_t.
std::size_t Pixels(int width, int height) {
  return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

// Rectangles are half-open. The intersection is written even when empty, and true comes back only
// for positive area: [0,10) and [5,20) across give left 5, right 10.
bool Overlap(const RynRect& a, const RynRect& b, RynRect* out) {
  out->left = std::max(a.left, b.left);
  out->top = std::max(a.top, b.top);
  out->right = std::min(a.right, b.right);
  out->bottom = std::min(a.bottom, b.bottom);
  return out->left < out->right && out->top < out->bottom;
}

// Bounding box of both; an empty input still widens it.
RynRect Union(const RynRect& a, const RynRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Only row and fisheye projects are told to drop their pictures; any other kind keeps them.
void LetProjectPicturesGo(StitchingProject& project) {
  if (auto* row = dynamic_cast<ORStitchingProject*>(&project)) row->ReleasePixels();
  else if (auto* fisheyes = dynamic_cast<FEStitchingProject*>(&project)) fisheyes->ReleasePixels();
}

}  // namespace

// ---- PSDSaverImage ------------------------------------------------------------

PSDSaverImage::PSDSaverImage(int kind, StitchingProject& project, int pictureNumber, int panoWidth, int panoHeight,
                             const Orientation& orientation, const RynRect& rect)
    : lib_(CurrentStitchingLibraries()),
      kind_(kind),
      rect_(rect),
      pictureNumber_(pictureNumber),
      panoWidth_(panoWidth),
      panoHeight_(panoHeight),
      orientation_(orientation),
      project_(project) {}

PSDSaverImage::~PSDSaverImage() = default;

// 360 degrees span the panorama width and 180 its height, and the top edge lies at pitch + vfov/2
// below 90. Example: 3600x1800, yaw 30, pitch 0, hfov 60, vfov 40 gives left 300, right 900, top
// (90-20)*10 = 700, bottom 400+700 = 1100.
RynRect PSDSaverImage::LayerRect(int panoWidth, int panoHeight, double yaw, double pitch, double hfov, double vfov) {
  RynRect rect;
  rect.left = TruncToInt(panoWidth * yaw / 360.0);
  rect.right = TruncToInt(panoWidth * hfov / 360.0 + rect.left);
  rect.top = TruncToInt((90.0 - (vfov / 2.0 + pitch)) * panoHeight / 180.0);
  rect.bottom = TruncToInt(panoHeight * vfov / 180.0 + rect.top);
  // Right is never left of left, so the width is never negative; left itself is not clamped and
  // may be negative or beyond the panorama width.
  rect.right = std::max(rect.right, rect.left);
  // Top and bottom are kept inside [0, panoHeight], with bottom never above top.
  rect.top = std::clamp(rect.top, 0, std::max(panoHeight, 0));
  rect.bottom = std::clamp(rect.bottom, rect.top, std::max(panoHeight, rect.top));
  return rect;
}

namespace {

// The panorama rows of one band: enough for the library's per-call work to
// vanish beside the rows, little beside any layer worth a document.
constexpr std::size_t kRenderBandBytes = std::size_t{16} << 20;
// Atomic so SetPSDRenderBandBytes can change the budget while a render on another thread reads it;
// each BandRows call loads it once.
std::atomic<std::size_t> gRenderBandBytes{kRenderBandBytes};

// Rows per band: the budget over the bytes of one panorama row at 4 bytes a pixel (colour plus
// mask), at least 1 and at most the layer's rows. Example: width 4096 gives 16384-byte rows, so 16
// MiB allows 1024 rows; a 700-row layer gets 700.
int BandRows(int panoWidth, int rows) {
  const std::size_t rowBytes = std::max<std::size_t>(Pixels(panoWidth, 1) * 4, 1);
  const std::size_t band = std::max<std::size_t>(gRenderBandBytes.load() / rowBytes, 1);
  return static_cast<int>(std::min<std::size_t>(band, static_cast<std::size_t>(std::max(rows, 1))));
}

}  // namespace

// Zero restores the default budget.
void SetPSDRenderBandBytes(std::size_t bytes) { gRenderBandBytes = bytes == 0 ? kRenderBandBytes : bytes; }

void PSDSaverImage::RenderRows() {
  // Rendering happens once; Release must clear both buffers before the layer can be rendered
  // again.
  if (colour_ || coverage_) return;
  const int count = project_.GetImageCount();
  if (count <= 0) return;
  // The modulo lets the loop-closing copy, whose number equals the count, read the first picture
  // again. The buffer is owned here and freed with delete[].
  std::unique_ptr<unsigned char[]> picture(project_.GetImageRGB(pictureNumber_ % count, nullptr));
  // The project keeps a picture it has read until it is told to let it go:
  // the layer has its copy, and a walk through every layer would otherwise
  // leave them all in memory beside the document.
  LetProjectPicturesGo(project_);
  // An unreadable picture stores nothing, so colour_ stays null and MakeOne leaves the layer
  // unmade.
  if (!picture) return;

  const int width = Width();
  const int rows = Height();
  // make_unique value-initialises both buffers, so every pixel the warp does not reach stays black
  // with zero coverage.
  const std::size_t layerPixels = Pixels(width, rows);
  auto colour = std::make_unique<unsigned char[]>(layerPixels * 3);
  auto coverage = std::make_unique<unsigned char[]>(layerPixels);

  // With yaw 0 the picture lies centred on the panorama's middle column, so
  // its layer is the window of the layer's width around that column.
  const int W = panoWidth_;
  // A window of the layer's width centred on W/2. Example: W 3600 with rect 300..900 gives x0 =
  // 1500 and x1 = 2100.
  const int x0 = (W + rect_.left - rect_.right) / 2;
  const int x1 = (rect_.right + W - rect_.left) / 2;
  // A layer wider than the panorama keeps its outer columns empty.
  const int from = std::max(x0, 0);
  // Capping at x0 + width keeps every copied span inside a layer row.
  const int to = std::min({x1, W, x0 + width});
  if (layerPixels > 0 && from < to) {
    // The library warps whole panorama rows; every row comes out the same
    // whichever band it is warped in, so a band at a time holds a few rows
    // of the panorama's width rather than all of them.
    const std::size_t rowPixels = Pixels(W, 1);
    const int band = BandRows(W, rows);
    // Band buffers span the full panorama width because the library writes whole rows; the window
    // is cut out of each row afterwards.
    std::unique_ptr<unsigned char[]> out(new unsigned char[rowPixels * static_cast<std::size_t>(band) * 3]);
    std::unique_ptr<unsigned char[]> mask(new unsigned char[rowPixels * static_cast<std::size_t>(band)]);
    Orientation centred = orientation_;
    // The warp uses yaw 0 to match the centred window; the document places the layer at rect_.left
    // instead.
    centred.yaw = 0.0;
    // skip is the count of empty layer columns on the left when the window starts before column 0,
    // and span is the count of columns actually copied.
    const std::size_t skip = static_cast<std::size_t>(from - x0);
    const std::size_t span = static_cast<std::size_t>(to - from);
    for (int first = 0; first < rows; first += band) {
      const int n = std::min(band, rows - first);
      // Rows are asked for in panorama coordinates, and row y of the band lands at y * rowPixels
      // in the buffers.
      Unwrap(picture.get(), centred, out.get(), mask.get(), from, to, rect_.top + first, rect_.top + first + n);
      for (int y = 0; y < n; ++y) {
        const std::size_t layerRow = static_cast<std::size_t>(first + y) * static_cast<std::size_t>(width);
        const std::size_t panoRow = static_cast<std::size_t>(y) * rowPixels;
        std::memcpy(colour.get() + (layerRow + skip) * 3, out.get() + (panoRow + static_cast<std::size_t>(from)) * 3,
                    span * 3);
        std::memcpy(coverage.get() + layerRow + skip, mask.get() + panoRow + static_cast<std::size_t>(from), span);
      }
    }
  }
  colour_ = std::move(colour);
  coverage_ = std::move(coverage);
}

// Through the saver, Make builds the layer after any unmade layers before it and adds mask and
// colour match; without a saver only the raw warp is rendered.
unsigned char* PSDSaverImage::GetColorRGB() {
  if (saver_ != nullptr) saver_->Make(*this);
  else RenderRows();
  return colour_.get();
}

unsigned char* PSDSaverImage::GetCoverage() {
  if (saver_ != nullptr) saver_->Make(*this);
  else RenderRows();
  return coverage_.get();
}

// Without a saver nothing makes a mask, so this returns whatever mask_ holds, which is null unless
// the layer was made.
unsigned char* PSDSaverImage::GetMask() {
  if (saver_ != nullptr) saver_->Make(*this);
  return mask_.get();
}

// Dropping made_ together with the buffers makes the next request rebuild the layer from its
// picture; the strip kept for the next layer goes too.
void PSDSaverImage::Release() {
  made_ = false;
  colour_.reset();
  coverage_.reset();
  mask_.reset();
  next_ = Strip();
}

// Peak bytes while making this layer: 5 per layer pixel (colour, coverage, mask), 3 per source
// picture pixel, 4 per band pixel. Example: a 600x400 layer, a 1000x800 picture and a 3600-wide
// band of 400 rows give 1.2M + 2.4M + 5.76M.
std::uint64_t PSDSaverImage::MakingBytes() const {
  const std::uint64_t layer = Pixels(Width(), Height());
  const std::uint64_t picture = Pixels(project_.GetWidth(), project_.GetHeight());
  const std::uint64_t band = Pixels(panoWidth_, BandRows(panoWidth_, Height()));
  return layer * 5 + picture * 3 + band * 4;
}

// Tables are three 256-entry lookups, one per channel. RenderRows runs first so a layer asked for
// only through this still has pixels to blend.
void PSDSaverImage::ApplyColorMatch(const unsigned char* tables) {
  if (!project_.GetAutoColorCorrection() || tables == nullptr) return;
  RenderRows();
  unsigned char* colour = colour_.get();
  if (colour == nullptr) return;
  const int width = Width();
  // The match fades over the left half of the layer; a layer narrower than 2 pixels gets none.
  const int fade = static_cast<int>(width * 0.5);
  if (fade <= 0) return;
  for (int y = 0; y < Height(); ++y) {
    unsigned char* p = colour + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    for (int j = 0; j < fade; ++j, p += 3) {
      // Fixed point with 1024 = 2^10, undone by the shift. Column 0 takes the table value fully;
      // at fade 100 and j 25, f is 256, so a quarter is the pixel's own value and three quarters
      // the table's.
      const int f = j * 1024 / fade;
      for (int b = 0; b < 3; ++b) {
        const int v = p[b];
        p[b] = static_cast<unsigned char>((f * v + tables[b * 256 + v] * (1024 - f)) >> 10);
      }
    }
  }
}

// The document calls these with the pointer given to AddLayer, which is always a PSDSaverImage.
unsigned char* PSDSaverImage::ColorSource(void* layer) { return static_cast<PSDSaverImage*>(layer)->GetColorRGB(); }

unsigned char* PSDSaverImage::CoverageSource(void* layer) { return static_cast<PSDSaverImage*>(layer)->GetCoverage(); }

unsigned char* PSDSaverImage::MaskSource(void* layer) { return static_cast<PSDSaverImage*>(layer)->GetMask(); }

void PSDSaverImage::UnwrapFisheye(FisheyeUnwrap unwrapPart, const PSDFisheyeLens& lens, const unsigned char* picture,
                                  const Orientation& o, unsigned char* out, unsigned char* coverage, int x0, int x1,
                                  int y0, int y1) {
  // Copies, because the library takes the panorama size through pointers.
  int W = PanoramaWidth(), H = PanoramaHeight();
  unwrapPart(picture, lens.centerX, lens.centerY, lens.radius, GetProject().GetWidth(), GetProject().GetHeight(),
             lens.fov, o.yaw, o.pitch, o.roll, out, &W, &H, x0, x1, y0, y1, coverage, 0, nullptr, nullptr, nullptr);
}

// ---- layer kinds --------------------------------------------------------------

OneRowPSDSaverImage::OneRowPSDSaverImage(ORStitchingProject& project, int pictureNumber, int panoWidth, int panoHeight,
                                         const Orientation& orientation, const RynRect& rect, double hfov)
    : PSDSaverImage(LayerOneRow, project, pictureNumber, panoWidth, panoHeight, orientation, rect), hfov_(hfov) {}

namespace {

// Vertical field of view of a rectilinear picture from its horizontal one.
double RectilinearVFOV(double hfov, int width, int height) {
  if (width <= 0) return 0.0;
  // Scales the half-angle tangent by the aspect ratio. Example: hfov 90 on a 4000x3000 picture
  // gives 2*atan(0.75), about 73.74 degrees.
  return 2.0 * std::atan(std::tan(hfov * kDegrees / 2.0) * height / width) / kDegrees;
}

}  // namespace

// The vertical field of view comes from the picture's aspect, so the layer height follows the
// lens.
StandardOneRowPSDSaverImage::StandardOneRowPSDSaverImage(ORStitchingProject& project, int pictureNumber, int panoWidth,
                                                         int panoHeight, const Orientation& orientation, double hfov)
    : OneRowPSDSaverImage(project, pictureNumber, panoWidth, panoHeight, orientation,
                          LayerRect(panoWidth, panoHeight, orientation.yaw, orientation.pitch, hfov,
                                    RectilinearVFOV(hfov, project.GetWidth(), project.GetHeight())),
                          hfov) {}

void StandardOneRowPSDSaverImage::Unwrap(const unsigned char* picture, const Orientation& o, unsigned char* out,
                                         unsigned char* coverage, int x0, int x1, int y0, int y1) {
  int W = PanoramaWidth(), H = PanoramaHeight();
  lib_.unwrapORPart(picture, GetProject().GetWidth(), GetProject().GetHeight(), LensHFOV(), o.yaw, o.pitch, o.roll, out,
                    &W, &H, coverage, 0, x0, x1, y0, y1, nullptr, nullptr, nullptr);
}

// Using the lens fov for both axes makes the layer span equal angles across and down.
SigmaOneRowPSDSaverImage::SigmaOneRowPSDSaverImage(ORStitchingProject& project, int pictureNumber, int panoWidth,
                                                   int panoHeight, const Orientation& orientation,
                                                   const PSDFisheyeLens& lens)
    : OneRowPSDSaverImage(project, pictureNumber, panoWidth, panoHeight, orientation,
                          LayerRect(panoWidth, panoHeight, orientation.yaw, orientation.pitch, lens.fov, lens.fov),
                          lens.fov),
      lens_(lens) {}

void SigmaOneRowPSDSaverImage::Unwrap(const unsigned char* picture, const Orientation& o, unsigned char* out,
                                      unsigned char* coverage, int x0, int x1, int y0, int y1) {
  UnwrapFisheye(lib_.unwrapFEPart, lens_, picture, o, out, coverage, x0, x1, y0, y1);
}

FishEyePSDSaverImage::FishEyePSDSaverImage(FEStitchingProject& project, int pictureNumber, int panoWidth,
                                           int panoHeight, const Orientation& orientation, const PSDFisheyeLens& lens)
    : PSDSaverImage(LayerFishEye, project, pictureNumber, panoWidth, panoHeight, orientation,
                    LayerRect(panoWidth, panoHeight, orientation.yaw, orientation.pitch, lens.fov, lens.fov)),
      lens_(lens) {}

void FishEyePSDSaverImage::Unwrap(const unsigned char* picture, const Orientation& o, unsigned char* out,
                                  unsigned char* coverage, int x0, int x1, int y0, int y1) {
  UnwrapFisheye(lib_.unwrapFEPart, lens_, picture, o, out, coverage, x0, x1, y0, y1);
}

RaynoxFishEyePSDSaverImage::RaynoxFishEyePSDSaverImage(FEStitchingProject& project, int pictureNumber, int panoWidth,
                                                       int panoHeight, const Orientation& orientation,
                                                       const PSDFisheyeLens& lens)
    : PSDSaverImage(LayerRaynoxFishEye, project, pictureNumber, panoWidth, panoHeight, orientation,
                    LayerRect(panoWidth, panoHeight, orientation.yaw, orientation.pitch, lens.fov, lens.fov)),
      lens_(lens) {}

void RaynoxFishEyePSDSaverImage::Unwrap(const unsigned char* picture, const Orientation& o, unsigned char* out,
                                        unsigned char* coverage, int x0, int x1, int y0, int y1) {
  // The converter-lens layer warps with its own library routine; everything else matches the plain
  // fisheye layer.
  UnwrapFisheye(lib_.unwrapFERPart, lens_, picture, o, out, coverage, x0, x1, y0, y1);
}

// ---- PSDSaver -----------------------------------------------------------------

PSDSaver::PSDSaver(int panoWidth, int panoHeight)
    : lib_(CurrentStitchingLibraries()), panoWidth_(panoWidth), panoHeight_(panoHeight) {}

PSDSaver::~PSDSaver() = default;

// A save or a composite: the layers are made in order as the document asks
// for them, and each one made for the walk goes again once the next is made
// or the walk ends. Layers held before the walk stay held.
class PSDSaver::Walk {
 public:
  // made_ has one flag per layer and starts all false; the saver sees it through walkMade_ for as
  // long as the walk lives.
  explicit Walk(PSDSaver& saver) : saver_(saver), made_(saver.layers_.size(), false) {
    saver_.walkMade_ = &made_;
    saver_.mostHeldInWalk_ = saver_.LayersHeld();
  }
  // Only layers this walk made are released, so layers held before it stay held.
  ~Walk() {
    saver_.walkMade_ = nullptr;
    for (std::size_t i = 0; i < made_.size(); ++i)
      if (made_[i]) saver_.layers_[i]->Release();
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

 private:
  PSDSaver& saver_;
  std::vector<bool> made_;
};

// The canvas starts as the union of all layer rectangles, and every layer gets this saver so that
// its getters go through Make.
void PSDSaver::Build(std::vector<std::unique_ptr<PSDSaverImage>> layers, bool matchColours, bool loopCanvas,
                     bool fullHeight) {
  layers_ = std::move(layers);
  matchColours_ = matchColours;
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    PSDSaverImage& layer = *layers_[i];
    layer.saver_ = this;
    canvas_ = i == 0 ? layer.GetRect() : Union(canvas_, layer.GetRect());
  }
  // With no layers the document gets neither layers nor a size.
  if (layers_.empty()) return;

  // For a full turn the canvas runs from the centre of the first layer to the centre of its
  // closing copy, which is exactly one turn wide.
  if (loopCanvas) {
    const RynRect first = layers_.front()->GetRect();
    const RynRect last = layers_.back()->GetRect();
    canvas_.left = (first.left + first.right) / 2;
    canvas_.right = std::max((last.left + last.right) / 2, canvas_.left);
  }
  if (fullHeight) {
    canvas_.top = 0;
    canvas_.bottom = panoHeight_;
  }

  for (std::size_t i = 0; i < layers_.size(); ++i) {
    PSDSaverImage* layer = layers_[i].get();
    const RynRect r = layer->GetRect();
    // Offsets are relative to the canvas and can be negative for a layer reaching past it; names
    // count from 1.
    document_.AddLayer("Layer " + std::to_string(i + 1), r.left - canvas_.left, r.top - canvas_.top,
                       r.right - canvas_.left, r.bottom - canvas_.top, {&PSDSaverImage::ColorSource, layer},
                       {&PSDSaverImage::CoverageSource, layer}, {&PSDSaverImage::MaskSource, layer});
  }
  document_.SetWidth(GetWidth());
  document_.SetHeight(GetHeight());
}

// Layer i reads layer i-1's strip, so unmade layers before it are made first. Example: with layers
// 0 and 1 made, asking for layer 4 makes 2, 3 and then 4. A layer not owned by this saver is
// ignored.
void PSDSaver::Make(PSDSaverImage& layer) {
  if (layer.made_) return;
  const auto at = std::find_if(layers_.begin(), layers_.end(), [&](const auto& l) { return l.get() == &layer; });
  if (at == layers_.end()) return;
  const int index = static_cast<int>(at - layers_.begin());
  // Back to the last layer held, whose strip the next one reads, or to the
  // first.
  int first = index;
  while (first > 0 && !layers_[static_cast<std::size_t>(first - 1)]->made_) --first;
  for (int i = first; i <= index; ++i) {
    MakeOne(i);
    // Outside a walk every made layer stays held.
    if (walkMade_ == nullptr) continue;
    mostHeldInWalk_ = std::max(mostHeldInWalk_, LayersHeld());
    if (i == 0) continue;
    // A walk lets a layer it made go as soon as the next is made from it.
    const auto previous = static_cast<std::size_t>(i - 1);
    // Only a layer this walk made is released; one held before the walk stays.
    if ((*walkMade_)[previous]) {
      layers_[previous]->Release();
      (*walkMade_)[previous] = false;
    }
  }
}

// What one layer holds in the document: its picture warped, a mask that is
// clear everywhere but where it fades in over the previous layer, the colour
// match to that layer, the colour settings. The previous layer's strip is
// read before this layer's own is cut, and both before any colour setting,
// as when every layer was matched before any was adjusted.
void PSDSaver::MakeOne(int index) {
  PSDSaverImage& layer = *layers_[static_cast<std::size_t>(index)];
  if (layer.made_) return;
  // Clears stale buffers and the old strip so the layer is built from its picture alone.
  layer.Release();
  layer.RenderRows();
  const std::size_t pixels = Pixels(layer.Width(), layer.Height());
  // At least one byte keeps mask_ non-null for an empty layer. All 255 shows the layer fully until
  // MaskAndMatch lowers the overlap.
  auto mask = std::make_unique<unsigned char[]>(std::max<std::size_t>(pixels, 1));
  std::memset(mask.get(), 255, pixels);
  layer.mask_ = std::move(mask);
  if (index > 0) MaskAndMatch(layers_[static_cast<std::size_t>(index - 1)]->next_, layer);

  // The last layer cuts no strip. Otherwise the overlap with the next layer is copied in panorama
  // coordinates before any adjustment, so the next match sees unadjusted colours.
  if (static_cast<std::size_t>(index) + 1 < layers_.size()) {
    PSDSaverImage::Strip strip;
    const RynRect r = layer.GetRect();
    if (Overlap(r, layers_[static_cast<std::size_t>(index) + 1]->GetRect(), &strip.rect)) {
      const int w = strip.rect.right - strip.rect.left;
      const std::size_t stripPixels = Pixels(w, strip.rect.bottom - strip.rect.top);
      if (layer.colour_) strip.colour = std::make_unique<unsigned char[]>(stripPixels * 3);
      if (layer.coverage_) strip.coverage = std::make_unique<unsigned char[]>(stripPixels);
      for (int y = strip.rect.top; y < strip.rect.bottom; ++y) {
        const std::size_t from = static_cast<std::size_t>(y - r.top) * static_cast<std::size_t>(layer.Width()) +
                                 static_cast<std::size_t>(strip.rect.left - r.left);
        const std::size_t to = static_cast<std::size_t>(y - strip.rect.top) * static_cast<std::size_t>(w);
        if (strip.colour) std::memcpy(strip.colour.get() + to * 3, layer.colour_.get() + from * 3, Pixels(w, 1) * 3);
        if (strip.coverage) std::memcpy(strip.coverage.get() + to, layer.coverage_.get() + from, Pixels(w, 1));
      }
    } else {
      // An empty rectangle tells MaskAndMatch there is nothing to fade or match.
      strip.rect = {0, 0, 0, 0};
    }
    layer.next_ = std::move(strip);
  }

  // Every adjustment so far is replayed in order, so a remade layer looks like the layers that
  // were adjusted while held.
  if (layer.colour_ && pixels > 0) {
    for (const Adjustment& a : adjustments_) {
      AdjustColorsRGB(layer.colour_.get(), layer.Width(), layer.Height(), a.contrast, a.brightness, a.gamma,
                      a.saturation, a.red, a.green, a.blue, layer.colour_.get());
    }
  }
  // A picture that cannot be read is tried again when the layer is asked
  // for again, as a layer that was never made.
  layer.made_ = layer.colour_ != nullptr;
  // Marking the layer lets the walk release it once the next layer is made, or when the walk ends.
  if (walkMade_ != nullptr && layer.made_) (*walkMade_)[static_cast<std::size_t>(index)] = true;
}

// Over the left half of the overlap the layer fades in where the previous
// picture shows, so the seam can be moved in the editor by painting the mask;
// where the previous picture has nothing the layer shows fully.
void PSDSaver::MaskAndMatch(const PSDSaverImage::Strip& previous, PSDSaverImage& layer) {
  const RynRect o = previous.rect;
  if (o.left >= o.right || o.top >= o.bottom) return;
  // The overlap is split into quarters. Example: w 200 gives ramp 100 and start 50; columns 0-49
  // get 0, columns 50-149 rise toward 255 (252 at 149), and columns 150-199 keep 255.
  const int w = o.right - o.left;
  const int ramp = static_cast<int>(w * 0.5);
  const int start = static_cast<int>((w - ramp) * 0.5);

  const RynRect lr = layer.GetRect();
  const unsigned char* prevCoverage = previous.coverage.get();
  const unsigned char* coverage = layer.coverage_.get();
  unsigned char* mask = layer.mask_.get();
  auto prevIndex = [&](int x, int y) {
    return static_cast<std::size_t>(y - o.top) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x - o.left);
  };
  auto index = [&](int x, int y) {
    return static_cast<std::size_t>(y - lr.top) * static_cast<std::size_t>(layer.Width()) +
           static_cast<std::size_t>(x - lr.left);
  };

  for (int y = o.top; y < o.bottom; ++y) {
    for (int c = 0; c < start + ramp; ++c) {
      const int x = o.left + c;
      // A pixel the previous picture does not cover stays fully shown, whatever its column.
      const bool behind = prevCoverage != nullptr && prevCoverage[prevIndex(x, y)] != 0;
      const int value = c < start ? 0 : (c - start) * 255 / ramp;
      mask[index(x, y)] = behind ? static_cast<unsigned char>(value) : 255;
    }
  }

  // The match runs only when the saver was built with matching and the project has auto colour
  // correction on.
  if (!matchColours_ || !layer.GetProject().GetAutoColorCorrection()) return;
  const unsigned char* prevColour = previous.colour.get();
  const unsigned char* colour = layer.colour_.get();
  if (prevColour == nullptr || colour == nullptr || coverage == nullptr || prevCoverage == nullptr) return;
  // Gathers colour pairs at the same panorama pixels, using only those both pictures cover.
  std::vector<unsigned char> theirs, ours;
  for (int y = o.top; y < o.bottom; ++y) {
    for (int x = o.left; x < o.right; ++x) {
      const std::size_t p = prevIndex(x, y);
      const std::size_t i = index(x, y);
      if (prevCoverage[p] == 0 || coverage[i] == 0) continue;
      theirs.insert(theirs.end(), prevColour + p * 3, prevColour + p * 3 + 3);
      ours.insert(ours.end(), colour + i * 3, colour + i * 3 + 3);
    }
  }
  // The pixel count must fit the library's int argument.
  if (ours.empty() || ours.size() / 3 > static_cast<std::size_t>(std::numeric_limits<int>::max())) return;
  // The tables carry this layer's colours to the previous layer's, which is
  // what the layer's left edge must meet.
  unsigned char tables[768];
  lib_.matchHistogram(ours.data(), theirs.data(), static_cast<int>(ours.size() / 3), 1, tables);
  layer.ApplyColorMatch(tables);
}

// The panorama is centred on the canvas. Example: canvas 300..3900 and width 3600 give left 300
// and right 3900. Asking for the colour makes each layer, and outside a walk it stays held.
void PSDSaver::FillLayersFromPanorama(const unsigned char* panorama, int width, int height) {
  if (panorama == nullptr || width <= 0 || height <= 0) return;
  const int left = (canvas_.left + canvas_.right - width) / 2;
  const int top = (canvas_.top + canvas_.bottom - height) / 2;
  // Capping at left + width keeps reads inside each panorama row.
  const int right = std::min((canvas_.left + canvas_.right + width) / 2, left + width);
  const int bottom = std::min((canvas_.top + canvas_.bottom + height) / 2, top + height);
  for (const auto& layer : layers_) {
    unsigned char* colour = layer->GetColorRGB();
    if (colour == nullptr) continue;
    RynRect o;
    if (!Overlap(layer->GetRect(), {left, top, right, bottom}, &o)) continue;
    const RynRect r = layer->GetRect();
    for (int y = o.top; y < o.bottom; ++y) {
      const unsigned char* src =
          panorama + (static_cast<std::size_t>(y - top) * static_cast<std::size_t>(width) + (o.left - left)) * 3;
      unsigned char* dst =
          colour +
          (static_cast<std::size_t>(y - r.top) * static_cast<std::size_t>(layer->Width()) + (o.left - r.left)) * 3;
      for (int x = o.left; x < o.right; ++x, src += 3, dst += 3) {
        // The stitcher paints what no picture covers in this grey.
        if (src[0] == 126 && src[1] == 126 && src[2] == 126) continue;
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
    }
  }
}

// Kept for layers made later and applied now to each layer already made.
void PSDSaver::AdjustColors(double contrast, double brightness, double gamma, double saturation, double red,
                            double green, double blue) {
  adjustments_.push_back({contrast, brightness, gamma, saturation, red, green, blue});
  for (const auto& layer : layers_) {
    if (!layer->made_ || !layer->colour_ || Pixels(layer->Width(), layer->Height()) == 0) continue;
    unsigned char* colour = layer->colour_.get();
    AdjustColorsRGB(colour, layer->Width(), layer->Height(), contrast, brightness, gamma, saturation, red, green, blue,
                    colour);
  }
}

unsigned char* PSDSaver::GetCompositeRGB() {
  // Layers made while compositing are let go as each next one is made, and the rest when the walk
  // leaves scope on return.
  Walk walk(*this);
  return document_.GetCompositeRGB();
}

bool PSDSaver::Save(const String& path, ryn::imagefiles::WriteFailure* why) {
  Walk walk(*this);
  return document_.Save(path, why);
}

// The peak for one layer, not a sum. A layer's making bytes are added to its overlap with the
// previous layer at 4 bytes a pixel for the strip and 6 for the colour pairs gathered, plus the
// previous layer at 5 bytes a pixel.
std::uint64_t PSDSaver::StreamBytes() const {
  std::uint64_t most = 0;
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    std::uint64_t bytes = layers_[i]->MakingBytes();
    if (i > 0) {
      // The strip the previous layer keeps for this one, and the pixels
      // both show that the colour match gathers.
      RynRect o;
      if (Overlap(layers_[i - 1]->GetRect(), layers_[i]->GetRect(), &o))
        bytes += Pixels(o.right - o.left, o.bottom - o.top) * (4 + 6);
    }
    // The layer before is let go only once this one is made.
    if (i > 0) bytes += Pixels(layers_[i - 1]->Width(), layers_[i - 1]->Height()) * 5;
    most = std::max(most, bytes);
  }
  return most;
}

// A layer counts as held if any of its three buffers is allocated.
int PSDSaver::LayersHeld() const {
  int held = 0;
  for (const auto& layer : layers_) held += layer->colour_ || layer->coverage_ || layer->mask_ ? 1 : 0;
  return held;
}

// ---- construction per project kind ------------------------------------------------

namespace {

// What the fisheye savers place their layers by.
struct LayerPlan {
  int panoWidth = 0;
  int panoHeight = 0;
  std::vector<Orientation> orientations;  // one per layer, the closing copy last
};

bool PanoramaSizeUsable(int width, int height) { return width > 0 && height > 0; }

}  // namespace

// Returns null when the pictures, lens field of view, circle, panorama size or any orientation
// cannot be had.
std::unique_ptr<OneRowPSDSaver> OneRowPSDSaver::Create(ORStitchingProject& project) {
  const int count = project.GetImageCount();
  const int width = project.GetWidth();
  const int height = project.GetHeight();
  double hfov = 0.0;
  if (count <= 0 || width <= 0 || height <= 0 || !project.GetLensHFOV(&hfov)) return nullptr;

  PSDFisheyeLens lens;
  auto* sigma = dynamic_cast<SigmaORStitchingProject*>(&project);
  if (project.GetSubkind() == ORSubkindSigma) {
    if (sigma == nullptr || !sigma->GetCircle(&lens.centerX, &lens.centerY, &lens.radius)) return nullptr;
    // A sigma project is warped as a fisheye whose field of view is the lens hfov.
    lens.fov = hfov;
  } else {
    sigma = nullptr;
  }

  const StitchingLibraries& lib = CurrentStitchingLibraries();
  int W = 0, H = 0;
  // Called with no picture and no output, the warp only fills W and H with the panorama size.
  const bool sized = sigma != nullptr
                         ? lib.unwrapFE(nullptr, lens.centerX, lens.centerY, lens.radius, width, height, hfov, 0, 0, 0,
                                        nullptr, &W, &H, nullptr, 0, nullptr, nullptr, nullptr)
                         : lib.unwrapOR(nullptr, width, height, hfov, 0, 0, 0, nullptr, &W, &H, nullptr, 0, nullptr,
                                        nullptr, nullptr);
  if (!sized || !PanoramaSizeUsable(W, H)) return nullptr;

  std::vector<Orientation> orientations(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!project.GetImageParameters(i, &orientations[static_cast<std::size_t>(i)])) return nullptr;
  }
  // A full turn gets one more layer, a copy of the first picture at the loop-closing yaw; its
  // number equals the count, so it reads picture 0.
  if (project.IsFull360()) {
    Orientation closing = orientations.front();
    project.GetLoopClosingYaw(&closing.yaw);
    orientations.push_back(closing);
  }

  std::unique_ptr<OneRowPSDSaver> saver(new OneRowPSDSaver(W, H));
  std::vector<std::unique_ptr<PSDSaverImage>> layers;
  for (std::size_t i = 0; i < orientations.size(); ++i) {
    if (sigma != nullptr) {
      layers.push_back(
          std::make_unique<SigmaOneRowPSDSaverImage>(project, static_cast<int>(i), W, H, orientations[i], lens));
    } else {
      layers.push_back(
          std::make_unique<StandardOneRowPSDSaverImage>(project, static_cast<int>(i), W, H, orientations[i], hfov));
    }
  }
  // Colour matching is always on for row projects; the canvas loops only for a full turn, and it
  // keeps the layers' own height.
  saver->Build(std::move(layers), true, project.IsFull360(), false);
  return saver;
}

namespace {

// What the two fisheye savers share: every shot, the circle, the field of
// view and every orientation, and the panorama size from the lens model's
// own size query.
template <class SizeFn>
bool PlanFisheye(FEStitchingProject& project, SizeFn size, PSDFisheyeLens* lens, LayerPlan* plan) {
  // The project must have as many images as shots, a circle, a fisheye field of view, a usable
  // panorama size and an orientation for every shot.
  const int shots = project.GetShotCount();
  const int width = project.GetWidth();
  const int height = project.GetHeight();
  if (shots <= 0 || project.GetImageCount() != shots || width <= 0 || height <= 0) return false;
  if (!project.GetCircle(&lens->centerX, &lens->centerY, &lens->radius) || !project.GetFisheyeFOV(&lens->fov)) {
    return false;
  }
  if (!size(nullptr, lens->centerX, lens->centerY, lens->radius, width, height, lens->fov, 0, 0, 0, nullptr,
            &plan->panoWidth, &plan->panoHeight, nullptr, 0, nullptr, nullptr, nullptr) ||
      !PanoramaSizeUsable(plan->panoWidth, plan->panoHeight)) {
    return false;
  }
  plan->orientations.assign(static_cast<std::size_t>(shots), Orientation{});
  for (int i = 0; i < shots; ++i) {
    if (!project.GetImageParameters(i, &plan->orientations[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}

// Layer i shows picture i; an extra closing orientation gets number equal to the shot count.
template <class Layer>
std::vector<std::unique_ptr<PSDSaverImage>> FisheyeLayers(FEStitchingProject& project, const PSDFisheyeLens& lens,
                                                          const LayerPlan& plan) {
  std::vector<std::unique_ptr<PSDSaverImage>> layers;
  for (std::size_t i = 0; i < plan.orientations.size(); ++i) {
    layers.push_back(std::make_unique<Layer>(project, static_cast<int>(i), plan.panoWidth, plan.panoHeight,
                                             plan.orientations[i], lens));
  }
  return layers;
}

}  // namespace

// Two or three shots close the loop, so the canvas is the full turn and full
// height. A single shot has no loop: its canvas is its own layer, full height.
std::unique_ptr<FishEyePSDSaver> FishEyePSDSaver::Create(FEStitchingProject& project) {
  PSDFisheyeLens lens;
  LayerPlan plan;
  // The closing copy sits at yaw 360, one turn past the first. Colour matching is on only for
  // three shots, and the canvas always takes the full height.
  if (!PlanFisheye(project, CurrentStitchingLibraries().unwrapFE, &lens, &plan)) return nullptr;
  if (project.IsFull360()) {
    Orientation closing = plan.orientations.front();
    closing.yaw = 360.0;
    plan.orientations.push_back(closing);
  }
  std::unique_ptr<FishEyePSDSaver> saver(new FishEyePSDSaver(plan.panoWidth, plan.panoHeight));
  saver->Build(FisheyeLayers<FishEyePSDSaverImage>(project, lens, plan), project.GetShotCount() == 3,
               project.IsFull360(), true);
  return saver;
}

// The same plan as the plain fisheye saver, but with the converter-lens size query and warp.
std::unique_ptr<RaynoxFishEyePSDSaver> RaynoxFishEyePSDSaver::Create(FEStitchingProject& project) {
  PSDFisheyeLens lens;
  LayerPlan plan;
  if (!PlanFisheye(project, CurrentStitchingLibraries().unwrapFER, &lens, &plan)) return nullptr;
  if (project.IsFull360()) {
    Orientation closing = plan.orientations.front();
    // Only a three-shot project supplies a closing yaw; any other project's copy keeps the first
    // shot's yaw.
    if (const auto* three = dynamic_cast<const ThreeFEStitchingProject*>(&project)) {
      three->GetLoopClosingYaw(&closing.yaw);
    }
    plan.orientations.push_back(closing);
  }
  std::unique_ptr<RaynoxFishEyePSDSaver> saver(new RaynoxFishEyePSDSaver(plan.panoWidth, plan.panoHeight));
  saver->Build(FisheyeLayers<RaynoxFishEyePSDSaverImage>(project, lens, plan), project.GetShotCount() == 3,
               project.IsFull360(), true);
  return saver;
}

// The kind picks the saver; a project whose class does not match its kind, or any other kind,
// gives null.
std::unique_ptr<PSDSaver> CreatePSDSaver(StitchingProject* project) {
  if (project == nullptr) return nullptr;
  switch (project->GetKind()) {
    case ProjectKindOR:
      if (auto* row = dynamic_cast<ORStitchingProject*>(project)) return OneRowPSDSaver::Create(*row);
      return nullptr;
    case ProjectKindFE: {
      auto* fisheye = dynamic_cast<FEStitchingProject*>(project);
      if (fisheye == nullptr) return nullptr;
      // A converter-lens shot follows its own radius law, alone or in three.
      const auto* one = dynamic_cast<const OneFEStitchingProject*>(fisheye);
      const auto* three = dynamic_cast<const ThreeFEStitchingProject*>(fisheye);
      // The converter-lens flag is read from one-shot and three-shot projects only; any other
      // fisheye project uses the plain saver.
      if ((one != nullptr && one->IsRaynox()) || (three != nullptr && three->IsRaynox())) {
        return RaynoxFishEyePSDSaver::Create(*fisheye);
      }
      return FishEyePSDSaver::Create(*fisheye);
    }
    default:
      return nullptr;
  }
}

}  // namespace ryn::stitcher
