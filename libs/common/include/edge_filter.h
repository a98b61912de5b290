// Derivative-of-Gaussian edge filter shared by the image-circle detection of
// the projection library and the overlap aligner of the matching library.
// Both call it with sigma 2.0, low fraction 0.1 and high fraction 0.5, so the
// two libraries see the same edges in the same picture.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace ryn {

// Working image of the filter: float samples reached through row pointers into
// one block of data. Kernels are records of n x 1 (a row) or 1 x n (a column).
struct EdgeImage {
  int width;
  int height;
  int maxValue;      // nominal maximum sample, 255
  int kind;          // 0 or 1: one float per pixel; 3 or 6: three floats per pixel
  float** rows;      // rows[y] points at the first sample of row y
  int reserved[3];   // always 0
};

// Samples per pixel a kind asks for.
inline int edgeImageChannels(int kind) { return kind == 3 || kind == 6 ? 3 : 1; }

// A new record with every sample 0. When the record or its data cannot be
// allocated the process ends: the message "ERROR: MEMORIA INSUFICIENTE" goes to
// the standard error stream and the exit code is -1.
EdgeImage* allocEdgeImage(int width, int height, int maxValue, int kind);
void freeEdgeImage(EdgeImage* image);

struct EdgeImageDeleter {
  void operator()(EdgeImage* image) const { freeEdgeImage(image); }
};
using EdgeImagePtr = std::unique_ptr<EdgeImage, EdgeImageDeleter>;

// Edges of a grey picture (one byte per pixel, rows top first): 255 on an edge,
// 0 elsewhere, width x height bytes. highFraction is accepted for the callers'
// sake and takes no part in the result.
std::vector<unsigned char> buildEdgeImage(const unsigned char* grey, int width, int height,
                                          float sigma, float lowFraction, float highFraction);

// Every allocation of an EdgeImage goes through this function; a test installs
// one that fails to reach the out-of-memory path. Passing null restores the
// heap. Returns the allocator in force before the call.
using EdgeImageAllocator = void* (*)(std::size_t bytes);
EdgeImageAllocator setEdgeImageAllocator(EdgeImageAllocator allocator);

}  // namespace ryn
