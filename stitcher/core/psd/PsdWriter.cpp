/*
 * Writes a layered PSD document in five sections, in this order: header, colour mode data, image
 * resources, layers and masks, and composite image. Each section is a PSDWriter that writes
 * big-endian values into the stream it is given. Sizes are worked out before anything is written,
 * so each length field comes before its content. Layer pixels are fetched from their
 * PSDPixelSource only when their channel is written or composed. The stored composite is all
 * white. GetCompositeRGB builds the real composite in memory from the same layer records.
 */
#include "core/psd/PsdWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "imagefiles/AtomicFileWriter.h"

namespace ryn::stitcher {

using namespace ryn::imagefiles;

namespace {

constexpr std::uint8_t kSignature[4] = {'8', 'B', 'P', 'S'};
constexpr std::uint8_t kResourceSignature[4] = {'8', 'B', 'I', 'M'};
constexpr std::uint8_t kBlendNormal[4] = {'n', 'o', 'r', 'm'};
// The largest length a 32-bit length field of the format can hold; Fits compares the layer section
// against it.
constexpr std::int64_t kMaxLength = std::numeric_limits<std::uint32_t>::max();
// Channel bytes are gathered into blocks of this size before they are written.
constexpr std::size_t kGatherBlock = 1 << 16;

}  // namespace

// ---- PSDWriter --------------------------------------------------------------

bool PSDWriter::Write(std::FILE* stream) {
  // The stream is swapped in only for this call and the previous one is put back, so any other
  // Write through this writer keeps its own stream.
  std::FILE* previous = Stream;
  Stream = stream;
  const bool ok = stream != nullptr && WriteBody();
  Stream = previous;
  return ok;
}

bool PSDWriter::WriteBytes(const void* data, std::size_t count) {
  // An empty write succeeds without touching the stream. Any other write succeeds only if fwrite
  // takes every byte.
  return count == 0 || std::fwrite(data, 1, count, Stream) == count;
}

bool PSDWriter::WriteByte(std::uint8_t value) { return WriteBytes(&value, 1); }

bool PSDWriter::WriteWord(std::uint16_t value) {
  // Big-endian: 0x1234 is written as 0x12 then 0x34.
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return WriteBytes(bytes, 2);
}

bool PSDWriter::WriteLong(std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                 static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return WriteBytes(bytes, 4);
}

// A signed 16.16 fixed-point value: 72.0 becomes 72 × 65536 = 4718592, which is 0x00480000.
bool PSDWriter::WriteFixed(double value) {
  return WriteLong(static_cast<std::uint32_t>(static_cast<std::int32_t>(value * 65536.0)));
}

int PSDWriter::PascalStringSize(const String& text, int padTo) {
  // One length byte plus at most 255 text bytes, rounded up to a multiple of padTo. For example,
  // "abcd" gives 5, which becomes 6 with padTo 2 and 8 with padTo 4.
  const int written = 1 + static_cast<int>(std::min<std::size_t>(text.size(), 255));
  return (written + padTo - 1) / padTo * padTo;
}

bool PSDWriter::WritePascalString(const String& text, int padTo) {
  const std::size_t length = std::min<std::size_t>(text.size(), 255);
  const int size = PascalStringSize(text, padTo);
  // Zero-filled so that the padding after the text is zeros. 256 + 16 bytes cover the largest
  // string rounded up to any padTo of 16 or less.
  std::uint8_t bytes[256 + 16] = {};
  bytes[0] = static_cast<std::uint8_t>(length);
  std::memcpy(bytes + 1, text.data(), length);
  return WriteBytes(bytes, static_cast<std::size_t>(size));
}

// ---- fixed sections ---------------------------------------------------------

bool PSDFileHeader::WriteBody() {
  static constexpr std::uint8_t reserved[6] = {};
  // Signature, version 1, six reserved zero bytes, 3 channels, height then width, 8 bits per
  // channel, and colour mode 3 (RGB).
  return WriteBytes(kSignature, 4) && WriteWord(1) && WriteBytes(reserved, 6) && WriteWord(3) &&
         WriteLong(static_cast<std::uint32_t>(Height)) && WriteLong(static_cast<std::uint32_t>(Width)) &&
         WriteWord(8) && WriteWord(3);
}

bool PSDColorModeData::WriteBody() { return WriteLong(0); }

std::int64_t PSDImageResourceBlock::GetSize() const {
  const std::uint32_t data = DataSize();
  // Signature 4, id 2, padded name, length 4, then the data plus one zero byte when the data
  // length is odd, so every block ends on an even offset.
  return 4 + 2 + PascalStringSize(name_, 2) + 4 + data + (data & 1);
}

bool PSDImageResourceBlock::WriteBody() {
  const std::uint32_t data = DataSize();
  return WriteBytes(kResourceSignature, 4) && WriteWord(id_) && WritePascalString(name_, 2) && WriteLong(data) &&
         WriteData() && ((data & 1) == 0 || WriteByte(0));
}

bool PSDRBResolutionInfo::WriteData() {
  constexpr std::uint16_t kPixelsPerInch = 2;
  constexpr std::uint16_t kShownInInches = 2;
  // The horizontal and then the vertical resolution, each a 16.16 value followed by two unit
  // words. That makes 16 bytes of data, an even count, so no pad byte follows.
  return WriteFixed(72.0) && WriteWord(kPixelsPerInch) && WriteWord(kShownInInches) && WriteFixed(72.0) &&
         WriteWord(kPixelsPerInch) && WriteWord(kShownInInches);
}

// Every document carries exactly one resource block: the resolution.
PSDImageResources::PSDImageResources() { blocks_.push_back(std::make_unique<PSDRBResolutionInfo>()); }

std::int64_t PSDImageResources::GetSize() const {
  std::int64_t size = 4;
  for (const auto& block : blocks_) size += block->GetSize();
  return size;
}

bool PSDImageResources::WriteBody() {
  // The length field counts the blocks but not its own four bytes.
  if (!WriteLong(static_cast<std::uint32_t>(GetSize() - 4))) return false;
  for (const auto& block : blocks_) {
    if (!WritePart(*block)) return false;
  }
  return true;
}

void PSDLayerMaskData::SetRect(int left, int top, int right, int bottom) {
  hasRect_ = true;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
}

bool PSDLayerMaskData::WriteBody() {
  // A layer without a user mask gets a zero-length mask record.
  if (!hasRect_) return WriteLong(0);
  constexpr std::uint8_t hiddenOutside = 0, flags = 0, padding[2] = {};
  // 20 bytes: the rectangle as top, left, bottom, right (16 bytes), then the default colour, flags
  // and two padding bytes.
  return WriteLong(20) && WriteLong(static_cast<std::uint32_t>(top_)) && WriteLong(static_cast<std::uint32_t>(left_)) &&
         WriteLong(static_cast<std::uint32_t>(bottom_)) && WriteLong(static_cast<std::uint32_t>(right_)) &&
         WriteByte(hiddenOutside) && WriteByte(flags) && WriteBytes(padding, 2);
}

bool PSDLayerBlendingRanges::WriteBody() { return WriteLong(0); }

bool PSDGlobalLayerMaskInfo::WriteBody() { return WriteLong(0); }

// ---- layers -----------------------------------------------------------------

PSDChannelImageData::PSDChannelImageData(std::int16_t id, int width, int height, int stride, int offset,
                                         PSDPixelSource source)
    : id_(id),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_(stride),
      offset_(offset),
      source_(source) {}

bool PSDChannelImageData::WriteBody() {
  // Compression 0 means the bytes follow uncompressed, one row after another.
  if (!WriteWord(0)) return false;  // raw
  const std::int64_t count = PixelCount();
  if (count == 0) return true;
  // The source makes the pixels now if needed. A null result fails the whole write instead of
  // writing a short channel.
  const unsigned char* buffer = source_.Fetch();
  if (buffer == nullptr) return false;
  // Offset and stride pick one byte from interleaved pixels. With stride 3 and offset 2, bytes 2,
  // 5, 8, and so on are read.
  const unsigned char* p = buffer + offset_;
  // At most 64 KiB is gathered and written at a time, however large the layer is.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::int64_t>(count, kGatherBlock)));
  for (std::int64_t done = 0; done < count;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count - done, kGatherBlock));
    if (stride_ == 1) {
      std::memcpy(block.data(), p, n);
      p += n;
    } else {
      for (std::size_t i = 0; i < n; ++i, p += stride_) block[i] = *p;
    }
    if (!WriteBytes(block.data(), n)) return false;
    done += static_cast<std::int64_t>(n);
  }
  return true;
}

