/*
 * Encodes, appends and finds the smart panorama trailer: a 22-byte pitch segment, then a 35-byte
 * segment with both fields of view and the extra byte, each float little-endian. Writers append it
 * at the stream's end. Readers take at most the last 58 bytes of a file and parse them in memory:
 * the smart segment from the end (one byte earlier for .smp files), and the pitch segment just
 * before it. GetSmartImageKind trusts the extension first and the last byte only otherwise.
 */
#include "imagefiles/SmartTrailer.h"

#include <sys/types.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "files/InputFile.h"

namespace ryn::imagefiles {

namespace {

constexpr char kPitchId[] = "Pitch Panorama";
constexpr char kSmartId[] = "Kelvora Smart Panorama";
constexpr std::size_t kPitchIdLength = sizeof kPitchId - 1;
constexpr std::size_t kSmartIdLength = sizeof kSmartId - 1;
// Marker and length take 4 bytes and the pitch float 4; the smart segment adds two floats and the
// extra byte, so its identifier is 22 bytes.
static_assert(4 + kPitchIdLength + 4 == kPitchSegmentSize);
static_assert(4 + kSmartIdLength + 4 + 4 + 1 == kSmartSegmentSize);

// Bytes go out least significant first whatever the host's order, and GetFloat reads them back the
// same way.
void PutFloat(std::uint8_t* at, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

float GetFloat(const std::uint8_t* at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= std::uint32_t{at[i]} << (8 * i);
  return std::bit_cast<float>(bits);
}

}  // namespace

String LowerCaseExtension(const String& fileName) {
  const auto slash = fileName.find_last_of('/');
  const auto dot = fileName.find_last_of('.');
  // A dot before the last slash belongs to a folder, so "dir.v2/file" has no extension.
  if (dot == String::npos || (slash != String::npos && dot < slash)) return String();
  String ext = fileName.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool IsSmpFileName(const String& fileName) { return LowerCaseExtension(fileName) == ".smp"; }

std::array<std::uint8_t, kSmartTrailerSize> EncodeSmartTrailer(const SmartPanoramaData& data) {
  std::array<std::uint8_t, kSmartTrailerSize> t{};
  std::uint8_t* p = t.data();
  // Both segments look like JPEG application markers (0xFF 0xE1, then the
  // big-endian segment length without the marker).
  p[0] = 0xFF;
  p[1] = 0xE1;
  p[2] = 0;
  // 22 - 2 = 20 is the length as JPEG counts it: the two length bytes and the body, without the
  // marker.
  p[3] = kPitchSegmentSize - 2;
  std::memcpy(p + 4, kPitchId, kPitchIdLength);
  PutFloat(p + 4 + kPitchIdLength, data.Pitch);

  p += kPitchSegmentSize;
  p[0] = 0xFF;
  p[1] = 0xE1;
  p[2] = 0;
  p[3] = kSmartSegmentSize - 2;
  std::memcpy(p + 4, kSmartId, kSmartIdLength);
  // Offset 26 is 4 + 22 identifier bytes; the vertical angle follows at 30 and the extra byte at
  // 34, the segment's last.
  PutFloat(p + 26, data.HorizontalFOV);
  PutFloat(p + 30, data.VerticalFOV);
  p[34] = data.Extra;
  return t;
}

bool AppendSmartTrailer(std::FILE* stream, const SmartPanoramaData& data, std::uint8_t kind) {
  // The seek puts the trailer after the picture wherever the stream stood.
  if (stream == nullptr || fseeko(stream, 0, SEEK_END) != 0) return false;
  const auto trailer = EncodeSmartTrailer(data);
  if (std::fwrite(trailer.data(), 1, trailer.size(), stream) != trailer.size()) return false;
  if (kind != 0 && std::fputc(kind, stream) == EOF) return false;
  return true;
}

SmartTrailerResult ReadSmartTrailer(const std::uint8_t* bytes, std::size_t size, bool smpFile,
                                    SmartPanoramaData& data) {
  const std::size_t kindBytes = smpFile ? 1 : 0;
  // A file shorter than the segment has no trailer; nothing before its start is read.
  if (bytes == nullptr || size < kSmartSegmentSize + kindBytes) {
    data = SmartPanoramaData{};
    return SmartTrailerResult::Missing;
  }
  const std::size_t end = size - kindBytes;
  // Only the identifier is compared; the marker and length bytes are not checked.
  const std::uint8_t* smart = bytes + end - kSmartSegmentSize;
  if (std::memcmp(smart + 4, kSmartId, kSmartIdLength) != 0) {
    data = SmartPanoramaData{};
    return SmartTrailerResult::Missing;
  }
  data.HorizontalFOV = GetFloat(smart + 26);
  data.VerticalFOV = GetFloat(smart + 30);
  data.Extra = smart[34];
  // Pitch stays 0 unless the 57 bytes before the end begin a pitch segment.
  data.Pitch = 0.0f;
  if (end >= static_cast<std::size_t>(kSmartTrailerSize)) {
    const std::uint8_t* pitch = bytes + end - kSmartTrailerSize;
    if (std::memcmp(pitch + 4, kPitchId, kPitchIdLength) == 0) data.Pitch = GetFloat(pitch + 4 + kPitchIdLength);
  }
  return SmartTrailerResult::Found;
}

SmartTrailerResult ReadSmartTrailer(std::FILE* stream, bool smpFile, SmartPanoramaData& data) {
  if (stream == nullptr || fseeko(stream, 0, SEEK_END) != 0) return SmartTrailerResult::Unreadable;
  const off_t size = ftello(stream);
  if (size < 0) return SmartTrailerResult::Unreadable;
  // One byte more than the trailer leaves room for a .smp file's kind byte.
  std::uint8_t tail[kSmartTrailerSize + 1];
  // A shorter file is read whole; a 10-byte file is handed on as 10 bytes and comes back Missing.
  const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size, sizeof tail));
  if (fseeko(stream, size - static_cast<off_t>(want), SEEK_SET) != 0 ||
      std::fread(tail, 1, want, stream) != want) {
    return SmartTrailerResult::Unreadable;
  }
  return ReadSmartTrailer(tail, want, smpFile, data);
}

int GetSmartImageKind(const String& fileName) {
  const String ext = LowerCaseExtension(fileName);
  if (ext == ".bmp") return kSmartKindBMP;
  if (ext == ".jpg" || ext == ".jpeg") return kSmartKindJPG;
  std::FILE* f = files::OpenInputStream(fileName);
  if (f == nullptr) return 0;
  int kind = 0;
  // Checking for a size above 0 keeps an empty file from seeking before its start.
  if (fseeko(f, 0, SEEK_END) == 0 && ftello(f) > 0 && fseeko(f, -1, SEEK_END) == 0) {
    const int last = std::fgetc(f);
    if (last == kSmartKindBMP || last == kSmartKindJPG) kind = last;
  }
  std::fclose(f);
  return kind;
}

}  // namespace ryn::imagefiles
