/*
 * Keeps a list of decoded JPEG pictures, one row per exact path, and turns any row into a
 * thumbnail bitmap. ScanFolder walks a folder tree recursively and feeds each matching file to
 * Add, SortByPath then orders the rows, and MakeThumbnail resamples one row's pixels. Rows are
 * held through unique_ptr, so the row pointers returned by Add, AddIfReadable and Get stay valid
 * while the vector grows. Indices from Find and Get change after SortByPath.
 */
#include "views/ImgLib.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "model/Helpers.h"
#include "vcl/Graphics.h"
#include "text/Ascii.h"

namespace fs = std::filesystem;

namespace ryn::roomsmith {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = ryn::text::ToLower(c);
  return s;
}

}  // namespace

uImgLibRow::uImgLibRow(const std::string& p) : path(p) {
  // When the read yields nothing, pixels keep their default state, which the rest of the class
  // treats as width 0.
  if (auto t = ReadJpegTexture(p)) pixels = std::move(*t);
}

bool uImgLib::ScanFolder(const std::string& folder, const char* filter) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  // increment(ec) reports a listing error in ec instead of throwing; the check at the top of the
  // next pass and the return value both see it.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    const std::string name = it->path().filename().string();
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    std::error_code typeError;
    // The type query has its own error code, so an entry whose type cannot be read counts as a
    // file and goes through the name tests.
    if (it->is_directory(typeError)) {
      // A failure anywhere in a subfolder ends the whole scan, and the rows added before it stay.
      if (!ScanFolder(path, filter)) return false;
      continue;
    }
    const std::string lower = Lower(path);
    // The test is on the whole lower-cased path, folder names included, so "a.JPG/x.png" also
    // passes.
    if (lower.find(".jpg") == std::string::npos) continue;
    if (filter && lower.find(filter) == std::string::npos) continue;
    if (!Add(path)) return false;
  }
  return !ec;
}

void uImgLib::SortByPath() {
  // stable_sort keeps paths that differ only in case in their present order.
  std::stable_sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(a->path.begin(), a->path.end(), b->path.begin(), b->path.end(),
                                        [](char x, char y) { return ryn::text::ToLower(x) < ryn::text::ToLower(y); });
  });
}

uImgLibRow* uImgLib::Add(const std::string& path) {
  // Find compares every row, so each Add costs one pass over the list.
  const int at = Find(path);
  if (at >= 0) return rows_[static_cast<std::size_t>(at)].get();
  rows_.push_back(std::make_unique<uImgLibRow>(path));
  return rows_.back().get();
}

uImgLibRow* uImgLib::AddIfReadable(const std::string& path) {
  const int at = Find(path);
  if (at >= 0) {
    uImgLibRow* row = rows_[static_cast<std::size_t>(at)].get();
    ++row->references;
    return row;
  }
  auto row = std::make_unique<uImgLibRow>(path);
  // An undecodable picture makes no row: the temporary is freed here, and no row is added.
  if (row->pixels.GetWidth() == 0) return nullptr;
  rows_.push_back(std::move(row));
  return rows_.back().get();
}

int uImgLib::Find(const std::string& path) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->path == path) return static_cast<int>(i);
  return -1;
}

uImgLibRow* uImgLib::Get(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return rows_[static_cast<std::size_t>(index)].get();
}

std::unique_ptr<TBitmap> uImgLib::MakeThumbnail(int index, int width, int height) const {
  const uImgLibRow* row = Get(index);
  if (!row || width <= 0 || height <= 0) return nullptr;
  const uTexture& t = row->pixels;
  // Only 3-byte pixels are resampled; any other layout gives no bitmap.
  if (t.IsEmpty() || t.GetBytesPerPixel() != 3) return nullptr;
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
  ResampleImageSwapRB(t.GetPixels().data(), t.GetWidth(), t.GetHeight(), bgr.data(), width, height);
  auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
  // The resampled buffer is packed at width*3 bytes a row, and ScanLine gives each bitmap row its
  // own address, so rows are copied one at a time.
  for (int y = 0; y < height; ++y)
    std::memcpy(bitmap->ScanLine(y), bgr.data() + static_cast<std::size_t>(y) * width * 3,
                static_cast<std::size_t>(width) * 3);
  return bitmap;
}

}  // namespace ryn::roomsmith
