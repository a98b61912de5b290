/*
 * Places furniture pictures on the decoration plan and keeps carried items clear of one another
 * and of walls. A uFurniture takes its size from the opaque box of its entry's silhouette, derives
 * its four plan corners from position and angle (quarter turns plus fine angle), mirrors by
 * swapping texture coordinates, and moves its lamp copies with it; its record names lamps by list
 * index. uSetFurniture owns the items in list order, which decides hit tests. It resolves
 * placement by trying pushes off crossed item edges, then turns and pushes off crossed walls, each
 * checked through IsPlacementFree.
 */
#include "decoration/Furniture.h"

#include <algorithm>
#include <cmath>

#include "decoration/TexturePaths.h"
#include "decoration/Walls2D.h"
#include "model/Helpers.h"

namespace ryn::roomsmith {

namespace {

constexpr double kDegrees = 3.141592653589793 / 180.0;
// The half size of a 64-pixel-wide opaque box (64 / 64 * kFurnitureHalfSizePer64Pixels), used
// before any picture is fitted.
constexpr float kDefaultHalfSize = 13.080574f;
// Read refuses a stored folder longer than this before allocating it.
constexpr std::int32_t kMaxStoredPath = 4096;
// Opposite edges of two items count as lying along each other above this.
constexpr double kParallelEdges = 0.998;

PlanPoint Sub(PlanPoint a, PlanPoint b) { return {a.x - b.x, a.y - b.y}; }
float LengthSquared(PlanPoint a) { return a.x * a.x + a.y * a.y; }

// Where the segments a-b and c-d cross, both parameters within [0, 1].
bool Crossing(PlanPoint a, PlanPoint b, PlanPoint c, PlanPoint d, PlanPoint& at) {
  double x = 0, y = 0;
  if (!LineIntersection(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, x, y, true)) return false;
  at = {static_cast<float>(x), static_cast<float>(y)};
  return true;
}

bool Crosses(PlanPoint a, PlanPoint b, PlanPoint c, PlanPoint d) {
  PlanPoint unused;
  return Crossing(a, b, c, d, unused);
}

// The outward normal of each edge C_i -> C_(i+1): corners run clockwise.
std::array<PlanPoint, 4> EdgeNormals(const std::array<PlanPoint, 4>& c) {
  // Each normal is the edge turned a quarter turn: for the local edge (hw, hh) -> (hw, -hh) the
  // raw normal is (2hh, 0), which normalizes to (1, 0), out of the right side.
  std::array<PlanPoint, 4> n;
  for (int i = 0; i < 4; ++i) {
    const PlanPoint a = c[static_cast<std::size_t>(i)], b = c[static_cast<std::size_t>((i + 1) % 4)];
    double x = a.y - b.y, y = b.x - a.x;
    Normalize2D(x, y);
    n[static_cast<std::size_t>(i)] = {static_cast<float>(x), static_cast<float>(y)};
  }
  return n;
}

// True at the first of the four edges C_i -> C_(i+1) that crosses the wall segment.
bool EdgeCrossesWall(const std::array<PlanPoint, 4>& c, const uWall2D& w) {
  for (int i = 0; i < 4; ++i)
    if (Crosses(c[static_cast<std::size_t>(i)], c[static_cast<std::size_t>((i + 1) % 4)], {w.x1, w.y1}, {w.x2, w.y2}))
      return true;
  return false;
}

// a + 360 brought below 90 by whole quarter turns.
double QuarterRemainder(double a) {
  // Example: 135 becomes 495, less 5 * 90, so 45; -30 becomes 330, less 3 * 90, so 60. Only a sum
  // already below 90 is left as it is.
  a += 360;
  if (a >= 90) a -= 90 * std::floor(a / 90);
  return a;
}

}  // namespace

// --- one item --------------------------------------------------------------

uFurniture::uFurniture() {
  // Texture coordinates of C0..C3 for the whole picture: local +y maps to the picture's top row (v
  // = 0).
  tex_ = {PlanPoint{1, 0}, PlanPoint{1, 1}, PlanPoint{0, 1}, PlanPoint{0, 0}};
  SetHalfSizes(kDefaultHalfSize, kDefaultHalfSize);
}

uFurniture::~uFurniture() {
  // The lamps leave the lamp list before the entry's templates go.
  lamps_.clear();
  row_.reset();
}

void uFurniture::SetHalfSizes(float hw, float hh) {
  halfWidth_ = hw;
  halfHeight_ = hh;
  // Clockwise from the right-top corner, the order EdgeNormals needs for outward normals.
  local_ = {PlanPoint{hw, hh}, PlanPoint{hw, -hh}, PlanPoint{-hw, -hh}, PlanPoint{-hw, hh}};
  UpdateCorners();
}

void uFurniture::SetLibraryRow(std::unique_ptr<uFurniLibRow> row) {
  lamps_.clear();
  row_ = std::move(row);
  // Copies keep template order; UpdateLamps pairs lamp i with template i.
  if (row_) lamps_ = row_->CopyLampTemplates();
  // FitToPicture also clears the mirrors and places the new lamps.
  FitToPicture();
}

std::string uFurniture::GetLibraryFolder() const { return row_ ? row_->GetLibraryName() : std::string(); }

void uFurniture::SetPosition(float x, float y) {
  x_ = x;
  y_ = y;
  UpdateCorners();
  UpdateLamps();
}

void uFurniture::Rotate(float delta) {
  // Only the fine angle changes; quarter turns stay, so TurnTo reaches any angle through this.
  fineAngle_ += delta;
  UpdateCorners();
  UpdateLamps();
}

void uFurniture::MirrorX() {
  // The corners stay put and only the picture flips: with the default coordinates C0 (1, 0) and C3
  // (0, 0) trade their x values. The flag tells UpdateLamps to flip lamp x too.
  std::swap(tex_[0].x, tex_[3].x);
  std::swap(tex_[1].x, tex_[2].x);
  mirroredX_ = !mirroredX_;
  UpdateLamps();
}

void uFurniture::MirrorY() {
  // C0 and C2 trade their y values, as do C1 and C3; for the whole picture C0 goes from (1, 0) to
  // (1, 1), the bottom row.
  std::swap(tex_[0].y, tex_[2].y);
  std::swap(tex_[1].y, tex_[3].y);
  mirroredY_ = !mirroredY_;
  UpdateLamps();
}

void uFurniture::ResetOrientation() {
  // Mirroring toggles, so calling it on a mirrored item undoes the mirror.
  if (mirroredX_) MirrorX();
  if (mirroredY_) MirrorY();
  quarterTurns_ = 0;
  fineAngle_ = 0;
  UpdateCorners();
  UpdateLamps();
}

void uFurniture::SetOrientation(std::int32_t quarterTurns, float fineAngle, bool mirroredX, bool mirroredY) {
  if (mirroredX_ != mirroredX) MirrorX();
  if (mirroredY_ != mirroredY) MirrorY();
  // Always 0..3, negatives included: -1 gives 3, 5 gives 1.
  quarterTurns_ = ((quarterTurns % 4) + 4) % 4;
  fineAngle_ = fineAngle;
  UpdateCorners();
  UpdateLamps();
}

void uFurniture::FitToPicture() {
  const uTexLibRow* silhouette = row_ ? row_->GetSilhouette() : nullptr;
  if (!silhouette) return;
  const uTexture& picture = silhouette->GetTexture();
  const int w = picture.GetWidth(), h = picture.GetHeight(), bpp = picture.GetBytesPerPixel();
  if (w <= 0 || h <= 0) return;
  // The alpha is the last byte of a pixel (RGBA), or the grey of an RGB one.
  const std::size_t alphaByte = bpp == 4 ? 3 : 0;
  // Starts inside out, so the first opaque pixel sets all four sides.
  PictureBox box{w, h, 0, 0};
  const auto& pixels = picture.GetPixels();
  // Pixel index is (row * width + column) * bpp; any pixel size other than 4 reads its first byte.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[(static_cast<std::size_t>(y) * w + x) * bpp + alphaByte] > kFurnitureBoxAlpha) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  // A silhouette with nothing opaque would give a box turned inside out:
  // such an item shows its whole picture at the default size.
  const bool empty = box.right <= box.left || box.bottom <= box.top;
  if (empty) box = {0, 0, w, h};
  box_ = box;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  // Writing fresh texture coordinates drops any mirror, hence both flags are cleared with it.
  tex_ = {PlanPoint{box.right / W, box.top / H}, PlanPoint{box.right / W, box.bottom / H},
          PlanPoint{box.left / W, box.bottom / H}, PlanPoint{box.left / W, box.top / H}};
  mirroredX_ = mirroredY_ = false;
  // Example: a box 128 pixels wide gives a half width of 128 / 64 * 13.08, about 26.16.
  if (empty)
    SetHalfSizes(kDefaultHalfSize, kDefaultHalfSize);
  else
    SetHalfSizes(static_cast<float>((box.right - box.left) / 64.0 * kFurnitureHalfSizePer64Pixels),
                 static_cast<float>((box.bottom - box.top) / 64.0 * kFurnitureHalfSizePer64Pixels));
  UpdateLamps();
}

void uFurniture::UpdateCorners() {
  // Each local corner is turned by the angle about the centre, then moved by the position; at 90
  // degrees L0 (hw, hh) lands at (x - hh, y + hw).
  const double a = GetAngle() * kDegrees, c = std::cos(a), s = std::sin(a);
  for (std::size_t i = 0; i < 4; ++i) {
    const PlanPoint l = local_[i];
    corners_[i] = {static_cast<float>(c * l.x - s * l.y + x_), static_cast<float>(s * l.x + c * l.y + y_)};
  }
}

void uFurniture::UpdateLamps() {
  if (!row_) return;
  const auto& templates = row_->GetLampTemplates();
  // A document may store more lamps than the entry has templates now (its
  // folder changed since): only the pairs that exist are placed.
  const std::size_t pairs = std::min(templates.size(), lamps_.size());
  // The box centre in picture pixels, halved as integers: a box from 0 to 63 centres at 31.
  const int cx = box_.left + (box_.right - box_.left) / 2, cy = box_.top + (box_.bottom - box_.top) / 2;
  const double a = GetAngle() * kDegrees, c = std::cos(a), s = std::sin(a);
  for (std::size_t i = 0; i < pairs; ++i) {
    // Template positions are picture pixels from the box centre; y is negated because picture rows
    // run down while local y runs up. The scale is twice kFurnitureHalfSizePer64Pixels over 64, so
    // lamps match the item's size: a template 10 pixels right of centre sits about 4.09 plan units
    // right.
    float lx = (templates[i]->GetX() - static_cast<float>(cx)) * kFurniturePlanUnitsPerPixel;
    float ly = -(templates[i]->GetY() - static_cast<float>(cy)) * kFurniturePlanUnitsPerPixel;
    if (mirroredX_) lx = -lx;
    if (mirroredY_) ly = -ly;
    lamps_[i]->SetPosition2D(static_cast<float>(c * lx - s * ly + x_), static_cast<float>(s * lx + c * ly + y_));
  }
}

bool uFurniture::BoxContains(PlanPoint p) const {
  // Turns the point back by the item's angle about its centre, so the box test is axis aligned.
  const double a = -GetAngle() * kDegrees, c = std::cos(a), s = std::sin(a);
  const double dx = p.x - x_, dy = p.y - y_;
  const double lx = c * dx - s * dy, ly = s * dx + c * dy;
  return lx >= -halfWidth_ && lx <= halfWidth_ && ly >= -halfHeight_ && ly <= halfHeight_;
}

bool uFurniture::ContainsPoint(float x, float y) const {
  const uTexLibRow* silhouette = row_ ? row_->GetSilhouette() : nullptr;
  if (!silhouette || halfWidth_ <= 0 || halfHeight_ <= 0) return false;
  const uTexture& picture = silhouette->GetTexture();
  const int w = picture.GetWidth(), h = picture.GetHeight(), bpp = picture.GetBytesPerPixel();
  if (w <= 0 || h <= 0) return false;
  const double a = -GetAngle() * kDegrees, c = std::cos(a), s = std::sin(a);
  const double dx = x - x_, dy = y - y_;
  const double lx = c * dx - s * dy, ly = s * dx + c * dy;
  if (lx < -halfWidth_ || lx > halfWidth_ || ly < -halfHeight_ || ly > halfHeight_) return false;
  // Local x runs from L3 to L0 and local y from L3 down to L1: the texture
  // coordinates of those corners say which pixel shows there.
  const double u = tex_[3].x + (lx + halfWidth_) / (2.0 * halfWidth_) * (tex_[0].x - tex_[3].x);
  const double v = tex_[3].y + (halfHeight_ - ly) / (2.0 * halfHeight_) * (tex_[1].y - tex_[3].y);
  // u = 1 rounds to w, one past the last column, hence the clamp.
  const int px = std::clamp(RoundToInt(static_cast<float>(u * w)), 0, w - 1);
  const int py = std::clamp(RoundToInt(static_cast<float>(v * h)), 0, h - 1);
  const std::size_t alphaByte = bpp == 4 ? 3 : 0;
  return picture.GetPixels()[(static_cast<std::size_t>(py) * w + px) * bpp + alphaByte] > kFurnitureHitAlpha;
}

// The record holds the folder length and bytes, fine angle, x, y, quarter turns, two mirror flags
// as 0 or 1, then lamp count and indices. With an empty folder and no lamps it takes 32 bytes, the
// least uSetFurniture::Read allows per item.
void uFurniture::Write(ByteWriter& out, const std::string& programFolder) const {
  std::string folder;
  if (row_ && row_->GetThumbnail()) {
    // The folder is the thumbnail's path up to and including its last '/'; one StoredDataPath
    // gives no value for is stored empty.
    const std::string& thumb = row_->GetThumbnail()->GetPath();
    const std::size_t slash = thumb.rfind('/');
    if (slash != std::string::npos)
      folder = StoredDataPath(thumb.substr(0, slash + 1), programFolder).value_or(std::string());
  }
  out.I32(static_cast<std::int32_t>(folder.size()));
  for (char ch : folder) out.U8(static_cast<std::uint8_t>(ch));
  out.F32(fineAngle_);
  out.F32(x_);
  out.F32(y_);
  out.I32(quarterTurns_);
  out.I32(mirroredX_ ? 1 : 0);
  out.I32(mirroredY_ ? 1 : 0);
  // Lamps that are not listed (none should be) have no index to store.
  std::vector<std::int32_t> indices;
  for (const auto& lamp : lamps_) {
    const int index = IndexOfLight(lamp.get());
    if (index >= 0) indices.push_back(index);
  }
  out.I32(static_cast<std::int32_t>(indices.size()));
  for (std::int32_t i : indices) out.I32(i);
}

bool uFurniture::Read(ByteReader& in, const std::string& programFolder, uTexLib& cache, LampPool& pool) {
  const std::int32_t length = in.I32();
  if (!in.Ok()) return false;
  // Each length is checked against the bytes left before anything is allocated.
  if (length < 0 || length > kMaxStoredPath || static_cast<std::size_t>(length) > in.Left()) {
    in.Fail("a furniture folder of an impossible length");
    return false;
  }
  std::string stored(static_cast<std::size_t>(length), '\0');
  for (char& ch : stored) ch = static_cast<char>(in.U8());
  const float fine = in.F32(), x = in.F32(), y = in.F32();
  const std::int32_t quarters = in.I32(), mirrorX = in.I32(), mirrorY = in.I32();
  const std::int32_t lampCount = in.I32();
  if (!in.Ok()) return false;
  // Each lamp index takes four bytes, so a count above a quarter of what is left cannot fit.
  if (lampCount < 0 || static_cast<std::size_t>(lampCount) > in.Left() / 4) {
    in.Fail("more furniture lamps than the file holds");
    return false;
  }
  std::vector<std::int32_t> indices(static_cast<std::size_t>(lampCount));
  for (auto& index : indices) index = in.I32();
  if (!in.Ok()) return false;
  // Write stores only 0..3 and 0 or 1 in these fields.
  if (quarters < 0 || quarters > 3 || (mirrorX != 0 && mirrorX != 1) || (mirrorY != 0 && mirrorY != 1)) {
    in.Fail("a furniture item turned or mirrored in an unknown way");
    return false;
  }
  const std::optional<std::string> folder = ResolveDocumentPath(stored, programFolder);
  std::string forward = stored;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  const std::string library = DataLibraryFolder("", DataLibrary::Furnitures) + "/";
  // The stored path, with backslashes turned to '/', must begin with the furniture library folder
  // and a '/'; an empty stored folder passes and is dropped below.
  if (!folder || (!stored.empty() && forward.compare(0, library.size(), library) != 0)) {
    in.Fail("a furniture folder outside the furniture library");
    return false;
  }
  std::vector<std::unique_ptr<ULight2D>> lamps;
  for (std::int32_t index : indices) {
    // Each stored lamp goes to one owner.
    auto lamp = pool.Take(index, kFurnitureLamp);
    if (!lamp) {
      in.Fail("a furniture item names a lamp that is no free furniture lamp");
      return false;
    }
    lamps.push_back(std::move(lamp));
  }
  // An item saved while its entry lay outside the program folder has no
  // folder to store: it is read and left out, its lamps with it.
  if (stored.empty()) return true;
  // Position and angles are stored without SetPosition: FitToPicture runs SetHalfSizes, which
  // rebuilds the corners from them, and then places the lamps.
  row_ = std::make_unique<uFurniLibRow>(cache, *folder, programFolder);
  lamps_ = std::move(lamps);
  fineAngle_ = fine;
  x_ = x;
  y_ = y;
  quarterTurns_ = quarters;
  FitToPicture();
  // Mirrors come after FitToPicture, which resets the texture coordinates and both flags.
  if (mirrorX != 0) MirrorX();
  if (mirrorY != 0) MirrorY();
  return true;
}

// --- the set -----------------------------------------------------------------

uSetFurniture::~uSetFurniture() { items_.clear(); }

uFurniture& uSetFurniture::Add(std::unique_ptr<uFurniture> item) {
  items_.push_back(std::move(item));
  return *items_.back();
}

std::unique_ptr<uFurniture> uSetFurniture::Take(int i) {
  // Out of range gives null; the remembered hit is dropped since later indices shift down.
  if (i < 0 || i >= GetCount()) return nullptr;
  auto item = std::move(items_[static_cast<std::size_t>(i)]);
  items_.erase(items_.begin() + i);
  hit_ = -1;
  return item;
}

int uSetFurniture::IndexOf(const uFurniture* item) const {
  for (int i = 0; i < GetCount(); ++i)
    if (items_[static_cast<std::size_t>(i)].get() == item) return i;
  return -1;
}

bool uSetFurniture::HitTest(float x, float y) {
  // The first item in list order with an opaque pixel under the point wins; hit_ is -1 on a miss.
  hit_ = -1;
  for (int i = 0; i < GetCount(); ++i)
    if (items_[static_cast<std::size_t>(i)]->ContainsPoint(x, y)) {
      hit_ = i;
      return true;
    }
  return false;
}

bool uSetFurniture::SelectAt(float x, float y) {
  const bool hit = HitTest(x, y);
  // A miss leaves hit_ at -1, so every item is deselected; a hit toggles only that item.
  for (int i = 0; i < GetCount(); ++i)
    if (i != hit_) items_[static_cast<std::size_t>(i)]->SetSelected(false);
  if (hit) GetItem(hit_)->SetSelected(!GetItem(hit_)->IsSelected());
  return hit;
}

bool uSetFurniture::ToggleSelectAt(float x, float y) {
  if (!HitTest(x, y)) return false;
  uFurniture& item = *GetItem(hit_);
  if (!item.IsSelected()) {
    item.SetSelected(true);
    return true;
  }
  // The last selected item stays selected: with one selected, clicking it again changes nothing.
  const auto selected = std::count_if(items_.begin(), items_.end(), [](const auto& f) { return f->IsSelected(); });
  if (selected > 1) item.SetSelected(false);
  return true;
}

void uSetFurniture::DeselectAll() {
  for (auto& f : items_) f->SetSelected(false);
}

bool uSetFurniture::AnySelected() const {
  return std::any_of(items_.begin(), items_.end(), [](const auto& f) { return f->IsSelected(); });
}

void uSetFurniture::MirrorSelectedX() {
  for (auto& f : items_)
    if (f->IsSelected()) f->MirrorX();
}

void uSetFurniture::MirrorSelectedY() {
  for (auto& f : items_)
    if (f->IsSelected()) f->MirrorY();
}

void uSetFurniture::RotateSelected(float delta) {
  for (auto& f : items_)
    if (f->IsSelected()) f->Rotate(delta);
}

void uSetFurniture::DeleteSelected() {
  // Erasing destroys the items and with them their lamps; the hit index no longer applies.
  std::erase_if(items_, [](const auto& f) { return f->IsSelected(); });
  hit_ = -1;
}

void uSetFurniture::NudgeSelected(float dx, float dy) {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    uFurniture& item = *items_[i];
    if (!item.IsSelected()) continue;
    item.SetPosition(item.GetX() + dx, item.GetY() + dy);
    float px = 0, py = 0;
    // Checked without walls and without corner snapping; a push found counts as room enough but is
    // not applied.
    if (ResolvePlacement(item, nullptr, px, py, false)) continue;
    // Every selected item from 0 to i was moved, so all go back; later ones were never touched.
    for (std::size_t k = 0; k <= i; ++k)
      if (items_[k]->IsSelected()) items_[k]->SetPosition(items_[k]->GetX() - dx, items_[k]->GetY() - dy);
    return;
  }
}

