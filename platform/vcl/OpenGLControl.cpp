#include "vcl/OpenGLControl.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPointer>
#include <QRgb>
#include <QSurfaceFormat>
#include <QThread>
#include <QTimer>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "vcl/internal/ModalScope.h"
#include "vcl/internal/QtControls.h"

namespace {

// The one context of all OpenGL controls, on a surface of its own, so that
// textures and display lists made for one view serve every other, and a view
// renders whether or not it is on the screen.
struct SharedContext {
  QPointer<QOpenGLContext> context;
  QPointer<QOffscreenSurface> surface;
  bool failed = false;
  String failure;  // why, once failed
  bool softwareRenderer = false;
  GLuint releaseFramebuffer = 0;  // a name of the context above
  QPointer<QTimer> releaseTimer;
};

SharedContext& Shared() {
  static SharedContext shared;
  return shared;
}

QSurfaceFormat ViewFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  format.setAlphaBufferSize(8);
  return format;
}

// What the views need of a context, tried once before any view draws: a
// driver may give a context that cannot draw at all (a framebuffer it calls
// incomplete, pictures that read back as nothing), and every view would
// then stay blank without a word. Empty when it draws.
String FirstDrawFailure(QOpenGLContext& context) {
  QOpenGLFunctions* f = context.functions();
  // The fixed-function calls the views draw with, as the driver gives them
  // out (the toolkit's own tables ask more of a context's version than the
  // views need).
  using Begin = void (*)(GLenum);
  using End = void (*)();
  using Vertex2f = void (*)(GLfloat, GLfloat);
  using Color4f = void (*)(GLfloat, GLfloat, GLfloat, GLfloat);
  const auto begin = reinterpret_cast<Begin>(context.getProcAddress("glBegin"));
  const auto end = reinterpret_cast<End>(context.getProcAddress("glEnd"));
  const auto vertex2f = reinterpret_cast<Vertex2f>(context.getProcAddress("glVertex2f"));
  const auto color4f = reinterpret_cast<Color4f>(context.getProcAddress("glColor4f"));
  if (context.isOpenGLES() || !begin || !end || !vertex2f || !color4f)
    return "the driver's context offers none of the drawing calls the views use";
  if (!QOpenGLFramebufferObject::hasOpenGLFramebufferObjects())
    return "the driver's context offers no framebuffer objects";
  // The framebuffer a view draws into, small.
  constexpr int kSide = 4;
  QOpenGLFramebufferObjectFormat format;
  format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  format.setInternalTextureFormat(0x8058);  // GL_RGBA8
  QOpenGLFramebufferObject framebuffer(QSize(kSide, kSide), format);
  if (!framebuffer.bind()) return "the driver's context makes no framebuffer for the views";
  const GLenum status = f->glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (!framebuffer.isValid() || status != GL_FRAMEBUFFER_COMPLETE) {
    framebuffer.release();
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(status));
    return String("the driver's context makes an incomplete framebuffer (status ") + code + ")";
  }
  // A clear and a triangle over it in other colours, as a view's picture
  // starts: a clear alone can work where drawing does not.
  f->glViewport(0, 0, kSide, kSide);
  f->glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  color4f(0.8f, 0.6f, 0.2f, 1.0f);
  begin(GL_TRIANGLES);
  vertex2f(-1.0f, -1.0f);
  vertex2f(3.0f, -1.0f);
  vertex2f(-1.0f, 3.0f);
  end();
  unsigned char pixel[4] = {0, 0, 0, 0};
  f->glReadPixels(kSide / 2, kSide / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  // What a new context starts with, for the views.
  color4f(1.0f, 1.0f, 1.0f, 1.0f);
  f->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  framebuffer.release();
  const unsigned char drawn[4] = {204, 153, 51, 255};
  for (int i = 0; i < 4; ++i)
    if (std::abs(pixel[i] - drawn[i]) > 2)
      return "a picture drawn with the driver's context does not read back as drawn";
  return {};
}

