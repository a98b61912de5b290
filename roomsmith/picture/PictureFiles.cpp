#include "picture/PictureFiles.h"

#include <cstdio>
#include <limits>
#include <utility>

#include "imagefiles/AtomicFileWriter.h"
#include "imagefiles/JpegCodec.h"
#include "model/Helpers.h"

namespace ryn::roomsmith {

namespace {

using ryn::imagefiles::AtomicFileWriter;
using ryn::imagefiles::JpegRowSink;
using ryn::imagefiles::JpegRowSource;
using ryn::imagefiles::WriteFailure;

// Pictures above this many pixels are refused: a damaged header can claim
// 65500 x 65500, and the editor would rather lose one texture than its memory.
constexpr std::size_t kMaxPixels = std::size_t(1) << 28;

// Where the bytes of a JPEG stream come from while its markers are walked.
class ByteCursor {
 public:
  virtual ~ByteCursor() = default;
  // -1 once the stream ends.
  virtual int Next() = 0;
  virtual bool Skip(std::size_t count) = 0;
};

class MemoryCursor : public ByteCursor {
 public:
  MemoryCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Next() override { return at_ < size_ ? data_[at_++] : -1; }
  bool Skip(std::size_t count) override {
    if (count > size_ - at_) return false;
    at_ += count;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

class FileCursor : public ByteCursor {
 public:
  explicit FileCursor(std::FILE* file) : file_(file) {}
  int Next() override {
    const int c = std::fgetc(file_);
    return c == EOF ? -1 : c;
  }
  bool Skip(std::size_t count) override {
    return count <= std::size_t(std::numeric_limits<long>::max()) && std::fseek(file_, long(count), SEEK_CUR) == 0;
  }

 private:
  std::FILE* file_;
};

// The number of colour components the frame header declares, 0 when the
// stream ends or its scans begin before one is found. The suite's codec turns
// CMYK and YCCK into colours on its own; the editor asks first so that it can
// refuse them instead.
int FrameComponents(ByteCursor& in) {
  if (in.Next() != 0xFF || in.Next() != 0xD8) return 0;
  for (;;) {
    if (in.Next() != 0xFF) return 0;
    int marker = in.Next();
    while (marker == 0xFF) marker = in.Next();
    if (marker < 0) return 0;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return 0;
    const int high = in.Next();
    const int low = in.Next();
    if (high < 0 || low < 0) return 0;
    const std::size_t length = (std::size_t(high) << 8) | std::size_t(low);
    if (length < 2) return 0;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Precision, height and width come before the component count.
      if (!in.Skip(5)) return 0;
      const int components = in.Next();
      return components < 0 ? 0 : components;
    }
    if (!in.Skip(length - 2)) return 0;
  }
}

bool ThreeOrOneComponents(ByteCursor& in) {
  const int components = FrameComponents(in);
  return components == 1 || components == 3;
}

// The codec hands over blue, green, red rows; they are flipped to the
// editor's R, G, B once the whole picture is in.
class RgbRows : public JpegRowSink {
 public:
  explicit RgbRows(RgbPicture& picture) : picture_(picture) {}
  bool Begin(int width, int height) override {
    if (width <= 0 || height <= 0 || std::size_t(width) * std::size_t(height) > kMaxPixels) return false;
    picture_.width = width;
    picture_.height = height;
    picture_.pixels.assign(std::size_t(width) * std::size_t(height) * 3, 0);
    return true;
  }
  std::uint8_t* Row(int y) override {
    if (y < 0 || y >= picture_.height) return nullptr;
    return picture_.pixels.data() + std::size_t(y) * std::size_t(picture_.width) * 3;
  }
  bool Finish() {
    if (picture_.pixels.empty()) return false;
    std::vector<std::uint8_t>& p = picture_.pixels;
    for (std::size_t i = 0; i + 2 < p.size(); i += 3) std::swap(p[i], p[i + 2]);
    return true;
  }

 private:
  RgbPicture& picture_;
};

// R, G, B rows handed to the encoder as the blue, green, red it takes.
class BgrRows : public JpegRowSource {
 public:
  BgrRows(const std::uint8_t* rgb, int width) : rgb_(rgb), row_(std::size_t(width) * 3) {}
  const std::uint8_t* Row(int y) override {
    const std::uint8_t* src = rgb_ + std::size_t(y) * row_.size();
    for (std::size_t i = 0; i + 2 < row_.size(); i += 3) {
      row_[i] = src[i + 2];
      row_[i + 1] = src[i + 1];
      row_[i + 2] = src[i];
    }
    return row_.data();
  }