bool uSetFurniture::IsPlacementFree(const uFurniture& item, const uFurniture* other, const uSetWall2D* walls,
                                    int exceptWall, float dx, float dy) const {
  const auto& c = item.GetCorners();
  // The centre and the corners are tried shifted by (dx, dy).
  const PlanPoint centre{item.GetX() + dx, item.GetY() + dy};
  for (const auto& holder : items_) {
    const uFurniture& b = *holder;
    if (b.BoxContains(centre)) return false;
    const auto& bc = b.GetCorners();
    // For the item being pushed off, only edges that cross while facing the same way block the
    // place: outward normals within about 3.6 degrees, acos 0.998.
    if (&b == other) {
      const auto n = EdgeNormals(c), bn = EdgeNormals(bc);
      for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
          if (n[i].x * bn[j].x + n[i].y * bn[j].y > kParallelEdges &&
              Crosses(c[i], c[(i + 1) % 4], bc[j], bc[(j + 1) % 4]))
            return false;
      continue;
    }
    for (const PlanPoint& p : c)
      if (b.BoxContains({p.x + dx, p.y + dy})) return false;
    // Diagonals drawn in a little from the corners, so that an item set
    // exactly against another does not count as crossing it.
    const PlanPoint diagonals[2][2] = {
        {{0.95f * c[0].x + 0.05f * c[2].x + dx, 0.95f * c[0].y + 0.05f * c[2].y + dy},
         {0.05f * c[0].x + 0.95f * c[2].x + dx, 0.05f * c[0].y + 0.95f * c[2].y + dy}},
        {{0.95f * c[1].x + 0.05f * c[3].x + dx, 0.95f * c[1].y + 0.05f * c[3].y + dy},
         {0.05f * c[1].x + 0.95f * c[3].x + dx, 0.05f * c[1].y + 0.95f * c[3].y + dy}}};
    // Example: for corners (0, 0) and (10, 10) the diagonal runs from (0.5, 0.5) to (9.5, 9.5).
    for (const auto& d : diagonals)
      for (std::size_t j = 0; j < 4; ++j)
        if (Crosses(d[0], d[1], bc[j], bc[(j + 1) % 4])) return false;
  }
  // exceptWall -1 checks every wall; WallSnap passes the wall it is pushing off.
  if (walls)
    for (int w = 0; w < walls->GetWallCount(); ++w)
      if (w != exceptWall && EdgeCrossesWall(c, walls->GetWall(w))) return false;
  return true;
}

