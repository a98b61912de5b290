/*
 * Implements parking with a single piece of state, the path of the parked file, which is non-empty
 * exactly while a picture is parked. Park writes the picture through the project and keeps only
 * the path once the file's size checks out. Restore reads the file back and clears the path.
 * Discard deletes the file, and the destructor discards whatever is still parked.
 */
#include "ParkedPicture.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/project/ResultFile.h"
#include "core/project/StitchingProject.h"

using namespace ryn::stitcher;

TParkedPicture::~TParkedPicture() { Discard(); }

bool TParkedPicture::Park(StitchingProject* project, RgbBuffer& picture, double angle1, double angle2,
                          double angle3) {
  // Any earlier parked file is dropped first, so a second Park does not leave an orphan file
  // behind.
  Discard();
  if (!picture) return true;
  if (!project) return false;
  const String path =
      project->WriteResultFile(picture.Data(), picture.Width(), picture.Height(), angle1, angle2, angle3, String());
  // The project names the file even when writing it failed; only a file of
  // the whole size holds the picture.
  std::error_code error;
  // The error_code overload reports a missing file in error instead of throwing.
  const auto size = path.empty() ? 0 : std::filesystem::file_size(path, error);
  const auto expected = kResultFileHeaderSize + ResultPixelBytes(picture.Width(), picture.Height());
  if (path.empty() || error || static_cast<std::int64_t>(size) != expected) {
    if (!path.empty()) std::filesystem::remove(path, error);
    return false;
  }
  path_ = path;
  picture = RgbBuffer();
  return true;
}

bool TParkedPicture::Restore(StitchingProject* project, RgbBuffer& picture, double* angle1, double* angle2,
                             double* angle3) {
  if (path_.empty()) return true;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  double a1 = 0, a2 = 0, a3 = 0;
  const bool read = project ? project->ReadResultFile(path_, pixels, width, height, a1, a2, a3, true)
                            : ReadTempResultFile(path_, pixels, width, height, a1, a2, a3, true);
  // A failed read deletes the file and empties picture, so the caller does not keep a stale path.
  if (!read) {
    Discard();
    picture = RgbBuffer();
    return false;
  }
  path_.clear();
  picture = RgbBuffer(std::unique_ptr<unsigned char[]>(pixels), width, height);
  if (angle1) *angle1 = a1;
  if (angle2) *angle2 = a2;
  if (angle3) *angle3 = a3;
  return true;
}

void TParkedPicture::Discard() {
  if (path_.empty()) return;
  std::remove(path_.c_str());
  path_.clear();
}
