/*
 * Draws procedural pictures for the program's data folder from noise (TileFbm), per-pixel hashes
 * (Hash3) and seeded random numbers (Rng). Every picture starts from a fixed seed. Helpers each
 * draw one kind of surface, mostly at kSize x kSize with positions wrapped at the picture's edges;
 * WoodPlanks, Brick and Marble are also visible outside this file. LibraryTextures, ModelTextures
 * and LightmapPictures list named pictures whose lambdas build each picture only when called.
 * TextureThumbnail crops and shrinks a finished texture to a thumbnail.
 */
#include <algorithm>
#include "Textures.h"

#include <cmath>

#include "Noise.h"

namespace ryn::datagen {

namespace {

// The side of most pictures; it is also passed to TileFbm as the pattern's period on both axes.
constexpr int kSize = 256;
constexpr double kPi = 3.14159265358979323846;

// Keeps a weight within 0..1 before it is used to mix two colours.
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Grain running along x, periodic over the whole picture.
double Grain(double x, double y, std::uint32_t seed, int bands) {
  // The returned weight mixes toward the dark colour. The ring term is a sine of y with bands
  // periods over the picture height, shifted by warp noise; pow(…, 1.6) pulls mid values down and
  // narrows the dark rings. Example: bands = 12 gives one ring every 21.3 rows.
  const double fibres = TileFbm(x, y, kSize, kSize, 2, 32, 3, 0.55, seed);
  const double warp = TileFbm(x, y, kSize, kSize, 2, 4, 3, 0.5, seed + 7);
  const double rings = 0.5 + 0.5 * std::sin(2 * kPi * (y * bands / kSize + 2.5 * warp));
  return Clamp01(0.45 * fibres + 0.55 * std::pow(rings, 1.6));
}

Image WoodGrain(std::uint32_t seed, const Rgb& light, const Rgb& dark) {
  Image img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) img.Set(x, y, Mix(light, dark, Grain(x, y, seed, 12)));
  return img;
}

Image Parquet(std::uint32_t seed, const Rgb& light, const Rgb& dark) {
  Image img(kSize, kSize);
  Rng rng(seed);
  // 4 x 4 blocks of 64 pixels, each split into 4 slats of 16. Blocks alternate direction in a
  // checkerboard, and tone holds one factor per block and slat.
  const int block = 64, slats = 4, slat = block / slats;
  double tone[16][slats];
  for (auto& b : tone)
    for (double& t : b) t = rng.Range(0.82, 1.08);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Example: pixel (70, 10) is in block (1, 0), so its slats run along y; lx = 6 puts it in
      // slat 0, across = 6 and along = 10.
      const int bx = x / block, by = y / block, lx = x % block, ly = y % block;
      const bool alongX = (bx + by) % 2 == 0;
      const int s = alongX ? ly / slat : lx / slat;
      const int across = alongX ? ly % slat : lx % slat;
      const int along = alongX ? lx : ly;
      // Scaling the coordinate across the slat by 3 packs the rings tighter, and each slat gets
      // its own seed so neighbouring slats differ.
      const double g = alongX ? Grain(x, y * 3.0, seed + s, 6) : Grain(y, x * 3.0, seed + 31 + s, 6);
      Rgb c = Scale(Mix(light, dark, g), tone[(by * 4 + bx) % 16][s]);
      // The first row across and along each slat forms the dark seam between slats and blocks.
      if (across == 0 || along == 0) c = Scale(c, 0.55);
      img.Set(x, y, c);
    }
  return img;
}

Image Grass(std::uint32_t seed, const Rgb& base, const Rgb& tip) {
  Image img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double n = TileFbm(x, y, kSize, kSize, 8, 8, 4, 0.55, seed);
      img.Set(x, y, Scale(Mix(base, tip, 0.3 * n), 0.65 + 0.3 * n));
    }
  Rng rng(seed + 1);
  // 5200 blades, each a line drawn in half-pixel steps. The angle is straight up on screen (-pi/2)
  // give or take 0.5 rad, and the length is 4..12 pixels.
  for (int i = 0; i < 5200; ++i) {
    const double x0 = rng.Range(0, kSize), y0 = rng.Range(0, kSize);
    const double angle = rng.Range(-0.5, 0.5) - kPi / 2, length = rng.Range(4, 12);
    const Rgb c = Scale(Mix(base, tip, rng.Uniform()), rng.Range(0.75, 1.2));
    for (int k = 0; k < length * 2; ++k) {
      const double t = k / 2.0;
      const int px = static_cast<int>(x0 + std::cos(angle) * t), py = static_cast<int>(y0 + std::sin(angle) * t);
      // The double modulo wraps negative positions too: px = -3 gives ((-3 % 256) + 256) % 256 =
      // 253.
      const int wx = ((px % kSize) + kSize) % kSize, wy = ((py % kSize) + kSize) % kSize;
      img.Set(wx, wy, Mix(img.Get(wx, wy), c, 0.8));
    }
  }
  return img;
}

