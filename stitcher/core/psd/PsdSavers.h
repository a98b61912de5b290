// Layered Photoshop documents of one-row and fisheye projects: one layer per
// source picture, each projected into its place in the panorama, with a soft
// mask over its overlap with the previous picture and, with automatic colour
// correction, colours matched to that picture. The user refines the seams in
// an image editor.
//
// Rectangles are in pixels of the project's panorama (the size the library
// suggests for one picture), right and bottom excluded. A layer's pixels are
// rendered once, when they are first needed, and kept until the saver goes;
// the document fetches them through its pixel sources while it writes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/project/SourceImage.h"
#include "core/psd/PsdWriter.h"
#include "core/stitching/LibraryTable.h"
#include "stitcherRyn.h"

namespace ryn::stitcher {

class StitchingProject;
class ORStitchingProject;
class FEStitchingProject;

// Where a fisheye picture's image circle lies and how wide its lens sees.
struct PSDFisheyeLens {
  double centerX = 0.0;
  double centerY = 0.0;
  double radius = 0.0;
  double fov = 0.0;  // degrees across the circle
};

class PSDSaverImage {
 public:
  enum LayerKind : int { LayerOneRow = 1, LayerFishEye = 2, LayerRaynoxFishEye = 3 };

  virtual ~PSDSaverImage();
  PSDSaverImage(const PSDSaverImage&) = delete;
  PSDSaverImage& operator=(const PSDSaverImage&) = delete;

  // The layer's rectangle for a picture at (yaw, pitch) seeing hfov × vfov
  // degrees in a panorama of panoWidth × panoHeight. Its rows never leave
  // the panorama: a picture reaching past the zenith or the nadir is cut
  // there, so the unwraps are never asked for rows that do not exist.
  static RynRect LayerRect(int panoWidth, int panoHeight, double yaw, double pitch, double hfov, double vfov);

  // Projects the picture into the layer's colour and coverage buffers unless
  // one of them exists. Without the picture both stay missing.
  void RenderRows();
  // Render first when needed; the buffers stay the layer's. Null when the
  // picture cannot be read.
  unsigned char* GetColorRGB();
  unsigned char* GetCoverage();
  unsigned char* GetMask() const { return mask_.get(); }
  // Takes the mask (Width() × Height() bytes, allocated with new[]).
  void SetMask(unsigned char* mask) { mask_.reset(mask); }
  // Fades three 256-byte tables (one per byte of a pixel) in over the left
  // half of the layer: fully applied at the left edge, not at all from the
  // middle on. Nothing happens unless the project corrects colours
  // automatically.
  void ApplyColorMatch(const unsigned char* tables);

  RynRect GetRect() const { return rect_; }
  int Width() const { return rect_.right - rect_.left; }
  int Height() const { return rect_.bottom - rect_.top; }
  int GetKind() const { return kind_; }
  int GetPictureNumber() const { return pictureNumber_; }
  const Orientation& GetOrientation() const { return orientation_; }
  StitchingProject& GetProject() const { return project_; }

  // Pixel sources for the document; the context is the layer.
  static unsigned char* ColorSource(void* layer);
  static unsigned char* CoverageSource(void* layer);
  static unsigned char* MaskSource(void* layer);

 protected:
  PSDSaverImage(int kind, StitchingProject& project, int pictureNumber, int panoWidth, int panoHeight,
                const Orientation& orientation, const RynRect& rect);

  // Warps the picture with the orientation given into columns [x0, x1) of
  // rows [y0, y1) of the panorama; out and coverage hold those rows, full
  // panorama width.
  virtual void Unwrap(const unsigned char* picture, const Orientation& orientation, unsigned char* out,
                      unsigned char* coverage, int x0, int x1, int y0, int y1) = 0;

  int PanoramaWidth() const { return panoWidth_; }
  int PanoramaHeight() const { return panoHeight_; }

  // The table in force when the layer was made, as a stitching run takes it.
  const StitchingLibraries lib_;

  // The fisheye layers' warp with the lens the saver was given, through the
  // library's plain or converter-lens unwrap (both take the same arguments).
  using FisheyeUnwrap = decltype(&unwrapFEPart_STCRyn);
  void UnwrapFisheye(FisheyeUnwrap unwrapPart, const PSDFisheyeLens& lens, const unsigned char* picture,
                     const Orientation& orientation, unsigned char* out, unsigned char* coverage, int x0, int x1,
                     int y0, int y1);

 private:
  int kind_;
  RynRect rect_;
  int pictureNumber_;
  int panoWidth_;
  int panoHeight_;
  std::unique_ptr<unsigned char[]> mask_;
  std::unique_ptr<unsigned char[]> coverage_;
  std::unique_ptr<unsigned char[]> colour_;
  Orientation orientation_;
  StitchingProject& project_;
};

// A picture of a one-row project; the row's lens field of view spans the
// layer's width.
class OneRowPSDSaverImage : public PSDSaverImage {
 protected:
  OneRowPSDSaverImage(ORStitchingProject& project, int pictureNumber, int panoWidth, int panoHeight,
                      const Orientation& orientation, const RynRect& rect, double hfov);

  double LensHFOV() const { return hfov_; }

 private:
  double hfov_;
};

// An ordinary rectilinear picture: as high as its lens sees across its
// height.
class StandardOneRowPSDSaverImage : public OneRowPSDSaverImage {
 public:
  StandardOneRowPSDSaverImage(ORStitchingProject& project, int pictureNumber, int panoWidth, int panoHeight,
                              const Orientation& orientation, double hfov);