QOpenGLContext* Context() {
  SharedContext& s = Shared();
  if (s.context && s.surface) return s.context;
  if (s.failed || !QCoreApplication::instance()) return nullptr;
  // Owned by the application, so that they go before the display connection does.
  auto* surface = new QOffscreenSurface;
  surface->setParent(QCoreApplication::instance());
  surface->setFormat(ViewFormat());
  surface->create();
  auto* context = new QOpenGLContext(QCoreApplication::instance());
  context->setFormat(ViewFormat());
  const auto fail = [&](String why) {
    delete context;
    delete surface;
    s.failed = true;
    s.failure = std::move(why);
    return nullptr;
  };
  if (!surface->isValid() || !context->create()) return fail("the driver makes no OpenGL context");
  QOpenGLContext* previous = QOpenGLContext::currentContext();
  QSurface* previousSurface = previous ? previous->surface() : nullptr;
  if (!context->makeCurrent(surface)) {
    if (previous && previousSurface) previous->makeCurrent(previousSurface);
    return fail("the driver's OpenGL context cannot be made current");
  }
  TOpenGLControl::HoldDriver();
  const auto* renderer = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
  const bool softwareRenderer = renderer && std::string_view(renderer).find("llvmpipe") != std::string_view::npos;
  const String failure = FirstDrawFailure(*context);
  context->doneCurrent();
  if (previous && previousSurface) previous->makeCurrent(previousSurface);
  if (!failure.empty()) return fail(failure);
  s.context = context;
  s.surface = surface;
  s.releaseFramebuffer = 0;
  s.softwareRenderer = softwareRenderer;
  return context;
}

// The software renderer keeps the commands of a drawing in the scene that
// carried them until it hands that scene out again, and it hands out the
// first idle one. A heavy 3D picture fills several scenes in a row; the ones
// behind the first then hold its commands, 30 to 100 MiB, for the rest of
// the session. Once the views have been quiet a moment, clears queued back to
// back, each asking for a scene while the ones before it are still being
// drawn, take the scenes in turn and let each drop what it held.
constexpr int kScenesWalked = 16;
constexpr int kWalkSide = 512;  // a clear the rasterizer takes longer over than we take to queue the next
// Longer than a pause between a drag's frames; short enough that the
// commands are gone before the allocator next hands its free pages back.
constexpr int kQuietBeforeRelease = 150;  // ms

void ReleaseIdleScenes() {
  SharedContext& s = Shared();
  if (!s.context || !s.surface) return;
  // Somebody's GL work is under way (a render that pumps events): later.
  if (QOpenGLContext::currentContext()) {
    if (s.releaseTimer) s.releaseTimer->start();
    return;
  }
  if (!s.context->makeCurrent(s.surface)) return;
  QOpenGLFunctions* f = s.context->functions();
  GLint framebuffer = 0;
  f->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  if (!s.releaseFramebuffer) {
    GLint renderbuffer = 0;
    f->glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    GLuint colour = 0;
    f->glGenRenderbuffers(1, &colour);
    f->glBindRenderbuffer(GL_RENDERBUFFER, colour);
    f->glRenderbufferStorage(GL_RENDERBUFFER, 0x8058, kWalkSide, kWalkSide);  // GL_RGBA8
    f->glGenFramebuffers(1, &s.releaseFramebuffer);
    f->glBindFramebuffer(GL_FRAMEBUFFER, s.releaseFramebuffer);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    f->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
  }
  f->glBindFramebuffer(GL_FRAMEBUFFER, s.releaseFramebuffer);
  if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    const GLboolean scissor = f->glIsEnabled(GL_SCISSOR_TEST);
    GLboolean mask[4];
    f->glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    f->glDisable(GL_SCISSOR_TEST);
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    for (int i = 0; i < kScenesWalked; ++i) {
      f->glClear(GL_COLOR_BUFFER_BIT);
      f->glFlush();
    }
    f->glColorMask(mask[0], mask[1], mask[2], mask[3]);
    if (scissor) f->glEnable(GL_SCISSOR_TEST);
  }
  f->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
  s.context->doneCurrent();
}

void ReleaseIdleScenesLater() {
  SharedContext& s = Shared();
  QCoreApplication* application = QCoreApplication::instance();
  if (!s.softwareRenderer || !application || QThread::currentThread() != application->thread()) return;
  if (!s.releaseTimer) {
    s.releaseTimer = new QTimer(application);
    s.releaseTimer->setSingleShot(true);
    s.releaseTimer->setInterval(kQuietBeforeRelease);
    QObject::connect(s.releaseTimer, &QTimer::timeout, s.releaseTimer, [] { ReleaseIdleScenes(); });
  }
  s.releaseTimer->start();
}