Image Granite(std::uint32_t seed, const Rgb& base, const Rgb& fleck1, const Rgb& fleck2) {
  Image img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double n = TileFbm(x, y, kSize, kSize, 16, 16, 3, 0.6, seed);
      const std::uint32_t h = Hash3(x, y, seed + 5);
      Rgb c = Scale(base, 0.85 + 0.3 * n);
      // The low byte of the hash picks the flecks: 0..39 gives fleck1 and 40..69 gives fleck2;
      // every other pixel keeps the noisy base.
      if ((h & 255) < 40) c = fleck1;
      else if ((h & 255) < 70) c = fleck2;
      img.Set(x, y, c);
    }
  return img;
}

Image Tiles(std::uint32_t seed, int perRow, const Rgb& a, const Rgb& b, const Rgb& grout, bool checker) {
  Image img(kSize, kSize);
  Rng rng(seed);
  // perRow = 4 gives 64-pixel tiles with one random tone each, indexed ty * perRow + tx.
  const int tile = kSize / perRow;
  std::vector<double> tone(perRow * perRow);
  for (double& t : tone) t = rng.Range(0.93, 1.04);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int tx = x / tile, ty = y / tile, lx = x % tile, ly = y % tile;
      // The first two rows and columns of each tile are grout; the third is the darker shadow line
      // below.
      const bool isGrout = lx < 2 || ly < 2;
      const Rgb base = checker && (tx + ty) % 2 ? b : a;
      const double n = TileFbm(x, y, kSize, kSize, 8, 8, 3, 0.5, seed + 3);
      // A soft sheen across each tile keeps a plain colour from looking flat.
      const double sheen = 1.0 + 0.06 * (1.0 - (lx + ly) / (2.0 * tile));
      // The sheen runs from 1.06 at a tile's top-left to about 1.0 at its bottom-right: with tile
      // 64 at lx = ly = 63 it is 1 + 0.06 * (1 - 126 / 128) = 1.0009.
      Rgb c = isGrout ? Scale(grout, 0.9 + 0.2 * n) : Scale(base, tone[ty * perRow + tx] * sheen * (0.96 + 0.08 * n));
      if (!isGrout && (lx == 2 || ly == 2)) c = Scale(c, 0.85);
      img.Set(x, y, c);
    }
  return img;
}

Image Concrete(std::uint32_t seed, const Rgb& base, bool formwork) {
  Image img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double n = TileFbm(x, y, kSize, kSize, 4, 4, 5, 0.6, seed);
      const double fine = (Hash3(x, y, seed + 9) & 255) / 255.0;
      double s = 0.78 + 0.35 * n + 0.08 * (fine - 0.5);
      // With formwork, a darker line every 64 rows and every 128 columns.
      if (formwork && (y % 64 == 0 || x % 128 == 0)) s *= 0.8;
      img.Set(x, y, Scale(base, s));
    }
  Rng rng(seed + 2);
  // 260 small dark discs of radius 0.6..1.8, centred at least 2 pixels in from the border.
  for (int i = 0; i < 260; ++i) {
    const double x = rng.Range(2, kSize - 2), y = rng.Range(2, kSize - 2), r = rng.Range(0.6, 1.8);
    img.FillDisc(x, y, r, Scale(base, 0.5));
  }
  return img;
}

Image Plaster(std::uint32_t seed, const Rgb& base) {
  Image img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double n = TileFbm(x, y, kSize, kSize, 8, 8, 4, 0.55, seed);
      const double fine = (Hash3(x, y, seed + 4) & 255) / 255.0;
      // Large soft noise plus a per-pixel hash term of ±0.015 keeps the colour close to base.
      img.Set(x, y, Scale(base, 0.93 + 0.1 * n + 0.03 * (fine - 0.5)));
    }
  return img;
}

