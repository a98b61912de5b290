#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "processors.h"
#include "scene/GlWorkers.h"
#include "scene/WindowlessEgl.h"

namespace ryn::roomsmith {

namespace {

// Whether the space-separated extension list names the extension.
bool HasEglExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// An initialised display of the platform that makes contexts without a
// configuration or a surface; EGL_NO_DISPLAY when it cannot.
EGLDisplay WindowlessEglDisplay(EGLenum platform, void* native) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  const EGLDisplay display = getPlatformDisplay(platform, native, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return EGL_NO_DISPLAY;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!HasEglExtension(extensions, "EGL_KHR_no_config_context") || !HasEglExtension(extensions, "EGL_KHR_surfaceless_context"))
    return EGL_NO_DISPLAY;
  return display;
}

// One level of a mirrored texture.
struct Level {
  GLint width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct TextureCopy {
  GLint internalFormat = GL_RGBA8;
  GLint minFilter = GL_NEAREST_MIPMAP_LINEAR, magFilter = GL_LINEAR, wrapS = GL_REPEAT, wrapT = GL_REPEAT;
  std::vector<Level> levels;
};

// The EGL API bound on this thread is put back on leaving: the caller's own
// EGL work (a window system on EGL) keeps its API.
struct BoundApi {
  BoundApi() : previous(eglQueryAPI()) { eglBindAPI(EGL_OPENGL_API); }
  ~BoundApi() {
    if (previous != EGL_NONE) eglBindAPI(previous);
  }
  EGLenum previous;
};

// Whether the calling thread is inside a job or a tick of a pool.
thread_local bool insidePool = false;

// The driver behind a display; empty when the display does not say.
std::string DriverOf(EGLDisplay display) {
  if (!HasEglExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_MESA_query_driver")) return {};
  auto driverName = reinterpret_cast<PFNEGLGETDISPLAYDRIVERNAMEPROC>(eglGetProcAddress("eglGetDisplayDriverName"));
  const char* name = driverName ? driverName(display) : nullptr;
  return name ? name : "";
}

// The displays a pool draws on, one worker each. Mesa's software renderer
// looks into the scenes of every context of a display, unguarded, whenever
// one of them binds a texture or reads pixels back: two contexts of one
// display drawing at once crashed it now and then, in the middle of an
// export. Its windowless platform gives one display, and the software
// device another with a renderer of its own; the second is taken only when
// the same driver draws behind both, so that every tile is drawn alike.
std::vector<EGLDisplay> WindowlessDisplays() {
  std::vector<EGLDisplay> displays;
  const EGLDisplay first = SurfacelessEglDisplay();
  if (first == EGL_NO_DISPLAY) return displays;
  displays.push_back(first);
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasEglExtension(client, "EGL_EXT_platform_device") ||
      !(HasEglExtension(client, "EGL_EXT_device_enumeration") || HasEglExtension(client, "EGL_EXT_device_base")))
    return displays;
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto deviceString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLDeviceEXT devices[16];
  EGLint found = 0;
  if (!queryDevices || !deviceString || !queryDevices(16, devices, &found)) return displays;
  const std::string driver = DriverOf(first);
  for (EGLint i = 0; i < found; ++i) {
    if (!HasEglExtension(deviceString(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software")) continue;
    const EGLDisplay second = WindowlessEglDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i]);
    if (second != EGL_NO_DISPLAY && second != first && !driver.empty() && DriverOf(second) == driver)
      displays.push_back(second);
    break;
  }
  return displays;
}

}  // namespace

EGLDisplay SurfacelessEglDisplay() {
  if (!HasEglExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
    return EGL_NO_DISPLAY;
  return WindowlessEglDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
}

struct GlWorkerPool::Impl {
  // The display of each context.
  std::vector<EGLDisplay> displays;
  std::vector<EGLContext> contexts;
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable wake, done;
  const std::function<void(int)>* job = nullptr;
  std::uint64_t generation = 0;
  int pending = 0;
  bool quit = false, failed = false, running = false;
  std::vector<unsigned> mirrored;
  std::uint64_t mirrorCount = 0;

  void Work(int index) {
    eglBindAPI(EGL_OPENGL_API);
    const EGLDisplay display = displays[static_cast<std::size_t>(index)];
    const bool current = eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, contexts[static_cast<std::size_t>(index)]);
    insidePool = true;
    std::uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* todo = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return quit || generation != seen; });
        if (quit) break;
        seen = generation;
        todo = job;
      }
      bool ok = current;
      if (ok) {
        try {
          (*todo)(index);
        } catch (...) {
          ok = false;
        }
      }
      std::lock_guard<std::mutex> lock(mutex);
      if (!ok) failed = true;
      if (--pending == 0) done.notify_all();
    }
    if (current) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // EGL keeps per-thread state until told to let it go.
    eglReleaseThread();
  }
};

