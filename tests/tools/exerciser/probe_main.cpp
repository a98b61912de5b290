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
//   RYN_PROBE=restarts  no press: at its start a window of work under way
//                    opens, as the stitcher's progress window does, and when
//                    the work ends a question asks; No starts the work again,
//                    in the same window, until the work is stopped (its
//                    Cancel or its frame) or the question answered Yes.
//   RYN_PROBE=replay  every click on the work area opens the window of work,
//                    whose work takes RYN_PROBE_WORK_MS; beside the area lie
//                    an edit, a check box and a panel that take the keyboard.
//                    With RYN_PROBE_FOCUS_MS the panel takes the keyboard
//                    every so many milliseconds, as a window manager
//                    activating a window moves it in its own time. When the
//                    work is over the window asks to grow or shrink and gets
//                    a little less, and its controls move; with
//                    RYN_PROBE_LAYOUT_MS it gets it that long after, as a
//                    window manager answers in its own time.
//   RYN_PROBE=edge   the work area scrolls on a timer of its own, as the
//                    editor's plan does, while the pointer lies near its
//                    edge, whatever holds it there: every 100 ms a knob in
//                    the area moves by a pixel. A press there takes
//                    RYN_PROBE_PRESS_MS, as a redraw on a busy machine does.
//                    With RYN_PROBE_PAGING the knob also moves while a
//                    button holds the area anywhere, as a scroll bar pages.
//                    Beside the area lie the replay's controls that take
//                    the keyboard.
// It prints what happened, so a test can tell a run that went on from one
// that sat in a loop, and in the replay which control each key reached.
#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "controls/SkinnedFormRyn.h"
#include "vcl/Bars.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Place.h"
#include "vcl/StdCtrls.h"
#include "vcl/internal/QtControls.h"

namespace {

bool ProbeIs(const char* name) {
  const char* probe = std::getenv("RYN_PROBE");
  return probe && std::string(probe) == name;
}

int ProbeMs(const char* variable, int otherwise) {
  const char* v = std::getenv(variable);
  return v ? std::atoi(v) : otherwise;
}

void Say(const std::string& what) {
  std::printf("probe: %s\n", what.c_str());
  std::fflush(stdout);
}

// Work under way in a modal window of its own, named as the stitcher's: it
// ends by itself after RYN_PROBE_WORK_MS, told through the event loop as a
// worker thread's end is; its Cancel button and its frame's close stop it.
class TfrmWork : public TSkinnedFormRyn {
 public:
  explicit TfrmWork(TComponent* AOwner)
      : TSkinnedFormRyn(AOwner, "frmStitchingProgress", "  Probe", Bounds(160, 120, 380, 240), 0) {
    Progress = Make<TProgressBar>(this, Client(), "ProgressBar", 24, 40, 300, 24);
    ButtonCancel = Make<TImage>(this, Client(), "ButtonCancel", 150, 100, 60, 40);
    ButtonCancel->OnClick = [this](TObject*) { Stop("its Cancel"); };
    OnCloseQuery = [this](TObject*, bool&) { Stop("its frame"); };
    OnShow = [this](TObject*) { work_.start(ProbeMs("RYN_PROBE_WORK_MS", 50)); };
    work_.setSingleShot(true);
    QObject::connect(&work_, &QTimer::timeout, [this] { SetModalResult(mrOk); });
  }

  TProgressBar* Progress = nullptr;
  TImage* ButtonCancel = nullptr;

 private:
  void Stop(const char* how) {
    if (!work_.isActive()) return;
    work_.stop();
    Say(std::string("work stopped through ") + how);
    SetModalResult(mrCancel);
  }
  QTimer work_;
};

// A question with Yes and No, as the stitcher's message box asks it.
class TfrmQuestion : public TForm {
 public:
  explicit TfrmQuestion(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmQuestion");
    SetBounds(200, 200, 300, 140);
    Answer("ButtonYes", 40, mrYes);
    Answer("ButtonNo", 180, mrNo);
  }

