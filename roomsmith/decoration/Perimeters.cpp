/*
 * Models closed outlines of walls for decoration. A perimeter holds one or more cycles of sketch
 * point indices and, per cycle, the sketch wall index of each edge and the wall id of each
 * consecutive point pair. It also holds a texture from a shared reference-counted cache, a tint, a
 * height and a flag. After the walls are rebuilt, new perimeters find old ones through their wall
 * ids (SameWalls, BestMatch) to inherit appearance. The set adds hit testing, single selection and
 * a binary format whose reader refuses impossible counts before allocating.
 */
#include "decoration/Perimeters.h"

#include <algorithm>
#include <cmath>

#include "decoration/TexturePaths.h"
#include "decoration/Walls2D.h"
#include "model/Helpers.h"

namespace ryn::roomsmith {

namespace {

constexpr std::int32_t kMaxStoredPath = 4096;

// A walk closed by repeating its first point becomes a plain cycle.
std::vector<std::int32_t> OpenCycle(const std::vector<std::int32_t>& cycle) {
  // Example: [3, 7, 9, 3] becomes [3, 7, 9]; a walk that does not repeat its start is kept as is.
  std::vector<std::int32_t> open = cycle;
  if (open.size() > 1 && open.front() == open.back()) open.pop_back();
  return open;
}

bool ValidPoint(const uSetObj& sketch, std::int32_t i) { return i >= 0 && i < sketch.GetPointCount(); }

double SegmentDistance(float x, float y, const uWall2D& w) {
  const double dx = w.x2 - w.x1, dy = w.y2 - w.y1;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((x - w.x1) * dx + (y - w.y1) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  // t is clamped so the distance is to the segment, not its infinite line: from (15, 4) to the
  // wall (0, 0)–(10, 0), t clamps to 1 and the distance is hypot(5, 4) ≈ 6.4.
  return std::hypot(x - (w.x1 + t * dx), y - (w.y1 + t * dy));
}

void WriteArrays(ByteWriter& out, const std::vector<std::vector<std::int32_t>>& arrays) {
  for (const auto& a : arrays) {
    out.I32(static_cast<std::int32_t>(a.size()));
    for (std::int32_t v : a) out.I32(v);
  }
}

bool ReadArrays(ByteReader& in, std::int32_t count, std::vector<std::vector<std::int32_t>>& arrays) {
  // Each array needs at least its 4-byte length, so more than Left()/4 arrays cannot be in the
  // file.
  if (count < 0 || static_cast<std::size_t>(count) > in.Left() / 4) {
    in.FailCount(count, "more perimeter arrays than the file holds");
    return false;
  }
  arrays.assign(static_cast<std::size_t>(count), {});
  for (auto& a : arrays) {
    const std::int32_t k = in.I32();
    if (!in.Ok()) return false;
    if (k < 0 || static_cast<std::size_t>(k) > in.Left() / 4) {
      in.FailCount(k, "a perimeter array longer than the file");
      return false;
    }
    a.resize(static_cast<std::size_t>(k));
    for (auto& v : a) v = in.I32();
  }
  return in.Ok();
}

}  // namespace

uPerimeter2D::uPerimeter2D(float wallHeightCm) : height_(wallHeightCm) {}

uPerimeter2D::uPerimeter2D(const std::vector<std::int32_t>& cycle, std::uint8_t flag, const uSetObj& sketch,
                           uTexLib* cache, float wallHeightCm)
    : flag_(flag), height_(wallHeightCm), cache_(cache) {
  // Each of the three lists receives one entry for this cycle, which keeps them parallel by cycle.
  AddCycle(cycle);
  AddWallIndices(cycle, sketch);
  AddWallIds(sketch, cycle);
  ComputeLength(sketch);
}

uPerimeter2D::~uPerimeter2D() {
  // The cache reference held by this perimeter is given back when it is destroyed.
  if (texture_ && cache_) cache_->Release(texture_);
}

void uPerimeter2D::AddCycle(const std::vector<std::int32_t>& cycle) { cycles_.push_back(OpenCycle(cycle)); }

void uPerimeter2D::AddWallIndices(const std::vector<std::int32_t>& cycle, const uSetObj& sketch) {
  const std::vector<std::int32_t> c = OpenCycle(cycle);
  std::vector<std::int32_t> indices;
  for (std::size_t k = 0; k < c.size(); ++k) {
    // The modulo includes the closing edge: [3, 7, 9] gives walls for 3–7, 7–9 and 9–3, with −1
    // where a point index is out of range or FindWallIndex returns it.
    const std::int32_t a = c[k], b = c[(k + 1) % c.size()];
    indices.push_back(ValidPoint(sketch, a) && ValidPoint(sketch, b) ? sketch.FindWallIndex(a, b) : -1);
  }
  wallIndices_.push_back(std::move(indices));
}

void uPerimeter2D::AddWallIds(const uSetObj& sketch, const std::vector<std::int32_t>& cycle) {
  const std::vector<std::int32_t> c = OpenCycle(cycle);
  std::vector<std::int32_t> ids;
  // Only consecutive pairs are used, so [3, 7, 9] yields two ids and the closing edge 9–3 gets
  // none.
  for (std::size_t k = 0; k + 1 < c.size(); ++k) {
    const int w = ValidPoint(sketch, c[k]) && ValidPoint(sketch, c[k + 1]) ? sketch.FindWallIndex(c[k], c[k + 1]) : -1;
    ids.push_back(w >= 0 ? static_cast<std::int32_t>(sketch.GetWall(w)->GetId()) : kNoWallId);
  }
  wallIds_.push_back(std::move(ids));
}

void uPerimeter2D::ComputeLength(const uSetObj& sketch) {
  double length = 0;
  for (const auto& c : cycles_)
    for (std::size_t k = 0; k + 1 < c.size(); ++k) {
      if (!ValidPoint(sketch, c[k]) || !ValidPoint(sketch, c[k + 1])) continue;
      const uPoint* p = sketch.GetPoint(c[k]);
      const uPoint* q = sketch.GetPoint(c[k + 1]);
      // Coordinates are truncated to integers before measuring, and the closing edge is not
      // counted.
      length += DistanceInt(TruncToInt(p->GetX()), TruncToInt(p->GetY()), TruncToInt(q->GetX()), TruncToInt(q->GetY()));
    }
  length_ = static_cast<float>(length);
}

void uPerimeter2D::SetTexture(const std::string& path) {
  if (!cache_) return;
  uTexLibRow* old = texture_;
  // Acquiring before releasing keeps the entry held throughout when the new path equals the old
  // one; an empty path leaves no texture, and without a cache nothing changes.
  texture_ = path.empty() ? nullptr : cache_->Acquire(path);
  if (old) cache_->Release(old);
}

std::string uPerimeter2D::GetTexturePath() const { return texture_ ? texture_->GetPath() : std::string(); }

bool uPerimeter2D::HitTest(float x, float y, const uSetWall2D& walls) const {
  for (const auto& indices : wallIndices_)
    for (std::int32_t w : indices)
      if (w >= 0 && w < walls.GetWallCount() && SegmentDistance(x, y, walls.GetWall(w)) <= kPerimeterHitDistance)
        return true;
  return false;
}

bool uPerimeter2D::SameWalls(const uPerimeter2D& other) const {
  // Two perimeters without ids match each other, while one with ids and one without never match.
  if (wallIds_.empty() || other.wallIds_.empty()) return wallIds_.empty() && other.wallIds_.empty();
  for (const auto& mine : wallIds_) {
    const bool partnered = std::any_of(other.wallIds_.begin(), other.wallIds_.end(), [&](const auto& theirs) {
      // Every id array here needs some array of other holding all its ids, in any order. The test
      // is not symmetric, since other may have walls this one lacks.
      return std::all_of(mine.begin(), mine.end(), [&](std::int32_t id) {
        return std::find(theirs.begin(), theirs.end(), id) != theirs.end();
      });
    });
    if (!partnered) return false;
  }
  return true;
}

void uPerimeter2D::CopyAppearance(const uPerimeter2D& other) {
  flag_ = other.flag_;
  height_ = other.height_;
  // The texture goes through the cache, so this perimeter holds its own reference.
  SetTexture(other.GetTexturePath());
  tint_ = other.tint_;
}

void uPerimeter2D::Write(ByteWriter& out, const std::string& programFolder) const {
  // Layout: path length and bytes, height, flag, cycle and index array counts, the tint, the cycle
  // arrays, the index arrays, then the id count and the id arrays.
  const std::string stored = StoredDataPath(GetTexturePath(), programFolder).value_or(std::string());
  out.I32(static_cast<std::int32_t>(stored.size()));
  for (char ch : stored) out.U8(static_cast<std::uint8_t>(ch));
  out.F32(height_);
  out.I32(flag_);
  out.I32(static_cast<std::int32_t>(cycles_.size()));
  out.I32(static_cast<std::int32_t>(wallIndices_.size()));
  out.F32(tint_.r);
  out.F32(tint_.g);
  out.F32(tint_.b);
  WriteArrays(out, cycles_);
  WriteArrays(out, wallIndices_);
  out.I32(static_cast<std::int32_t>(wallIds_.size()));
  WriteArrays(out, wallIds_);
}

bool uPerimeter2D::Read(ByteReader& in, const std::string& programFolder) {
  const std::int32_t length = in.I32();
  if (!in.Ok()) return false;
  if (length < 0 || length > kMaxStoredPath || static_cast<std::size_t>(length) > in.Left()) {
    in.Fail("a perimeter texture path of an impossible length");
    return false;
  }
  std::string stored(static_cast<std::size_t>(length), '\0');
  for (char& ch : stored) ch = static_cast<char>(in.U8());
  const float height = in.F32();
  const std::int32_t flag = in.I32(), cycleCount = in.I32(), indexCount = in.I32();
  TexTint tint;
  tint.r = in.F32();
  tint.g = in.F32();
  tint.b = in.F32();
  if (!in.Ok()) return false;
  std::vector<std::vector<std::int32_t>> cycles, indices, ids;
  if (!ReadArrays(in, cycleCount, cycles) || !ReadArrays(in, indexCount, indices)) return false;
  const std::int32_t idCount = in.I32();
  if (!in.Ok() || !ReadArrays(in, idCount, ids)) return false;
  // The flag is stored as an int but must fit the byte member.
  if (flag < 0 || flag > 255) {
    in.Fail("a perimeter flag that is no byte");
    return false;
  }
  const auto texture = ResolveDocumentPath(stored, programFolder);
  if (!texture) {
    in.Fail("a perimeter texture path leaves the data folder");
    return false;
  }
  // Nothing changes until every check has passed; with no cache set, SetTexture ignores the path.
  SetTexture(*texture);
  height_ = height;
  flag_ = static_cast<std::uint8_t>(flag);
  tint_ = tint;
  cycles_ = std::move(cycles);
  wallIndices_ = std::move(indices);
  wallIds_ = std::move(ids);
  return true;
}

// Returns the index of the longest old perimeter that shares some consecutive pair of wall ids
// with this one, in the same order, or −1 when none does; on equal lengths the earlier one stays.
int BestMatch(const uPerimeter2D& perimeter, const PerimeterList& old) {
  int best = -1;
  float bestLength = 0;
  for (std::size_t o = 0; o < old.size(); ++o) {
    bool shares = false;
    for (const auto& mine : perimeter.GetWallIds()) {
      for (std::size_t k = 0; k + 1 < mine.size() && !shares; ++k)
        for (const auto& theirs : old[o]->GetWallIds()) {
          for (std::size_t m = 0; m + 1 < theirs.size(); ++m)
            if (theirs[m] == mine[k] && theirs[m + 1] == mine[k + 1]) {
              shares = true;
              break;
            }
          if (shares) break;
        }
      if (shares) break;
    }
    if (shares && (best < 0 || old[o]->GetLength() > bestLength)) {
      best = static_cast<int>(o);
      bestLength = old[o]->GetLength();
    }
  }
  return best;
}

// --- the set -----------------------------------------------------------------

uSetPerimeter2D::uSetPerimeter2D(const std::vector<std::vector<std::int32_t>>& cycles, const uSetObj& sketch,
                                 uTexLib* cache, float wallHeightCm)
    : cache_(cache) {
  // One perimeter per cycle, each with flag 0 and the given wall height.
  for (const auto& c : cycles) items_.push_back(std::make_unique<uPerimeter2D>(c, 0, sketch, cache, wallHeightCm));
}

bool uSetPerimeter2D::HitTest(float x, float y, const uSetWall2D& walls) {
  hit_ = -1;
  for (int i = 0; i < GetCount(); ++i)
    if (items_[static_cast<std::size_t>(i)]->HitTest(x, y, walls)) {
      hit_ = i;
      return true;
    }
  return false;
}

bool uSetPerimeter2D::SelectAt(float x, float y, const uSetWall2D& walls) {
  const bool hit = HitTest(x, y, walls);
  // Selection is exclusive: a hit selects only that perimeter, and a miss clears every selection.
  for (int i = 0; i < GetCount(); ++i) items_[static_cast<std::size_t>(i)]->SetSelected(hit && i == hit_);
  return hit;
}

void uSetPerimeter2D::DeselectAll() {
  for (auto& p : items_) p->SetSelected(false);
}

// Returns the first selected perimeter's texture path, or an empty string when none is selected.
std::string uSetPerimeter2D::GetSelectedTexture() const {
  for (const auto& p : items_)
    if (p->IsSelected()) return p->GetTexturePath();
  return {};
}

void uSetPerimeter2D::SetDefaultTexture(const std::string& programFolder) {
  // The folder and the default name are joined as given, with no separator added.
  for (auto& p : items_) p->SetTexture(programFolder + kDefaultOuterTexture);
}

void uSetPerimeter2D::TakeAppearance(const PerimeterList& old) {
  // Each new perimeter copies the first old one covering its walls; unmatched ones keep their own
  // appearance.
  for (auto& p : items_)
    for (const auto& o : old)
      if (p->SameWalls(*o)) {
        p->CopyAppearance(*o);
        break;
      }
}

void WritePerimeterList(ByteWriter& out, const PerimeterList& list, const std::string& programFolder) {
  out.I32(static_cast<std::int32_t>(list.size()));
  for (const auto& p : list) p->Write(out, programFolder);
}

bool ReadPerimeterList(ByteReader& in, PerimeterList& list, uTexLib* cache, const std::string& programFolder) {
  const std::int32_t count = in.I32();
  // A perimeter record takes at least 40 bytes.
  if (!in.Ok() || count < 0 || static_cast<std::size_t>(count) > in.Left() / 40) {
    in.FailCount(count, "more perimeters than the file holds");
    return false;
  }
  PerimeterList read;
  for (std::int32_t i = 0; i < count; ++i) {
    auto p = std::make_unique<uPerimeter2D>();
    // The cache is set before Read, because Read applies the texture through SetTexture, which
    // does nothing without a cache.
    p->SetTextureCache(cache);
    if (!p->Read(in, programFolder)) return false;
    read.push_back(std::move(p));
  }
  // The list is replaced only after every record was read; on failure the partly read perimeters
  // are destroyed along with their texture references.
  list = std::move(read);
  return true;
}

void uSetPerimeter2D::Write(ByteWriter& out, const std::string& programFolder) const {
  WritePerimeterList(out, items_, programFolder);
}

bool uSetPerimeter2D::Read(ByteReader& in, const std::string& programFolder) {
  if (!ReadPerimeterList(in, items_, cache_, programFolder)) return false;
  // hit_ is cleared because old indices no longer name the perimeters just read.
  hit_ = -1;
  return true;
}

}  // namespace ryn::roomsmith