bool uSetFurniture::ResolvePlacement(uFurniture& item, const uSetWall2D* walls, float& dx, float& dy,
                                     bool snapToCorners) const {
  // Squared length of the shortest free push so far; -1 while none is found.
  float best = -1;
  bool crossed = false;
  dx = dy = 0;
  const auto& c = item.GetCorners();
  for (const auto& holder : items_) {
    const uFurniture& b = *holder;
    if (&b == &item) continue;
    const auto& bc = b.GetCorners();
    const auto bn = EdgeNormals(bc);
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = 0; j < 4; ++j) {
        PlanPoint p;
        if (!Crossing(c[i], c[(i + 1) % 4], bc[j], bc[(j + 1) % 4], p)) continue;
        crossed = true;
        const PlanPoint e0 = c[i], e1 = c[(i + 1) % 4];
        // The item's corner nearer the crossing is moved onto it, or, when snapping, onto the
        // nearer end of the other item's edge.
        const bool nearFirst = LengthSquared(Sub(e0, p)) < LengthSquared(Sub(e1, p));
        PlanPoint corner = nearFirst ? e0 : e1;
        PlanPoint target = p;
        if (snapToCorners) {
          const PlanPoint b0 = bc[j], b1 = bc[(j + 1) % 4];
          target = LengthSquared(Sub(b0, p)) < LengthSquared(Sub(b1, p)) ? b0 : b1;
        }
        PlanPoint candidate = Sub(target, corner);
        double nx = candidate.x, ny = candidate.y;
        Normalize2D(nx, ny);
        // A push pointing into the other item, against its outward edge normal, would deepen the
        // overlap, so the edge's other corner is used.
        if (nx * bn[j].x + ny * bn[j].y < 0) {
          corner = nearFirst ? e1 : e0;
          candidate = Sub(target, corner);
        }
        const float length = LengthSquared(candidate);
        if (IsPlacementFree(item, &b, walls, -1, candidate.x, candidate.y) && (best < 0 || length < best)) {
          best = length;
          dx = candidate.x;
          dy = candidate.y;
        }
      }
  }
  // Walls are tried only when no item edge was crossed, so best is still -1 for WallSnap.
  if (!crossed && walls) crossed = WallSnap(item, *walls, best, dx, dy);
  if (crossed) {
    // A crossing with no free push of positive length fails with a zero push; nothing crossed
    // succeeds with a zero push.
    if (best > 0) return true;
    dx = dy = 0;
    return false;
  }
  dx = dy = 0;
  return true;
}