 private:
  void Answer(const char* name, int left, TModalResult result) {
    auto* button = Make<TImage>(this, this, name, left, 60, 80, 40);
    button->OnClick = [this, result](TObject*) { SetModalResult(result); };
  }
};

// The control that each key reaches first, before the toolkit hands it on
// to the parents that did not take it.
class KeyTeller : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyRelease) told_ = false;
    if (e->type() != QEvent::KeyPress || told_) return false;
    if (TControl* c = o->isWidgetType() ? ControlOfWidget(static_cast<QWidget*>(o)) : nullptr) {
      told_ = true;
      Say("key to " + c->Name());
    }
    return false;
  }

 private:
  bool told_ = false;
};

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
    if (ProbeIs("replay") || ProbeIs("edge")) BuildKeyboardPlaces();
    Area = new TPanel(this);
    Area->SetName("Area");
    Area->SetParent(this);
    Area->SetAlign(alClient);
    Area->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Pressed(); };
    Progress = new TProgressBar(this);
    Progress->SetName("Progress");
    Progress->SetParent(this);
    Progress->SetAlign(alBottom);
    if (ProbeIs("replay")) Area->OnClick = [this](TObject*) {
      Work()->ShowModal();
      // The size asked for, and the one the window manager gives.
      const int asked = Width() < 520 ? 560 : 480;
      const int given = asked - 24;
      SetWidth(asked);
      if (const int late = ProbeMs("RYN_PROBE_LAYOUT_MS", 0); late > 0)
        QTimer::singleShot(late, WidgetOf(this), [this, given] { SetWidth(given); });
      else
        SetWidth(given);
    };
    if (ProbeIs("edge")) {
      BuildEdgeScroll();
      Area->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { held_ = false; };
    }
    if (ProbeIs("restarts")) {
      // Named as a start timer is, so that the random user's first turn
      // waits for it.
      auto* start = new TTimer(this);
      start->SetName("StartTimer");
      start->SetInterval(100);
      start->OnTimer = [this, start](TObject*) {
        start->SetEnabled(false);
        WorkUntilStopped();
      };
    }
  }

  TPanel* Area = nullptr;
  TProgressBar* Progress = nullptr;
  TPanel* Knob = nullptr;

 private:
  TfrmWork* Work() {
    if (!work_) work_ = new TfrmWork(this);
    return work_;
  }

  void WorkUntilStopped() {
    auto* question = new TfrmQuestion(this);
    for (;;) {
      if (Work()->ShowModal() != mrOk) return;
      if (question->ShowModal() == mrYes) {
        Say("answered Yes");
        return;
      }
      Say("work again");
    }
  }

  void BuildKeyboardPlaces() {
    auto* side = new TPanel(this);
    side->SetName("Side");
    side->SetParent(this);
    side->SetAlign(alRight);
    side->SetWidth(120);
    Make<TEdit>(this, side, "EditA", 10, 20, 100, 24);
    Make<TCheckBox>(this, side, "CheckA", 10, 60, 100, 24);
    auto* other = Make<TPanel>(this, side, "PanelOther", 10, 100, 100, 40);
    other->SetTabStop(true);
    qApp->installEventFilter(&keyTeller_);
    if (const int every = ProbeMs("RYN_PROBE_FOCUS_MS", 0); every > 0) {
      auto* mover = new QTimer(WidgetOf(this));
      QObject::connect(mover, &QTimer::timeout, [other] {
        if (other->CanFocus()) other->SetFocus();
      });
      mover->start(every);
    }
  }

  // The knob lies where the edge scrolling has moved it; the log names the
  // points of its clicks in the window, and so tells where it was.
  void BuildEdgeScroll() {
    Knob = Make<TPanel>(this, Area, "Knob", 150, 120, 40, 40);
    auto* scroll = new TTimer(this);
    scroll->SetInterval(100);
    scroll->OnTimer = [this](TObject*) {
      const TPoint at = Area->ScreenToClient(Mouse->CursorPos());
      const int band = 50;
      const bool inside = at.X >= 0 && at.Y >= 0 && at.X < Area->Width() && at.Y < Area->Height();
      const bool nearEdge = inside && (at.X < band || at.Y < band || at.X >= Area->Width() - band ||
                                       at.Y >= Area->Height() - band);
      const bool paging = held_ && ProbeMs("RYN_PROBE_PAGING", 0) != 0;
      if (nearEdge || paging) Knob->SetLeft(100 + (Knob->Left() - 99) % 150);
    };
    scroll->SetEnabled(true);
  }

  void Pressed() {
    if (ProbeIs("edge")) {
      held_ = true;
      QThread::msleep(static_cast<unsigned long>(ProbeMs("RYN_PROBE_PRESS_MS", 0)));
      return;
    }
    if (ProbeIs("replay") || ProbeIs("restarts")) return;
    if (met_) return;
    met_ = true;
    if (ProbeIs("covered")) {
      (new TfrmCoveredBox(this))->ShowModal();
      return;
    }
    if (ProbeIs("stuck")) {
      std::puts("probe: stuck");
      std::fflush(stdout);
      QEventLoop endless;
      endless.exec();
      return;
    }
    if (ProbeIs("busy")) {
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
  bool held_ = false;
  TfrmWork* work_ = nullptr;
  KeyTeller keyTeller_;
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
