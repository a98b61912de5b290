// Seeded pseudo-random numbers and tileable value noise. Everything here is
// integer hashing and plain float arithmetic, so a seed gives the same
// pictures on every machine and every run (no std distributions, whose
// results the standard leaves to the library).
#pragma once

#include <cstdint>

namespace ryn::datagen {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  std::uint64_t Next();
  // [0, 1)
  double Uniform();
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int lo, int hiInclusive);

 private:
  std::uint64_t state_;
};

std::uint32_t Hash3(std::int32_t x, std::int32_t y, std::uint32_t seed);

// Smooth value noise in [0, 1] over a lattice that repeats every periodX
// units along x and periodY along y, so textures tile under GL_REPEAT.
double TileNoise(double x, double y, int periodX, int periodY, std::uint32_t seed);

// Sum of octaves over a picture of size w x h that tiles: octave k has
// (cellsX, cellsY) * 2^k lattice cells across the picture and weight gain^k.
double TileFbm(double px, double py, int w, int h, int cellsX, int cellsY, int octaves, double gain,
               std::uint32_t seed);

}  // namespace ryn::datagen
