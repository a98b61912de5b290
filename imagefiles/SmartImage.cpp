#include "imagefiles/SmartImage.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "files/InputFile.h"
#include "imagefiles/BmpHead.h"
#include "imagefiles/AtomicFileWriter.h"
#include "imagefiles/ImageProcessing.h"
#include "imagefiles/JpegCodec.h"
#include "imagefiles/PictureFault.h"

using namespace ryn::imagefiles;

namespace {

std::uint32_t GetU32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

// Bytes of a file read one at a time through a small buffer.
class ByteReader {
 public:
  explicit ByteReader(int fd) : fd_(fd) {}
  // -1 at the end of the file.
  int Next() {
    if (at_ == end_) {
      const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
      if (n <= 0) return -1;
      at_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    return buffer_[at_++];
  }

 private:
  int fd_;
  std::uint8_t buffer_[16384];
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

// Walks the codes of run-length pixel data as the reader will: true when
// they reach their end (the end-of-bitmap code, or past the last row) before
// the file ends. Nothing is painted, so nothing is allocated.
bool RunsEndInsideFile(ByteReader& in, std::int64_t height, bool fourBits) {
  std::int64_t row = 0;
  for (;;) {
    const int count = in.Next();
    const int code = in.Next();
    if (code < 0) return false;
    if (count > 0) continue;  // a run of `count` pixels of one value
    if (code == 1) return true;  // end of bitmap
    if (code == 0) {  // end of row
      if (++row >= height) return true;
      continue;
    }
    if (code == 2) {  // a move right and down
      in.Next();
      const int down = in.Next();
      if (down < 0) return false;
      row += down;
      if (row >= height) return true;
      continue;
    }
    // `code` pixels as they are, padded to whole 16-bit words.
    const int bytes = fourBits ? (code + 1) / 2 : code;
    for (int i = 0; i < bytes + (bytes & 1); ++i) {
      if (in.Next() < 0) return false;
    }
  }
}

// Refuses a BMP whose header asks for more pixels than any picture may have,
// or than its pixel data could ever fill, and one whose data ends before its
// picture does, before the bitmap reader allocates the picture and fills what
// is missing. Run-length data paints at most 255 pixels with each pair of
// bytes (a delta skips pixels, it does not fill them), so a few bytes claiming
// thousands of rows are refused; uncompressed rows have a known length.
void CheckBmpSize(const String& fileName) {
  ryn::files::InputFile file = ryn::files::InputFile::Open(fileName);
  if (!file.IsOpen()) {
    const PictureFault fault = PictureFaultOf(file.Failure());
    throw EPictureFault("Cannot open " + fileName + ": " + PictureFaultText(fault), fault);
  }
  std::uint8_t h[34] = {};
  std::size_t got = 0;
  while (got < sizeof h) {
    const ssize_t n = ::read(file.Fd(), h + got, sizeof h - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < 2 || h[0] != 'B' || h[1] != 'M') throw EPictureFault("Not a BMP picture", PictureFault::NotPicture);
  if (got < 26) throw EPictureFault("BMP header cut off", PictureFault::CutOff);
  const std::uint32_t offBits = GetU32(h + 10);
  const std::uint32_t infoSize = GetU32(h + 14);
  std::int64_t width = 0, height = 0;
  std::uint32_t compression = 0;
  int bitCount = 0;
  if (infoSize == 12) {
    width = h[18] | (h[19] << 8);
    height = h[20] | (h[21] << 8);
    bitCount = h[24] | (h[25] << 8);
  } else {
    width = static_cast<std::int32_t>(GetU32(h + 18));
    height = static_cast<std::int32_t>(GetU32(h + 22));
    if (got >= 30) bitCount = h[28] | (h[29] << 8);
    if (got >= 34) compression = GetU32(h + 30);
  }
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0) return;  // the reader explains what is wrong
  if (!PictureSizeAllowed(width, height)) throw EPictureFault("BMP picture too large", PictureFault::TooLarge);
  const std::uint64_t data = file.Size() > offBits ? file.Size() - offBits : 0;
  constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
  if (compression == kRle8 || compression == kRle4) {
    const std::uint64_t fillable = data / 2 * 255;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > fillable)
      throw EPictureFault("BMP run-length data too short for its picture", PictureFault::CutOff);
    if (::lseek(file.Fd(), static_cast<off_t>(offBits), SEEK_SET) != static_cast<off_t>(offBits))
      throw EPictureFault("BMP pixels unreadable", PictureFault::Unreadable);
    ByteReader in(file.Fd());
    if (!RunsEndInsideFile(in, height, compression == kRle4))
      throw EPictureFault("BMP run-length data cut off", PictureFault::CutOff);
  } else if ((compression == kRgb || compression == kBitFields) && bitCount > 0) {
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount) + 31) / 32 * 4;
    if (rowBytes * static_cast<std::uint64_t>(height) > data) throw EPictureFault("BMP pixels cut off", PictureFault::CutOff);
  }
}

