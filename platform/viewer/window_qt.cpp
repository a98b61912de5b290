// The viewer's window side on Qt: a child widget over the caller's control
// that draws the frames and runs the frame clock. Input is not read here; the
// control passes it on through the library's event functions, which is why
// the child lets the mouse through.
#include "viewer/viewer.h"

#include <QBasicTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>

namespace panoryn {
namespace {

class ViewerSurface final : public QWidget {
 public:
  ViewerSurface(QWidget* control, Viewer& viewer) : QWidget(control), viewer_(viewer) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
    show();
  }

  void inputChanged() {
    const int interval = 1000 / viewer_.frameRate();
    if (viewer_.camera().moving()) {
      if (!clock_.isActive() || interval != interval_) clock_.start(interval, this);
      interval_ = interval;
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent()) {
      if (event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
      } else if (event->type() == QEvent::FocusOut) {
        // Releases that happen elsewhere never reach us; stop turning.
        viewer_.releaseAll();
      }
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    int fw = 0;
    int fh = 0;
    const std::uint32_t* frame = viewer_.renderFrame(width(), height(), fw, fh);
    if (frame == nullptr) return;
    const QImage image(reinterpret_cast<const uchar*>(frame), fw, fh, fw * 4, QImage::Format_RGB32);
    QPainter painter(this);
    if (fw == width() && fh == height()) {
      painter.drawImage(0, 0, image);
    } else {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(rect(), image);
    }
  }

  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != clock_.timerId()) {
      QWidget::timerEvent(event);
      return;
    }
    if (viewer_.camera().tick()) update();
    if (!viewer_.camera().moving()) clock_.stop();
  }

 private:
  Viewer& viewer_;
  QBasicTimer clock_;
  int interval_ = 0;
};

class QtBinding final : public WindowBinding {
 public:
  QtBinding(QWidget* control, Viewer& viewer) : surface_(new ViewerSurface(control, viewer)) {}
  ~QtBinding() override { delete surface_.data(); }

  void inputChanged() override {
    if (surface_) surface_->inputChanged();
  }

 private:
  // The control may be destroyed first, taking its children with it.
  QPointer<ViewerSurface> surface_;
};

}  // namespace

std::unique_ptr<WindowBinding> bindToWindow(Viewer& viewer, void* window) {
  if (window == nullptr) return nullptr;
  return std::make_unique<QtBinding>(static_cast<QWidget*>(window), viewer);
}

}  // namespace panoryn
