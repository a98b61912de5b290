/*
 * Draws a model seen straight from above into a supersampled depth buffer. Each covered sample is
 * shaded by a fixed light, a height cue and, when one is found, a texture; samples where the
 * surface drops away are darkened, and 3 x 3 blocks are averaged into a colour picture and a
 * coverage alpha. PlanPictureSize picks a picture size at plan scale, and RenderTopView does the
 * drawing. RenderThumbnail calls RenderTopView with a scale that fits the model and blends the
 * result over white. All three read Model::Bounds and put the model's origin at the picture's
 * centre.
 */
#include "Render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ryn::datagen {

namespace {

// Each output pixel averages kSuper x kSuper samples, so the buffer is three times wider and
// taller and coverage alpha comes in ninths.
constexpr int kSuper = 3;

// z starts far below any model, so the first triangle that reaches a sample always wins it;
// covered drives the edge outlines, the alpha and the silhouette fill.
struct Sample {
  double z = -1e30;
  Rgb colour;
  bool covered = false;
};

// u and v are floored to texel indices and handed to GetWrapped as they are, so u = 1.25 on a
// 256-wide texture asks for x = 320.
Rgb SampleTexture(const Image& tex, double u, double v) {
  const int x = static_cast<int>(std::floor(u * tex.width)), y = static_cast<int>(std::floor(v * tex.height));
  return tex.GetWrapped(x, y);
}

}  // namespace

// Takes the larger absolute extent on each axis, turns it into pixels, adds the margin and doubles
// it, so sizes are always even. Example: x from -40 to 25 gives hx = 40, 40 * 2.446 rounds up to
// 98, and margin 8 gives w = 2 * (98 + 8) = 212.
void PlanPictureSize(const Model& model, int margin, int& w, int& h) {
  Vec3 lo, hi;
  model.Bounds(lo, hi);
  // Symmetric about the origin so that the origin stays the centre.
  const double hx = std::max(std::abs(lo.x), std::abs(hi.x)), hy = std::max(std::abs(lo.y), std::abs(hi.y));
  w = 2 * (static_cast<int>(std::ceil(hx * kPixelsPerPlanUnit)) + margin);
  h = 2 * (static_cast<int>(std::ceil(hy * kPixelsPerPlanUnit)) + margin);
}

