// One live viewer behind the C handle: the picture, the camera and the frame
// it last drew. Tests reach it through asViewer().
#pragma once

#include "viewer/camera.h"
#include "viewer/render.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace panoryn {

class Viewer;

// Ties a viewer to a window: draws its frames there and runs the frame clock
// while input moves the view.
class WindowBinding {
 public:
  virtual ~WindowBinding() = default;
  // Input or settings changed: the clock may have to start or change pace.
  virtual void inputChanged() = 0;
};

// Implemented by the window-system side; null for a null window.
std::unique_ptr<WindowBinding> bindToWindow(Viewer& viewer, void* window);

class Viewer {
 public:
  Viewer(Panorama pano, const FovLimits& limits, int originalWidth, int originalHeight, int maxWidth,
         int maxHeight);
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  void attach(std::unique_ptr<WindowBinding> binding) { binding_ = std::move(binding); }

  Camera& camera() { return camera_; }
  const Panorama& panorama() const { return pano_; }

  int frameRate() const { return frameRate_; }
  void setFrameRate(int fps);
  void setRates(const FrameRates& rates);

  void mouseDown(int button, int x, int y);
  void mouseUp(int button, int x, int y);
  void mouseMove(int x, int y);
  void keyDown(int key);
  void keyUp(int key);
  void releaseAll();

  // Draws the current view for a window of the given size into the frame
  // buffer, at most as large as the process's largest window size (keeping
  // the shape); returns the buffer and its size.
  const std::uint32_t* renderFrame(int windowWidth, int windowHeight, int& frameWidth, int& frameHeight);

 private:
  void changed();

  Panorama pano_;
  Camera camera_;
  Renderer renderer_;
  int maxWidth_;
  int maxHeight_;
  int frameRate_ = 25;
  std::vector<std::uint32_t> frame_;
  std::unique_ptr<WindowBinding> binding_;
};

// The live viewer behind a handle, or null for any other pointer.
Viewer* asViewer(void* handle);

}  // namespace panoryn
