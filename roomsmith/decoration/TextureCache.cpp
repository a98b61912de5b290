#include "decoration/TextureCache.h"

#include <algorithm>
#include <cstring>

namespace ryn::roomsmith {

namespace {

// Shared by every row and read at call time, so a row uploaded under one table is destroyed
// through whatever table is current then.
TextureGlCalls gGlCalls;
// Used by rows whose cache has no notice of its own; while it is empty, failures are reported to
// no one.
TextureNotice gDefaultNotice;

// Compares bit patterns, not values, so 0.0 and -0.0 count as different keys, while a NaN
// component matches an identical NaN.
bool SameBits(const TexTint& a, const TexTint& b) {
  return std::memcmp(&a.r, &b.r, sizeof(float)) == 0 && std::memcmp(&a.g, &b.g, sizeof(float)) == 0 &&
         std::memcmp(&a.b, &b.b, sizeof(float)) == 0;
}

// No tint means (1, 1, 1). A given tint is clamped first, so (2, 1, 1) and (1, 1, 1) share one
// row.
TexTint KeyTint(const std::optional<TexTint>& tint) { return tint ? ClampTint(*tint) : TexTint{}; }

// Cuts the folder at the last slash or backslash; "a/b\\c.jpg" gives "c.jpg", and a path with
// neither comes back whole.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uint8_t Scaled(std::uint8_t byte, float factor) {
  // Truncation like the rest of the editor; the clamp keeps odd tints
  // (negative or not a number) inside the byte.
  const float v = static_cast<float>(byte) * factor;
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  // For example, 255 times 0.7 is 178.5, which becomes 178.
  return static_cast<std::uint8_t>(v);
}

}  // namespace

// Rows read the default only in their constructor, so a change affects rows built afterwards.
void SetDefaultTextureNotice(TextureNotice notice) { gDefaultNotice = std::move(notice); }

// Rows already uploaded keep their texture names; only later Upload and destructor calls go
// through the new table.
TextureGlCalls SetTextureGlCalls(const TextureGlCalls& calls) {
  TextureGlCalls previous = gGlCalls;
  gGlCalls = calls;
  return previous;
}

// Only the upper bound is enforced; a negative component passes through and later becomes 0 in
// Scaled.
TexTint ClampTint(const TexTint& tint) {
  return {std::min(tint.r, 1.0f), std::min(tint.g, 1.0f), std::min(tint.b, 1.0f)};
}

// --- uTexture ---------------------------------------------------------------

uTexture::uTexture(int width, int height, int bytesPerPixel, std::vector<std::uint8_t> pixels)
    : pixels_(std::move(pixels)), width_(width), height_(height), bytesPerPixel_(bytesPerPixel) {}

// A tint of 0.5 gives 127, since 127.5 is truncated.
uTexture::uTexture(const TexTint& tint) : pixels_(3), width_(1), height_(1), bytesPerPixel_(3) {
  pixels_[0] = Scaled(255, tint.r);
  pixels_[1] = Scaled(255, tint.g);
  pixels_[2] = Scaled(255, tint.b);
}

// Swaps bytes 0 and 2 to turn BGR into RGB, and reads both inputs as tightly packed rows of three
// bytes per pixel. Alpha is the first byte of each alpha pixel.
std::optional<uTexture> uTexture::FromBgr(int width, int height, const std::uint8_t* bgr,
                                          const std::uint8_t* alphaBgr) {
  if (width <= 0 || height <= 0 || !bgr) return std::nullopt;
  const int bpp = alphaBgr ? 4 : 3;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> px(count * bpp);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* d = &px[i * bpp];
    d[0] = bgr[i * 3 + 2];
    d[1] = bgr[i * 3 + 1];
    d[2] = bgr[i * 3];
    if (alphaBgr) d[3] = alphaBgr[i * 3];
  }
  return uTexture(width, height, bpp, std::move(px));
}

// Every byte is 255: white, and fully opaque when there is a fourth byte.
uTexture uTexture::StandIn(int bytesPerPixel) {
  return uTexture(kStandInSize, kStandInSize, bytesPerPixel,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(kStandInSize) * kStandInSize * bytesPerPixel, 255));
}

void uTexture::ApplyTint(const TexTint& tint) {
  if (tint.r == 1 && tint.g == 1 && tint.b == 1) return;
  // Steps by the pixel size, so the alpha byte of RGBA pictures is never tinted.
  for (std::size_t i = 0; i + 2 < pixels_.size(); i += bytesPerPixel_) {
    pixels_[i] = Scaled(pixels_[i], tint.r);
    pixels_[i + 1] = Scaled(pixels_[i + 1], tint.g);
    pixels_[i + 2] = Scaled(pixels_[i + 2], tint.b);
  }
}

// --- uTexLibRow -------------------------------------------------------------

