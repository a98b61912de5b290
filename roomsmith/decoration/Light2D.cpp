/*
 * Keeps the module-level lamp list with its texture cache and implements the lamps' lifetime,
 * maps, hit test and storage. Each constructed lamp enters the list and holds a share of the
 * cache. Destroying a lamp releases its map rows and unlists it, and the module drops its own
 * share of the cache when the list empties. WriteLights stores lamps in list order, and ReadLights
 * rebuilds them into a LampPool whose owners take them back by that stored index.
 */
#include "decoration/Light2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "decoration/CommonValue.h"
#include "decoration/Rooms.h"
#include "decoration/TexturePaths.h"
#include "decoration/WallDetector.h"

namespace ryn::roomsmith {

namespace {

using LampModule = LampListState;

// The icon row goes back to the cache before the module's pointer to the cache is dropped; lamps
// that still hold the cache keep it alive.
void ForgetCache(LampModule& m) {
  if (m.icon && m.cache) m.cache->Release(m.icon);
  m.icon = nullptr;
  m.cache.reset();
}

LampModule& Module() {
  // Never destroyed: lamps still alive when the process ends (bulbs of the
  // lamp groups' own static list, lamps kept by other static objects) unlist
  // themselves then, whatever the order static objects go in.
  static LampModule& m = *new LampModule;
  return m;
}

void Unlist(ULight2D* lamp) {
  LampModule& m = Module();
  m.list.erase(std::remove(m.list.begin(), m.list.end(), lamp), m.list.end());
  // The module lets go of the cache with its last lamp, as a new document
  // starts without lamps; templates and lamps still alive keep it.
  if (m.list.empty()) ForgetCache(m);
}

// A stored map path is at most this long; longer ones are not ours.
constexpr std::int32_t kMaxStoredPath = 4096;
// Ten floats and four int32 fields of 4 bytes each make up a record with two empty paths;
// ReadLights uses this to bound the stored count.
constexpr std::size_t kLampRecordMinimum = 14 * 4;

template <typename Set>
void ForSelectedLamps(Set set) {
  for (ULight2D* lamp : Module().list)
    if (lamp->IsSelected()) set(*lamp);
}

}  // namespace

std::shared_ptr<uTexLib> LampTextureCache() {
  LampModule& m = Module();
  if (!m.cache) m.cache = std::make_shared<uTexLib>();
  return m.cache;
}

ULight2D::ULight2D() : listed_(true), cache_(LampTextureCache()) { Module().list.push_back(this); }

ULight2D::~ULight2D() {
  // The rows are released into cache_ while the member still exists, since members are destroyed
  // only after this body.
  if (lightMap_) cache_->Release(lightMap_);
  if (darkMap_) cache_->Release(darkMap_);
  if (listed_) Unlist(this);
}

std::unique_ptr<ULight2D> ULight2D::CopyOfTemplate(const ULight2D& source) {
  auto lamp = std::make_unique<ULight2D>();
  lamp->x_ = source.x_;
  lamp->y_ = source.y_;
  lamp->height_ = source.height_;
  lamp->colour_ = source.colour_;
  lamp->lightRadius_ = source.lightRadius_;
  lamp->darkRadius_ = source.darkRadius_;
  // A template's copy becomes a furniture lamp, while a source of any other kind keeps its kind.
  // Strengths, switch and selection are not copied and keep their defaults.
  lamp->kind_ = source.kind_ == kLampTemplate ? static_cast<unsigned char>(kFurnitureLamp) : source.kind_;
  // The maps are rows of the template's cache: the copy holds that cache
  // and its own references.
  lamp->cache_ = source.cache_;
  lamp->lightMap_ = source.lightMap_;
  lamp->darkMap_ = source.darkMap_;
  if (lamp->lightMap_) lamp->cache_->AddReference(lamp->lightMap_);
  if (lamp->darkMap_) lamp->cache_->AddReference(lamp->darkMap_);
  return lamp;
}

void ULight2D::SetKind(unsigned char kind) {
  kind_ = kind;
  if (kind == kLampTemplate && listed_) {
    listed_ = false;
    Unlist(this);
  }
}

void ULight2D::SetMap(uTexLibRow*& map, const std::string& path) {
  uTexLibRow* old = map;
  // The new row is acquired before the old one is released, so setting the same path again never
  // releases the row before taking it back.
  map = path.empty() ? nullptr : cache_->Acquire(path, path);
  if (old) cache_->Release(old);
}

void ULight2D::SetLightMapPath(const std::string& path) { SetMap(lightMap_, path); }
void ULight2D::SetDarkMapPath(const std::string& path) { SetMap(darkMap_, path); }

int GetLightCount() { return static_cast<int>(Module().list.size()); }

ULight2D* GetLight(int index) {
  const auto& list = Module().list;
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
}

int IndexOfLight(const ULight2D* lamp) {
  const auto& list = Module().list;
  const auto it = std::find(list.begin(), list.end(), lamp);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The whole state is swapped (list, cache, icon, hit index and ambient light), so lamps
// constructed in the meantime register in the swapped-in list.
void SwapLampList(LampListState& other) { std::swap(Module(), other); }

void ClearLampList() {
  LampModule& m = Module();
  m.list.clear();
  m.hitIndex = -1;
  ForgetCache(m);
}

bool ULight2D::NearIcon(float x, float y) const {
  // The test is strictly closer than 2 × 14.650244 ≈ 29.30 plan units: a point 20 across and 20 up
  // is 28.28 away and hits.
  return std::hypot(x - x_, y - y_) < 2 * kLampIconHalfSize;
}

// The field order is ten floats, switch, kind, the two path lengths and then the path bytes; Read
// follows the same order.
void ULight2D::Write(ByteWriter& out, const std::string& programFolder) const {
  for (float v : {x_, y_, height_, colour_.r, colour_.g, colour_.b, lightRadius_, darkRadius_, darkStrength_,
                  intensity_})
    out.F32(v);
  out.I32(on_ ? 1 : 0);
  // Templates never reach a document; a stray one is stored as the
  // furniture lamp it would become.
  out.I32(kind_ == kLampTemplate ? static_cast<int>(kFurnitureLamp) : kind_);
  std::string light, dark;
  if (lightMap_) light = StoredDataPath(lightMap_->GetPath(), programFolder).value_or(std::string());
  if (darkMap_) dark = StoredDataPath(darkMap_->GetPath(), programFolder).value_or(std::string());
  out.I32(static_cast<std::int32_t>(light.size()));
  out.I32(static_cast<std::int32_t>(dark.size()));
  for (char c : light) out.U8(static_cast<std::uint8_t>(c));
  for (char c : dark) out.U8(static_cast<std::uint8_t>(c));
}

bool ULight2D::Read(ByteReader& in, const std::string& programFolder) {
  float v[10];
  for (float& f : v) f = in.F32();
  const std::int32_t on = in.I32();
  const std::int32_t kind = in.I32();
  const std::int32_t lightLength = in.I32();
  const std::int32_t darkLength = in.I32();
  // All fixed fields are read before any check, and nothing is assigned until every check has
  // passed, so a refused record leaves the lamp unchanged.
  if (!in.Ok()) return false;
  if (kind != kFurnitureLamp && kind != kGroupBulb) {
    in.Fail("a lamp of an unknown kind");
    return false;
  }
  // Bounding each length by 4096 and their sum by the bytes left keeps the resize below within
  // what the stream can still supply.
  if (lightLength < 0 || darkLength < 0 || lightLength > kMaxStoredPath || darkLength > kMaxStoredPath ||
      static_cast<std::size_t>(lightLength) + static_cast<std::size_t>(darkLength) > in.Left()) {
    in.Fail("a lamp map path of an impossible length");
    return false;
  }
  std::string paths[2];
  for (int i = 0; i < 2; ++i) {
    paths[i].resize(static_cast<std::size_t>(i == 0 ? lightLength : darkLength));
    for (char& c : paths[i]) c = static_cast<char>(in.U8());
    const auto whole = ResolveDocumentPath(paths[i], programFolder);
    if (!whole) {
      in.Fail("a lamp map path leaves the data folder");
      return false;
    }
    paths[i] = *whole;
  }
  x_ = v[0], y_ = v[1], height_ = v[2];
  colour_ = {v[3], v[4], v[5]};
  lightRadius_ = v[6], darkRadius_ = v[7], darkStrength_ = v[8], intensity_ = v[9];
  on_ = on != 0;
  SetKind(static_cast<unsigned char>(kind));
  SetLightMapPath(paths[0]);
  SetDarkMapPath(paths[1]);
  return true;
}

int LitGroupOf(const ULight2D& lamp, const uSetRoom2D& rooms, const URoom2DNavigation& graph) {
  int room = -1;
  for (int i = 0; i < rooms.GetCount(); ++i)
    if (rooms.GetRoom(i)->ContainsPoint(lamp.GetX(), lamp.GetY())) room = i;
  if (room < 0) return kNoLitGroup;
  const int group = graph.GetGroupId(room);
  // A group outside 0..253, such as 254 or -1, gives 255, so that value is reserved for lamps lit
  // by no room group.
  return group >= 0 && group < kMaxLitRooms ? group : kNoLitGroup;
}

void LoadLampIcon(const std::string& programFolder) {
  LampModule& m = Module();
  std::shared_ptr<uTexLib> cache = LampTextureCache();
  // LampTextureCache makes the cache when it is missing, so loading the icon while no lamp exists
  // creates one; WriteLights then writes flag 1 with a count of 0.
  uTexLibRow* icon = cache->Acquire(DataLibraryFolder(programFolder, DataLibrary::Lightmaps) + "/icono1.jpg",
                                    DataLibraryFolder(programFolder, DataLibrary::Lightmaps) + "/icono1A.jpg");
  if (m.icon) cache->Release(m.icon);
  m.icon = icon;
}

uTexLibRow* GetLampIcon() { return Module().icon; }

void SetAmbientColor(const TexTint& colour) { Module().ambient = colour; }
const TexTint& GetAmbientColor() { return Module().ambient; }
void SetAmbientDarkness(float darkness) { Module().darkness = darkness; }
float GetAmbientDarkness() { return Module().darkness; }

bool HitTestLamps(float x, float y) {
  LampModule& m = Module();
  m.hitIndex = -1;
  for (std::size_t i = 0; i < m.list.size(); ++i) {
    // The first furniture lamp in list order wins. hitIndex is a position in the whole list, bulbs
    // included, and is -1 on a miss.
    if (m.list[i]->GetKind() == kFurnitureLamp && m.list[i]->NearIcon(x, y)) {
      m.hitIndex = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

int GetLampHitIndex() { return Module().hitIndex; }

void DeselectAllLamps() {
  for (ULight2D* lamp : Module().list) lamp->SetSelected(false);
}

bool AnyLampSelected() {
  const auto& list = Module().list;
  return std::any_of(list.begin(), list.end(), [](const ULight2D* l) { return l->IsSelected(); });
}

void SetLightRadiusSelected(float cm) { ForSelectedLamps([&](ULight2D& l) { l.SetLightRadiusCm(cm); }); }
void SetDarkRadiusSelected(float cm) { ForSelectedLamps([&](ULight2D& l) { l.SetDarkRadiusCm(cm); }); }
void SetIntensitySelected(float v) { ForSelectedLamps([&](ULight2D& l) { l.SetIntensity(v); }); }
void SetDarkStrengthSelected(float v) { ForSelectedLamps([&](ULight2D& l) { l.SetDarkStrength(v); }); }
void SetOnSelected(bool on) { ForSelectedLamps([&](ULight2D& l) { l.SetOn(on); }); }

bool CommonLightRadius(float& cm) {
  return CommonSelectedValue<float>(Module().list, [](const ULight2D& l) { return l.GetLightRadiusCm(); }, cm);
}
bool CommonDarkRadius(float& cm) {
  return CommonSelectedValue<float>(Module().list, [](const ULight2D& l) { return l.GetDarkRadiusCm(); }, cm);
}
bool CommonIntensity(float& v) {
  return CommonSelectedValue<float>(Module().list, [](const ULight2D& l) { return l.GetIntensity(); }, v);
}
bool CommonDarkStrength(float& v) {
  return CommonSelectedValue<float>(Module().list, [](const ULight2D& l) { return l.GetDarkStrength(); }, v);
}
bool CommonOn(bool& on) {
  float v = 0;
  bool any = false;
  // any records whether the getter ran for some lamp; when none ran, on is left alone instead of
  // being set from the -1 placeholder.
  const bool same = CommonSelectedValue<float>(
      Module().list,
      [&](const ULight2D& l) {
        any = true;
        return l.IsOn() ? 1.0f : 0.0f;
      },
      v);
  if (same && any) on = v != 0;
  return same;
}

void WriteLights(ByteWriter& out, const std::string& programFolder) {
  LampModule& m = Module();
  // The list exists from the first lamp until the last one goes.
  if (m.cache) {
    out.U8(1);
    out.I32(static_cast<std::int32_t>(m.list.size()));
    for (const ULight2D* lamp : m.list) lamp->Write(out, programFolder);
  } else {
    out.U8(0);
  }
  out.F32(m.ambient.r);
  out.F32(m.ambient.g);
  out.F32(m.ambient.b);
  out.F32(m.darkness);
}

std::unique_ptr<ULight2D> LampPool::Take(int index, unsigned char kind) {
  if (index < 0 || index >= static_cast<int>(lamps_.size())) return nullptr;
  auto& slot = lamps_[static_cast<std::size_t>(index)];
  // A taken slot is left null, so a second Take of the same index, or one asking for the wrong
  // kind, gets null.
  if (!slot || slot->GetKind() != kind) return nullptr;
  return std::move(slot);
}

bool ReadLights(ByteReader& in, const std::string& programFolder, LampPool& pool) {
  std::vector<std::unique_ptr<ULight2D>> lamps;
  const std::uint8_t exists = in.U8();
  if (exists == 1) {
    const std::int32_t count = in.I32();
    if (!in.Ok()) return false;
    // Each record needs at least 56 bytes, so 560 bytes left allow at most 10 lamps; a larger
    // count is refused before any lamp is made.
    if (count < 0 || static_cast<std::size_t>(count) > in.Left() / kLampRecordMinimum) {
      in.Fail("more lamps than the file holds");
      return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
      // Each lamp enters the current module list on construction. If a record is refused, the
      // local vector destroys the lamps read so far, and they unlist themselves.
      auto lamp = std::make_unique<ULight2D>();
      if (!lamp->Read(in, programFolder)) return false;
      lamps.push_back(std::move(lamp));
    }
  } else if (exists != 0) {
    in.Fail("a lamp block of an unknown form");
    return false;
  }
  TexTint ambient;
  ambient.r = in.F32();
  ambient.g = in.F32();
  ambient.b = in.F32();
  const float darkness = in.F32();
  if (!in.Ok()) return false;
  // The ambient light and the pool are replaced only after the whole block has been read; the
  // assignment destroys the pool's previous lamps.
  SetAmbientColor(ambient);
  SetAmbientDarkness(darkness);
  pool = LampPool(std::move(lamps));
  return true;
}

}  // namespace ryn::roomsmith
