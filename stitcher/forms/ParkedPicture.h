// A picture moved out of memory into a result file of the project's working
// folder while a modal window needs the memory, and brought back afterwards.
// A picture whose file cannot be written whole (a full disk, a working
// folder that went away) stays in memory instead: parking frees memory
// only when the file really holds the picture, so it never costs the picture.
#pragma once

#include "core/stitching/RgbBuffer.h"
#include "vcl/SysUtils.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TParkedPicture {
 public:
  TParkedPicture() = default;
  ~TParkedPicture();
  TParkedPicture(const TParkedPicture&) = delete;
  TParkedPicture& operator=(const TParkedPicture&) = delete;

  // Writes picture with its three angles to a new file of the project's
  // working folder and lets go of it; a picture that could not be written
  // stays where it is and false is returned. An empty picture parks as
  // nothing and counts as parked.
  bool Park(ryn::stitcher::StitchingProject* project, ryn::stitcher::RgbBuffer& picture, double angle1 = 0,
            double angle2 = 0, double angle3 = 0);

  // Puts a parked picture back into picture (and its angles, where asked)
  // and deletes its file. A picture that stayed in memory is left as it is.
  // False when the file can no longer be read: then picture is empty.
  bool Restore(ryn::stitcher::StitchingProject* project, ryn::stitcher::RgbBuffer& picture, double* angle1 = nullptr,
               double* angle2 = nullptr, double* angle3 = nullptr);

  // Deletes the file of a picture that is no longer wanted.
  void Discard();

  // The file holding the picture; empty while nothing is parked.
  const String& Path() const { return path_; }

 private:
  String path_;
};
