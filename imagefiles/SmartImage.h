// Smart panorama images: BMP or JPEG pictures followed by a trailer with the
// panorama's fields of view and pitch, so a viewer can show them as panoramas
// without asking. Every JPEG and BMP source picture is read through these
// classes, so a trailer is picked up whenever a file has one.
#pragma once

#include <cstdint>
#include <memory>

#include "imagefiles/SmartTrailer.h"
#include "imagefiles/WriteFailure.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {
class AtomicFileWriter;
}

// VCL-named like the bitmap it extends, so it stays beside TBitmap in the
// global namespace while the rest of the picture files live in
// ryn::imagefiles.

// A 24-bit bitmap with the trailer's values.
class TSmartImage_SIRyn : public TBitmap {
 public:
  TSmartImage_SIRyn();

  // Reads the trailer at the end of the file (one byte earlier for ".smp"
  // files). False when the file cannot be opened (fields unchanged) or has no
  // trailer (angles -1, pitch 0, extra byte 0).
  virtual bool ReadSmartData(const String& fileName);
  // Appends the trailer, and the kind byte for ".smp" files; false when the
  // file cannot be opened for appending or a write fails.
  virtual bool WriteSmartData(const String& fileName);
  // 1 BMP, 2 JPEG.
  virtual int GetKind() const = 0;

  // Both angles known.
  bool HasSmartData() const;
  ryn::imagefiles::SmartPanoramaData SmartData() const { return {HorizontalFOV, VerticalFOV, Pitch, Extra}; }

  float HorizontalFOV = -1.0f;
  float VerticalFOV = -1.0f;
  float Pitch = 0.0f;
  std::uint8_t Extra = 0;

  // Why the last SaveToFile failed, for the user: its exception keeps the
  // fixed text callers and viewers know. None after a save that worked.
  ryn::imagefiles::WriteFailure SaveFailure() const { return saveFailure_; }

 protected:
  void TakeSmartData(const ryn::imagefiles::SmartPanoramaData& data);

  ryn::imagefiles::WriteFailure saveFailure_ = ryn::imagefiles::WriteFailure::None;
};

class TSmartBMP_SIRyn : public TSmartImage_SIRyn {
 public:
  int GetKind() const override { return ryn::imagefiles::kSmartKindBMP; }
  // Any failure: EPictureFault (an EInvalidGraphic) "Error opening Smart BMP
  // Image: " and the reason; memory refused to the picture raises
  // std::bad_alloc.
  void LoadFromFile(const String& FileName) override;
  // A 24-bit bottom-up BMP, then the trailer when the angles are known. The
  // file is replaced only once written whole. Any failure: EInvalidGraphic
  // "Error saving Smart BMP Image".
  void SaveToFile(const String& FileName) override;
  // The bytes SaveToFile writes, into an open writer whose commit is the
  // caller's (files that must land together); false when they could not be
  // written, the writer then holding the reason where the disk gave one.
  bool WriteTo(ryn::imagefiles::AtomicFileWriter& file);
};

class TSmartJPG_SIRyn : public TSmartImage_SIRyn {
 public:
  int GetKind() const override { return ryn::imagefiles::kSmartKindJPG; }
  // Any failure: EPictureFault (an EInvalidGraphic) "Error opening Smart JPG
  // Image: " and the reason; memory refused to the picture raises
  // std::bad_alloc.
  void LoadFromFile(const String& FileName) override;
  // The stream of the last CompressToMemory (nothing before the first), then
  // the trailer, always. The file is replaced only once written whole. Any
  // failure: EInvalidGraphic "Error saving Smart JPG Image".
  void SaveToFile(const String& FileName) override;

  // Encodes the bitmap at Quality and keeps the stream, whose size is then
  // known before anything reaches the disk. A picture the encoder refuses
  // (larger than 65500 pixels a side) raises EInvalidGraphic "Error saving
  // Smart JPG Image" and leaves no stream; memory refused to the encoder
  // raises std::bad_alloc.
  void CompressToMemory();
  // Decodes the kept stream back into the bitmap; false when there is none or
  // it does not decode (the bitmap may then be partly written).
  bool DecompressFromMemory();

  const std::uint8_t* CompressedData() const { return compressed_.get(); }
  int CompressedSize() const { return compressedSize_; }

  int Quality = 100;

 private:
  std::unique_ptr<std::uint8_t[]> compressed_;
  int compressedSize_ = 0;
};