 protected:
  void Unwrap(const unsigned char* picture, const Orientation& orientation, unsigned char* out, unsigned char* coverage,
              int x0, int x1, int y0, int y1) override;
};

// A fisheye picture in a row: a square of the lens field of view.
class SigmaOneRowPSDSaverImage : public OneRowPSDSaverImage {
 public:
  SigmaOneRowPSDSaverImage(ORStitchingProject& project, int pictureNumber, int panoWidth, int panoHeight,
                           const Orientation& orientation, const PSDFisheyeLens& lens);

 protected:
  void Unwrap(const unsigned char* picture, const Orientation& orientation, unsigned char* out, unsigned char* coverage,
              int x0, int x1, int y0, int y1) override;

 private:
  PSDFisheyeLens lens_;
};

class FishEyePSDSaverImage : public PSDSaverImage {
 public:
  FishEyePSDSaverImage(FEStitchingProject& project, int pictureNumber, int panoWidth, int panoHeight,
                       const Orientation& orientation, const PSDFisheyeLens& lens);

 protected:
  void Unwrap(const unsigned char* picture, const Orientation& orientation, unsigned char* out, unsigned char* coverage,
              int x0, int x1, int y0, int y1) override;

 private:
  PSDFisheyeLens lens_;
};

// A shot through the fisheye converter lens, whose radius law differs.
class RaynoxFishEyePSDSaverImage : public PSDSaverImage {
 public:
  RaynoxFishEyePSDSaverImage(FEStitchingProject& project, int pictureNumber, int panoWidth, int panoHeight,
                             const Orientation& orientation, const PSDFisheyeLens& lens);

 protected:
  void Unwrap(const unsigned char* picture, const Orientation& orientation, unsigned char* out, unsigned char* coverage,
              int x0, int x1, int y0, int y1) override;

 private:
  PSDFisheyeLens lens_;
};

class PSDSaver {
 public:
  virtual ~PSDSaver();
  PSDSaver(const PSDSaver&) = delete;
  PSDSaver& operator=(const PSDSaver&) = delete;

  // The document's size: the canvas.
  int GetWidth() const { return canvas_.right - canvas_.left; }
  int GetHeight() const { return canvas_.bottom - canvas_.top; }
  // The layers composed over white, GetWidth() × GetHeight() pixels of blue,
  // green, red, freed by the caller with delete[]; null for an empty canvas.
  unsigned char* GetCompositeRGB() const { return document_.GetCompositeRGB(); }
  // Bytes Save writes.
  std::int64_t GetFileSize() const { return document_.GetFileSize(); }
  // Lays the finished panorama (width × height, centred on the canvas) over
  // every layer; panorama pixels of (126, 126, 126) leave the layer as it is.
  void FillLayersFromPanorama(const unsigned char* panorama, int width, int height);
  // Colour correction of every layer in place, parameters 0 to 1 in the
  // order AdjustColorsRGB takes them.
  void AdjustColors(double contrast, double brightness, double gamma, double saturation, double red, double green,
                    double blue);
  // Writes the document; the file at path is replaced only when every byte
  // was written. False with the reason in `why`.
  bool Save(const String& path, ryn::imagefiles::WriteFailure* why = nullptr);

  int GetLayerCount() const { return static_cast<int>(layers_.size()); }
  PSDSaverImage& GetLayer(int index) const { return *layers_[static_cast<std::size_t>(index)]; }
  // In panorama pixels; the layers lie in the document shifted by its left
  // and top.
  RynRect GetCanvas() const { return canvas_; }
  int GetPanoramaWidth() const { return panoWidth_; }
  int GetPanoramaHeight() const { return panoHeight_; }

 protected:
  PSDSaver(int panoWidth, int panoHeight);

  // Masks, colour matches, canvas and document for layers given in order.
  // loopCanvas makes the canvas span from the middle of the first layer to
  // the middle of the last (a full turn when the last shows the first
  // picture again); fullHeight makes it as high as the panorama.
  void Build(std::vector<std::unique_ptr<PSDSaverImage>> layers, bool matchColours, bool loopCanvas, bool fullHeight);

 private:
  void MaskAndMatch(PSDSaverImage& previous, PSDSaverImage& layer, bool matchColours);

  const StitchingLibraries lib_;
  std::vector<std::unique_ptr<PSDSaverImage>> layers_;
  PSDImage document_;
  RynRect canvas_{0, 0, 0, 0};
  int panoWidth_;
  int panoHeight_;
};

class OneRowPSDSaver : public PSDSaver {
 public:
  // Null unless the row has its pictures, the lens field of view, every
  // orientation and, for a fisheye row, the circle.
  static std::unique_ptr<OneRowPSDSaver> Create(ORStitchingProject& project);

 private:
  using PSDSaver::PSDSaver;
};

class FishEyePSDSaver : public PSDSaver {
 public:
  // Null unless the project has every shot, the circle, the field of view
  // and every orientation.
  static std::unique_ptr<FishEyePSDSaver> Create(FEStitchingProject& project);

 private:
  using PSDSaver::PSDSaver;
};

class RaynoxFishEyePSDSaver : public PSDSaver {
 public:
  static std::unique_ptr<RaynoxFishEyePSDSaver> Create(FEStitchingProject& project);

 private:
  using PSDSaver::PSDSaver;
};

// The saver for a one-row or fisheye project, which must outlive it; null for
// other kinds and for projects not stitched far enough to place their
// pictures. Building it renders the layers that overlap another.
std::unique_ptr<PSDSaver> CreatePSDSaver(StitchingProject* project);

}  // namespace ryn::stitcher
