#include "imagefiles/SmartImage.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "files/InputFile.h"
#include "imagefiles/AtomicFileWriter.h"
#include "imagefiles/ImageProcessing.h"
#include "imagefiles/JpegCodec.h"

using namespace ryn::imagefiles;

namespace {

void PutU16(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

// Refuses a BMP whose header asks for more pixels than any picture may have,
// or than its pixel data could ever fill, before the bitmap reader allocates
// them. Run-length data paints at most 255 pixels with each pair of bytes (a
// delta skips pixels, it does not fill them), so a few bytes claiming
// thousands of rows are refused; uncompressed lengths are checked by the
// reader itself.
void CheckBmpSize(const String& fileName) {
  ryn::files::InputFile file = ryn::files::InputFile::Open(fileName);
  if (!file.IsOpen()) throw EInOutError("Cannot open " + fileName + ": " + ryn::files::OpenFailureText(file.Failure()));
  std::uint8_t h[34] = {};
  std::size_t got = 0;
  while (got < sizeof h) {
    const ssize_t n = ::read(file.Fd(), h + got, sizeof h - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < 26 || h[0] != 'B' || h[1] != 'M') return;  // the reader explains what is wrong
  const std::uint32_t offBits = GetU32(h + 10);
  const std::uint32_t infoSize = GetU32(h + 14);
  std::int64_t width = 0, height = 0;
  std::uint32_t compression = 0;
  if (infoSize == 12) {
    width = h[18] | (h[19] << 8);
    height = h[20] | (h[21] << 8);
  } else {
    width = static_cast<std::int32_t>(GetU32(h + 18));
    height = static_cast<std::int32_t>(GetU32(h + 22));
    if (got >= 34) compression = GetU32(h + 30);
  }
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0) return;
  if (!PictureSizeAllowed(width, height)) throw EInvalidGraphic("BMP picture too large");
  constexpr std::uint32_t kRle8 = 1, kRle4 = 2;
  if (compression == kRle8 || compression == kRle4) {
    const std::uint64_t data = file.Size() > offBits ? file.Size() - offBits : 0;
    const std::uint64_t fillable = data / 2 * 255;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > fillable)
      throw EInvalidGraphic("BMP run-length data too short for its picture");
  }
}

bool WriteBmp(std::FILE* stream, const TBitmap& bitmap) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width) * 3;
  const std::uint64_t pad = pixelBytes % 4 == 0 ? 0 : 4 - pixelBytes % 4;
  const std::uint64_t fileSize = 54 + static_cast<std::uint64_t>(height) * (pixelBytes + pad);
  if (fileSize > std::numeric_limits<std::uint32_t>::max()) return false;

  std::uint8_t head[54] = {};
  head[0] = 'B';
  head[1] = 'M';
  PutU32(head + 2, static_cast<std::uint32_t>(fileSize));
  PutU32(head + 10, 54);
  PutU32(head + 14, 40);
  PutU32(head + 18, static_cast<std::uint32_t>(width));
  PutU32(head + 22, static_cast<std::uint32_t>(height));  // positive: rows run bottom-up
  PutU16(head + 26, 1);
  PutU16(head + 28, 24);
  if (std::fwrite(head, 1, sizeof head, stream) != sizeof head) return false;

  std::vector<std::uint8_t> row(static_cast<std::size_t>(pixelBytes + pad), 0);
  for (int y = height - 1; y >= 0; --y) {
    std::memcpy(row.data(), bitmap.ScanLine(y), static_cast<std::size_t>(pixelBytes));
    if (std::fwrite(row.data(), 1, row.size(), stream) != row.size()) return false;
  }
  return true;
}

class BitmapSource : public JpegRowSource {
 public:
  explicit BitmapSource(const TBitmap& bitmap) : bitmap_(bitmap) {}
  const std::uint8_t* Row(int y) override {
    try {
      return bitmap_.ScanLine(y);
    } catch (...) {
      return nullptr;
    }
  }

 private:
  const TBitmap& bitmap_;
};

}  // namespace

// ---- TSmartImage_SIRyn ----------------------------------------------------------

TSmartImage_SIRyn::TSmartImage_SIRyn() { SetPixelFormat(pf24bit); }

bool TSmartImage_SIRyn::HasSmartData() const { return SmartData().Known(); }

void TSmartImage_SIRyn::TakeSmartData(const SmartPanoramaData& data) {
  HorizontalFOV = data.HorizontalFOV;
  VerticalFOV = data.VerticalFOV;
  Pitch = data.Pitch;
  Extra = data.Extra;
}

