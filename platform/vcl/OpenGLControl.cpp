#include "vcl/OpenGLControl.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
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
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "vcl/internal/ModalScope.h"
#include "vcl/internal/QtControls.h"
#include "vcl/internal/SceneRelease.h"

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
  GLuint releaseFramebuffer = 0;  // names of the context above
  GLuint releaseProgram = 0;
  int releaseHold = 0;  // what the last walk's first scene needed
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
  s.releaseProgram = 0;
  s.softwareRenderer = softwareRenderer;
  return context;
}

// The software renderer keeps the commands of a drawing in the scene that
// carried them until it hands that scene out again, and it hands out the
// first idle one. A heavy 3D picture fills several scenes in a row; the ones
// behind the first then hold its commands, 30 to 100 MiB, for the rest of
// the session. Once the views have been quiet a moment, clears queued back to
// back take the scenes in turn and let each drop what it held: the n-th
// clear gets the n-th scene only while every scene before it is still being
// drawn. Scenes are drawn in the order queued, so that holds exactly as long
// as the first one is being drawn. Left to chance (clears that each take
// longer to draw than to queue) the walk failed on a busy machine: the
// window's thread was put aside mid-walk, the first scenes finished
// meanwhile, and the ones behind were never reached. So the first scene
// carries one pixel whose shading keeps a single rasterizer thread busy
// while the clears are queued, a fence behind it tells whether it outlasted
// them, and when it did not the walk goes again with a pixel that takes
// twice as long.
constexpr int kScenesWalked = 16;
constexpr int kWalkSide = 64;  // one of the rasterizer's tiles: a clear is next to nothing to draw
// The pixel's shading, in rounds of kHoldStepsPerRound dependent steps: some
// 0.5 ms on the first try. The rasterizer ends any loop after 65535 rounds,
// some 70 ms: the last try, well past the time slices a loaded machine
// hands round.
constexpr int kHoldStepsPerRound = 256;
constexpr int kFirstHold = 512;
constexpr int kLongestHold = 65535;
// Longer than a pause between a drag's frames; short enough that the
// commands are gone before the allocator next hands its free pages back.
constexpr int kQuietBeforeRelease = 150;  // ms

std::function<void(int)>& ReleasePause() {
  static std::function<void(int)> pause;
  return pause;
}

// Shades its pixel in as many rounds as its uniform asks; 0 when the
// driver will not have it.
GLuint HoldProgram(QOpenGLFunctions& f) {
  std::string round;
  for (int i = 0; i < kHoldStepsPerRound; ++i) round += "v = fract(v * 1.618 + 0.1);";
  const std::string fragment = "#version 120\nuniform int rounds;\nvoid main() {\n  float v = 0.0;\n"
                               "  for (int i = 0; i < rounds; ++i) { " +
                               round + " }\n  gl_FragColor = vec4(v);\n}\n";
  const std::string vertex = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
  const auto compile = [&f](GLenum type, const std::string& source) {
    const GLuint shader = f.glCreateShader(type);
    const char* text = source.c_str();
    f.glShaderSource(shader, 1, &text, nullptr);
    f.glCompileShader(shader);
    GLint compiled = GL_FALSE;
    f.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    f.glDeleteShader(shader);
    return GLuint{0};
  };
  const GLuint v = compile(GL_VERTEX_SHADER, vertex), fr = compile(GL_FRAGMENT_SHADER, fragment);
  GLuint program = 0;
  if (v && fr) {
    program = f.glCreateProgram();
    f.glAttachShader(program, v);
    f.glAttachShader(program, fr);
    f.glLinkProgram(program);
    GLint linked = GL_FALSE;
    f.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      f.glDeleteProgram(program);
      program = 0;
    }
  }
  if (v) f.glDeleteShader(v);
  if (fr) f.glDeleteShader(fr);
  return program;
}

// One walk over the scenes, the first held for `rounds`; true when every
// clear was queued while the first scene was still being drawn, so that
// each got a scene of its own.
bool WalkScenes(QOpenGLContext& context, QOpenGLFunctions_2_1& legacy, GLuint program, int rounds) {
  QOpenGLFunctions* f = context.functions();
  QOpenGLExtraFunctions* x = context.extraFunctions();
  // Every scene idle, so that the first clear gets the first scene.
  f->glFinish();
  f->glClear(GL_COLOR_BUFFER_BIT);
  legacy.glUseProgram(program);
  legacy.glUniform1i(legacy.glGetUniformLocation(program, "rounds"), rounds);
  // A triangle over the first pixel's centre and no other.
  constexpr GLfloat kPixel = 2.0f / kWalkSide;
  legacy.glBegin(GL_TRIANGLES);
  legacy.glVertex2f(-1.0f, -1.0f);
  legacy.glVertex2f(-1.0f + 1.5f * kPixel, -1.0f);
  legacy.glVertex2f(-1.0f, -1.0f + 1.5f * kPixel);
  legacy.glEnd();
  legacy.glUseProgram(0);
  GLsync first = x->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!first) return true;
  if (ReleasePause()) ReleasePause()(1);
  for (int i = 1; i < kScenesWalked; ++i) {
    f->glClear(GL_COLOR_BUFFER_BIT);
    f->glFlush();
    if (ReleasePause()) ReleasePause()(i + 1);
  }
  GLint status = GL_SIGNALED;
  x->glGetSynciv(first, GL_SYNC_STATUS, 1, nullptr, &status);
  x->glDeleteSync(first);
  return status != GL_SIGNALED;
}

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
  QOpenGLFunctions_2_1* legacy =
      s.context->isOpenGLES() ? nullptr : QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(s.context);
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
    s.releaseProgram = HoldProgram(*f);
  }
  f->glBindFramebuffer(GL_FRAMEBUFFER, s.releaseFramebuffer);
  GLint depth = 0, most = 0;
  if (legacy) {
    legacy->glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    legacy->glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &most);
  }
  if (legacy && s.releaseProgram && depth < most &&
      f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    // The views' state goes back as they left it: all of it rides on the
    // attribute stack but the program in use.
    GLint program = 0;
    f->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    legacy->glPushAttrib(GL_ALL_ATTRIB_BITS);
    f->glViewport(0, 0, kWalkSide, kWalkSide);
    for (GLenum capability : {GL_SCISSOR_TEST, GL_CULL_FACE, GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST,
                              GL_ALPHA_TEST, GL_POLYGON_STIPPLE, GL_COLOR_LOGIC_OP, GL_MULTISAMPLE})
      f->glDisable(capability);
    legacy->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A machine that stays busy needs the longer hold again next time.
    int rounds = std::max(kFirstHold, s.releaseHold / 2);
    while (!WalkScenes(*s.context, *legacy, s.releaseProgram, rounds) && rounds < kLongestHold)
      rounds = std::min(kLongestHold, rounds * 2);
    s.releaseHold = rounds;
    legacy->glPopAttrib();
    legacy->glUseProgram(static_cast<GLuint>(program));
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

void vcl::internal::SetSceneReleasePause(std::function<void(int)> pause) { ReleasePause() = std::move(pause); }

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
