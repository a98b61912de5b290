// The texture cache: every picture the editor lays on a surface is read once
// per cache and key (file and tint), tinted, handed to OpenGL with mipmaps
// and shared among its users by reference count.
//
// A picture that cannot be had (missing, not a regular file, undecodable,
// not a colour JPEG, or an alpha picture of another size than its colour
// picture) is reported once through the cache's notice and replaced by a
// white 64 x 64 picture, so the plan stays usable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TBitmap;

namespace ryn::roomsmith {

// A colour multiplier, components 0 to 1.
struct TexTint {
  float r = 1, g = 1, b = 1;
};

inline constexpr int kGlRgb = 6407;     // GL_RGB
inline constexpr int kGlRgba = 6408;    // GL_RGBA
inline constexpr int kGlRgba8 = 32856;  // GL_RGBA8
inline constexpr unsigned kNoGlTexture = 0xFFFFFFFFu;
inline constexpr int kStandInSize = 64;

// Why a picture was replaced by the white stand-in.
enum class TextureProblem {
  Missing,
  Unreadable,    // the system failed to read it
  SizeMismatch,  // its alpha picture has another size
  NoPermission,
  NotRegular,    // a folder, pipe or device
  NotPicture,    // not a JPEG, or damaged
  Unsupported,   // a JPEG of a kind the editor does not take (CMYK)
  TooLarge,
  CutOff,
};
// The reason in words for the notice: "no such file", "the file is cut off", ...
const char* TextureProblemText(TextureProblem problem);

// What the window layer shows when a picture cannot be had: the colour
// file's name and the alpha file's name (both without folder; the alpha one
// empty when there is none or it is the colour file itself).
using TextureNotice =
    std::function<void(const std::string& colourName, const std::string& alphaName, TextureProblem problem)>;

// The notice caches use when they were given none of their own.
void SetDefaultTextureNotice(TextureNotice notice);

// The OpenGL calls of the cache, as a table so that tests can record them
// and code without a context can leave them out.
struct TextureGlCalls {
  unsigned (*create)() = nullptr;
  bool (*isTexture)(unsigned name) = nullptr;
  // Binds the name, sets repeat wrapping, nearest magnification and linear
  // (or nearest) mipmap minification, and builds the mipmaps.
  void (*upload)(unsigned name, int internalFormat, int width, int height, int format, const std::uint8_t* pixels,
                 bool linearMipmaps) = nullptr;
  void (*destroy)(unsigned name) = nullptr;
};
// The calls of the current GL context (TextureGl.cpp).
const TextureGlCalls& OpenGlTextureCalls();
// The table in use; returns the previous one. Starts with no calls at all.
TextureGlCalls SetTextureGlCalls(const TextureGlCalls& calls);

// A decoded picture: R, G, B or R, G, B, A bytes per pixel, top row first.
class uTexture {
 public:
  uTexture() = default;
  uTexture(int width, int height, int bytesPerPixel, std::vector<std::uint8_t> pixels);
  // One pixel of the tint's whole parts times 255 (a material colour).
  explicit uTexture(const TexTint& tint);
  // From rows of blue, green, red bytes (the class library's 24-bit
  // bitmaps); with an alpha picture of the same size an RGBA picture whose
  // alpha is the first byte of the alpha pixel.
  static std::optional<uTexture> FromBgr(int width, int height, const std::uint8_t* bgr,
                                         const std::uint8_t* alphaBgr = nullptr);
  // White, opaque when RGBA.
  static uTexture StandIn(int bytesPerPixel);

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetBytesPerPixel() const { return bytesPerPixel_; }
  bool IsEmpty() const { return pixels_.empty(); }
  const std::vector<std::uint8_t>& GetPixels() const { return pixels_; }
  std::vector<std::uint8_t>& Pixels() { return pixels_; }

  // Multiplies each pixel's colour bytes by the tint, truncating; nothing
  // for (1, 1, 1).
  void ApplyTint(const TexTint& tint);

