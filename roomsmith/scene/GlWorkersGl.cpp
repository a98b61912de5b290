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
#include <thread>

#include "processors.h"
#include "scene/GlWorkers.h"

namespace ryn::roomsmith {

namespace {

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

bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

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

}  // namespace

struct GlWorkerPool::Impl {
  EGLDisplay display = EGL_NO_DISPLAY;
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
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) return nullptr;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (impl->display == EGL_NO_DISPLAY || !eglInitialize(impl->display, nullptr, nullptr)) return nullptr;
  if (!HasExtension(eglQueryString(impl->display, EGL_EXTENSIONS), "EGL_KHR_no_config_context") ||
      !HasExtension(eglQueryString(impl->display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
    return nullptr;
  {
    const BoundApi api;
    for (int i = 0; i < count; ++i) {
      const EGLContext share = impl->contexts.empty() ? EGL_NO_CONTEXT : impl->contexts.front();
      const EGLContext context = eglCreateContext(impl->display, EGL_NO_CONFIG_KHR, share, nullptr);
      if (context == EGL_NO_CONTEXT) break;
      impl->contexts.push_back(context);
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
  // The display stays initialised: others in the process may use it.
  for (EGLContext c : impl_->contexts) eglDestroyContext(impl_->display, c);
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
  // The contexts share their textures: one of them makes them for all.
  Run([&](int worker) {
    if (worker != 0) return;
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
    // The others see the textures once this context's work is done.
    glFinish();
  });
  // A texture's first draw in a context readies what the GL keeps of it for
  // that context, and the first draw anywhere what it keeps for all: done
  // one context at a time, so that drawing at once later only reads them.
  for (int k = 0; k < Count(); ++k)
    Run([&](int worker) {
      if (worker != k) return;
      GLuint target = 0, colour = 0;
      glGenFramebuffers(1, &target);
      glGenRenderbuffers(1, &colour);
      glBindRenderbuffer(GL_RENDERBUFFER, colour);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
      glBindFramebuffer(GL_FRAMEBUFFER, target);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
      glPushAttrib(GL_ALL_ATTRIB_BITS);
      glViewport(0, 0, 1, 1);
      glEnable(GL_TEXTURE_2D);
      for (const auto& entry : copies) {
        glBindTexture(GL_TEXTURE_2D, entry.first);
        glBegin(GL_POINTS);
        glTexCoord2f(0.5f, 0.5f);
        glVertex2f(0, 0);
        glEnd();
      }
      glBindTexture(GL_TEXTURE_2D, 0);
      glPopAttrib();
      glFinish();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteFramebuffers(1, &target);
      glDeleteRenderbuffers(1, &colour);
    });
  impl_->mirrored.clear();
  for (const auto& entry : copies) impl_->mirrored.push_back(entry.first);
  ++impl_->mirrorCount;
}

std::uint64_t GlWorkerPool::MirrorCount() const { return impl_->mirrorCount; }

}  // namespace ryn::roomsmith