PlanPicture RenderTopView(const Model& model, const TextureSet& textures, int w, int h, double pixelsPerUnit) {
  const int sw = w * kSuper, sh = h * kSuper;
  std::vector<Sample> buf(static_cast<std::size_t>(sw) * sh);
  Vec3 lo, hi;
  model.Bounds(lo, hi);
  // At least 1, so a flat model does not divide by zero in the height cue.
  const double zRange = std::max(hi.z - lo.z, 1.0);
  // The plan's light comes from the upper left, as its drop shadows say.
  const double ll = std::sqrt(1.0 + 1.0 + 9.0);
  // Dividing by ll = sqrt(11) makes the light a unit vector, so its dot product with a normalised
  // normal stays within -1..1.
  const Vec3 light = {-1 / ll, 1 / ll, 3 / ll};
  const double scale = pixelsPerUnit * kSuper;
  for (const Model::Triangle& t : model.Triangles()) {
    double sx[3], sy[3];
    for (int k = 0; k < 3; ++k) {
      // Plan y grows upward while buffer rows grow downward, hence the minus; the buffer centre is
      // the model's origin.
      sx[k] = sw / 2.0 + t.p[k].x * scale;
      sy[k] = sh / 2.0 - t.p[k].y * scale;
    }
    // Twice the signed screen area. Besides the culling below, it is the denominator of the
    // barycentric weights.
    const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    // Seen from above a face turned up runs clockwise on the screen (y down).
    if (area >= -1e-9) continue;
    // The box is clamped to the buffer; a triangle wholly off screen gives x0 > x1 or y0 > y1, so
    // the loops do not run.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
    const int x1 = std::min(sw - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
    const int y1 = std::min(sh - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
    // Stays null when the material names no texture or the name is not in textures; then only the
    // material colour is used.
    const Image* tex = nullptr;
    if (!t.material->texture.empty()) {
      const auto it = textures.find(t.material->texture);
      if (it != textures.end()) tex = &it->second;
    }
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        double b[3];
        for (int k = 0; k < 3; ++k) {
          const int i = (k + 1) % 3, j = (k + 2) % 3;
          // Edge function of the side opposite vertex k divided by the area. Inside the triangle
          // all three weights are non-negative and they sum to 1.
          b[k] = ((sx[j] - sx[i]) * (py - sy[i]) - (sy[j] - sy[i]) * (px - sx[i])) / area;
        }
        if (b[0] < 0 || b[1] < 0 || b[2] < 0) continue;
        const double z = b[0] * t.p[0].z + b[1] * t.p[1].z + b[2] * t.p[2].z;
        Sample& s = buf[static_cast<std::size_t>(y) * sw + x];
        // Higher z is nearer the viewer above. A tie keeps the earlier triangle.
        if (z <= s.z) continue;
        Vec3 n = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
          n.x += b[k] * t.n[k].x;
          n.y += b[k] * t.n[k].y;
          n.z += b[k] * t.n[k].z;
        }
        const double nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // The normal is interpolated, then normalised; a zero-length normal counts as fully lit.
        const double diffuse = nl > 0 ? std::max(0.0, (n.x * light.x + n.y * light.y + n.z * light.z) / nl) : 1;
        Rgb c = t.material->colour;
        if (tex) {
          const double u = b[0] * t.u[0] + b[1] * t.u[1] + b[2] * t.u[2];
          const double v = b[0] * t.v[0] + b[1] * t.v[1] + b[2] * t.v[2];
          const Rgb tc = SampleTexture(*tex, u, v);
          c = {tc.r * c.r, tc.g * c.g, tc.b * c.b};
        }
        // Lower parts a little darker: the eye reads height from it.
        const double heightCue = 0.78 + 0.22 * (z - lo.z) / zRange;
        // The factor runs from 0.5 for a face turned from the light to 1.05 facing it, times a cue
        // of 0.78..1. Example: a floor with normal (0,0,1) gets diffuse 3/sqrt(11) = 0.905 and
        // factor 0.998; at the model's lowest z it becomes 0.778.
        s.colour = Scale(c, (0.5 + 0.55 * diffuse) * heightCue);
        s.z = z;
        s.covered = true;
      }
  }
  // Outlines where the surface steps, as a plan drawing has them.
  const double step = 4.0 * kPlanUnitsPerCm;
  std::vector<char> edge(buf.size(), 0);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      const Sample& s = buf[static_cast<std::size_t>(y) * sw + x];
      if (!s.covered) continue;
      // The inner break only leaves the ox loop; the edge test in this condition then ends the oy
      // loop.
      for (int oy = -2; oy <= 2 && !edge[static_cast<std::size_t>(y) * sw + x]; ++oy)
        for (int ox = -2; ox <= 2; ++ox) {
          const int nx = x + ox, ny = y + oy;
          if (nx < 0 || ny < 0 || nx >= sw || ny >= sh) continue;
          const Sample& o = buf[static_cast<std::size_t>(ny) * sw + nx];
          if (!o.covered || o.z < s.z - step) {
            edge[static_cast<std::size_t>(y) * sw + x] = 1;
            break;
          }
        }
    }
  // Only covered samples are averaged, so colour is not diluted by background, while alpha records
  // the covered share: 6 of 9 samples gives 0.667. Edge samples count at 0.45 brightness.
  PlanPicture out{Image(w, h), Image(w, h)};
  std::vector<char> has(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double r = 0, g = 0, bl = 0;
      int count = 0;
      for (int oy = 0; oy < kSuper; ++oy)
        for (int ox = 0; ox < kSuper; ++ox) {
          const std::size_t i = static_cast<std::size_t>(y * kSuper + oy) * sw + x * kSuper + ox;
          if (!buf[i].covered) continue;
          const double e = edge[i] ? 0.45 : 1.0;
          r += buf[i].colour.r * e;
          g += buf[i].colour.g * e;
          bl += buf[i].colour.b * e;
          ++count;
        }
      if (count == 0) continue;
      out.colour.Set(x, y, {r / count, g / count, bl / count});
      const double a = static_cast<double>(count) / (kSuper * kSuper);
      out.alpha.Set(x, y, {a, a, a});
      has[static_cast<std::size_t>(y) * w + x] = 1;
    }
  // Filtering at the silhouette blends in background texels: give them the
  // colours of the nearest covered pixels, white further out.
  for (int pass = 0; pass < 4; ++pass) {
    // Each pass reads only pixels filled before it and writes into copies, so the fill spreads one
    // pixel per pass; four passes reach four pixels beyond the silhouette.
    std::vector<char> next = has;
    Image grown = out.colour;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (has[static_cast<std::size_t>(y) * w + x]) continue;
        double r = 0, g = 0, bl = 0;
        int count = 0;
        for (int oy = -1; oy <= 1; ++oy)
          for (int ox = -1; ox <= 1; ++ox) {
            const int nx = x + ox, ny = y + oy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !has[static_cast<std::size_t>(ny) * w + nx]) continue;
            const Rgb c = out.colour.Get(nx, ny);
            r += c.r;
            g += c.g;
            bl += c.b;
            ++count;
          }
        if (count) {
          grown.Set(x, y, {r / count, g / count, bl / count});
          next[static_cast<std::size_t>(y) * w + x] = 1;
        }
      }
    out.colour = grown;
    has = next;
  }
  // Pixels still unfilled after four passes turn white.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!has[static_cast<std::size_t>(y) * w + x]) out.colour.Set(x, y, {1, 1, 1});
  return out;
}

Image RenderThumbnail(const Model& model, const TextureSet& textures, int w, int h) {
  Vec3 lo, hi;
  model.Bounds(lo, hi);
  const double hx = std::max(std::abs(lo.x), std::abs(hi.x)), hy = std::max(std::abs(lo.y), std::abs(hi.y));
  // The larger half extent fills 44 % of its side, so the model spans at most 88 %, and 1e-6
  // guards a zero extent. Example: 128 x 128 with hx = 50, hy = 20 gives min(56.32 / 50, 56.32 /
  // 20) = 1.1264 pixels per unit.
  const double fit = std::min((w * 0.44) / std::max(hx, 1e-6), (h * 0.44) / std::max(hy, 1e-6));
  const PlanPicture p = RenderTopView(model, textures, w, h, fit);
  Image out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Alpha is grey, so its red channel is the coverage that weights the rendered colour against
      // white.
      const double a = p.alpha.Get(x, y).r;
      out.Set(x, y, Mix(Rgb{1, 1, 1}, p.colour.Get(x, y), a));
    }
  return out;
}

}  // namespace ryn::datagen