PSDLayerRecord::PSDLayerRecord(String name, int left, int top, int right, int bottom)
    : name_(std::move(name)),
      left_(left),
      top_(top),
      right_(std::max(right, left)),
      bottom_(std::max(bottom, top)) {}

void PSDLayerRecord::AddChannel(const PSDChannelImageData* channel) {
  channels_.push_back(channel);
  constexpr std::int16_t kUserMask = -2;
  // Channel id -2 is the user mask. The record's mask data then takes the layer's own rectangle.
  if (channel->Id() == kUserMask) mask_.SetRect(left_, top_, right_, bottom_);
}

std::int64_t PSDLayerRecord::GetSize() const {
  // 34 fixed bytes: rectangle 16, channel count 2, signature 4, blend mode 4, opacity, clipping,
  // flags and filler 4, extra length 4. Each channel adds 6 bytes (id 2 and length 4).
  return 34 + 6 * static_cast<std::int64_t>(channels_.size()) + mask_.GetSize() + blending_.GetSize() +
         PascalStringSize(name_, 4);
}

bool PSDLayerRecord::WriteBody() {
  // Once a write fails, ok stays false and the short-circuit skips the rest of the channel
  // entries.
  bool ok = WriteLong(static_cast<std::uint32_t>(top_)) && WriteLong(static_cast<std::uint32_t>(left_)) &&
            WriteLong(static_cast<std::uint32_t>(bottom_)) && WriteLong(static_cast<std::uint32_t>(right_)) &&
            WriteWord(static_cast<std::uint16_t>(channels_.size()));
  for (const PSDChannelImageData* channel : channels_) {
    ok = ok && WriteWord(static_cast<std::uint16_t>(channel->Id())) &&
         WriteLong(static_cast<std::uint32_t>(channel->GetSize()));
  }
  // The extra length covers the mask data, blending ranges and padded name that follow it.
  const std::int64_t extra = mask_.GetSize() + blending_.GetSize() + PascalStringSize(name_, 4);
  constexpr std::uint8_t opacity = 255, clipping = 0, flags = 0, filler = 0;
  return ok && WriteBytes(kResourceSignature, 4) && WriteBytes(kBlendNormal, 4) && WriteByte(opacity) &&
         WriteByte(clipping) && WriteByte(flags) && WriteByte(filler) &&
         WriteLong(static_cast<std::uint32_t>(extra)) && WritePart(mask_) && WritePart(blending_) &&
         WritePascalString(name_, 4);
}