// The framebuffer as the widget paints it: read as the toolkit reads it
// (words of blue, green, red and alpha, the bottom row first), then turned
// upright and made opaque in one sweep, each pixel unpremultiplied as the
// toolkit's conversion from a premultiplied picture does. The toolkit's own
// way swept the picture three times (the read, a mirrored copy, the
// conversion), and a drag in the 3D view waited for all three.
void ReadUpright(QOpenGLFramebufferObject& framebuffer, QImage& picture) {
  const QSize size = framebuffer.size();
  if (picture.size() != size || picture.format() != QImage::Format_RGB32)
    picture = QImage(size, QImage::Format_RGB32);
  if (picture.isNull()) return;
  // OnPaint may have left another framebuffer bound.
  framebuffer.bind();
  QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
  // A row of 32-bit pixels is whole words: no packing gaps whatever the
  // alignment.
  f->glReadPixels(0, 0, size.width(), size.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, picture.bits());
  const int width = size.width();
  for (int top = 0, bottom = size.height() - 1; top <= bottom; ++top, --bottom) {
    auto* upper = reinterpret_cast<QRgb*>(picture.scanLine(top));
    auto* lower = reinterpret_cast<QRgb*>(picture.scanLine(bottom));
    for (int x = 0; x < width; ++x) {
      const QRgb fromLower = lower[x];
      lower[x] = 0xff000000u | qUnpremultiply(upper[x]);
      upper[x] = 0xff000000u | qUnpremultiply(fromLower);
    }
  }
}

}  // namespace

struct TOpenGLControl::State {
  std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
  QImage picture;
  bool stale = true;
  bool rendering = false;
};

TOpenGLControl::TOpenGLControl(TComponent* AOwner)
    : TWinControl(AOwner, MakeWidget<QWidget>()), state_(std::make_unique<State>()) {
  WidgetOf(this)->setAttribute(Qt::WA_OpaquePaintEvent);
  SetColor(clBlack);
}

TOpenGLControl::~TOpenGLControl() {
  // The framebuffer belongs to the context and goes with it current.
  if (state_->framebuffer && Context() && Shared().context->makeCurrent(Shared().surface)) {
    state_->framebuffer.reset();
    Shared().context->doneCurrent();
  } else {
    (void)state_->framebuffer.release();  // its context is gone already, and its names with it
  }
}

bool TOpenGLControl::MakeCurrent() {
  QOpenGLContext* context = Context();
  if (!context || !context->makeCurrent(Shared().surface)) return false;
  const QSize size(std::max(1, Width()), std::max(1, Height()));
  if (!state_->framebuffer || state_->framebuffer->size() != size) {
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setInternalTextureFormat(0x8058);  // GL_RGBA8: 8 bits of destination alpha
    state_->framebuffer = std::make_unique<QOpenGLFramebufferObject>(size, format);
  }
  if (!state_->framebuffer->isValid() || !state_->framebuffer->bind()) {
    context->doneCurrent();
    return false;
  }
  context->functions()->glViewport(0, 0, size.width(), size.height());
  return true;
}

String TOpenGLControl::ContextFailure() { return Shared().failure; }

void TOpenGLControl::HoldDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.ends_with("_dri.so")) (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
        return 0;
      },
      nullptr);
}

void TOpenGLControl::DoneCurrent() {
  QOpenGLContext* context = Shared().context;
  if (!context || QOpenGLContext::currentContext() != context) return;
  if (state_->framebuffer) state_->framebuffer->release();
  context->doneCurrent();
  ReleaseIdleScenesLater();
}

bool TOpenGLControl::Render() {
  // A handler that repaints its own view while drawing must not start over.
  if (state_->rendering || !MakeCurrent()) return false;
  state_->rendering = true;
  struct Finish {
    TOpenGLControl* self;
    ~Finish() {
      self->state_->rendering = false;
      self->DoneCurrent();
    }
  } finish{this};
  if (OnPaint) OnPaint(this);
  ReadUpright(*state_->framebuffer, state_->picture);
  state_->stale = false;
  if (QWidget* w = WidgetOf(this)) w->update();
  return true;
}

