#include "decoration/Light2D.h"

#include <algorithm>
#include <vector>

namespace ryn::roomsmith {

namespace {

struct LampModule {
  std::vector<ULight2D*> list;
  std::shared_ptr<uTexLib> cache;
};

LampModule& Module() {
  static LampModule m;
  return m;
}

void Unlist(ULight2D* lamp) {
  LampModule& m = Module();
  m.list.erase(std::remove(m.list.begin(), m.list.end(), lamp), m.list.end());
  // The module lets go of the cache with its last lamp, as a new document
  // starts without lamps; templates and lamps still alive keep it.
  if (m.list.empty()) m.cache.reset();
}

}  // namespace

std::shared_ptr<uTexLib> LampTextureCache() {
  LampModule& m = Module();
  if (!m.cache) m.cache = std::make_shared<uTexLib>();
  return m.cache;
}

ULight2D::ULight2D() : listed_(true), cache_(LampTextureCache()) { Module().list.push_back(this); }

ULight2D::~ULight2D() {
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

void ClearLampList() {
  LampModule& m = Module();
  m.list.clear();
  m.cache.reset();
}

}  // namespace ryn::roomsmith
