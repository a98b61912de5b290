// The pictures below a library folder: every JPEG found by a recursive scan,
// decoded whole, so that the grids and strips can make thumbnails of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "decoration/TextureCache.h"

class TBitmap;

namespace ryn::roomsmith {

class uImgLibRow {
 public:
  explicit uImgLibRow(const std::string& path);

  // Width 0 when the file could not be decoded.
  uTexture pixels;
  int references = 1;
  std::string path;
};

class uImgLib {
 public:
  // Adds every file below the folder whose lower-case path holds ".jpg" and,
  // with a filter (written in lower case), the filter too. False when a
  // folder cannot be listed; what was found before stays.
  bool ScanFolder(const std::string& folder, const char* filter = nullptr);
  // Case-insensitive order of the full paths.
  void SortByPath();
  // The row with exactly this path, or a new one read from the file.
  uImgLibRow* Add(const std::string& path);
  // As Add, but an existing row gains a reference and a picture that cannot
  // be decoded gives nothing (and no row).
  uImgLibRow* AddIfReadable(const std::string& path);
  int Find(const std::string& path) const;
  uImgLibRow* Get(int index) const;
  int GetCount() const { return static_cast<int>(rows_.size()); }
  // The row's picture resampled to a 24-bit bitmap; null for a row without
  // pixels or an empty size.
  std::unique_ptr<TBitmap> MakeThumbnail(int index, int width, int height) const;

 private:
  std::vector<std::unique_ptr<uImgLibRow>> rows_;
};

}  // namespace ryn::roomsmith
