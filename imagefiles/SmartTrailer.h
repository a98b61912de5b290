// The trailer of a smart panorama image: two marker segments after the
// picture that carry its pitch and fields of view, plus, for ".smp" files, a
// last byte telling whether the picture is BMP (1) or JPEG (2).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

struct SmartPanoramaData {
  float HorizontalFOV = -1.0f;  // degrees, -1 when unknown
  float VerticalFOV = -1.0f;
  float Pitch = 0.0f;  // elevation of the centre row, degrees, up positive
  std::uint8_t Extra = 0;

  bool Known() const { return HorizontalFOV != -1.0f && VerticalFOV != -1.0f; }
};

constexpr int kPitchSegmentSize = 22;
constexpr int kSmartSegmentSize = 35;
constexpr int kSmartTrailerSize = kPitchSegmentSize + kSmartSegmentSize;

constexpr std::uint8_t kSmartKindBMP = 1;
constexpr std::uint8_t kSmartKindJPG = 2;

// True when the name's extension is ".smp" in any case.
bool IsSmpFileName(const String& fileName);
// The lower-cased extension with its dot, or "" when the name has none.
String LowerCaseExtension(const String& fileName);

std::array<std::uint8_t, kSmartTrailerSize> EncodeSmartTrailer(const SmartPanoramaData& data);
// Writes the trailer at the end of the stream and, when kind is not 0, the kind byte.
bool AppendSmartTrailer(std::FILE* stream, const SmartPanoramaData& data, std::uint8_t kind);

enum class SmartTrailerResult { Unreadable, Missing, Found };
// Looks for the trailer at the end of an open file (one byte earlier for
// ".smp" files). Missing resets data to unknown angles; Unreadable leaves it.
SmartTrailerResult ReadSmartTrailer(std::FILE* stream, bool smpFile, SmartPanoramaData& data);
// The same on the last bytes of a file held in memory.
SmartTrailerResult ReadSmartTrailer(const std::uint8_t* bytes, std::size_t size, bool smpFile,
                                    SmartPanoramaData& data);

// 1 for ".bmp", 2 for ".jpg" and ".jpeg"; otherwise the file's last byte when
// it is 1 or 2, else 0 (also when the file cannot be read).
int GetSmartImageKind(const String& fileName);

}  // namespace ryn::imagefiles
