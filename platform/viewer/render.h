// Perspective views of an equirectangular panorama: the pixel work of the
// immersive viewer, free of any window system so that it can be tested and
// measured on its own.
#pragma once

#include <cstdint>
#include <vector>

namespace panoryn {

// The picture the viewer shows, kept as 0xFFRRGGBB words so that one load
// fetches a whole pixel. Angles are degrees.
struct Panorama {
  int width = 0;
  int height = 0;
  double hfov = 360;   // ignored for a full panorama, which always spans 360
  double vfov = 180;
  double pitch = 0;    // elevation of the middle row, up positive
  bool full = true;    // wraps around horizontally
  std::vector<std::uint32_t> pixels;

  // Copies a buffer of 3 bytes per pixel (blue, green, red; rows top first,
  // no padding). Throws std::bad_alloc when the copy does not fit in memory.
  static Panorama fromBgr(const unsigned char* bgr, int width, int height, double hfov, double vfov,
                          double pitch, bool full);
};

// One frame: the window size in pixels and where it looks. The vertical field
// of view is the window's own; its horizontal one follows from the window's
// aspect. Yaw 0 looks at the panorama's middle column, pitch 0 at the horizon.
struct ViewSpec {
  int width = 0;
  int height = 0;
  double yaw = 0;
  double pitch = 0;
  double vfov = 60;
};

// Where every window pixel's ray meets the panorama, for one window size,
// vertical field of view and pitch. Yaw is left out on purpose: turning the
// view sideways only shifts the panorama column, so a horizontal drag reuses
// the table. Positions are fixed point in 1/256 panorama pixel.
class RayTable {
 public:
  struct Ray {
    std::int32_t column;  // offset from the column the view's yaw points at
    std::int32_t row;     // from the middle of the top panorama row
  };
  std::vector<Ray> rays;  // window pixels in rows, top first

  bool matches(const Panorama& pano, const ViewSpec& view) const;
  void build(const Panorama& pano, const ViewSpec& view);

 private:
  int width_ = -1;
  int height_ = -1;
  double pitch_ = 0;
  double vfov_ = 0;
  // The panorama's geometry enters the table through its scales.
  int panoWidth_ = 0;
  int panoHeight_ = 0;
  double panoHfov_ = 0;
  double panoVfov_ = 0;
  double panoPitch_ = 0;
  bool panoFull_ = false;
};

// Writes view.width x view.height pixels (0xFFRRGGBB, `stride` words per row)
// showing `pano` as seen through `view`: bilinear samples with integer weights,
// black where the ray misses a partial panorama. A pure function of its inputs.
// The panorama's scale must keep half a turn below 2^29 fixed-point units, as
// the library checks when it creates a viewer.
void renderView(const Panorama& pano, const ViewSpec& view, std::uint32_t* out, int stride);

// The same pictures as renderView, frame after frame, reusing the ray table
// while only the yaw changes.
class Renderer {
 public:
  void render(const Panorama& pano, const ViewSpec& view, std::uint32_t* out, int stride);

 private:
  RayTable table_;
};

}  // namespace panoryn
