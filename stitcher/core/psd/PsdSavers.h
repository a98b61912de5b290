// Layered Photoshop documents of one-row and fisheye projects: one layer per
// source picture, each projected into its place in the panorama, with a soft
// mask over its overlap with the previous picture and, with automatic colour
// correction, colours matched to that picture. The user refines the seams in
// an image editor.
//
// Rectangles are in pixels of the project's panorama (the size the library
// suggests for one picture), right and bottom excluded. A layer's pixels are
// made when they are first asked for, from the project's picture, in bands of
// rows. Saving and the composite walk the layers in order and let each go
// once the next is made, so a document of any number of layers holds one
// layer at a time (and the strip it shares with the next); a layer asked for
// by itself is made and kept until the saver goes.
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
class PSDSaver;

// The bytes of the panorama rows each layer is warped into at once; tests
// make it small to cut the layers into many bands. 0 puts the usual back.
void SetPSDRenderBandBytes(std::size_t bytes);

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
  // one of them exists, a band of rows at a time. Without the picture both
  // stay missing.
  void RenderRows();
  // The layer as the document holds it (its saver's mask, colour match and
  // colour settings applied), made when needed; the buffers stay the
  // layer's until its saver lets them go. Null when the picture cannot be
  // read.
  unsigned char* GetColorRGB();
  unsigned char* GetCoverage();
  unsigned char* GetMask();
  // Takes the mask (Width() × Height() bytes, allocated with new[]).
  void SetMask(unsigned char* mask) { mask_.reset(mask); }
  // Fades three 256-byte tables (one per byte of a pixel) in over the left
  // half of the layer: fully applied at the left edge, not at all from the
  // middle on. Nothing happens unless the project corrects colours
  // automatically.
  void ApplyColorMatch(const unsigned char* tables);
  // Lets the layer's pixels go; they are made again when asked for.
  void Release();
  // The most memory making the layer takes at once: its colour, coverage
  // and mask, the picture it is warped from and one band of rows.
  std::uint64_t MakingBytes() const;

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
  friend class PSDSaver;

  // Where the layer lies over the next one: this layer's colour (as matched,
  // before colour settings) and coverage there, all the next layer's mask and
  // colour match read of it.
  struct Strip {
    RynRect rect{0, 0, 0, 0};
    std::unique_ptr<unsigned char[]> colour;
    std::unique_ptr<unsigned char[]> coverage;
  };

  PSDSaver* saver_ = nullptr;  // the saver that makes the layer in its order; none for a layer on its own
  bool made_ = false;          // colour, coverage and mask hold what the document shows
  Strip next_;                 // kept while the layer is made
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
  // The layers are made one after the other and let go again.
  unsigned char* GetCompositeRGB();
  // Bytes Save writes.
  std::int64_t GetFileSize() const { return document_.GetFileSize(); }
  // Lays the finished panorama (width × height, centred on the canvas) over
  // every layer; panorama pixels of (126, 126, 126) leave the layer as it is.
  // Every layer is made and kept for it.
  void FillLayersFromPanorama(const unsigned char* panorama, int width, int height);
  // Colour correction of every layer, parameters 0 to 1 in the order
  // AdjustColorsRGB takes them: of the layers held now in place, of the
  // others as they are made. Settings given twice apply one after the other.
  void AdjustColors(double contrast, double brightness, double gamma, double saturation, double red, double green,
                    double blue);
  // Writes the document, making the layers one after the other and letting
  // each go once written; the file at path is replaced only when every byte
  // was written. False with the reason in `why`. Memory that runs out while
  // a layer is made throws std::bad_alloc, the file left as it was.
  bool Save(const String& path, ryn::imagefiles::WriteFailure* why = nullptr);
  // The most memory writing the document or its composite takes beside what
  // the caller holds: the largest layer being made, with the strip the
  // previous one shares with it (the composite adds its own picture,
  // GetWidth() × GetHeight() × 3 bytes).
  std::uint64_t StreamBytes() const;
  // Layers whose pixels are held now, and the most held at once while the
  // last save or composite walked them.
  int LayersHeld() const;
  int MostLayersHeldInAWalk() const { return mostHeldInWalk_; }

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
  friend class PSDSaverImage;
  class Walk;
  struct Adjustment {
    double contrast, brightness, gamma, saturation, red, green, blue;
  };

  // Makes the layer, and before it every layer it depends on that is not
  // held: a layer's mask and colour match read the strip of the one before.
  void Make(PSDSaverImage& layer);
  void MakeOne(int index);
  void MaskAndMatch(const PSDSaverImage::Strip& previous, PSDSaverImage& layer);

  const StitchingLibraries lib_;
  bool matchColours_ = false;
  std::vector<Adjustment> adjustments_;
  // While a save or the composite walks the layers: which layers it made,
  // to be let go again once the walk has moved past them.
  std::vector<bool>* walkMade_ = nullptr;
  int mostHeldInWalk_ = 0;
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
