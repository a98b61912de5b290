// The OpenGL view as window code uses it: plain GL calls in OnPaint, no
// toolkit. Runs on an X display (Xvfb), where the shared context can be made.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Harness.h"
#include "support/heap_meter.h"
#include "vcl/Vcl.h"
#include "vcl/internal/SceneRelease.h"

using namespace vcltest;

namespace {

constexpr TColor kGreen = RGB(0, 255, 0);
constexpr TColor kRed = RGB(255, 0, 0);

// Within one step of rounding per channel.
bool Near(TColor a, TColor b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 2 && std::abs(GetGValue(a) - GetGValue(b)) <= 2 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 2;
}

// Green all over with a red rectangle left of the middle and above it, drawn
// fixed-function: x from -0.5 to 0, y from 0 to 0.5.
void DrawScene(TObject*) {
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1.0f, 0.0f, 0.0f);
  glBegin(GL_QUADS);
  glVertex2f(-0.5f, 0.0f);
  glVertex2f(0.0f, 0.0f);
  glVertex2f(0.0f, 0.5f);
  glVertex2f(-0.5f, 0.5f);
  glEnd();
}

struct GLForm {
  TForm* form;
  TOpenGLControl* view;
  int paints = 0;
};

GLForm ShowView(int width, int height, TNotifyEvent paint) {
  GLForm g;
  Application->CreateForm(g.form);
  g.form->SetName("frmView");
  g.form->SetBorderStyle(bsNone);
  g.form->SetBounds(50, 50, width, height);
  g.view = Place(new TOpenGLControl(g.form), g.form, alClient);
  g.view->SetName("View");
  g.view->OnPaint = std::move(paint);
  EXPECT_TRUE(ShowAndWait(g.form));
  return g;
}

// A machine busy with other work: a spinning thread for every processor the
// process may run on, so that the window's thread and the software
// renderer's threads wait their turns.
class BusyProcessors {
 public:
  BusyProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    for (int i = 0; i < processors; ++i)
      spinners_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyProcessors() {
    stop_ = true;
    for (std::thread& t : spinners_) t.join();
  }
  BusyProcessors(const BusyProcessors&) = delete;
  BusyProcessors& operator=(const BusyProcessors&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> spinners_;
};

}  // namespace

TEST(OpenGLControl, RendersItsPaintEventIntoWhatItShows) {
  int paints = 0;
  GLint depth = 0, stencil = 0, alpha = 0;
  GLForm g = ShowView(160, 120, [&](TObject* sender) {
    ++paints;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    DrawScene(sender);
  });
  ASSERT_TRUE(WaitUntil([&] { return paints > 0; })) << "no OpenGL context";
  EXPECT_GE(depth, 24);
  EXPECT_GE(stencil, 8);
  EXPECT_GE(alpha, 8);

  TBitmap read;
  g.view->ReadPixels(&read);
  ASSERT_EQ(read.Width(), 160);
  ASSERT_EQ(read.Height(), 120);
  // The rectangle covers columns 40-79 and rows 30-59: row 0 is the top.
  EXPECT_TRUE(Near(read.Canvas()->Pixels(5, 5), kGreen));
  EXPECT_TRUE(Near(read.Canvas()->Pixels(60, 45), kRed));
  EXPECT_TRUE(Near(read.Canvas()->Pixels(41, 31), kRed));
  EXPECT_TRUE(Near(read.Canvas()->Pixels(60, 75), kGreen));
  EXPECT_TRUE(Near(read.Canvas()->Pixels(100, 45), kGreen));

  // The form shows the same picture.
  const auto shown = GrabBitmap(g.form);
  for (TPoint p : {TPoint(5, 5), TPoint(60, 45), TPoint(60, 75)})
    EXPECT_EQ(shown->Canvas()->Pixels(p.X, p.Y), read.Canvas()->Pixels(p.X, p.Y)) << p.X << "," << p.Y;
  Screenshot(g.form, "view");
}