void PSDLayerInfo::AddLayer(std::unique_ptr<PSDLayerRecord> record,
                            std::vector<std::unique_ptr<PSDChannelImageData>> channels) {
  // The record keeps raw pointers into channels_. Channels are stored in the order the layers were
  // added, so WriteBody writes all channel data after all records, in the same order.
  for (auto& channel : channels) {
    record->AddChannel(channel.get());
    channels_.push_back(std::move(channel));
  }
  records_.push_back(std::move(record));
}

std::int64_t PSDLayerInfo::UnpaddedLength() const {
  // Two bytes for the layer count word.
  std::int64_t length = 2;
  for (const auto& record : records_) length += record->GetSize();
  for (const auto& channel : channels_) length += channel->GetSize();
  return length;
}

// Rounded up to an even length: 1001 becomes 1002.
std::int64_t PSDLayerInfo::PaddedLength() const { return (UnpaddedLength() + 1) & ~std::int64_t{1}; }

bool PSDLayerInfo::WriteBody() {
  const std::int64_t length = UnpaddedLength();
  if (!WriteLong(static_cast<std::uint32_t>(PaddedLength())) ||
      !WriteWord(static_cast<std::uint16_t>(records_.size()))) {
    return false;
  }
  for (const auto& record : records_) {
    if (!WritePart(*record)) return false;
  }
  for (const auto& channel : channels_) {
    if (!WritePart(*channel)) return false;
  }
  // The pad byte the padded length promised is written after the last channel.
  return (length & 1) == 0 || WriteByte(0);
}