Image Carpet(std::uint32_t seed, const Rgb& base, const Rgb& fleck, bool loops) {
  Image img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double n = TileFbm(x, y, kSize, kSize, 16, 16, 3, 0.5, seed);
      const double pile = (Hash3(x, y, seed + 6) & 255) / 255.0;
      double s = 0.8 + 0.25 * n + 0.2 * (pile - 0.5);
      if (loops) s *= 0.85 + 0.15 * std::sin(2 * kPi * x / 4.0) * std::sin(2 * kPi * y / 4.0);
      // Pile values above 0.93 take the fleck colour. With loops, the product of two sines of
      // period 4 pixels scales brightness by 0.7..1.0.
      img.Set(x, y, Scale(pile > 0.93 ? fleck : base, s));
    }
  return img;
}

// Crazy paving: stones are the cells of a tileable Voronoi pattern.
Image Paving(std::uint32_t seed, const Rgb& stone, const Rgb& joint) {
  Image img(kSize, kSize);
  // 256 / 5 = 51-pixel cells, each with one seed placed 0.2..0.8 of a cell inside it and its own
  // tone.
  const int cells = 5, cell = kSize / cells;
  std::vector<double> px(cells * cells), py(cells * cells), tone(cells * cells);
  Rng rng(seed);
  for (int i = 0; i < cells * cells; ++i) {
    px[i] = (i % cells + rng.Range(0.2, 0.8)) * cell;
    py[i] = (i / cells + rng.Range(0.2, 0.8)) * cell;
    tone[i] = rng.Range(0.8, 1.1);
  }
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double d1 = 1e9, d2 = 1e9;
      int nearest = 0;
      const int cx = x / cell, cy = y / cell;
      // The 3 x 3 neighbouring cells are searched with wrap-around: gx = -1 reads cell 4 and moves
      // its seed left by 5 * cell, so stones continue across the picture's edge.
      for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox) {
          const int gx = cx + ox, gy = cy + oy;
          const int wx = (gx + cells) % cells, wy = (gy + cells) % cells;
          const int i = wy * cells + wx;
          const double sx = px[i] + (gx - wx) * cell, sy = py[i] + (gy - wy) * cell;
          const double d = std::hypot(x - sx, y - sy);
          if (d < d1) {
            d2 = d1;
            d1 = d;
            nearest = i;
          } else if (d < d2) {
            d2 = d;
          }
        }
      const double n = TileFbm(x, y, kSize, kSize, 8, 8, 4, 0.55, seed + 1);
      // Pixels whose two nearest seeds are within 3 pixels of each other lie on the border between
      // stones and become joint.
      const Rgb c = d2 - d1 < 3.0 ? Scale(joint, 0.8 + 0.3 * n) : Scale(stone, tone[nearest] * (0.8 + 0.35 * n));
      img.Set(x, y, c);
    }
  return img;
}

Image BrushedMetal(std::uint32_t seed, const Rgb& base) {
  Image img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // A single noise field, with different arguments on the two axes, scales the base colour
      // into streaks.
      const double streak = TileFbm(x, y, kSize, kSize, 1, 64, 3, 0.6, seed);
      img.Set(x, y, Scale(base, 0.85 + 0.25 * streak));
    }
  return img;
}

Image Fabric(std::uint32_t seed, const Rgb& base) {
  Image img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double n = TileFbm(x, y, kSize, kSize, 8, 8, 3, 0.5, seed);
      // A checkerboard of 2 x 2 pixel squares; the weft squares are 12 % darker.
      const bool warp = ((x / 2) + (y / 2)) % 2 == 0;
      img.Set(x, y, Scale(base, (warp ? 1.0 : 0.88) * (0.9 + 0.15 * n)));
    }
  return img;
}

