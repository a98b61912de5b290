// Layered Photoshop documents (version 1, RGB, 8 bits per channel).
//
// The writer never holds layer pixels: every channel asks its pixel source for
// a buffer at the moment it is written or composed, so a caller can render one
// layer at a time. All numbers in the file are big-endian.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "imagefiles/WriteFailure.h"
#include "vcl/SysUtils.h"

namespace ryn::stitcher {

// Returns the buffer a channel reads from; the buffer stays the source's.
using PSDPixelFunction = unsigned char* (*)(void* context);

struct PSDPixelSource {
  PSDPixelFunction Function = nullptr;
  void* Context = nullptr;

  bool Given() const { return Function != nullptr; }
  unsigned char* Fetch() const { return Function != nullptr ? Function(Context) : nullptr; }
};

// Base of every section: holds the stream while a section writes itself and
// offers the big-endian primitives. Each primitive returns true only when all
// of its bytes were written, so sections chain them with && and the first
// failure stops the rest.
class PSDWriter {
 public:
  virtual ~PSDWriter() = default;

  bool Write(std::FILE* stream);
  // Bytes that Write produces.
  virtual std::int64_t GetSize() const = 0;

 protected:
  virtual bool WriteBody() = 0;
  // Lets a section write one of its parts to the stream it is writing to.
  bool WritePart(PSDWriter& part) { return part.Write(Stream); }

  bool WriteByte(std::uint8_t value);
  bool WriteWord(std::uint16_t value);
  bool WriteLong(std::uint32_t value);
  // 16.16 fixed point, the fraction truncated toward zero.
  bool WriteFixed(double value);
  bool WriteBytes(const void* data, std::size_t count);
  // A length byte, the text (cut to 255 bytes), then zero bytes until the
  // count written is a multiple of padTo.
  bool WritePascalString(const String& text, int padTo);
  static int PascalStringSize(const String& text, int padTo);

  std::FILE* Stream = nullptr;
};

class PSDFileHeader : public PSDWriter {
 public:
  std::int64_t GetSize() const override { return 26; }

  int Width = 100;
  int Height = 100;

 protected:
  bool WriteBody() override;
};

class PSDColorModeData : public PSDWriter {
 public:
  std::int64_t GetSize() const override { return 4; }

 protected:
  bool WriteBody() override;
};

// One image resource: signature, id, name, then its data padded to even length.
class PSDImageResourceBlock : public PSDWriter {
 public:
  PSDImageResourceBlock(std::uint16_t id, String name) : id_(id), name_(std::move(name)) {}
  std::int64_t GetSize() const override;

 protected:
  virtual std::uint32_t DataSize() const = 0;
  virtual bool WriteData() = 0;
  bool WriteBody() override;

 private:
  std::uint16_t id_;
  String name_;
};

// 72 pixels per inch both ways, shown in inches.
class PSDRBResolutionInfo : public PSDImageResourceBlock {
 public:
  PSDRBResolutionInfo() : PSDImageResourceBlock(1005, "Resolution") {}

 protected:
  std::uint32_t DataSize() const override { return 16; }
  bool WriteData() override;
};

class PSDImageResources : public PSDWriter {
 public:
  PSDImageResources();
  std::int64_t GetSize() const override;

 protected:
  bool WriteBody() override;

 private:
  std::vector<std::unique_ptr<PSDImageResourceBlock>> blocks_;
};

// Empty, unless the layer carries a mask channel: readers place a mask by the
// rectangle stored here and misread a mask channel that comes without one.
class PSDLayerMaskData : public PSDWriter {
 public:
  std::int64_t GetSize() const override { return hasRect_ ? 24 : 4; }
  void SetRect(int left, int top, int right, int bottom);

 protected:
  bool WriteBody() override;

 private:
  bool hasRect_ = false;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

class PSDLayerBlendingRanges : public PSDWriter {
 public:
  std::int64_t GetSize() const override { return 4; }

 protected:
  bool WriteBody() override;
};

// One channel of one layer: byte i is buffer[offset + i * stride] of the
// buffer its source returns.
class PSDChannelImageData : public PSDWriter {
 public:
  PSDChannelImageData(std::int16_t id, int width, int height, int stride, int offset,
                      PSDPixelSource source);
  std::int64_t GetSize() const override { return 2 + PixelCount(); }