std::int64_t PSDLayerMaskInfo::GetSize() const {
  // A document without layers writes only a zero length for this section.
  if (LayerInfo.LayerCount() == 0) return 4;
  return 4 + LayerInfo.GetSize() + GlobalMask.GetSize();
}

bool PSDLayerMaskInfo::WriteBody() {
  if (LayerInfo.LayerCount() == 0) return WriteLong(0);
  return WriteLong(static_cast<std::uint32_t>(GetSize() - 4)) && WritePart(LayerInfo) && WritePart(GlobalMask);
}

// ---- composite image data ---------------------------------------------------

int PSDImageData::EncodedRowLength(int width) { return width <= 0 ? 0 : 2 * ((width + 127) / 128); }

std::vector<std::uint8_t> PSDImageData::EncodeWhiteRow(int width) {
  std::vector<std::uint8_t> row;
  row.reserve(static_cast<std::size_t>(EncodedRowLength(width)));
  int remaining = width;
  while (remaining > 128) {
    // In the run-length scheme, a count byte of -n means the next byte repeats n + 1 times.
    row.push_back(129);  // -127: the next byte repeats 128 times
    row.push_back(255);
    remaining -= 128;
  }
  if (remaining > 0) {
    // For example, 44 remaining pixels give 1 - 44 = -43 (byte 213), which repeats 255 44 times. A
    // 300-wide row is therefore 129, 255, 129, 255, 213, 255.
    row.push_back(static_cast<std::uint8_t>(1 - remaining));  // 0 for a single byte
    row.push_back(255);
  }
  return row;
}

std::int64_t PSDImageData::GetSize() const {
  // Compression word, then for each of the 3 × Height channel rows a 2-byte count and its encoded
  // row.
  return 2 + 3 * static_cast<std::int64_t>(Height) * (2 + EncodedRowLength(Width));
}

bool PSDImageData::WriteBody() {
  constexpr std::uint16_t kRunLength = 1;
  if (!WriteWord(kRunLength)) return false;
  // All row counts come first, then all rows. Channels are red, green, blue, each Height rows.
  const std::int64_t rows = 3 * static_cast<std::int64_t>(std::max(Height, 0));
  const std::vector<std::uint8_t> row = EncodeWhiteRow(Width);
  const std::uint16_t rowLength = static_cast<std::uint16_t>(row.size());
  const std::uint8_t count[2] = {static_cast<std::uint8_t>(rowLength >> 8), static_cast<std::uint8_t>(rowLength)};

  // Every row is the same, so blocks of repeated counts and rows are written at once.
  const std::int64_t perBlock = std::max<std::int64_t>(1, kGatherBlock / std::max<std::size_t>(row.size(), 2));
  std::vector<std::uint8_t> counts;
  std::vector<std::uint8_t> rowsBlock;
  // The blocks are built once and rewritten as often as needed. Only the last write is shorter.
  for (std::int64_t i = 0; i < std::min(rows, perBlock); ++i) {
    counts.insert(counts.end(), count, count + 2);
    rowsBlock.insert(rowsBlock.end(), row.begin(), row.end());
  }
  for (std::int64_t done = 0; done < rows;) {
    const std::int64_t n = std::min(rows - done, perBlock);
    if (!WriteBytes(counts.data(), static_cast<std::size_t>(n) * 2)) return false;
    done += n;
  }
  for (std::int64_t done = 0; done < rows;) {
    const std::int64_t n = std::min(rows - done, perBlock);
    if (!WriteBytes(rowsBlock.data(), static_cast<std::size_t>(n) * row.size())) return false;
    done += n;
  }
  return true;
}