uTexLibRow::uTexLibRow(const std::string& path, const std::optional<std::string>& alphaPath, const TexTint& tint,
                       const TextureNotice& notice)
    : path_(path), tint_(ClampTint(tint)) {
  // The cache's own notice wins whenever it is non-empty.
  const TextureNotice& tell = notice ? notice : gDefaultNotice;
  if (alphaPath) {
    glFormat_ = kGlRgba;
    glInternalFormat_ = kGlRgba8;
    TextureProblem why = TextureProblem::Missing;
    std::optional<uTexture> colour = ReadJpegTexture(path, &why);
    std::optional<uTexture> alpha;
    // An alpha path equal to the colour path copies the colour picture instead of reading it
    // again. The alpha file is read only after the colour file succeeds, so why keeps the first
    // failure.
    if (colour) alpha = *alphaPath == path ? colour : ReadJpegTexture(*alphaPath, &why);
    // The alpha picture is read pixel for pixel beside the colour one, so a
    // pair of two sizes cannot be combined safely.
    if (colour && alpha && (colour->GetWidth() != alpha->GetWidth() || colour->GetHeight() != alpha->GetHeight())) {
      why = TextureProblem::SizeMismatch;
      colour.reset();
    }
    if (colour && alpha) {
      const std::size_t count = static_cast<std::size_t>(colour->GetWidth()) * colour->GetHeight();
      std::vector<std::uint8_t> px(count * 4);
      const std::uint8_t* c = colour->GetPixels().data();
      const std::uint8_t* a = alpha->GetPixels().data();
      for (std::size_t i = 0; i < count; ++i) {
        px[i * 4] = c[i * 3];
        px[i * 4 + 1] = c[i * 3 + 1];
        px[i * 4 + 2] = c[i * 3 + 2];
        px[i * 4 + 3] = a[i * 3];
      }
      texture_ = uTexture(colour->GetWidth(), colour->GetHeight(), 4, std::move(px));
    } else {
      // The alpha name is left empty when it is the colour file itself.
      if (tell) tell(FileName(path), *alphaPath == path ? std::string() : FileName(*alphaPath), why);
      texture_ = uTexture::StandIn(4);
      standIn_ = true;
    }
  } else {
    TextureProblem why = TextureProblem::Missing;
    if (std::optional<uTexture> colour = ReadJpegTexture(path, &why)) {
      texture_ = std::move(*colour);
    } else {
      if (tell) tell(FileName(path), std::string(), why);
      texture_ = uTexture::StandIn(3);
      standIn_ = true;
    }
  }
  texture_.ApplyTint(tint_);
  Upload(true);
}

// A colour row has an empty path, and colourRow_ keeps Find from ever matching it.
uTexLibRow::uTexLibRow(const TexTint& tint) : texture_(tint), colourRow_(true), tint_(ClampTint(tint)) {
  Upload(true);
}

uTexLibRow::~uTexLibRow() {
  // Deletes only a texture that was actually created and only when the table has a destroy call.
  if (glTexture_ != kNoGlTexture && gGlCalls.destroy) gGlCalls.destroy(glTexture_);
}

void uTexLibRow::Upload(bool linearMipmaps) {
  // Without create or upload calls the row keeps kNoGlTexture, and the destructor later deletes
  // nothing.
  if (!gGlCalls.create || !gGlCalls.upload) return;
  // The existing name is kept if the context still knows it. Without an isTexture call, or in a
  // new context, a fresh name is generated.
  if (glTexture_ == kNoGlTexture || !gGlCalls.isTexture || !gGlCalls.isTexture(glTexture_))
    glTexture_ = gGlCalls.create();
  gGlCalls.upload(glTexture_, glInternalFormat_, texture_.GetWidth(), texture_.GetHeight(), glFormat_,
                  texture_.GetPixels().data(), linearMipmaps);
}

// --- uTexLib ----------------------------------------------------------------

uTexLib::~uTexLib() { Clear(); }

int uTexLib::Find(const std::string& path, const std::optional<TexTint>& tint) const {
  const TexTint key = KeyTint(tint);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const uTexLibRow& row = *rows_[i];
    // A linear search that returns the first file row with equal path and tint bits, skipping
    // colour rows.
    if (!row.colourRow_ && row.path_ == path && SameBits(row.tint_, key)) return static_cast<int>(i);
  }
  return -1;
}

uTexLibRow* uTexLib::Acquire(const std::string& path, const std::optional<std::string>& alphaPath,
                             const std::optional<TexTint>& tint) {
  // Returns before any lookup or reading, so an empty path makes no row and sends no notice.
  if (path.empty()) return nullptr;
  const int found = Find(path, tint);
  // The key is only path and tint; a later call with another alpha path gets the earlier row
  // unchanged.
  if (found >= 0) {
    uTexLibRow* row = rows_[static_cast<std::size_t>(found)].get();
    ++row->references_;
    return row;
  }
  std::optional<std::string> alpha = alphaPath;
  // An empty alpha path counts as none, giving an RGB row.
  if (alpha && alpha->empty()) alpha.reset();
  // A new row starts with one reference, from the field's initial value.
  rows_.push_back(std::make_unique<uTexLibRow>(path, alpha, KeyTint(tint), notice_));
  return rows_.back().get();
}

void uTexLib::Release(const std::string& path, const std::optional<TexTint>& tint) {
  const int found = Find(path, tint);
  if (found >= 0) Release(rows_[static_cast<std::size_t>(found)].get());
}

void uTexLib::Release(uTexLibRow* row) {
  const int index = IndexOf(row);
  if (index < 0) return;
  // Erasing destroys the row and its GL texture, so every pointer to it, including the caller's,
  // must no longer be used.
  if (--row->references_ <= 0) rows_.erase(rows_.begin() + index);
}

void uTexLib::AddReference(uTexLibRow* row) {
  if (IndexOf(row) >= 0) ++row->references_;
}

uTexLibRow* uTexLib::AddColor(const TexTint& tint) {
  // Never found by Find, so each call makes a separate row with one reference.
  rows_.push_back(std::make_unique<uTexLibRow>(tint));
  return rows_.back().get();
}

uTexLibRow* uTexLib::GetRow(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return rows_[static_cast<std::size_t>(index)].get();
}

int uTexLib::IndexOf(const uTexLibRow* row) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].get() == row) return static_cast<int>(i);
  return -1;
}

void uTexLib::UploadAll() {
  // Uses nearest-level mipmap selection, unlike the linear blending that rows get when they are
  // built.
  for (auto& row : rows_) row->Upload(false);
}

// Drops rows whatever their references; the destructor calls this too.
void uTexLib::Clear() { rows_.clear(); }

}  // namespace ryn::roomsmith
