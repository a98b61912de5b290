#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include "support/Harness.h"
#include "vcl/Vcl.h"

using namespace vcltest;

namespace {

// Clears to one colour, so the picture it renders is known.
class ClearView : public QOpenGLWidget {
 public:
  using QOpenGLWidget::QOpenGLWidget;

 protected:
  void paintGL() override {
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
};

}  // namespace

TEST(OpenGL, ViewsGetDepthStencilAndRenderInsideAForm) {
  TForm* f;
  Application->CreateForm(f);
  f->SetName("frmView");
  f->SetBorderStyle(bsNone);
  f->SetBounds(50, 50, 160, 120);
  auto* host = new TPanel(f);
  host->SetParent(f);
  host->SetAlign(alClient);
  auto* view = new ClearView(WidgetOf(host));
  view->setGeometry(0, 0, 160, 120);
  view->show();
  ASSERT_TRUE(ShowAndWait(f));
  ASSERT_TRUE(WaitUntil([&] { return view->isValid(); }));

  const QSurfaceFormat format = view->context()->format();
  EXPECT_GE(format.depthBufferSize(), 24);
  EXPECT_GE(format.stencilBufferSize(), 8);
  EXPECT_NE(format.profile(), QSurfaceFormat::CoreProfile);

  const QImage frame = view->grabFramebuffer();
  ASSERT_EQ(frame.size(), QSize(160, 120));
  const QColor c = frame.pixelColor(80, 60);
  EXPECT_LE(c.red(), 2);
  EXPECT_GE(c.green(), 253);
  EXPECT_LE(c.blue(), 2);
}
