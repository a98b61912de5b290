// A program for the random user to meet two kinds of loop in. Its one
// window is a work area whose first press starts
//   RYN_PROBE=drags  a drag of the toolkit's, and once that is let go a
//                    second one in the same gesture, then returns;
//   RYN_PROBE=stuck  a loop of the program's that nothing the user does ends;
//   RYN_PROBE=busy   work of 12 s that turns the event loop, moves a progress
//                    bar and ignores the user, as a long render does;
//   RYN_PROBE=covered  a modal box whose two panels of buttons share one
//                    place, as the stitcher's message box has them: the
//                    buttons of the one behind can be aimed at, never pressed.
//                    It stays open until the random user closes it.
// It prints what happened, so a test can tell a run that went on from one
// that sat in a loop.
#include <QCoreApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "vcl/Bars.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/internal/QtControls.h"

namespace {

// Every press of a control of the box is printed with the control's name.
class TfrmCoveredBox : public TForm {
 public:
  explicit TfrmCoveredBox(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmCoveredBox");
    SetBounds(120, 120, 300, 160);
    TPanel* behind = Buttons("PanelBehind", "ButtonCancel");
    Buttons("PanelFront", "ButtonNo");
    behind->SendToBack();
  }

 private:
  TPanel* Buttons(const char* panelName, const char* buttonName) {
    auto* panel = new TPanel(this);
    panel->SetName(panelName);
    panel->SetParent(this);
    panel->SetBounds(20, 60, 260, 80);
    Told(panel);
    auto* button = new TImage(this);
    button->SetName(buttonName);
    button->SetParent(panel);
    button->SetBounds(150, 20, 80, 40);
    Told(button);
    return panel;
  }
  static void Told(TControl* c) {
    c->OnMouseDown = [c](TObject*, TMouseButton, TShiftState, int, int) {
      std::printf("probe: pressed %s\n", c->Name().c_str());
      std::fflush(stdout);
    };
  }
};

class TfrmProbe : public TForm {
 public:
  explicit TfrmProbe(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmProbe");
    SetBounds(40, 40, 480, 360);
    Area = new TPanel(this);
    Area->SetName("Area");
    Area->SetParent(this);
    Area->SetAlign(alClient);
    Area->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Pressed(); };
    Progress = new TProgressBar(this);
    Progress->SetName("Progress");
    Progress->SetParent(this);
    Progress->SetAlign(alBottom);
  }

  TPanel* Area = nullptr;
  TProgressBar* Progress = nullptr;

 private:
  void Pressed() {
    if (met_) return;
    met_ = true;
    const char* probe = std::getenv("RYN_PROBE");
    if (probe && std::string(probe) == "covered") {
      (new TfrmCoveredBox(this))->ShowModal();
      return;
    }
    if (probe && std::string(probe) == "stuck") {
      std::puts("probe: stuck");
      std::fflush(stdout);
      QEventLoop endless;
      endless.exec();
      return;
    }
    if (probe && std::string(probe) == "busy") {
      std::puts("probe: busy");
      std::fflush(stdout);
      QElapsedTimer working;
      working.start();
      while (working.elapsed() < 12000) {
        Progress->SetPosition(static_cast<int>(working.elapsed() * 100 / 12000));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
      }
      std::puts("probe: busy ended");
      std::fflush(stdout);
      return;
    }
    for (int drag = 1; drag <= 2; ++drag) {
      auto* d = new QDrag(WidgetOf(Area));
      auto* data = new QMimeData;
      data->setText("dragged text");
      d->setMimeData(data);
      d->exec(Qt::CopyAction);
      std::printf("probe: drag %d ended\n", drag);
      std::fflush(stdout);
    }
  }

  bool met_ = false;
};

TfrmProbe* frmProbe = nullptr;

}  // namespace

int main(int argc, char** argv) {
  try {
    Application->Initialize(argc, argv);
    Application->CreateForm(frmProbe);
    Application->Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "probe: %s\n", e.what());
    return 1;
  }
  return 0;
}