// ---- PSDImage -----------------------------------------------------------------

PSDImage::PSDImage() = default;

PSDImage::~PSDImage() = default;

// The header and the composite data both carry the size and must agree.
void PSDImage::SetWidth(int width) {
  header_.Width = width;
  imageData_.Width = width;
}

void PSDImage::SetHeight(int height) {
  header_.Height = height;
  imageData_.Height = height;
}

void PSDImage::AddLayer(const String& name, int left, int top, int right, int bottom, PSDPixelSource colour,
                        PSDPixelSource transparency, PSDPixelSource mask) {
  auto record = std::make_unique<PSDLayerRecord>(name, left, top, right, bottom);
  const int width = record->Right() - record->Left();
  const int height = record->Bottom() - record->Top();
  std::vector<std::unique_ptr<PSDChannelImageData>> channels;
  // Layer buffers hold blue, green, red; the document's channels run red, green, blue.
  channels.push_back(std::make_unique<PSDChannelImageData>(0, width, height, 3, 2, colour));
  // Each colour channel reads every third byte of the same buffer.
  channels.push_back(std::make_unique<PSDChannelImageData>(1, width, height, 3, 1, colour));
  channels.push_back(std::make_unique<PSDChannelImageData>(2, width, height, 3, 0, colour));
  // Transparency (-1) and mask (-2) channels are added only when a source is given.
  if (transparency.Given()) {
    channels.push_back(std::make_unique<PSDChannelImageData>(-1, width, height, 1, 0, transparency));
  }
  if (mask.Given()) {
    channels.push_back(std::make_unique<PSDChannelImageData>(-2, width, height, 1, 0, mask));
  }
  layerMask_.LayerInfo.AddLayer(std::move(record), std::move(channels));
}

std::int64_t PSDImage::GetFileSize() const {
  return header_.GetSize() + colorMode_.GetSize() + resources_.GetSize() + layerMask_.GetSize() +
         imageData_.GetSize();
}

// Everything the format stores in 32-bit lengths and 16-bit row counts must fit them.
bool PSDImage::Fits() const {
  // An empty canvas cannot be saved.
  if (GetWidth() < 1 || GetHeight() < 1) return false;
  if (layerMask_.GetSize() - 4 > kMaxLength) return false;
  // Row counts are 16-bit, so rows wider than 128 × 32767 = 4194176 pixels do not fit.
  if (PSDImageData::EncodedRowLength(GetWidth()) > 0xFFFF) return false;
  if (3 * static_cast<std::int64_t>(GetHeight()) > std::numeric_limits<std::int32_t>::max()) return false;
  return true;
}

bool PSDImage::Save(const String& path, WriteFailure* why) {
  const auto fail = [why](WriteFailure failure) {
    // A failure that reports no reason is reported as Unwritable, so a false result always carries
    // a reason.
    if (why) *why = failure == WriteFailure::None ? WriteFailure::Unwritable : failure;
    return false;
  };
  // Checked before the file is opened, so a document too large for the format leaves the path
  // untouched.
  if (!Fits()) return fail(WriteFailure::PictureTooLarge);
  AtomicFileWriter file(path);
  if (!file.Open()) return fail(file.Failure());
  std::FILE* stream = file.Stream();
  const bool written = header_.Write(stream) && colorMode_.Write(stream) && resources_.Write(stream) &&
                       layerMask_.Write(stream) && imageData_.Write(stream);
  if (!written) {
    // The partly written stream is discarded rather than committed.
    file.Discard();
    return fail(file.Failure());
  }
  if (!file.Commit()) return fail(file.Failure());
  if (why) *why = WriteFailure::None;
  return true;
}