TEST(OpenGLControl, KeepsItsPictureThroughRepaintsAndRendersAgainWhenAsked) {
  int paints = 0;
  float red = 1.0f;
  GLForm g = ShowView(100, 80, [&](TObject*) {
    ++paints;
    glClearColor(red, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  });
  ASSERT_TRUE(WaitUntil([&] { return paints > 0; })) << "no OpenGL context";
  const int first = paints;
  g.form->Repaint();
  Pump(50);
  EXPECT_EQ(paints, first);  // the form's repaint shows the finished picture

  red = 0.0f;
  g.view->Invalidate();
  ASSERT_TRUE(WaitUntil([&] { return paints > first; }));
  EXPECT_EQ(GrabBitmap(g.view)->Canvas()->Pixels(50, 40), clBlack);

  // A new size renders a picture of the new size.
  g.form->SetBounds(50, 50, 120, 90);
  TBitmap read;
  g.view->ReadPixels(&read);
  EXPECT_EQ(read.Width(), 120);
  EXPECT_EQ(read.Height(), 90);
}

// The destination alpha the 3D view's passes leave behind is not
// transparency: the view shows each pixel opaque, its colour unpremultiplied
// by that alpha, the framebuffer's bottom row at the bottom. Seven rows: the
// middle one turns on itself.
TEST(OpenGLControl, ShowsPixelsWithAlphaOpaqueUnpremultipliedAndUpright) {
  constexpr int kWidth = 64, kHeight = 7;
  const auto alphaAt = [](int x) { return x == 0 ? 0 : std::min(255, x * 4 + 3); };
  int paints = 0;
  GLForm g = ShowView(kWidth, kHeight, [&](TObject*) {
    ++paints;
    // Premultiplied: red half the alpha, green all of it, blue on the
    // framebuffer's bottom row only.
    std::vector<GLubyte> pixels;
    for (int row = 0; row < kHeight; ++row)
      for (int x = 0; x < kWidth; ++x) {
        const int a = alphaAt(x);
        for (int c : {a / 2, a, row == 0 ? a : 0, a}) pixels.push_back(static_cast<GLubyte>(c));
      }
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2f(-1.0f, -1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  });
  ASSERT_TRUE(WaitUntil([&] { return paints > 0; })) << "no OpenGL context";
  TBitmap read;
  g.view->ReadPixels(&read);
  ASSERT_EQ(read.Width(), kWidth);
  ASSERT_EQ(read.Height(), kHeight);
  const auto unpremultiplied = [](int c, int a) { return a == 0 ? 0 : (c * 255 + a / 2) / a; };
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int a = alphaAt(x);
      const TColor p = read.Canvas()->Pixels(x, y);
      const bool bottom = y == kHeight - 1;
      EXPECT_LE(std::abs(GetRValue(p) - unpremultiplied(a / 2, a)), 1) << x << "," << y;
      EXPECT_LE(std::abs(GetGValue(p) - unpremultiplied(a, a)), 1) << x << "," << y;
      EXPECT_LE(std::abs(GetBValue(p) - (bottom ? unpremultiplied(a, a) : 0)), 1) << x << "," << y;
    }
  Screenshot(g.form, "alpha");
}

TEST(OpenGLControl, AllViewsShareOneContext) {
  GLForm g = ShowView(64, 64, {});
  auto* second = Place(new TOpenGLControl(g.form), g.form, 0, 0, 32, 32);
  second->BringToFront();

  // A texture made for the first view...
  GLuint texture = 0;
  ASSERT_TRUE(g.view->MakeCurrent()) << "no OpenGL context";
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const unsigned char blue[4] = {0, 0, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  g.view->DoneCurrent();

  // ...covers the second one.
  second->OnPaint = [&](TObject*) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
  };
  ASSERT_TRUE(second->Render());
  TBitmap read;
  second->ReadPixels(&read);
  EXPECT_TRUE(Near(read.Canvas()->Pixels(16, 16), RGB(0, 0, 255)));
  Screenshot(g.form, "shared-texture");
}

// A picture of very many small triangles fills the software renderer's
// command scenes several times over; once the views are quiet the driver
// holds next to none of those commands, where it used to keep them for the
// rest of the session. That must hold on a busy machine too, where the
// window's thread is put aside in the middle of the hand-back and the
// renderer catches up with it meanwhile; and the view's picture and the GL
// state it left behind are as they were.
TEST(OpenGLControl, AHeavyPicturesDrawingCommandsGoOnceTheViewsAreQuiet) {
  constexpr int kSide = 256, kAcross = 128, kLayers = 32;
  // Triangles of two pixels a side on a grid, layer over layer.
  std::vector<GLfloat> triangles;
  for (int layer = 0; layer < kLayers; ++layer)
    for (int row = 0; row < kAcross; ++row)
      for (int column = 0; column < kAcross; ++column) {
        const GLfloat x = -1.0f + 2.0f * static_cast<GLfloat>(column) / kAcross;
        const GLfloat y = -1.0f + 2.0f * static_cast<GLfloat>(row) / kAcross;
        const GLfloat d = 2.0f / kAcross;
        for (GLfloat v : {x, y, x + d, y, x, y + d}) triangles.push_back(v);
      }
  const auto count = static_cast<GLsizei>(triangles.size() / 2);
  bool heavy = false;
  int paints = 0;
  GLForm g = ShowView(kSide, kSide, [&](TObject*) {
    ++paints;
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!heavy) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 0.5f, 0.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, triangles.data());
    glDrawArrays(GL_TRIANGLES, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
    // State a view leaves for its next picture, which the hand-back must
    // not touch.
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 30, 40);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  });
  ASSERT_TRUE(WaitUntil([&] { return paints > 0; })) << "no OpenGL context";
  ASSERT_TRUE(g.view->MakeCurrent());
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string renderer = name ? name : "unknown";
  g.view->DoneCurrent();
  if (renderer.find("llvmpipe") == std::string::npos)
    GTEST_SKIP() << "the renderer is " << renderer << ", not the software one";

  const auto putAside = [](std::chrono::milliseconds pause) {
    return [pause](int) { std::this_thread::sleep_for(pause); };
  };
  const struct {
    const char* machine;
    std::function<void(int queued)> pause;
    bool busy;
  } machines[] = {
      {"quiet", {}, false},
      // Long enough each time for the renderer to finish what was queued.
      {"the window's thread put aside after each piece", putAside(std::chrono::milliseconds(2)), false},
      {"the window's thread put aside once, long",
       [](int queued) {
         if (queued == 2) std::this_thread::sleep_for(std::chrono::milliseconds(40));
       },
       false},
      {"every processor busy", {}, true},
  };
  for (const auto& machine : machines) {
    SCOPED_TRACE(machine.machine);
    heavy = false;
    ASSERT_TRUE(g.view->Render());
    Pump(500);
    const std::int64_t before = rtest::HeapInUse();
    heavy = true;
    ASSERT_TRUE(g.view->Render());
    const std::int64_t held = rtest::HeapInUse() - before;
    ASSERT_GT(held, std::int64_t{40} << 20) << "the drawing left too little to tell";
    vcl::internal::SetSceneReleasePause(machine.pause);
    std::optional<BusyProcessors> busy;
    if (machine.busy) busy.emplace();
    const auto stillHeld = [&] { return rtest::HeapInUse() - before; };
    EXPECT_TRUE(WaitUntil([&] { return stillHeld() < held / 5; }, 5000))
        << stillHeld() / 1048576 << " MiB of " << held / 1048576 << " still held";
    busy.reset();
    vcl::internal::SetSceneReleasePause({});

    TBitmap read;
    g.view->ReadPixels(&read);
    EXPECT_TRUE(Near(read.Canvas()->Pixels(kSide / 2, kSide / 2 - 1), RGB(255, 128, 0)));
    ASSERT_TRUE(g.view->MakeCurrent());
    GLint scissor[4] = {}, polygonMode[2] = {};
    GLboolean mask[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{1, 2, 30, 40}));
    EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE}));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(polygonMode[0], GL_LINE);
    g.view->DoneCurrent();
  }
  Screenshot(g.form, "heavy");
}

