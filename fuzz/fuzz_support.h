// Shared by the fuzz targets: a scratch file that each input is written to, so
// the readers run exactly as they do on a user's file, and removed once read,
// so a run leaves nothing behind.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imagefiles/ImagePlayer.h"
#include "imagefiles/ImageProcessing.h"

namespace ryn_fuzz {

using namespace ryn::imagefiles;

inline std::string ScratchPath(const char* extension) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/ryn-fuzz-" +
         std::to_string(static_cast<long>(getpid())) + extension;
}

inline bool WriteScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Writes the input to the scratch file, hands its path to `read` and removes it.
template <typename Read>
void WithScratch(const std::string& path, const std::uint8_t* data, std::size_t size, Read read) {
  if (WriteScratch(path, data, size)) read(path);
  std::remove(path.c_str());
}

// Loads the file through its player; every refusal must be a PlayerException
// that names its reason.
inline void Play(const std::string& path) {
  try {
    auto player = CreateImagePlayer(path);
    TBitmap* bitmap = player->Bitmap();
    if (bitmap == nullptr || bitmap->Width() != player->Width() || bitmap->Height() != player->Height()) std::abort();
  } catch (const PlayerException& e) {
    if (e.Fault == PictureFault::None || e.Reason.empty()) std::abort();
  }
}

}  // namespace ryn_fuzz