bool uSetFurniture::WallSnap(uFurniture& item, const uSetWall2D& walls, float& best, float& dx, float& dy) const {
  const float a0 = item.GetAngle();
  float keptAngle = a0;
  bool crossed = false;
  for (int w = 0; w < walls.GetWallCount(); ++w) {
    const uWall2D& wall = walls.GetWall(w);
    // Example: at 100 degrees against a 30-degree wall, the remainders are 10 and 30, so the item
    // turns to 120, square to the wall.
    const double wallAngle = wall.GetAngleDegrees();
    // The smallest turn that lays the item's sides along the wall.
    item.TurnTo(static_cast<float>(a0 + (QuarterRemainder(wallAngle) - QuarterRemainder(a0))));
    const auto& c = item.GetCorners();
    if (!EdgeCrossesWall(c, wall)) continue;
    crossed = true;
    // The wall direction turned a quarter turn and stretched by 1000, so a line through a corner
    // along it reaches the wall line.
    const PlanPoint n{(wall.y1 - wall.y2) * 1000, (wall.x2 - wall.x1) * 1000};
    // Each corner's pull onto the wall line; the corners on either side form
    // a group, and the group with the shorter longest pull is moved across.
    float far[2] = {-1, -1};
    PlanPoint pull[2];
    for (const PlanPoint& corner : c) {
      PlanPoint foot;
      if (!Crossing({wall.x1, wall.y1}, {wall.x2, wall.y2}, {corner.x - n.x, corner.y - n.y},
                    {corner.x + n.x, corner.y + n.y}, foot))
        continue;
      const PlanPoint v = Sub(foot, corner);
      const float d = std::sqrt(LengthSquared(v));
      // Group 0 holds corners whose pull has the signs of n, group 1 the rest; far stays -1 for a
      // group with no corner.
      const int group = ((v.x > 0) == (n.x > 0) && (v.y > 0) == (n.y > 0)) ? 0 : 1;
      if (d > far[group]) {
        far[group] = d;
        pull[group] = v;
      }
    }
    int chosen = -1;
    if (far[0] >= 0 && far[1] >= 0)
      chosen = far[0] < far[1] ? 0 : 1;
    else if (far[0] >= 0)
      chosen = 0;
    else if (far[1] >= 0)
      chosen = 1;
    // No corner's perpendicular met the wall segment, so this wall gives no push.
    if (chosen < 0) continue;
    const double theta = (wallAngle + 90) * kDegrees;
    const float cx = static_cast<float>(std::fabs(std::cos(theta)) * kFurnitureWallClearance);
    const float cy = static_cast<float>(std::fabs(std::sin(theta)) * kFurnitureWallClearance);
    const PlanPoint v = pull[chosen];
    // Example: a 0-degree wall gives a clearance of (0, 5.23); a pull of (0, -3) becomes (0,
    // -8.23), pushed farther on the pull's side.
    const PlanPoint displacement{v.x > 0 ? v.x + cx : v.x - cx, v.y > 0 ? v.y + cy : v.y - cy};
    const float length = LengthSquared(displacement);
    if (IsPlacementFree(item, nullptr, &walls, w, displacement.x, displacement.y) && (best < 0 || length < best)) {
      best = length;
      dx = displacement.x;
      dy = displacement.y;
      keptAngle = item.GetAngle();
    }
  }
  // The item is turned as the kept push needs, or back to its starting angle when none was kept.
  item.TurnTo(keptAngle);
  return crossed;
}