bool TSmartImage_SIRyn::ReadSmartData(const String& fileName) {
  std::FILE* f = ryn::files::OpenInputStream(fileName);
  if (f == nullptr) return false;
  SmartPanoramaData data = SmartData();
  const SmartTrailerResult result = ReadSmartTrailer(f, IsSmpFileName(fileName), data);
  std::fclose(f);
  if (result != SmartTrailerResult::Unreadable) TakeSmartData(data);
  return result == SmartTrailerResult::Found;
}

bool TSmartImage_SIRyn::WriteSmartData(const String& fileName) {
  std::FILE* f = std::fopen(fileName.c_str(), "ab");
  if (f == nullptr) return false;
  const std::uint8_t kind = IsSmpFileName(fileName) ? static_cast<std::uint8_t>(GetKind()) : 0;
  bool ok = AppendSmartTrailer(f, SmartData(), kind);
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

// ---- TSmartBMP_SIRyn ------------------------------------------------------------

void TSmartBMP_SIRyn::LoadFromFile(const String& FileName) {
  try {
    CheckBmpSize(FileName);
    TBitmap::LoadFromFile(FileName);
    SetPixelFormat(pf24bit);
    ReadSmartData(FileName);
  } catch (const std::exception&) {
    throw EInvalidGraphic("Error opening Smart BMP Image");
  }
}

void TSmartBMP_SIRyn::SaveToFile(const String& FileName) {
  saveFailure_ = WriteFailure::Unwritable;
  try {
    std::unique_ptr<TBitmap> spare;
    const TBitmap& rows = *As24Bit(this, spare);
    AtomicFileWriter file(FileName);
    bool ok = file.Open() && WriteBmp(file.Stream(), rows);
    if (ok && HasSmartData()) {
      ok = AppendSmartTrailer(file.Stream(), SmartData(), IsSmpFileName(FileName) ? kSmartKindBMP : 0);
    }
    if (!ok) file.Discard();
    if (!ok || !file.Commit()) {
      if (file.Failure() != WriteFailure::None) saveFailure_ = file.Failure();
      throw EInOutError("Cannot write " + FileName);
    }
    saveFailure_ = WriteFailure::None;
  } catch (const std::exception&) {
    throw EInvalidGraphic("Error saving Smart BMP Image");
  }
}

// ---- TSmartJPG_SIRyn ------------------------------------------------------------

void TSmartJPG_SIRyn::LoadFromFile(const String& FileName) {
  try {
    std::FILE* f = ryn::files::OpenInputStream(FileName);
    if (f == nullptr) throw Exception("Error loading Image");
    BitmapRows rows(*this);
    const bool decoded = DecodeJpegFile(f, rows);
    std::fclose(f);
    if (!decoded) throw EInvalidGraphic("Error loading Image");
    ReadSmartData(FileName);
  } catch (const std::exception&) {
    throw EInvalidGraphic("Error opening Smart JPG Image");
  }
}

void TSmartJPG_SIRyn::SaveToFile(const String& FileName) {
  saveFailure_ = WriteFailure::Unwritable;
  try {
    AtomicFileWriter file(FileName);
    bool ok = file.Open();
    if (ok && compressedSize_ > 0) {
      ok = std::fwrite(compressed_.get(), 1, static_cast<std::size_t>(compressedSize_), file.Stream()) ==
           static_cast<std::size_t>(compressedSize_);
    }
    ok = ok && AppendSmartTrailer(file.Stream(), SmartData(), IsSmpFileName(FileName) ? kSmartKindJPG : 0);
    if (!ok) file.Discard();
    if (!ok || !file.Commit()) {
      if (file.Failure() != WriteFailure::None) saveFailure_ = file.Failure();
      throw EInOutError("Cannot write " + FileName);
    }
    saveFailure_ = WriteFailure::None;
  } catch (const std::exception&) {
    throw EInvalidGraphic("Error saving Smart JPG Image");
  }
}

void TSmartJPG_SIRyn::CompressToMemory() {
  compressed_.reset();
  compressedSize_ = 0;
  std::unique_ptr<TBitmap> spare;
  JpegStream stream;
  bool ok = false;
  try {
    BitmapSource rows(*As24Bit(this, spare));
    ok = EncodeJpeg(Width(), Height(), Quality, rows, stream);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok || stream.size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw EInvalidGraphic("Error saving Smart JPG Image");
  }
  compressed_ = std::move(stream.data);
  compressedSize_ = static_cast<int>(stream.size);
}

bool TSmartJPG_SIRyn::DecompressFromMemory() {
  if (!compressed_ || compressedSize_ <= 0) return false;
  BitmapRows rows(*this);
  return DecodeJpegMemory(compressed_.get(), static_cast<std::size_t>(compressedSize_), rows);
}