Image Leaves(std::uint32_t seed) {
  Image img(kSize, kSize);
  img.Fill(Hex(0x2F5A22));
  Rng rng(seed);
  // 900 leaves, each an ellipse of length 6..14 and width 0.35 of that, turned by a random angle.
  // Each leaf tests a 33 x 33 square around its centre in the ellipse's own frame; len never
  // exceeds 14, so the square holds the whole leaf.
  for (int i = 0; i < 900; ++i) {
    const double x0 = rng.Range(0, kSize), y0 = rng.Range(0, kSize), angle = rng.Range(0, 2 * kPi);
    const double len = rng.Range(6, 14), wid = len * 0.35;
    const Rgb c = Scale(Mix(Hex(0x3E7A2C), Hex(0x7FB24A), rng.Uniform()), rng.Range(0.8, 1.1));
    for (int k = -16; k <= 16; ++k)
      for (int m = -16; m <= 16; ++m) {
        const double ax = (k * std::cos(angle) + m * std::sin(angle)) / len;
        const double ay = (-k * std::sin(angle) + m * std::cos(angle)) / wid;
        if (ax * ax + ay * ay > 1) continue;
        const int wx = ((static_cast<int>(x0) + k) % kSize + kSize) % kSize;
        const int wy = ((static_cast<int>(y0) + m) % kSize + kSize) % kSize;
        // ax runs -1..1 along the leaf, shading it from 0.7 to 1.0 from one tip to the other.
        img.Set(wx, wy, Scale(c, 0.85 + 0.15 * ax));
      }
  }
  return img;
}

// A door seen from the front: a leaf with raised panels or a glazed panel.
Image DoorPicture(std::uint32_t seed, bool glazed) {
  const int w = 128, h = 256;
  Image wood = WoodGrain(seed, glazed ? Hex(0xF2EFE8) : Hex(0xC08A52), glazed ? Hex(0xD8D4CA) : Hex(0x7A4A22));
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Grain runs up the stiles.
      img.Set(x, y, wood.GetWrapped(y * 2, x * 2));
    }
  // Glass panels get a 3-pixel grey rim and a vertical sky gradient. Solid panels only re-shade a
  // 4-pixel bevel of the wood already drawn, leaving the panel's middle untouched.
  auto panel = [&](int x0, int y0, int x1, int y1, bool glass) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const int edge = std::min({x - x0, x1 - 1 - x, y - y0, y1 - 1 - y});
        if (glass) {
          const double t = static_cast<double>(y - y0) / (y1 - y0);
          img.Set(x, y, edge < 3 ? Hex(0x8C8C8C) : Mix(Hex(0xBFDDF2), Hex(0x7FA9C9), t));
        } else if (edge < 4) {
          // Bevels lit from the top left.
          const bool lit = (x - x0) < (y1 - 1 - y) && (y - y0) < (x1 - 1 - x);
          img.Set(x, y, Scale(img.Get(x, y), lit ? 1.18 : 0.72));
        }
      }
  };
  if (glazed) {
    panel(20, 20, 108, 150, true);
    panel(20, 166, 108, 238, false);
  } else {
    panel(18, 18, 58, 118, false);
    panel(70, 18, 110, 118, false);
    panel(18, 134, 58, 238, false);
    panel(70, 134, 110, 238, false);
  }
  // The handle is a disc with a plate next to it; the first and last columns then give the leaf a
  // dark edge.
  img.FillDisc(108, 132, 5, Hex(0xC9B037));
  img.FillRect(94, 130, 110, 134, Hex(0xB89F2A));
  for (int y = 0; y < h; ++y) {
    img.Set(0, y, Hex(0x3A2A1A));
    img.Set(w - 1, y, Hex(0x3A2A1A));
  }
  return img;
}

