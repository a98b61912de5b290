// Image players: one object per picture file that loads the whole picture
// into a 24-bit bitmap when it is made and keeps it until it is deleted. The
// reader is chosen by the file's media code, which comes from its extension.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "imagefiles/PictureFault.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// Media codes; the high nibble is the family (1 image, 2 video, 3 audio).
constexpr int kMediaJPG = 0x1001;
constexpr int kMediaBMP = 0x1002;
constexpr int kMediaGIF = 0x1003;
constexpr int kMediaQMI = 0x1004;
constexpr int kMediaSMP = 0x1005;
constexpr int kMediaTIFF = 0x1006;
constexpr int kMediaAVI = 0x2001;
constexpr int kMediaQMV = 0x2002;
constexpr int kMediaWMV = 0x2003;
constexpr int kMediaWAV = 0x3001;
constexpr int kMediaQMA = 0x3002;
constexpr int kMediaWMA = 0x3003;
constexpr int kMediaMP3 = 0x3004;

// The code of the file name's extension in any case; 0 when it has none or
// an unknown one.
int GetMediaType(const String& fileName);

// Every player failure; the code is always 0. The message ends with the
// reason the file could not be read; Reason holds those words alone, for a
// window that names the file in its own.
class PlayerException : public Exception {
 public:
  explicit PlayerException(String message, int code = 0) : Exception(std::move(message)), Code(code) {}
  PlayerException(String message, PictureFault fault, String reason)
      : Exception(std::move(message)), Code(0), Fault(fault), Reason(std::move(reason)) {}
  int Code;
  PictureFault Fault = PictureFault::None;
  String Reason;
};

class Player {
 public:
  virtual ~Player() = default;

  std::int64_t FileSize() const { return fileSize_; }
  int MediaType() const { return mediaType_; }
  const String& FileName() const { return fileName_; }

 protected:
  // Measures the file; PlayerException "Error creating player for resource: "
  // and why when it cannot be opened for reading (missing, permission
  // denied, not a regular file).
  Player(const String& fileName, int mediaType);

 private:
  std::int64_t fileSize_ = 0;
  int mediaType_ = 0;
  String fileName_;
};

// Boxes (width, height) a player makes scaled copies for.
using RequestedSizes = std::vector<std::pair<int, int>>;

class ImagePlayer_IPRyn : public Player {
 public:
  ~ImagePlayer_IPRyn() override;

  // Replaces the bitmap with the file's picture.
  virtual void Load() = 0;
  // One nearest-neighbour copy per requested box, fitted inside it, never enlarged.
  void MakeScaledCopies();
  void FreeBitmap();
  void FreeScaledCopies();

  // The picture, owned by the player; null once dropped.
  TBitmap* Bitmap() const { return bitmap_.get(); }
  const std::vector<std::unique_ptr<TBitmap>>& ScaledCopies() const { return scaled_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // From a smart panorama trailer; -1 without one.
  float HorizontalFOV() const { return horizontalFOV_; }
  float VerticalFOV() const { return verticalFOV_; }
  std::uint8_t Extra() const { return extra_; }

 protected:
  ImagePlayer_IPRyn(const String& fileName, int mediaType, const RequestedSizes* sizes);
  // The common end of every player's construction: load, scale, drop.
  void Finish(bool drop);

  const RequestedSizes* sizes_;
  std::unique_ptr<TBitmap> bitmap_;
  std::vector<std::unique_ptr<TBitmap>> scaled_;
  int height_ = 0;
  int width_ = 0;
  float horizontalFOV_ = -1.0f;
  float verticalFOV_ = -1.0f;
  std::uint8_t extra_ = 0;
};

// JPEG, BMP and smart panorama files, read through the smart image classes
// so a trailer's angles reach the player. Failure: "Error loading image: "
// and the reason.
class JPGImagePlayer_IPRyn : public ImagePlayer_IPRyn {
 public:
  JPGImagePlayer_IPRyn(const String& fileName, const RequestedSizes* sizes, bool drop);
  void Load() override;
};

class BMPImagePlayer_IPRyn : public ImagePlayer_IPRyn {
 public:
  BMPImagePlayer_IPRyn(const String& fileName, const RequestedSizes* sizes, bool drop);
  void Load() override;
};

class SMPImagePlayer_IPRyn : public ImagePlayer_IPRyn {
 public:
  SMPImagePlayer_IPRyn(const String& fileName, const RequestedSizes* sizes, bool drop);
  void Load() override;
};

// Failure: "Error loading image " followed by the file's name, ": " and the reason.
class GIFImagePlayer_IPRyn : public ImagePlayer_IPRyn {
 public:
  GIFImagePlayer_IPRyn(const String& fileName, const RequestedSizes* sizes, bool drop);
  void Load() override;
};

// Failure: "Error loading TIFF image <name>. <reason>".
class TIFFImagePlayer_IPRyn : public ImagePlayer_IPRyn {
 public:
  TIFFImagePlayer_IPRyn(const String& fileName, const RequestedSizes* sizes, bool drop);
  void Load() override;
  // The picture as a new 24-bit bitmap, its rows decoded straight into it
  // (a packed copy on the way would hold the picture twice), and its size;
  // PlayerException with the reason on refusal, std::bad_alloc when the
  // bitmap is refused its memory.
  virtual std::unique_ptr<TBitmap> ReadTIFF(const String& fileName, int& width, int& height);
};

// The player for the file's media code. Codes without a player (video,
// audio, 0x1004, unknown extensions) raise EInOutError "Error creating image
// player" without touching the file. Memory refused to the picture's bitmap
// raises std::bad_alloc, not a refusal of the picture.
std::unique_ptr<ImagePlayer_IPRyn> CreateImagePlayer(const String& fileName, const RequestedSizes* sizes = nullptr,
                                                     bool drop = false);

}  // namespace ryn::imagefiles
