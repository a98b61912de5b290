// A few threads, each with an OpenGL context of its own, for drawing the
// parts of one picture at once. The software renderer does a draw's
// geometry on the thread that makes the draw, so one context keeps one core
// busy with it however many its rasteriser uses; the 3D view's shadow
// passes and the export's tiles are mostly that work.
//
// The contexts come from Mesa's windowless EGL displays, one context on each
// display there is (two with the software renderer): its renderer reads the
// state of every context of a display, unguarded, whenever one of them
// binds a texture or reads pixels, and two contexts of one display drawing
// at once crashed it now and then. Each display has a rasteriser of its
// own: two workers drew the export as fast as six sharing one display did,
// with less processor time. The contexts share nothing with each other nor
// with the window's context: the textures a picture samples are copied to
// each under the same names (MirrorTextures). A machine without that
// platform gets no pool, and everything is drawn in the window's context as
// before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ryn::roomsmith {

class GlWorkerPool {
 public:
  // Null when the contexts cannot be made. Made on the window thread. At
  // most count workers, and no more than there are displays to put them on.
  static std::unique_ptr<GlWorkerPool> Create(int count);
  // The processors worth a worker each: all the process may run on. The
  // window thread only shows progress while they draw; one fewer left a
  // process held to two processors drawing its export slower than the
  // machine's count of workers had.
  static int DefaultCount();
  ~GlWorkerPool();
  GlWorkerPool(const GlWorkerPool&) = delete;
  GlWorkerPool& operator=(const GlWorkerPool&) = delete;

  int Count() const;

  // Copies these 2D textures of the context current on the calling thread,
  // every level as it stands with its filters and wrapping, to the workers'
  // contexts under the same names; textures copied before and not named now
  // are deleted there. Run on the window thread.
  void MirrorTextures(const std::vector<unsigned>& names);
  // Counts the mirrorings: a caller whose copies were made at this count
  // finds them still in place.
  std::uint64_t MirrorCount() const;

  // Runs job(worker) on every worker, each with its context current, and
  // returns once all have finished; meanwhile tick runs on the calling
  // thread every few milliseconds (the window's messages, progress). False
  // without running anything when called from inside a job or a tick of
  // this pool, or when a job threw.
  bool Run(const std::function<void(int worker)>& job, const std::function<void()>& tick = {});

 private:
  struct Impl;
  explicit GlWorkerPool(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ryn::roomsmith