bool uSetFurniture::PlaceCarried(uFurniture& item, const uSetWall2D* walls, float x, float y,
                                 const FurnitureOrigin& origin, bool isNew) const {
  item.SetPosition(x, y);
  float dx = 0, dy = 0;
  if (ResolvePlacement(item, walls, dx, dy, true)) {
    item.SetPosition(x + dx, y + dy);
    return true;
  }
  // On failure the angle of pick-up comes back; a new item stays at (x, y).
  item.TurnTo(origin.angle);
  if (!isNew) item.SetPosition(origin.x, origin.y);
  return false;
}

bool uSetFurniture::GetBounds(float& minX, float& maxX, float& minY, float& maxY) const {
  for (const auto& f : items_) {
    // Twice the larger half size covers the turned item's corners, whose distance from the centre
    // is at most about 1.41 times it.
    const float m = 2 * std::max(f->GetHalfWidth(), f->GetHalfHeight());
    minX = std::min(minX, f->GetX() - m);
    maxX = std::max(maxX, f->GetX() + m);
    minY = std::min(minY, f->GetY() - m);
    maxY = std::max(maxY, f->GetY() + m);
  }
  return !items_.empty();
}

void uSetFurniture::OffsetAll(float dx, float dy, float scale, float oldCanvasHeight, float newCanvasHeight) {
  if (scale == 0) return;
  for (auto& f : items_) {
    // Plan y counts up from the canvas bottom, so canvas y = oldHeight - planY / scale. Example
    // with scale 2, both heights 100, item (20, 160) and shift (5, 0): canvas (10, 20) moves to
    // (15, 20), back on the plan (30, 160).
    const float sx = f->GetX() / scale, sy = oldCanvasHeight - f->GetY() / scale;
    f->SetPosition(scale * (sx + dx), scale * (newCanvasHeight - (sy + dy)));
  }
}

