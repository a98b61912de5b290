// Working memory of the stitching stages: buffers that free themselves when
// a stage stops early, pictures fetched from the project, point lists as the
// libraries read them.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>

#include "core/project/SourceImage.h"
#include "core/project/StitchingProject.h"
#include "core/stitching/MemoryWatch.h"

namespace ryn::stitcher {

namespace stitching {

using Bytes = std::unique_ptr<unsigned char[]>;

// Fails as an allocation does when `count` bytes more would leave the run
// too little room before the kernel's limit, where no allocation fails.
inline void EnsureRoomFor(long long count) {
  if (count > 0 && !RoomFor(static_cast<std::uint64_t>(count))) throw std::bad_alloc();
}

// `count` bytes, not cleared; a size of nothing means the libraries answered
// no usable size, which ends the stage.
inline Bytes NewBytes(long long count) {
  if (count <= 0) throw std::runtime_error("a picture without pixels cannot be unwrapped");
  EnsureRoomFor(count);
  return Bytes(new unsigned char[static_cast<std::size_t>(count)]);
}

// A point list as the (x, y) pairs of doubles the libraries take.
inline double* Coordinates(MatchPointList& list) { return reinterpret_cast<double*>(list.data()); }

// Picture `index` into `buffer`, which is allocated on first use.
inline unsigned char* FetchPicture(StitchingProject* project, int index, Bytes& buffer) {
  unsigned char* picture = project->GetImageRGB(index, buffer.get());
  if (!picture) throw std::runtime_error("a picture cannot be read");
  if (!buffer) buffer.reset(picture);
  return picture;
}

// Picture `index` as a buffer of its own.
inline Bytes NewPicture(StitchingProject* project, int index) {
  Bytes picture(project->GetImageRGB(index, nullptr));
  if (!picture) throw std::runtime_error("a picture cannot be read");
  return picture;
}

}  // namespace stitching

}  // namespace ryn::stitcher