 private:
  const std::uint8_t* rgb_;
  std::vector<std::uint8_t> row_;
};

bool Refuse(WriteFailure* why, WriteFailure failure) {
  if (why) *why = failure;
  return false;
}

// Through a temporary file beside the target, so a failed write leaves
// whatever was there before. A writer that gives up without a failing
// write (an encoder refusing the size) leaves its own reason standing.
template <class WriteTo>
bool WriteWhole(const std::string& path, WriteFailure* why, WriteFailure ownReason, WriteTo write) {
  AtomicFileWriter out{String(path)};
  bool ok = out.Open();
  if (ok && !write(out.Stream())) {
    out.Discard();
    ok = false;
  }
  ok = ok && out.Commit();
  if (why) *why = ok ? WriteFailure::None : out.Failure() != WriteFailure::None ? out.Failure() : ownReason;
  return ok;
}

bool EncodeTo(std::FILE* file, const std::uint8_t* rgb, int width, int height, int quality) {
  BgrRows rows(rgb, width);
  ryn::imagefiles::JpegStream stream;
  if (!ryn::imagefiles::EncodeJpeg(width, height, quality, rows, stream)) return false;
  return std::fwrite(stream.data.get(), 1, stream.size, file) == stream.size;
}

bool ValidSize(int width, int height) {
  return width > 0 && height > 0 && std::size_t(width) * std::size_t(height) <= kMaxPixels;
}

// Bottom-up RGBA to top-down RGB.
std::vector<std::uint8_t> TopDownRgb(const std::uint8_t* rgba, int width, int height) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  for (int k = 0; k < height; ++k) {
    const std::uint8_t* src = rgba + std::size_t(height - 1 - k) * width * 4;
    std::uint8_t* dst = rgb.data() + std::size_t(k) * width * 3;
    for (int x = 0; x < width; ++x) {
      dst[3 * x + 0] = src[4 * x + 0];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
    }
  }
  return rgb;
}

void PutLE(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool ReadJpegFile(const std::string& path, RgbPicture& picture, imagefiles::PictureFault* why) {
  using imagefiles::PictureFault;
  const auto refused = [why](PictureFault fault) {
    if (why) *why = fault;
    return false;
  };
  // Regular files only: a pipe named like a picture is refused without waiting.
  files::OpenFailure failure = files::OpenFailure::None;
  std::FILE* file = files::OpenInputStream(path, &failure);
  if (!file) return refused(imagefiles::PictureFaultOf(failure));
  FileCursor header(file);
  const int components = FrameComponents(header);
  RgbPicture decoded;
  RgbRows rows(decoded);
  PictureFault fault = PictureFault::NotPicture;
  bool ok = false;
  if (components == 4) {
    fault = PictureFault::Unsupported;
  } else {
    ok = std::fseek(file, 0, SEEK_SET) == 0 && ryn::imagefiles::DecodeJpegFile(file, rows, nullptr, &fault) &&
         rows.Finish();
    // No frame found before the data ended: the codec tells why (not a JPEG,
    // cut off), and what it might decode past a frame the walk could not
    // read is not taken.
    if (components != 1 && components != 3 && ok) {
      ok = false;
      fault = PictureFault::NotPicture;
    }
  }
  std::fclose(file);
  if (!ok) return refused(fault);
  picture = std::move(decoded);
  return true;
}

std::string PictureReadError(const std::string& path, imagefiles::PictureFault why) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return "The picture \"" + name + "\" cannot be read: " + imagefiles::PictureFaultText(why) + ".";
}

bool DecodeJpegBytes(const std::uint8_t* data, std::size_t size, RgbPicture& picture) {
  if (!data || size == 0) return false;
  MemoryCursor header(data, size);
  RgbPicture decoded;
  RgbRows rows(decoded);
  if (!ThreeOrOneComponents(header) || !ryn::imagefiles::DecodeJpegMemory(data, size, rows) || !rows.Finish())
    return false;
  picture = std::move(decoded);
  return true;
}

bool WriteJpegFile(const std::string& path, const std::uint8_t* rgb, int width, int height, float compression,
                   WriteFailure* why) {
  if (!rgb || !ValidSize(width, height)) return Refuse(why, WriteFailure::PictureTooLarge);
  const int quality = JpegQualityFromCompression(compression);
  return WriteWhole(path, why, WriteFailure::PictureTooLarge,
                    [&](std::FILE* f) { return EncodeTo(f, rgb, width, height, quality); });
}

bool SaveRgbaAsBmp(const std::uint8_t* rgba, int width, int height, const std::string& path, WriteFailure* why) {
  if (!rgba || !ValidSize(width, height)) return Refuse(why, WriteFailure::PictureTooLarge);
  const std::size_t rowBytes = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  const std::size_t imageBytes = rowBytes * height;
  if (imageBytes + 54 > std::numeric_limits<std::uint32_t>::max()) return Refuse(why, WriteFailure::PictureTooLarge);
  std::uint8_t header[54] = {'B', 'M'};
  PutLE(header + 2, static_cast<std::uint32_t>(54 + imageBytes), 4);
  PutLE(header + 10, 54, 4);
  PutLE(header + 14, 40, 4);
  PutLE(header + 18, static_cast<std::uint32_t>(width), 4);
  PutLE(header + 22, static_cast<std::uint32_t>(height), 4);  // positive: bottom-up rows
  PutLE(header + 26, 1, 2);
  PutLE(header + 28, 24, 2);
  PutLE(header + 34, static_cast<std::uint32_t>(imageBytes), 4);
  PutLE(header + 38, 2835, 4);  // 72 dots per inch
  PutLE(header + 42, 2835, 4);
  return WriteWhole(path, why, WriteFailure::Unwritable, [&](std::FILE* f) {
    if (std::fwrite(header, 1, sizeof header, f) != sizeof header) return false;
    std::vector<std::uint8_t> row(rowBytes, 0);
    // The read-back buffer is already bottom-up, the order BMP rows are stored in.
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* src = rgba + std::size_t(y) * width * 4;
      for (int x = 0; x < width; ++x) {
        row[3 * x + 0] = src[4 * x + 2];
        row[3 * x + 1] = src[4 * x + 1];
        row[3 * x + 2] = src[4 * x + 0];
      }
      if (std::fwrite(row.data(), 1, rowBytes, f) != rowBytes) return false;
    }
    return true;
  });
}

bool SaveRgbaAsJpeg(const std::uint8_t* rgba, int width, int height, const std::string& path, WriteFailure* why) {
  if (!rgba || !ValidSize(width, height)) return Refuse(why, WriteFailure::PictureTooLarge);
  const std::vector<std::uint8_t> rgb = TopDownRgb(rgba, width, height);
  return WriteWhole(path, why, WriteFailure::PictureTooLarge,
                    [&](std::FILE* f) { return EncodeTo(f, rgb.data(), width, height, kDefaultJpegQuality); });
}

}  // namespace ryn::roomsmith