 private:
  std::vector<std::uint8_t> pixels_;
  int width_ = 0, height_ = 0, bytesPerPixel_ = 3;
};

// Reads a colour JPEG as RGB. Grey files give three equal bytes (alpha
// pictures are often grey); anything else that is not a sound three-channel
// JPEG in a regular file answers nothing, with the reason.
std::optional<uTexture> ReadJpegTexture(const std::string& path, TextureProblem* why = nullptr);

// Each component above 1 becomes 1.
TexTint ClampTint(const TexTint& tint);

class uTexLib;

class uTexLibRow {
 public:
  // A row from files; reports through the notice what it cannot read.
  uTexLibRow(const std::string& path, const std::optional<std::string>& alphaPath, const TexTint& tint,
             const TextureNotice& notice);
  // A colour row: one pixel of the tint.
  explicit uTexLibRow(const TexTint& tint);
  ~uTexLibRow();
  uTexLibRow(const uTexLibRow&) = delete;
  uTexLibRow& operator=(const uTexLibRow&) = delete;

  const uTexture& GetTexture() const { return texture_; }
  const std::string& GetPath() const { return path_; }
  bool IsColorRow() const { return colourRow_; }
  const TexTint& GetTint() const { return tint_; }
  int GetReferences() const { return references_; }
  unsigned GetGlTexture() const { return glTexture_; }
  int GetGlFormat() const { return glFormat_; }
  int GetGlInternalFormat() const { return glInternalFormat_; }
  // True when the picture was replaced by the white stand-in.
  bool IsStandIn() const { return standIn_; }

  // (Re)creates the GL texture in the current context.
  void Upload(bool linearMipmaps);

 private:
  friend class uTexLib;
  uTexture texture_;
  int references_ = 1;
  std::string path_;
  bool colourRow_ = false;
  unsigned glTexture_ = kNoGlTexture;
  int glFormat_ = kGlRgb;
  int glInternalFormat_ = 3;
  TexTint tint_;
  bool standIn_ = false;
};

class uTexLib {
 public:
  uTexLib() = default;
  ~uTexLib();
  uTexLib(const uTexLib&) = delete;
  uTexLib& operator=(const uTexLib&) = delete;

  // This cache's notice in place of the default one.
  void SetNotice(TextureNotice notice) { notice_ = std::move(notice); }

  // The row for (path, tint) with one more reference, or a new one. An empty
  // path is "no texture": no row, no notice.
  uTexLibRow* Acquire(const std::string& path, const std::optional<std::string>& alphaPath = std::nullopt,
                      const std::optional<TexTint>& tint = std::nullopt);
  // One reference less; the row goes with its last one. Nothing when no
  // row has that key.
  void Release(const std::string& path, const std::optional<TexTint>& tint = std::nullopt);
  // The same for a row the caller holds (also colour rows).
  void Release(uTexLibRow* row);
  void AddReference(uTexLibRow* row);
  // Index of the first row with that key; -1 when none.
  int Find(const std::string& path, const std::optional<TexTint>& tint = std::nullopt) const;
  // A colour row, never looked up or shared.
  uTexLibRow* AddColor(const TexTint& tint);

  int GetCount() const { return static_cast<int>(rows_.size()); }
  uTexLibRow* GetRow(int index) const;
  int IndexOf(const uTexLibRow* row) const;

  // Renews every row's GL texture in the current context.
  void UploadAll();
  // A 24-bit bitmap of the row's picture resampled to the size, for the
  // property panels' previews; null for RGBA rows and empty sizes.
  std::unique_ptr<TBitmap> MakeThumbnail(int index, int width, int height) const;
  // Drops every row whatever its references (a new or loaded document).
  void Clear();

 private:
  std::vector<std::unique_ptr<uTexLibRow>> rows_;
  TextureNotice notice_;
};

}  // namespace ryn::roomsmith