void uSetFurniture::ScaleAll(float factor) {
  // Only positions scale; item sizes stay those of their pictures.
  for (auto& f : items_) f->SetPosition(f->GetX() * factor, f->GetY() * factor);
}

void uSetFurniture::Write(ByteWriter& out, const std::string& programFolder) const {
  out.I32(static_cast<std::int32_t>(items_.size()));
  for (const auto& f : items_) f->Write(out, programFolder);
}

bool uSetFurniture::Read(ByteReader& in, const std::string& programFolder, LampPool& lamps) {
  const std::int32_t count = in.I32();
  // A furniture record takes at least 32 bytes.
  if (!in.Ok() || count < 0 || static_cast<std::size_t>(count) > in.Left() / 32) {
    in.Fail("more furniture than the file holds");
    return false;
  }
  if (!cache_) {
    in.Fail("furniture read without a texture cache");
    return false;
  }
  // Items are read into a separate list so a failure leaves the set unchanged; those without an
  // entry (empty stored folder) are dropped.
  std::vector<std::unique_ptr<uFurniture>> read;
  for (std::int32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<uFurniture>();
    if (!item->Read(in, programFolder, *cache_, lamps)) return false;
    if (item->GetLibraryRow()) read.push_back(std::move(item));
  }
  items_ = std::move(read);
  hit_ = -1;
  return true;
}

