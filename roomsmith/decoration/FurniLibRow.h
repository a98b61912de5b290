// One entry of the furniture library: a folder (category, sub-category,
// item) with "thumb.jpg", "rgb.jpg", "alpha.jpg" and optional lamp lines in
// "data.txt". Every placed item owns an entry of its own; its lamps are
// copies of the entry's lamp templates.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "decoration/Light2D.h"
#include "decoration/TextureCache.h"

namespace ryn::roomsmith {

class uFurniLibRow {
 public:
  // folder ends with '/'; programFolder (with its trailing '/') holds the
  // light maps below "data/Lightmaps/".
  uFurniLibRow(uTexLib& cache, const std::string& folder, const std::string& programFolder);
  ~uFurniLibRow();
  uFurniLibRow(const uFurniLibRow&) = delete;
  uFurniLibRow& operator=(const uFurniLibRow&) = delete;

  // The last three folder names ("category/sub-category/item"), the name of
  // the item's 3D model.
  const std::string& GetLibraryName() const { return libraryName_; }
  const std::string& GetFolder() const { return folder_; }
  uTexLib& GetCache() const { return cache_; }
  int GetVariantCount() const { return 1; }
  uTexLibRow* GetThumbnail() const { return thumbnail_; }
  uTexLibRow* GetColourPicture() const { return colour_; }
  uTexLibRow* GetSilhouette() const { return silhouette_; }

  const std::vector<std::unique_ptr<ULight2D>>& GetLampTemplates() const { return templates_; }
  // Registered copies of every template, in order, for a placed item.
  std::vector<std::unique_ptr<ULight2D>> CopyLampTemplates() const;
  void FreeLampTemplates() { templates_.clear(); }

 private:
  void ReadLamps(const std::string& programFolder);

  uTexLib& cache_;
  std::string folder_;
  std::string libraryName_;
  uTexLibRow* silhouette_ = nullptr;
  uTexLibRow* colour_ = nullptr;
  uTexLibRow* thumbnail_ = nullptr;
  std::vector<std::unique_ptr<ULight2D>> templates_;
};

// "a/b/c" of ".../a/b/c/": the text between the fourth-to-last and the last
// '/'; empty when the path has fewer separators.
std::string LastThreeFolders(const std::string& path);

}  // namespace ryn::roomsmith