// A window seen from the outside: frame, sashes and sky in the glass.
Image WindowPicture(std::uint32_t seed, bool twoWings) {
  Image img(kSize, kSize);
  const Rgb frame = Hex(0xF4F4F0), shade = Hex(0xC8C8C0);
  img.Fill(frame);
  // Each pane is filled with a sky gradient mixed with noise, crossed by a 12-pixel diagonal
  // highlight, and gets a shade line two rows below it that reaches 3 pixels past each side.
  auto glass = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const double t = static_cast<double>(y - y0) / (y1 - y0);
        const double cloud = TileFbm(x, y, kSize, kSize, 4, 4, 4, 0.5, seed);
        Rgb c = Mix(Hex(0x6FA8DC), Hex(0xCFE6F7), t * 0.7 + 0.3 * cloud);
        // A diagonal reflection tells glass from a painted panel.
        if (std::abs((x - x0) - (y - y0) * 0.6 - (x1 - x0) * 0.3) < 6) c = Mix(c, Hex(0xFFFFFF), 0.45);
        img.Set(x, y, c);
      }
    for (int x = x0 - 3; x < x1 + 3; ++x) img.Set(x, y1 + 2, shade);
  };
  // Two wings make four panes separated by 16-pixel bars (120 to 136 across, 108 to 124 down); one
  // wing is a single large pane.
  if (twoWings) {
    glass(24, 24, 120, 108);
    glass(136, 24, 232, 108);
    glass(24, 124, 120, 232);
    glass(136, 124, 232, 232);
  } else {
    glass(24, 24, 232, 232);
  }
  for (int i = 0; i < kSize; ++i) {
    img.Set(i, 0, shade);
    img.Set(i, kSize - 1, shade);
    img.Set(0, i, shade);
    img.Set(kSize - 1, i, shade);
  }
  img.FillRect(116, 140, 140, 146, Hex(0x909090));
  return img;
}

Image RadialMap(double exponent, double reach) {
  const int s = 128;
  Image img(s, s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      // Distance from the centre divided by half the side, so 1 at the middle of each edge and
      // about 1.41 at the corners.
      const double d = std::hypot(x + 0.5 - s / 2.0, y + 0.5 - s / 2.0) / (s / 2.0);
      // Zero from reach outward. Example: exponent 1.6 and reach 1 give 0.5^1.6 = 0.33 halfway to
      // the edge; a lower exponent falls off more slowly.
      const double v = d >= reach ? 0.0 : std::pow(1.0 - d / reach, exponent);
      img.Set(x, y, {v, v, v});
    }
  return img;
}

// The lamp icon: a bulb with rays; its alpha picture is the same shape in white.
Image LampIcon(bool alpha) {
  const int s = 64;
  Image img(s, s);
  // The alpha variant paints the same shapes white on black, so both pictures match pixel for
  // pixel.
  img.Fill(alpha ? Rgb{0, 0, 0} : Rgb{1, 1, 1});
  const Rgb ink = alpha ? Rgb{1, 1, 1} : Hex(0xFFD23C);
  const Rgb base = alpha ? Rgb{1, 1, 1} : Hex(0x707070);
  for (int k = 0; k < 8; ++k) {
    const double a = k * kPi / 4;
    // Eight rays at 45° steps, each a row of discs from radius 22 to 29.5 around the bulb's centre
    // (32, 28).
    for (double t = 22; t < 30; t += 0.5) img.FillDisc(32 + std::cos(a) * t, 28 + std::sin(a) * t, 1.6, ink);
  }
  img.FillDisc(32, 28, 14, ink);
  img.FillRect(25, 40, 39, 52, base);
  return img;
}

}  // namespace

Image WoodPlanks(std::uint32_t seed, const Rgb& light, const Rgb& dark, int planks) {
  Image img(kSize, kSize);
  Rng rng(seed);
  const int rowHeight = kSize / planks;
  std::vector<int> joint0(planks), joint1(planks);
  std::vector<double> tone0(planks), tone1(planks);
  for (int r = 0; r < planks; ++r) {
    // Each plank row has two joints; joint1 sits roughly half the width past joint0, so the row
    // holds one plank between the joints and a second that wraps around the picture's edge.
    joint0[r] = rng.Int(0, kSize / 2 - 20);
    joint1[r] = joint0[r] + rng.Int(kSize / 2 - 20, kSize / 2 + 20);
    tone0[r] = rng.Range(0.85, 1.1);
    tone1[r] = rng.Range(0.85, 1.1);
  }
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // The last plank takes the rows the division leaves over.
      const int r = std::min(y / rowHeight, planks - 1);
      const bool first = x >= joint0[r] && x < joint1[r];
      // The wrapped plank reads the grain 97 rows lower with another seed, so the two planks of a
      // row do not match.
      const double g = Grain(x, y * 1.0 + (first ? 0 : 97), seed + (first ? 11 : 23) + r * 5, 18);
      Rgb c = Scale(Mix(light, dark, g), first ? tone0[r] : tone1[r]);
      // Dark lines mark the first row of each plank and both joints; joint1 can pass the last
      // column, and % kSize draws its line at the wrapped column. With planks = 5, rows are 51
      // pixels and y = 255 gives 255 / 51 = 5, clamped to plank 4.
      if (y % rowHeight == 0 || x == joint0[r] || x == joint1[r] % kSize) c = Scale(c, 0.45);
      img.Set(x, y, c);
    }
  return img;
}