  std::int16_t Id() const { return id_; }
  std::int64_t PixelCount() const { return static_cast<std::int64_t>(width_) * height_; }
  int Stride() const { return stride_; }
  int Offset() const { return offset_; }
  const PSDPixelSource& Source() const { return source_; }

 protected:
  bool WriteBody() override;

 private:
  std::int16_t id_;
  int width_;
  int height_;
  int stride_;
  int offset_;
  PSDPixelSource source_;
};

class PSDLayerRecord : public PSDWriter {
 public:
  PSDLayerRecord(String name, int left, int top, int right, int bottom);
  std::int64_t GetSize() const override;

  // The channel's id and data length go into the record; the record does not own it.
  void AddChannel(const PSDChannelImageData* channel);
  const std::vector<const PSDChannelImageData*>& Channels() const { return channels_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Right() const { return right_; }
  int Bottom() const { return bottom_; }

 protected:
  bool WriteBody() override;

 private:
  String name_;
  int left_, top_, right_, bottom_;
  std::vector<const PSDChannelImageData*> channels_;
  PSDLayerMaskData mask_;
  PSDLayerBlendingRanges blending_;
};

class PSDLayerInfo : public PSDWriter {
 public:
  // Length field, count, records, channel data and the pad byte.
  std::int64_t GetSize() const override { return 4 + PaddedLength(); }
  // The length field's value: count, records and channel data, made even.
  std::int64_t PaddedLength() const;

  void AddLayer(std::unique_ptr<PSDLayerRecord> record,
                std::vector<std::unique_ptr<PSDChannelImageData>> channels);
  int LayerCount() const { return static_cast<int>(records_.size()); }
  const PSDLayerRecord& Record(int index) const { return *records_[index]; }

 protected:
  bool WriteBody() override;

 private:
  std::int64_t UnpaddedLength() const;

  std::vector<std::unique_ptr<PSDLayerRecord>> records_;
  std::vector<std::unique_ptr<PSDChannelImageData>> channels_;
};

class PSDGlobalLayerMaskInfo : public PSDWriter {
 public:
  std::int64_t GetSize() const override { return 4; }

 protected:
  bool WriteBody() override;
};

class PSDLayerMaskInfo : public PSDWriter {
 public:
  std::int64_t GetSize() const override;

  PSDLayerInfo LayerInfo;
  PSDGlobalLayerMaskInfo GlobalMask;

 protected:
  bool WriteBody() override;
};

// The flattened picture: plain white, run-length encoded. Readers that do not
// understand layers show white; the layers carry the picture.
class PSDImageData : public PSDWriter {
 public:
  std::int64_t GetSize() const override;
  // Bytes of one encoded row of white.
  static int EncodedRowLength(int width);
  static std::vector<std::uint8_t> EncodeWhiteRow(int width);

  int Width = 100;
  int Height = 100;

 protected:
  bool WriteBody() override;
};

class PSDImage {
 public:
  PSDImage();
  ~PSDImage();
  PSDImage(const PSDImage&) = delete;
  PSDImage& operator=(const PSDImage&) = delete;

  void SetWidth(int width);
  void SetHeight(int height);
  int GetWidth() const { return header_.Width; }
  int GetHeight() const { return header_.Height; }

  // The layer spans columns left to right - 1 and rows top to bottom - 1 of the
  // document. Channels: red, green, blue from colour (an Rgb24Buffer of the
  // layer), then transparency and mask (one byte per pixel) when given.
  void AddLayer(const String& name, int left, int top, int right, int bottom, PSDPixelSource colour,
                PSDPixelSource transparency = {}, PSDPixelSource mask = {});
  int LayerCount() const { return layerMask_.LayerInfo.LayerCount(); }

  // Replaces path only once the whole document was written; false when the
  // document cannot be written there, a pixel source gives nothing, or the
  // document is too large for the format; `why` then says which.
  bool Save(const String& path, ryn::imagefiles::WriteFailure* why = nullptr);
  // Bytes that Save writes.
  std::int64_t GetFileSize() const;
  // The layers composed over white, width * height * 3 bytes (blue, green,
  // red) that the caller frees with delete[]; null when the size is empty.
  unsigned char* GetCompositeRGB() const;

 private:
  bool Fits() const;

  PSDFileHeader header_;
  PSDColorModeData colorMode_;
  PSDImageResources resources_;
  PSDLayerMaskInfo layerMask_;
  PSDImageData imageData_;
};

}  // namespace ryn::stitcher