// A modal window, a dialog or a message box shown in the middle of GL work
// (a missing texture's notice during an upload), and a wait for a window
// that shows already, lets every view render while it lasts, and each gives
// the shared context up when done: the work goes on afterwards with the
// context, framebuffer, viewport, state and matrices it had.
TEST(OpenGLControl, ModalWindowsGiveTheContextBackAsItWas) {
  GLForm g = ShowView(64, 48, {});
  auto* other = Place(new TOpenGLControl(g.form), g.form, 0, 0, 32, 32);
  other->OnPaint = [](TObject*) {
    glViewport(0, 0, 8, 8);
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
  };
  TForm* notice = nullptr;
  Application->CreateForm(notice);
  notice->SetName("frmNotice");
  notice->SetBounds(100, 100, 200, 100);
  // GL work that opens a window in its middle, and finds everything as it
  // left it once the window has closed.
  const auto glWork = [&](const std::function<void()>& open) {
    ASSERT_TRUE(g.view->MakeCurrent()) << "no OpenGL context";
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glViewport(3, 4, 20, 30);
    glEnable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 48, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 6, 0);
    GLfloat projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

    open();

    ASSERT_NE(glGetString(GL_VERSION), nullptr) << "no context current after the window closed";
    GLint after = -1, viewport[4] = {}, mode = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &after);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(after, framebuffer);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{3, 4, 20, 30}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat p[16], m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(std::vector<GLfloat>(p, p + 16), std::vector<GLfloat>(projection, projection + 16));
    EXPECT_EQ(std::vector<GLfloat>(m, m + 16), std::vector<GLfloat>(modelview, modelview + 16));
    glDisable(GL_BLEND);
    g.view->DoneCurrent();
  };
  // The work runs while the notice shows and asks for it again (a second
  // missing texture): it waits for the user's answer to the showing one,
  // and the views render meanwhile.
  const auto whileTheNoticeShows = [&](std::function<void()> ask) {
    bool asking = false;
    ExpectModal("frmNotice", [&](TForm* f) {
      Later([&] {
        asking = true;
        glWork(ask);
      });
      LaterWhen([&] { return asking; },
                [&, f] {
                  other->Render();
                  f->SetModalResult(mrOk);
                });
    });
    ExpectModal("frmNotice", mrOk);
    notice->ShowModal();
  };
  const struct {
    const char* how;
    std::function<void()> run;
  } ways[] = {
      {"modal window",
       [&] {
         ExpectModal("frmNotice", [&](TForm* f) {
           other->Render();
           f->SetModalResult(mrOk);
         });
         glWork([&] { notice->ShowModal(); });
       }},
      {"file dialog",
       [&] {
         ExpectOpenDialog("", [&](TOpenDialog&) { other->Render(); });
         TOpenDialog dialog(nullptr);
         glWork([&] { dialog.Execute(); });
       }},
      {"message box",
       [&] {
         ExpectMessageBox(IDOK, [&](const String&, const String&, int) { other->Render(); });
         glWork([&] { Application->MessageBox("Missing", "File not found", MB_OK); });
       }},
      {"modal window asked for while it shows", [&] { whileTheNoticeShows([&] { notice->ShowModal(); }); }},
      // A notice that fills itself in waits for its turn first.
      {"wait for the turn, then the modal window",
       [&] {
         whileTheNoticeShows([&] {
           if (notice->AwaitModalTurn()) notice->ShowModal();
         });
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    way.run();
    EXPECT_EQ(PendingScripts(), 0);
  }
}