Image Brick(std::uint32_t seed, const Rgb& brick, const Rgb& mortar) {
  Image img(kSize, kSize);
  Rng rng(seed);
  const int rows = 8, rowHeight = kSize / rows, length = 64;
  double tone[8][5];
  for (auto& row : tone)
    for (double& t : row) t = rng.Range(0.78, 1.12);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int r = y / rowHeight;
      // Odd rows are shifted by half a brick, wrapping at the edge. Example: x = 10 in row 1 gives
      // sx = 42, brick 0 and lx = 42.
      const int sx = (x + (r % 2) * length / 2) % kSize;
      const int b = sx / length, lx = sx % length, ly = y % rowHeight;
      const double n = TileFbm(x, y, kSize, kSize, 16, 16, 3, 0.6, seed + 1);
      const double speck = (Hash3(x, y, seed + 2) & 255) / 255.0;
      Rgb c;
      // The first 3 columns and rows of each brick are mortar; the next line is a shadow.
      if (lx < 3 || ly < 3) {
        c = Scale(mortar, 0.85 + 0.25 * n);
      } else {
        c = Scale(brick, tone[r][b] * (0.82 + 0.3 * n) * (speck > 0.96 ? 0.7 : 1.0));
        if (lx == 3 || ly == 3) c = Scale(c, 0.8);
      }
      img.Set(x, y, c);
    }
  return img;
}

Image Marble(std::uint32_t seed, const Rgb& base, const Rgb& vein, int waves) {
  Image img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double turb = TileFbm(x, y, kSize, kSize, 4, 4, 5, 0.55, seed);
      // Veins follow diagonal bands of x + y, waves periods across the picture, bent by
      // turbulence.
      const double v = std::sin(2 * kPi * (waves * (x + y) / static_cast<double>(kSize)) + 9.0 * turb);
      // Near 1 only where the sine is close to zero, which keeps veins thin: |v| = 0.2 already
      // gives 0.8^7 = 0.21.
      const double veinWeight = std::pow(1.0 - std::abs(v), 7.0);
      const double cloud = TileFbm(x, y, kSize, kSize, 3, 3, 4, 0.5, seed + 17);
      img.Set(x, y, Mix(Scale(base, 0.9 + 0.15 * cloud), vein, 0.85 * veinWeight));
    }
  return img;
}

// Example: a 256 x 256 texture into 96 x 64 gives aspect 1.5, a 256 x 171 crop at offset (0, 42).
// Into 64 x 96, ch would be 384, so it becomes 256 and the crop is 171 x 256 at (42, 0).
Image TextureThumbnail(const Image& texture, int w, int h) {
  // Fill the frame: take the largest centred part of the texture with the
  // thumbnail's aspect, then shrink it.
  const double aspect = static_cast<double>(w) / h;
  int cw = texture.width, ch = static_cast<int>(std::lround(cw / aspect));
  if (ch > texture.height) {
    ch = texture.height;
    cw = static_cast<int>(std::lround(ch * aspect));
  }
  return Downsample(Crop(texture, (texture.width - cw) / 2, (texture.height - ch) / 2, cw, ch), w, h);
}