bool WriteBmp(std::FILE* stream, const TBitmap& bitmap) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width) * 3;
  const std::uint64_t rowBytes = BmpRowBytes(width);
  const std::uint64_t fileSize = 54 + static_cast<std::uint64_t>(height) * rowBytes;
  if (fileSize > std::numeric_limits<std::uint32_t>::max()) return false;

  // The pixel data's size stays 0, as saved pictures always had it.
  const auto head = BmpHead24(width, height, 0);
  if (std::fwrite(head.data(), 1, head.size(), stream) != head.size()) return false;

  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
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
  PictureFault fault = PictureFault::NotPicture;
  try {
    CheckBmpSize(FileName);
    TBitmap::LoadFromFile(FileName);
    SetPixelFormat(pf24bit);
    ReadSmartData(FileName);
    return;
  } catch (const EPictureFault& e) {
    fault = e.Fault;
  } catch (const EInOutError&) {
    fault = PictureFault::Unreadable;
  } catch (const std::bad_alloc&) {
    // Memory, not the picture: the caller says so in its own words.
    throw;
  } catch (const std::exception&) {
    fault = PictureFault::NotPicture;
  }
  throw EPictureFault(String("Error opening Smart BMP Image: ") + PictureFaultText(fault), fault);
}

bool TSmartBMP_SIRyn::WriteTo(AtomicFileWriter& file) {
  if (file.Stream() == nullptr) return false;
  try {
    std::unique_ptr<TBitmap> spare;
    const TBitmap& rows = *As24Bit(this, spare);
    bool ok = WriteBmp(file.Stream(), rows);
    if (ok && HasSmartData()) {
      ok = AppendSmartTrailer(file.Stream(), SmartData(), IsSmpFileName(file.Path()) ? kSmartKindBMP : 0);
    }
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

void TSmartBMP_SIRyn::SaveToFile(const String& FileName) {
  saveFailure_ = WriteFailure::Unwritable;
  AtomicFileWriter file(FileName);
  const bool written = file.Open() && WriteTo(file);
  if (!written) file.Discard();
  if (!written || !file.Commit()) {
    if (file.Failure() != WriteFailure::None) saveFailure_ = file.Failure();
    throw EInvalidGraphic("Error saving Smart BMP Image");
  }
  saveFailure_ = WriteFailure::None;
}

// ---- TSmartJPG_SIRyn ------------------------------------------------------------

void TSmartJPG_SIRyn::LoadFromFile(const String& FileName) {
  PictureFault fault = PictureFault::NotPicture;
  try {
    ryn::files::OpenFailure failure = ryn::files::OpenFailure::None;
    std::FILE* f = ryn::files::OpenInputStream(FileName, &failure);
    if (f == nullptr) throw EPictureFault("Error loading Image", PictureFaultOf(failure));
    BitmapRows rows(*this);
    const bool decoded = DecodeJpegFile(f, rows, nullptr, &fault);
    std::fclose(f);
    if (!decoded && rows.MemoryRefused()) throw std::bad_alloc();
    if (!decoded) throw EPictureFault("Error loading Image", fault);
    ReadSmartData(FileName);
    return;
  } catch (const EPictureFault& e) {
    fault = e.Fault;
  } catch (const std::bad_alloc&) {
    // Memory, not the picture: the caller says so in its own words.
    throw;
  } catch (const std::exception&) {
    fault = PictureFault::NotPicture;
  }
  throw EPictureFault(String("Error opening Smart JPG Image: ") + PictureFaultText(fault), fault);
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
  } catch (const std::bad_alloc&) {
    // Memory, not the picture: the caller says so in its own words.
    throw;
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
