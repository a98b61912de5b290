/*
 * Implements the seeded generator and the tileable value noise in fixed-width unsigned integer and
 * double arithmetic. TileFbm calls TileNoise once per octave, and TileNoise reads four hashed
 * lattice values through Lattice and blends them with the Fade curve.
 */
#include "Noise.h"

#include <cmath>

namespace ryn::datagen {

std::uint64_t Rng::Next() {
  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits divided by 2^53 fit a double exactly, giving values from 0 up to but excluding
// 1.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

int Rng::Int(int lo, int hiInclusive) {
  const std::uint64_t span = static_cast<std::uint64_t>(hiInclusive - lo + 1);
  return lo + static_cast<int>(Next() % span);
}

std::uint32_t Hash3(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x27D4EB2Du;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h *= 0x165667B1u;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  h ^= h >> 13;
  return h;
}

static double Lattice(int x, int y, int periodX, int periodY, std::uint32_t seed) {
  // Wrapping makes index periodX read the same value as index 0, so noise at x and x + periodX
  // matches and the texture tiles.
  x %= periodX;
  y %= periodY;
  if (x < 0) x += periodX;
  if (y < 0) y += periodY;
  // The top 24 bits over 2^24 give a value in [0, 1).
  return (Hash3(x, y, seed) >> 8) * (1.0 / 16777216.0);
}

// 6t^5 - 15t^4 + 10t^3 runs from 0 to 1 with zero slope and curvature at both ends, which hides
// the lattice grid.
static double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double TileNoise(double x, double y, int periodX, int periodY, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = Fade(x - fx), ty = Fade(y - fy);
  const double a = Lattice(ix, iy, periodX, periodY, seed), b = Lattice(ix + 1, iy, periodX, periodY, seed);
  const double c = Lattice(ix, iy + 1, periodX, periodY, seed), d = Lattice(ix + 1, iy + 1, periodX, periodY, seed);
  const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

double TileFbm(double px, double py, int w, int h, int cellsX, int cellsY, int octaves, double gain,
               std::uint32_t seed) {
  double sum = 0, weight = 1, total = 0;
  for (int k = 0; k < octaves; ++k) {
    const int cx = cellsX << k, cy = cellsY << k;
    // Pixel px maps to px*cx/w lattice units, so the picture width spans exactly cx cells, one
    // period; each octave gets its own seed.
    sum += weight * TileNoise(px * cx / w, py * cy / h, cx, cy, seed + 101u * k);
    total += weight;
    weight *= gain;
  }
  // With 3 octaves and gain 0.5 the weights 1, 0.5 and 0.25 total 1.75, and dividing by that keeps
  // the result in [0, 1].
  return sum / total;
}

}  // namespace ryn::datagen