void TOpenGLControl::ReadPixels(TBitmap* Dest) {
  if (!Dest) return;
  if (state_->stale || state_->picture.isNull()) Render();
  if (state_->picture.isNull()) {
    Dest->Assign(nullptr);
    return;
  }
  SetBitmapImage(*Dest, state_->picture.convertToFormat(QImage::Format_BGR888));
}

void TOpenGLControl::Invalidate() {
  state_->stale = true;
  TWinControl::Invalidate();
}

void TOpenGLControl::Repaint() {
  state_->stale = true;
  TWinControl::Repaint();
}

void TOpenGLControl::SizeChanged(int oldWidth, int oldHeight) {
  state_->stale = true;
  TWinControl::SizeChanged(oldWidth, oldHeight);
}

void TOpenGLControl::PaintWidget(TPaintTarget& target) {
  if (state_->stale && !state_->rendering) Render();
  if (state_->picture.isNull()) {
    target.painter.fillRect(0, 0, target.width, target.height, ColorToQColor(Color()));
    return;
  }
  target.painter.drawImage(0, 0, state_->picture);
}

struct TGLContextHold::State {
  QPointer<QOpenGLContext> context;
  QSurface* surface = nullptr;
  GLint drawFramebuffer = 0, readFramebuffer = 0;
  GLint matrixMode = GL_MODELVIEW;
  GLfloat modelview[16], projection[16], texture[16];
  bool attribPushed = false, clientAttribPushed = false;
};

namespace {

QOpenGLFunctions_2_1* LegacyCalls(QOpenGLContext* context) {
  return context->isOpenGLES() ? nullptr : QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context);
}

}  // namespace

TGLContextHold::TGLContextHold() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context || !context->surface()) return;
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.context = context;
  s.surface = context->surface();
  QOpenGLFunctions* f = context->functions();
  f->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
  f->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
  QOpenGLFunctions_2_1* legacy = LegacyCalls(context);
  if (!legacy) return;
  // The state rides on the context's own attribute stacks, which the views'
  // renders leave as they found them; a full stack is left alone.
  GLint depth = 0, most = 0;
  legacy->glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  legacy->glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &most);
  if (depth < most) {
    legacy->glPushAttrib(GL_ALL_ATTRIB_BITS);
    s.attribPushed = true;
  }
  legacy->glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
  legacy->glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &most);
  if (depth < most) {
    legacy->glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    s.clientAttribPushed = true;
  }
  legacy->glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
  legacy->glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
  legacy->glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
  legacy->glGetFloatv(GL_TEXTURE_MATRIX, s.texture);
}

TGLContextHold::~TGLContextHold() {
  if (!state_ || !state_->context) return;
  State& s = *state_;
  QOpenGLContext* context = s.context;
  if ((QOpenGLContext::currentContext() != context || context->surface() != s.surface) &&
      !context->makeCurrent(s.surface))
    return;
  QOpenGLFunctions* f = context->functions();
  // A view that went away meanwhile took its framebuffer with it.
  const auto bindable = [f](GLint name) { return name == 0 || f->glIsFramebuffer(static_cast<GLuint>(name)); };
  f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, bindable(s.drawFramebuffer) ? static_cast<GLuint>(s.drawFramebuffer) : 0);
  f->glBindFramebuffer(GL_READ_FRAMEBUFFER, bindable(s.readFramebuffer) ? static_cast<GLuint>(s.readFramebuffer) : 0);
  QOpenGLFunctions_2_1* legacy = LegacyCalls(context);
  if (!legacy) return;
  if (s.clientAttribPushed) legacy->glPopClientAttrib();
  if (s.attribPushed) legacy->glPopAttrib();
  const std::pair<GLenum, const GLfloat*> matrices[] = {
      {GL_MODELVIEW, s.modelview}, {GL_PROJECTION, s.projection}, {GL_TEXTURE, s.texture}};
  for (const auto& [mode, values] : matrices) {
    legacy->glMatrixMode(mode);
    legacy->glLoadMatrixf(values);
  }
  legacy->glMatrixMode(static_cast<GLenum>(s.matrixMode));
}