std::vector<LibraryTexture> LibraryTextures() {
  std::vector<LibraryTexture> t;
  // Each entry's lambda captures nothing and builds its picture only when called, so listing the
  // library draws nothing.
  auto add = [&](const char* library, const char* category, const char* name, std::function<Image()> make) {
    t.push_back({library, category, name, std::move(make)});
  };
  // Floors
  add("Floors", "Wood-Parquet", "Wood01", [] { return WoodPlanks(101, Hex(0xD9B07A), Hex(0x9C6B3A), 4); });
  add("Floors", "Wood-Parquet", "Wood02", [] { return WoodPlanks(102, Hex(0xC48A4E), Hex(0x7A4A22), 5); });
  add("Floors", "Wood-Parquet", "Wood03", [] { return WoodPlanks(103, Hex(0x8A5A36), Hex(0x4A2C18), 4); });
  add("Floors", "Wood-Parquet", "Wood04", [] { return WoodPlanks(104, Hex(0xE8D6B8), Hex(0xB89A72), 8); });
  add("Floors", "Wood-Parquet", "Parquet01", [] { return Parquet(105, Hex(0xD2A46A), Hex(0x8E5E30)); });
  add("Floors", "Wood-Parquet", "Parquet02", [] { return Parquet(106, Hex(0xA06A3C), Hex(0x5C3418)); });
  add("Floors", "Garden-Out", "Grass01", [] { return Grass(201, Hex(0x3F7A2A), Hex(0x9CC85A)); });
  add("Floors", "Garden-Out", "Grass02", [] { return Grass(202, Hex(0x55782E), Hex(0xB8C070)); });
  add("Floors", "Garden-Out", "Grass03", [] { return Grass(203, Hex(0x2E6A26), Hex(0x7DBA48)); });
  add("Floors", "Garden-Out", "Paving01", [] { return Paving(204, Hex(0xB5AA98), Hex(0x5C5448)); });
  add("Floors", "Garden-Out", "Paving02", [] { return Paving(205, Hex(0x9A8F86), Hex(0x3F3A36)); });
  add("Floors", "Marble-Granite", "Marble01", [] { return Marble(301, Hex(0xF2F0EC), Hex(0x8A8A90), 2); });
  add("Floors", "Marble-Granite", "Marble02", [] { return Marble(302, Hex(0xE8DCC8), Hex(0x9A7A5A), 3); });
  add("Floors", "Marble-Granite", "Marble03", [] { return Marble(303, Hex(0x2A2A2E), Hex(0xE0E0E0), 2); });
  add("Floors", "Marble-Granite", "Marble04", [] { return Marble(304, Hex(0x2F5A48), Hex(0xD8E8E0), 3); });
  add("Floors", "Marble-Granite", "Granite01", [] { return Granite(305, Hex(0x8C8480), Hex(0x2A2624), Hex(0xE6E0DA)); });
  add("Floors", "Marble-Granite", "Granite02", [] { return Granite(306, Hex(0x9A5A4A), Hex(0x1E1A18), Hex(0xD8C8C0)); });
  add("Floors", "Tiles", "Tiles01", [] { return Tiles(401, 4, Hex(0xEDEAE4), Hex(0xEDEAE4), Hex(0x9A968E), false); });
  add("Floors", "Tiles", "Tiles02", [] { return Tiles(402, 4, Hex(0xF4F4F4), Hex(0x202020), Hex(0x808080), true); });
  add("Floors", "Tiles", "Tiles03", [] { return Tiles(403, 2, Hex(0xB86A48), Hex(0xB86A48), Hex(0x6A625A), false); });
  add("Floors", "Tiles", "Tiles04", [] { return Tiles(404, 8, Hex(0x6F9FBF), Hex(0xDDE8EE), Hex(0xF0F0F0), true); });
  add("Floors", "Carpet", "Carpet01", [] { return Carpet(501, Hex(0x8C2A2A), Hex(0xC06040), false); });
  add("Floors", "Carpet", "Carpet02", [] { return Carpet(502, Hex(0x5A6470), Hex(0x9AA4B0), true); });
  add("Floors", "Carpet", "Carpet03", [] { return Carpet(503, Hex(0xC8B89A), Hex(0x8A7A5A), true); });
  add("Floors", "Carpet", "Carpet04", [] { return Carpet(504, Hex(0x2E4A6E), Hex(0x8AA0C0), false); });
  // Walls
  add("Walls", "Outer", "Brick Wall01", [] { return Brick(601, Hex(0xA8482E), Hex(0xC8C0B4)); });
  add("Walls", "Outer", "Brick Wall02", [] { return Brick(602, Hex(0xC89A6A), Hex(0xE8E0D4)); });
  add("Walls", "Outer", "Brick Wall03", [] { return Brick(603, Hex(0x6A3A2A), Hex(0x3A3A3A)); });
  add("Walls", "Outer", "Concrete Wall01", [] { return Concrete(604, Hex(0xB4B2AE), false); });
  add("Walls", "Outer", "Concrete Wall02", [] { return Concrete(605, Hex(0x9E9C98), true); });
  add("Walls", "Outer", "Stone Wall01", [] { return Paving(606, Hex(0xA89C88), Hex(0x6A645A)); });
  add("Walls", "Plaster", "Plaster01", [] { return Plaster(701, Hex(0xF2EEE4)); });
  add("Walls", "Plaster", "Plaster02", [] { return Plaster(702, Hex(0xE8D8B0)); });
  add("Walls", "Plaster", "Plaster03", [] { return Plaster(703, Hex(0xC8D8E4)); });
  add("Walls", "Plaster", "Plaster04", [] { return Plaster(704, Hex(0xD4E2C4)); });
  add("Walls", "Plaster", "Plaster05", [] { return Plaster(705, Hex(0xE8C4B8)); });
  add("Walls", "Tiles", "Bath Tiles01", [] { return Tiles(801, 8, Hex(0xF8F8F8), Hex(0xF8F8F8), Hex(0xB0B0B0), false); });
  add("Walls", "Tiles", "Bath Tiles02", [] { return Tiles(802, 4, Hex(0x7FB2C8), Hex(0xF0F4F6), Hex(0xD0D0D0), true); });
  add("Walls", "Tiles", "Kitchen Tiles01", [] { return Tiles(803, 4, Hex(0xE8DCC0), Hex(0xE8DCC0), Hex(0x8A8070), false); });
  add("Walls", "Wood", "Panels01", [] { return WoodPlanks(901, Hex(0xD6B48A), Hex(0x9A7048), 8); });
  add("Walls", "Wood", "Panels02", [] { return WoodPlanks(902, Hex(0x9A6A44), Hex(0x5A3A22), 6); });
  // Doors and windows: the pictures name the models of data/3D.
  add("Doors", "Inner", "Inner01A", [] { return DoorPicture(1001, false); });
  add("Doors", "Inner", "Inner02A", [] { return DoorPicture(1002, true); });
  add("Windows", "All", "Window01A", [] { return WindowPicture(1101, false); });
  add("Windows", "All", "Window02A", [] { return WindowPicture(1102, true); });
  return t;
}