unsigned char* PSDImage::GetCompositeRGB() const {
  const int width = GetWidth();
  const int height = GetHeight();
  if (width <= 0 || height <= 0) return nullptr;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  // Held until it is handed out: a layer refused its memory while it is
  // fetched must not leave the picture behind.
  std::unique_ptr<unsigned char[]> result(new unsigned char[rowBytes * static_cast<std::size_t>(height)]);
  // Starts white. Each layer is then blended over what lies below it, in record order.
  std::memset(result.get(), 255, rowBytes * static_cast<std::size_t>(height));

  const PSDLayerInfo& layers = layerMask_.LayerInfo;
  std::vector<std::uint8_t> opacity;
  for (int l = 0; l < layers.LayerCount(); ++l) {
    const PSDLayerRecord& record = layers.Record(l);
    const auto& channels = record.Channels();
    // The colour channel's source holds the layer's interleaved blue, green, red buffer, read
    // directly here. A layer whose pixels cannot be made is skipped.
    const unsigned char* colour = channels[0]->Source().Fetch();
    if (colour == nullptr) continue;
    const int layerWidth = record.Right() - record.Left();
    const int layerHeight = record.Bottom() - record.Top();
    const std::size_t pixels = static_cast<std::size_t>(layerWidth) * static_cast<std::size_t>(layerHeight);

    opacity.assign(pixels, 255);
    // Channels after the three colours are transparency and mask. Their bytes are multiplied into
    // the opacity and scaled down by 256 each time.
    for (std::size_t c = 3; c < channels.size(); ++c) {
      const unsigned char* bytes = channels[c]->Source().Fetch();
      if (bytes == nullptr) continue;
      bytes += channels[c]->Offset();
      const int stride = channels[c]->Stride();
      for (std::size_t i = 0; i < pixels; ++i) {
        opacity[i] = static_cast<std::uint8_t>((bytes[i * stride] * opacity[i]) >> 8);
      }
    }

    // Clips the layer to the canvas. A layer with left -10 and width 50 on a canvas 30 wide gives
    // x0 = 10 and x1 = min(50, 40) = 40, so layer columns 10 to 39 land on canvas columns 0 to 29.
    const int x0 = static_cast<int>(std::max<std::int64_t>(0, -std::int64_t{record.Left()}));
    const int x1 = static_cast<int>(std::min<std::int64_t>(layerWidth, std::int64_t{width} - record.Left()));
    const int y0 = static_cast<int>(std::max<std::int64_t>(0, -std::int64_t{record.Top()}));
    const int y1 = static_cast<int>(std::min<std::int64_t>(layerHeight, std::int64_t{height} - record.Top()));
    for (int y = y0; y < y1; ++y) {
      const std::size_t layerRow = static_cast<std::size_t>(y) * static_cast<std::size_t>(layerWidth);
      const unsigned char* src = colour + layerRow * 3;
      unsigned char* dst = result.get() + static_cast<std::size_t>(record.Top() + y) * rowBytes;
      for (int x = x0; x < x1; ++x) {
        const int a = opacity[layerRow + static_cast<std::size_t>(x)];
        const unsigned char* s = src + static_cast<std::size_t>(x) * 3;
        unsigned char* d = dst + static_cast<std::size_t>(record.Left() + x) * 3;
        for (int b = 0; b < 3; ++b) d[b] = static_cast<unsigned char>((s[b] * a + d[b] * (255 - a)) >> 8);
      }
    }
  }
  // The caller now owns the picture and frees it with delete[].
  return result.release();
}

}  // namespace ryn::stitcher