GlWorkerPool::GlWorkerPool(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

int GlWorkerPool::DefaultCount() { return std::clamp(ryn::usableProcessors(), 1, 15); }

std::unique_ptr<GlWorkerPool> GlWorkerPool::Create(int count) {
  if (count < 1) return nullptr;
  auto impl = std::make_unique<Impl>();
  {
    const BoundApi api;
    for (const EGLDisplay display : WindowlessDisplays()) {
      if (static_cast<int>(impl->contexts.size()) >= count) break;
      const EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
      if (context == EGL_NO_CONTEXT) continue;
      impl->contexts.push_back(context);
      impl->displays.push_back(display);
    }
  }
  if (impl->contexts.empty()) return nullptr;
  Impl* raw = impl.get();
  for (int i = 0; i < static_cast<int>(raw->contexts.size()); ++i) raw->threads.emplace_back([raw, i] { raw->Work(i); });
  return std::unique_ptr<GlWorkerPool>(new GlWorkerPool(std::move(impl)));
}

GlWorkerPool::~GlWorkerPool() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->quit = true;
  }
  impl_->wake.notify_all();
  for (std::thread& t : impl_->threads) t.join();
  // The displays stay initialised: others in the process may use them.
  for (std::size_t i = 0; i < impl_->contexts.size(); ++i) eglDestroyContext(impl_->displays[i], impl_->contexts[i]);
}

int GlWorkerPool::Count() const { return static_cast<int>(impl_->contexts.size()); }

bool GlWorkerPool::Run(const std::function<void(int)>& job, const std::function<void()>& tick) {
  Impl& m = *impl_;
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.running || insidePool) return false;
    m.running = true;
    m.failed = false;
    m.job = &job;
    m.pending = static_cast<int>(m.threads.size());
    ++m.generation;
  }
  m.wake.notify_all();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(m.mutex);
      if (m.done.wait_for(lock, std::chrono::milliseconds(5), [&] { return m.pending == 0; })) break;
    }
    if (tick) {
      insidePool = true;
      tick();
      insidePool = false;
    }
  }
  std::lock_guard<std::mutex> lock(m.mutex);
  m.running = false;
  m.job = nullptr;
  return !m.failed;
}

void GlWorkerPool::MirrorTextures(const std::vector<unsigned>& names) {
  std::map<unsigned, TextureCopy> copies;
  GLint bound = 0, alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  for (const unsigned name : names) {
    if (copies.count(name) || !glIsTexture(name)) continue;
    glBindTexture(GL_TEXTURE_2D, name);
    TextureCopy copy;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &copy.internalFormat);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &copy.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &copy.magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &copy.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &copy.wrapT);
    for (GLint level = 0; level < 32; ++level) {
      Level l;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
      if (l.width <= 0 || l.height <= 0) break;
      l.rgba.resize(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height) * 4);
      glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, l.rgba.data());
      copy.levels.push_back(std::move(l));
    }
    copies.emplace(name, std::move(copy));
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
  glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);

  std::vector<unsigned> gone;
  for (const unsigned name : impl_->mirrored)
    if (!copies.count(name)) gone.push_back(name);
  // Each worker's display is its own, and so are its copies: every worker
  // makes them in its context, all at once.
  Run([&](int) {
    if (!gone.empty()) glDeleteTextures(static_cast<GLsizei>(gone.size()), gone.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const auto& [name, copy] : copies) {
      // Binding a name nobody made makes it, so the names stay the window's.
      glBindTexture(GL_TEXTURE_2D, name);
      for (std::size_t level = 0; level < copy.levels.size(); ++level) {
        const Level& l = copy.levels[level];
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), copy.internalFormat, l.width, l.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, l.rgba.data());
      }
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, copy.minFilter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, copy.magFilter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, copy.wrapS);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, copy.wrapT);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
  });
  impl_->mirrored.clear();
  for (const auto& entry : copies) impl_->mirrored.push_back(entry.first);
  ++impl_->mirrorCount;
}

std::uint64_t GlWorkerPool::MirrorCount() const { return impl_->mirrorCount; }

}  // namespace ryn::roomsmith