// Textures for the models, named by file name.
std::vector<NamedPicture> ModelTextures() {
  return {
      {"oak.jpg", [] { return WoodGrain(1201, Hex(0xD8B282), Hex(0xA07444)); }},
      {"walnut.jpg", [] { return WoodGrain(1202, Hex(0x8A5E3C), Hex(0x4A2E1A)); }},
      {"pine.jpg", [] { return WoodGrain(1203, Hex(0xF0D6A8), Hex(0xC8A06A)); }},
      {"whitewood.jpg", [] { return WoodGrain(1204, Hex(0xF6F4EE), Hex(0xDEDAD0)); }},
      {"fabric_blue.jpg", [] { return Fabric(1205, Hex(0x3E5C8A)); }},
      {"fabric_beige.jpg", [] { return Fabric(1206, Hex(0xD2C2A0)); }},
      {"fabric_grey.jpg", [] { return Fabric(1207, Hex(0x8A8C90)); }},
      {"fabric_red.jpg", [] { return Fabric(1208, Hex(0xA83A32)); }},
      {"steel.jpg", [] { return BrushedMetal(1209, Hex(0xB8BCC0)); }},
      {"marble.jpg", [] { return Marble(1210, Hex(0xF0EEEA), Hex(0x909098), 2); }},
      {"leaves.jpg", [] { return Leaves(1211); }},
      {"frame_white.jpg", [] { return Plaster(1212, Hex(0xF4F4F0)); }},
  };
}

// A lamp icon with its matching alpha, then radial maps that differ only in exponent and reach.
std::vector<NamedPicture> LightmapPictures() {
  return {
      {"icono1.jpg", [] { return LampIcon(false); }},
      {"icono1A.jpg", [] { return LampIcon(true); }},
      {"vlightmap.jpg", [] { return RadialMap(1.6, 1.0); }},
      {"vdarkmap.jpg", [] { return RadialMap(0.8, 1.0); }},
      {"lamp1.jpg", [] { return RadialMap(1.4, 1.0); }},
      {"dark1.jpg", [] { return RadialMap(0.7, 1.0); }},
      {"lamp2.jpg", [] { return RadialMap(2.6, 0.8); }},
      {"dark2.jpg", [] { return RadialMap(1.2, 0.9); }},
  };
}

}  // namespace ryn::datagen