std::array<int, 12> FurnitureShadowAlphas(float strength) {
  // Each weight is shared by three layers, falling from 15 to 5.
  static constexpr int kWeights[12] = {15, 15, 15, 13, 13, 13, 10, 10, 10, 5, 5, 5};
  std::array<int, 12> alphas{};
  // Example at the default strength 1.67: 15 * 1.67 * 0.8 = 20.04 gives 20, and 5 gives 6.
  for (std::size_t i = 0; i < 12; ++i)
    alphas[i] = std::clamp(TruncToInt(static_cast<double>(kWeights[i]) * strength * 0.8), 0, 255);
  return alphas;
}

PlanPoint FurnitureShadowOffset(int layer, float length) {
  // The direction (-1, 1, -9) is normalized, its length being the square root of 83, about 9.11,
  // and its plan part is scaled by the shadow length.
  double lx = -1, ly = 1, lz = -9;
  const double l = std::sqrt(lx * lx + ly * ly + lz * lz);
  lx = lx / l * length;
  ly = ly / l * length;
  lz /= l;
  // Deeper layers lie farther, layer i at depth 10 + 7i. Since lz is negative the offset points to
  // +x and -y: layer 0 at length 1 gives about (0.58, -0.58).
  const double h = 10 + 7 * layer;
  const double c = h * 0.523222978080121 / lz;
  return {static_cast<float>(lx * c), static_cast<float>(ly * c)};
}

}  // namespace ryn::roomsmith
