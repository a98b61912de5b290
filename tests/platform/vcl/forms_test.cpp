#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <atomic>
#include <new>
#include <thread>

#include "shown_form.h"
#include "support/Harness.h"
#include "vcl/Vcl.h"
#include "watchdog.h"

using namespace vcltest;

namespace {

using Strings = std::vector<String>;

// A dialog with OK and Cancel buttons and a log of its closing events.
class TestDialog : public TForm {
 public:
  explicit TestDialog(TComponent* owner, const String& name = "dlgTest") : TForm(owner) {
    SetName(name);
    SetBorderStyle(bsNone);
    SetBounds(200, 200, 200, 100);
    ButtonOk = MakeButton("ButtonOk", 10, [this] { SetModalResult(mrOk); });
    ButtonClose = MakeButton("ButtonClose", 100, [this] { Close(); });
    OnCloseQuery = [this](TObject*, bool& canClose) {
      log.push_back("closequery");
      canClose = allowClose;
    };
    OnClose = [this](TObject*, TCloseAction& action) {
      log.push_back("close");
      action = closeAction;
    };
    OnShow = [this](TObject*) { log.push_back(Visible() ? "show(visible)" : "show"); };
    OnHide = [this](TObject*) { log.push_back(Visible() ? "hide(visible)" : "hide"); };
  }

  TPanel* ButtonOk;
  TPanel* ButtonClose;
  Strings log;
  bool allowClose = true;
  TCloseAction closeAction = caHide;

 private:
  TPanel* MakeButton(const String& name, int left, std::function<void()> action) {
    auto* p = new TPanel(this);
    p->SetName(name);
    p->SetBounds(left, 10, 80, 30);
    p->SetParent(this);
    p->OnClick = [action](TObject*) { action(); };
    return p;
  }
};

}  // namespace

TEST(Modal, ModalResultSetByAButtonEndsShowModal) {
  auto* dlg = new TestDialog(Application);
  ExpectModal("dlgTest", [](TForm* f) {
    EXPECT_TRUE(f->Visible());
    EXPECT_TRUE(f->Modal());
    Click(Find<TControl>(f, "ButtonOk"));
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_FALSE(dlg->Visible());
  EXPECT_EQ(dlg->log, (Strings{"show", "closequery", "close", "hide"}));
}

TEST(Modal, CloseOnAModalFormGivesCancelAfterCloseQueryAndOnClose) {
  auto* dlg = new TestDialog(Application);
  ExpectModal("dlgTest", [](TForm* f) { Click(Find<TControl>(f, "ButtonClose")); });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_EQ(dlg->log, (Strings{"show", "closequery", "close", "hide"}));
}

TEST(Modal, CloseQueryRefusingKeepsTheFormOpen) {
  auto* dlg = new TestDialog(Application);
  dlg->allowClose = false;
  ExpectModal("dlgTest", [dlg](TForm* f) {
    Click(Find<TControl>(f, "ButtonClose"));
    Later([dlg, f] {
      EXPECT_TRUE(f->Visible());
      EXPECT_EQ(f->ModalResult(), mrNone);
      dlg->allowClose = true;
      Click(Find<TControl>(f, "ButtonOk"));
    });
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(dlg->log, (Strings{"show", "closequery", "closequery", "close", "hide"}));
}

TEST(Modal, OnCloseWithCaNoneKeepsTheFormOpen) {
  auto* dlg = new TestDialog(Application);
  dlg->closeAction = caNone;
  ExpectModal("dlgTest", [dlg](TForm* f) {
    f->SetModalResult(mrOk);
    Later([dlg, f] {
      EXPECT_TRUE(f->Visible());
      dlg->closeAction = caHide;
      f->SetModalResult(mrYes);
    });
  });
  EXPECT_EQ(dlg->ShowModal(), mrYes);
}

TEST(Modal, HideEndsTheModalLoopWithoutCloseQuery) {
  auto* dlg = new TestDialog(Application);
  dlg->allowClose = false;
  ExpectModal("dlgTest", [](TForm* f) { f->Hide(); });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_EQ(dlg->log, (Strings{"show", "hide"}));
}

TEST(Modal, ShowModalRefusesAVisibleForm) {
  auto* dlg = new TestDialog(Application);
  dlg->Show();
  EXPECT_THROW(dlg->ShowModal(), EInvalidOperation);
}

TEST(Modal, NestedModalWindowsAnswerInOrder) {
  auto* outer = new TestDialog(Application, "dlgOuter");
  auto* inner = new TestDialog(Application, "dlgInner");
  TModalResult innerResult = mrNone;
  ExpectModal("dlgOuter", [&](TForm* f) {
    innerResult = inner->ShowModal();
    f->SetModalResult(innerResult == mrYes ? mrOk : mrAbort);
  });
  ExpectModal("dlgInner", mrYes);
  EXPECT_EQ(outer->ShowModal(), mrOk);
  EXPECT_EQ(innerResult, mrYes);
}

namespace {

// A message window with one instance: the text it is asked to say shows
// with it.
class MessageWindow : public TestDialog {
 public:
  explicit MessageWindow(TComponent* owner) : TestDialog(owner, "dlgMessage") {
    Text = new TLabel(this);
    Text->SetParent(this);
    Text->SetBounds(10, 50, 180, 20);
    const TNotifyEvent logged = OnShow;
    OnShow = [this, logged](TObject* sender) {
      Text->SetCaption(pending_);
      logged(sender);
    };
  }
  TModalResult Say(const String& text) {
    pending_ = text;
    return ShowModal();
  }
  TLabel* Text;

 private:
  String pending_;
};

}  // namespace

// The first message takes the focus from a field whose own complaint asks
// for the same window: it shows after the first, each caller getting its own
// answer, and the first keeps its text meanwhile, a refused close included.
TEST(Modal, AMessageAskedForWhileItShowsFollowsItWithItsOwnTextAndAnswer) {
  TForm* work = ShownForm(400, 300, "frmWork");
  auto* field = Place<TEdit>(work, "EditField", Bounds(10, 10, 120, 22));
  field->SetFocus();
  ASSERT_TRUE(WaitUntil([&] { return field->Focused(); }));
  auto* box = new MessageWindow(Application);
  box->allowClose = false;
  int asked = 0;
  TModalResult second = mrNone;
  field->OnExit = [&](TObject*) {
    if (asked++ == 0) second = box->Say("second");
  };
  ExpectModal("dlgMessage", [&](TForm* f) {
    LaterWhen([&] { return asked > 0; },
             [&, f] {
               EXPECT_TRUE(f->Visible());
               EXPECT_EQ(box->Text->Caption(), "first");
               f->SetModalResult(mrNo);
               Later(
                   [&, f] {
                     EXPECT_TRUE(f->Visible());
                     EXPECT_EQ(box->Text->Caption(), "first");
                     box->allowClose = true;
                     f->SetModalResult(mrNo);
                   },
                   10);
             });
  });
  ExpectModal("dlgMessage", [&](TForm* f) {
    EXPECT_EQ(box->Text->Caption(), "second");
    f->SetModalResult(mrYes);
  });
  EXPECT_EQ(box->Say("first"), mrNo);
  EXPECT_EQ(second, mrYes);
  EXPECT_EQ(box->log,
            (Strings{"show", "closequery", "closequery", "close", "hide", "show", "closequery", "close", "hide"}));
  EXPECT_FALSE(box->Visible());
  EXPECT_FALSE(box->Modal());
  EXPECT_TRUE(work->Visible());
}

// A timer opens a window over the message, and a handler of that window asks
// for the message again: the window over it is answered and closed first,
// then the message, then the message asked for.
TEST(Modal, AWindowOpenedOverTheShowingMessageClosesBeforeItAsBefore) {
  auto* box = new MessageWindow(Application);
  auto* over = new TestDialog(Application, "dlgOver");
  TModalResult overResult = mrNone, second = mrNone;
  bool asking = false;
  ExpectModal("dlgMessage", [&](TForm*) { Later([&] { overResult = over->ShowModal(); }); });
  ExpectModal("dlgOver", [&](TForm* f) {
    Later([&] {
      asking = true;
      second = box->Say("second");
    });
    LaterWhen([&] { return asking; },
              [&, f] {
                f->SetModalResult(mrOk);
                LaterWhen([f] { return !f->Visible(); },
                          [&] {
                            EXPECT_EQ(box->Text->Caption(), "first");
                            box->SetModalResult(mrNo);
                          });
              });
  });
  ExpectModal("dlgMessage", [&](TForm* f) {
    EXPECT_FALSE(over->Visible());
    f->SetModalResult(mrYes);
  });
  EXPECT_EQ(box->Say("first"), mrNo);
  EXPECT_EQ(second, mrYes);
  EXPECT_EQ(overResult, mrOk);
  EXPECT_EQ(over->log, (Strings{"show", "closequery", "close", "hide"}));
  EXPECT_EQ(box->log,
            (Strings{"show", "closequery", "close", "hide", "show", "closequery", "close", "hide"}));
}

TEST(Modal, TheProgramEndingWhileARequestWaitsEndsBoth) {
  auto* box = new MessageWindow(Application);
  TModalResult second = mrNone;
  ExpectModal("dlgMessage", [&](TForm*) {
    Later([&] {
      Later([] { Application->Terminate(); }, 10);
      second = box->Say("second");
    });
  });
  EXPECT_EQ(box->Say("first"), mrCancel);
  EXPECT_EQ(second, mrCancel);
  EXPECT_EQ(box->Text->Caption(), "first");
  EXPECT_EQ(box->log, (Strings{"show", "hide"}));
}

// A request for the showing message takes its turn once the user has
// answered, and its caller then ends the program (the updater's close
// request, come while the user answers a save question): the callers under
// it get control back only afterwards and go no further. The showing's own
// caller, answered before the end, and a request still waiting for its turn
// hear a cancel, and a window asked for after the end does not show.
TEST(Modal, CallersGettingControlBackAfterTheProgramWasAskedToEndGoNoFurther) {
  auto* box = new MessageWindow(Application);
  bool waiting = false, asked = false, turn = true;
  TModalResult second = mrNone, third = mrNone;
  ExpectModal("dlgMessage", [&](TForm* f) {
    Later([&] {
      waiting = true;
      turn = box->AwaitModalTurn();
    });
    LaterWhen([&] { return waiting; },
              [&] {
                asked = true;
                second = box->Say("second");
                Application->Terminate();
                third = box->Say("third");
              });
    LaterWhen([&] { return asked; }, [f] { f->SetModalResult(mrNo); });
  });
  ExpectModal("dlgMessage", [&](TForm* f) {
    EXPECT_EQ(box->Text->Caption(), "second");
    Screenshot(f, "second-in-turn");
    f->SetModalResult(mrYes);
  });
  EXPECT_EQ(box->Say("first"), mrCancel);
  EXPECT_EQ(second, mrYes);
  EXPECT_EQ(third, mrCancel);
  EXPECT_FALSE(turn);
  EXPECT_EQ(box->log, (Strings{"show", "closequery", "close", "hide", "show", "closequery", "close", "hide"}));
  EXPECT_FALSE(box->Visible());
  EXPECT_FALSE(box->Modal());
}

// A timer opens a window over the message, and that window's closing asks
// for the message again: the closing cannot end before the message under it
// has been answered, nor the message before the window over it has closed.
// The request is refused, as one from the message's own closing is, and the
// window stays open until it is answered again.
TEST(Modal, AClosingThatAsksForTheMessageUnderItIsRefusedInsteadOfWaitingForEver) {
  const Watchdog watchdog("Modal.AClosingThatAsksForTheMessageUnderItIsRefusedInsteadOfWaitingForEver");
  auto* box = new MessageWindow(Application);
  auto* over = new TestDialog(Application, "dlgOver");
  int closings = 0;
  TModalResult overResult = mrNone, again = mrNone;
  String refusal;
  over->OnCloseQuery = [&](TObject*, bool&) {
    if (closings++ == 0) again = box->Say("again");
  };
  ExpectModal("dlgMessage", [&](TForm*) { Later([&] { overResult = over->ShowModal(); }); });
  ExpectModal("dlgOver", [&](TForm* f) {
    ExpectMessageBox(IDOK, [&](const String& text, const String&, int) { refusal = text; });
    f->SetModalResult(mrOk);
    LaterWhen([&] { return !refusal.empty(); },
              [&, f] {
                EXPECT_TRUE(f->Visible());
                EXPECT_EQ(f->ModalResult(), mrNone);
                EXPECT_EQ(box->Text->Caption(), "first");
                Screenshot(f, "kept-open-after-the-refusal");
                f->SetModalResult(mrOk);
                LaterWhen([f] { return !f->Visible(); }, [&] { box->SetModalResult(mrYes); });
              });
  });
  EXPECT_EQ(box->Say("first"), mrYes);
  EXPECT_EQ(overResult, mrOk);
  EXPECT_EQ(closings, 2);
  EXPECT_EQ(again, mrNone);
  EXPECT_EQ(refusal, "Cannot make a visible window modal.");
  EXPECT_EQ(box->log, (Strings{"show", "closequery", "close", "hide"}));
}

// A form released while it shows goes from under its own loop and under a
// request waiting for it: both callers hear a cancel, and neither reads the
// form again.
TEST(Modal, AFormReleasedWhileItShowsAnswersCancelToEveryCaller) {
  auto* box = new MessageWindow(Application);
  bool turn = true;
  ExpectModal("dlgMessage", [&](TForm* f) {
    Later([&] { turn = box->AwaitModalTurn(); });
    Later([f] { f->Release(); }, 20);
  });
  EXPECT_EQ(box->Say("first"), mrCancel);
  EXPECT_FALSE(turn);
  EXPECT_EQ(Screen->FindForm("dlgMessage"), nullptr);
}

TEST(Modal, AnUnscriptedModalWindowFailsWithItsNameInsteadOfHanging) {
  auto* dlg = new TestDialog(Application, "dlgSurprise");
  TModalResult result = mrNone;
  EXPECT_NONFATAL_FAILURE(result = dlg->ShowModal(), "dlgSurprise");
  EXPECT_EQ(result, mrCancel);
}

TEST(Modal, AWrongWindowFailsAndAScriptThatNeverEndsTheLoopTimesOut) {
  auto* dlg = new TestDialog(Application, "dlgOther");
  ExpectModal("dlgExpected", mrOk);
  EXPECT_NONFATAL_FAILURE(dlg->ShowModal(), "Expected modal window \"dlgExpected\" but \"dlgOther\"");

  SetModalDeadline(50);
  ExpectModal("dlgOther", [](TForm*) {});
  TModalResult result = mrNone;
  EXPECT_NONFATAL_FAILURE(result = dlg->ShowModal(), "still open");
  EXPECT_EQ(result, mrCancel);
}

TEST(Forms, CloseAsksThenHidesAndTheMainFormEndsTheApplication) {
  TForm* main;
  Application->CreateForm(main);
  auto* other = new TestDialog(Application);
  other->Show();
  other->Close();
  EXPECT_FALSE(other->Visible());
  EXPECT_EQ(other->log, (Strings{"show", "closequery", "close", "hide"}));

  EXPECT_EQ(Application->MainForm(), main);
  main->Show();
  main->Close();
  EXPECT_TRUE(Application->Terminated());
}

TEST(Forms, CloseActionsFreeAndMinimize) {
  auto* dlg = new TestDialog(Application);
  dlg->Show();
  dlg->closeAction = caMinimize;
  dlg->Close();
  EXPECT_EQ(dlg->WindowState(), wsMinimized);
  dlg->closeAction = caFree;
  QPointer<QWidget> widget(WidgetOf(dlg));
  dlg->Close();
  EXPECT_TRUE(widget);  // freed once back in the loop, not inside Close
  EXPECT_TRUE(WaitUntil([&] { return widget.isNull(); }));
  EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST(Forms, CreateFormRunsLoadedThenOnCreateAndCentresOnTheDesktop) {
  struct Part : TComponent {
    Part(TComponent* o, Strings* l) : TComponent(o), log(l) {}
    void Loaded() override { log->push_back("part loaded"); }
    Strings* log;
  };
  static Strings log;
  log.clear();
  struct MyForm : TForm {
    explicit MyForm(TComponent* o) : TForm(o) {
      new Part(this, &log);
      OnCreate = [](TObject*) { log.push_back("create"); };
      SetBounds(0, 0, 280, 200);
      SetPosition(poScreenCenter);
    }
    void Loaded() override { log.push_back("form loaded"); }
  };
  MyForm* f;
  Application->CreateForm(f);
  EXPECT_EQ(log, (Strings{"part loaded", "form loaded", "create"}));
  f->Show();
  EXPECT_EQ(f->BoundsRect(), Bounds(500, 412, 280, 200));
}

TEST(Forms, DeletingAFormRaisesOnDestroyOnce) {
  int destroyed = 0;
  auto* f = new TForm(Application);
  f->OnDestroy = [&](TObject*) { ++destroyed; };
  Application->Reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(Dialogs, FileAndColourDialogsAnswerFromTheScript) {
  auto* open = new TOpenPictureDialog(Application);
  open->SetFilter("Bitmaps (*.bmp)|*.bmp|JPEG|*.jpg;*.jpeg");
  ExpectOpenDialog("/data/a.bmp", [](TOpenDialog& d) { EXPECT_EQ(d.Filter().substr(0, 7), "Bitmaps"); });
  ASSERT_TRUE(open->Execute());
  EXPECT_EQ(open->FileName(), "/data/a.bmp");
  ExpectOpenDialog("");  // cancelled
  EXPECT_FALSE(open->Execute());

  auto* save = new TSavePictureDialog(Application);
  ExpectSaveDialog("/data/out.jpg");
  EXPECT_TRUE(save->Execute());
  EXPECT_EQ(save->FileName(), "/data/out.jpg");

  auto* colour = new TColorDialog(Application);
  ExpectColorDialog(0x80D3BD);
  EXPECT_TRUE(colour->Execute());
  EXPECT_EQ(colour->Color(), 0x80D3BD);

  EXPECT_NONFATAL_FAILURE(open->Execute(), "open dialog");
  EXPECT_EQ(QtFilterFromVclFilter(open->Filter()), "Bitmaps (*.bmp) (*.bmp);;JPEG (*.jpg *.jpeg)");
}

TEST(Dialogs, AnExceptionFromAHandlerIsShownAsAMessage) {
  TForm* f;
  Application->CreateForm(f);
  f->SetBounds(10, 10, 100, 100);
  ASSERT_TRUE(ShowAndWait(f));
  f->OnClick = [](TObject*) { throw EInOutError("Cannot open file \"x.bmp\""); };
  String shown;
  ExpectMessageBox(IDOK, [&](const String& text, const String&, int flags) {
    shown = text;
    EXPECT_TRUE(flags & MB_ICONERROR);
  });
  Click(f);
  EXPECT_EQ(shown, "Cannot open file \"x.bmp\".");

  bool routed = false;
  Application->OnException = [&](TObject*, const std::exception& e) { routed = String(e.what()).find("x.bmp") != String::npos; };
  Click(f);
  EXPECT_TRUE(routed);
  Application->OnException = nullptr;
}

// Every way the toolkit calls window code: what the handler throws is
// caught where the toolkit called it and shown by the application, once,
// without passing through the toolkit's own code on its way (which is built
// without exception handling and would be left half-done); the control
// answers the next event as before. A list entry chosen in the toolkit's
// popup window, the place the program once lost its heap through, among
// them.
TEST(Dialogs, WhatAHandlerThrowsIsShownWhereverTheToolkitCalledIt) {
  TForm* f = ShownForm(400, 300, "frmThrows");
  auto* combo = Place<TComboBox>(f, "ComboBoxThrows", Bounds(10, 10, 120, 22));
  combo->SetStyle(csDropDownList);
  for (const char* item : {"JPG", "BMP", "PSD"}) combo->Items()->Add(item);
  combo->SetItemIndex(0);
  auto* edit = Place<TEdit>(f, "EditThrows", Bounds(10, 40, 120, 22));
  auto* check = Place<TCheckBox>(f, "CheckBoxThrows", Bounds(10, 70, 120, 22));
  auto* bar = Place<TTrackBar>(f, "TrackBarThrows", Bounds(10, 100, 150, 28));
  bar->SetMax(10);
  auto* timer = new TTimer(f);
  timer->SetEnabled(false);
  timer->SetInterval(1);

  int shown = 0;
  Application->OnException = [&](TObject*, const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) ++shown;
  };
  int calls = 0;
  const auto throwing = [&](TObject*) {
    ++calls;
    throw std::bad_alloc();
  };
  const auto chooseInPopup = [combo](int index) {
    auto* box = static_cast<QComboBox*>(WidgetOf(combo));
    box->showPopup();
    QAbstractItemView* list = box->view();
    WaitUntil([list] { return list->isVisible(); }, 2000);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(index, 0)).center());
  };
  const struct {
    const char* entry;
    std::function<void()> arm;
    std::function<void()> act;
  } entries[] = {
      {"a list entry chosen in the toolkit's popup", [&] { combo->OnChange = throwing; },
       [&] { chooseInPopup(combo->ItemIndex() == 2 ? 1 : 2); }},
      {"a key typed into an edit", [&] { edit->OnChange = throwing; }, [&] { Type(edit, "a"); }},
      {"a check box toggled by a key", [&] { check->OnClick = throwing; }, [&] { Key(check, VK_SPACE); }},
      {"a track bar moved by a key", [&] { bar->OnChange = throwing; }, [&] { Key(bar, VK_RIGHT); }},
      {"a timer", [&] { timer->OnTimer = [&](TObject* s) { timer->SetEnabled(false); throwing(s); }; },
       [&] {
         timer->SetEnabled(true);
         WaitUntil([&] { return !timer->Enabled(); }, 2000);
       }},
  };
  const int reachedDelivery = ExceptionsCaughtAtDelivery();
  for (const auto& e : entries) {
    SCOPED_TRACE(e.entry);
    e.arm();
    for (int time = 1; time <= 2; ++time) {
      const int callsBefore = calls, shownBefore = shown;
      EXPECT_NO_THROW(e.act());
      Pump(20);
      EXPECT_EQ(calls - callsBefore, 1) << "event " << time;
      EXPECT_EQ(shown - shownBefore, 1) << "event " << time;
    }
  }
  EXPECT_EQ(ExceptionsCaughtAtDelivery(), reachedDelivery) << "an exception passed through the toolkit's code";
  Screenshot(f, "after-every-entry-threw");
  Application->OnException = nullptr;
}

// An exception that even the showing of the first one throws ends nowhere
// in the toolkit either: it is told on the error stream and dropped.
TEST(Dialogs, AFailureToShowAnExceptionIsDroppedNotThrownIntoTheToolkit) {
  TForm* f = ShownForm(200, 100, "frmShowFails");
  f->OnClick = [](TObject*) { throw std::bad_alloc(); };
  int tried = 0;
  Application->OnException = [&](TObject*, const std::exception&) {
    ++tried;
    throw std::runtime_error("the message box too");
  };
  const int reachedDelivery = ExceptionsCaughtAtDelivery();
  EXPECT_NO_THROW(Click(f));
  EXPECT_EQ(tried, 1);
  EXPECT_EQ(ExceptionsCaughtAtDelivery(), reachedDelivery);
  Application->OnException = nullptr;
  f->OnClick = nullptr;
  EXPECT_NO_THROW(Click(f));
}

namespace {

// A worker that reports progress through Synchronize and ends a modal window,
// as a long run behind a progress window does.
class ProgressRun : public TThread {
 public:
  ProgressRun() : TThread(true) {}
  std::function<void(int)> OnProgress;
  std::function<void(bool)> OnFinish;

 protected:
  void Execute() override {
    for (int p = 0; p <= 100 && !Terminated(); p += 25) {
      Synchronize([this, p] { OnProgress(p); });
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const bool cancelled = Terminated();
    Synchronize([this, cancelled] { OnFinish(cancelled); });
  }
};

}  // namespace

TEST(Threads, SynchronizedCallsReachAModalWindowOnTheWindowThread) {
  for (bool cancel : {false, true}) {
    auto* progress = new TForm(Application);
    progress->SetName("frmProgress");
    std::vector<int> seen;
    bool wrongThread = false;
    auto* run = new ProgressRun;
    run->OnProgress = [&](int p) {
      wrongThread |= !TThread::IsWindowThread();
      seen.push_back(p);
    };
    run->OnFinish = [&, progress](bool cancelled) { progress->SetModalResult(cancelled ? mrCancel : mrOk); };
    run->SetFreeOnTerminate(true);
    ExpectModal("frmProgress", [&, run](TForm*) {
      if (cancel) run->Terminate();
    });
    run->Resume();
    EXPECT_EQ(progress->ShowModal(), cancel ? mrCancel : mrOk);
    EXPECT_FALSE(wrongThread);
    if (!cancel) {
      EXPECT_EQ(seen, (std::vector<int>{0, 25, 50, 75, 100}));
    }
    Application->Reset();
  }
}

TEST(Threads, AThreadCreatedRunningStartsFromTheEventLoop) {
  struct Quick : TThread {
    Quick() : TThread(false) {}
    void Execute() override { ran = true; }
    std::atomic<bool> ran{false};
  };
  Quick q;
  EXPECT_TRUE(WaitUntil([&] { return q.ran.load(); }));
}

TEST(Application, TerminateEndsModalLoops) {
  auto* dlg = new TestDialog(Application);
  ExpectModal("dlgTest", [](TForm*) { Application->Terminate(); });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
}

TEST(Screen, FocusRectangleOnTheDesktopIsErasedByDrawingItAgain) {
  const int before = QApplication::topLevelWidgets().size();
  Screen->DrawFocusRect(Bounds(10, 10, 100, 50));
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before + 1);
  Screen->DrawFocusRect(Bounds(10, 10, 100, 50));
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST(Forms, FocusMovesWithEnterAndExitEvents) {
  TForm* f;
  Application->CreateForm(f);
  f->SetBounds(10, 10, 300, 100);
  auto* a = new TEdit(f);
  a->SetParent(f);
  auto* b = new TEdit(f);
  b->SetParent(f);
  b->SetTop(40);
  Strings log;
  a->OnEnter = [&](TObject*) { log.push_back("enter a"); };
  a->OnExit = [&](TObject*) { log.push_back("exit a"); };
  b->OnEnter = [&](TObject*) { log.push_back("enter b"); };
  ASSERT_TRUE(ShowAndWait(f));
  // The first control that takes the focus has it once the form shows.
  ASSERT_TRUE(WaitUntil([&] { return a->Focused(); }));
  b->SetFocus();
  ASSERT_TRUE(WaitUntil([&] { return b->Focused(); }));
  EXPECT_EQ(log, (Strings{"enter a", "exit a", "enter b"}));
  b->SetEnabled(false);
  EXPECT_FALSE(b->CanFocus());
  EXPECT_THROW(b->SetFocus(), EInvalidOperation);
}

TEST(Forms, ResizingTheWindowRealignsAndRaisesOnResize) {
  TForm* f;
  Application->CreateForm(f);
  f->SetBorderStyle(bsNone);
  f->SetBounds(10, 10, 300, 200);
  auto* client = new TPanel(f);
  client->SetParent(f);
  client->SetAlign(alClient);
  ASSERT_TRUE(ShowAndWait(f));
  int resizes = 0;
  f->OnResize = [&](TObject*) { ++resizes; };
  WidgetOf(f)->resize(400, 250);  // as the window system would
  EXPECT_TRUE(WaitUntil([&] { return f->Width() == 400; }));
  EXPECT_EQ(f->Height(), 250);
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 0, 400, 250));
  EXPECT_GE(resizes, 1);
}

// A size change laid out by the library itself (bounds set in code, the
// aligned children following) calls resize handlers on the way: one that
// throws is shown once, and the controls after it are still laid out, as
// the window system's own size message is guarded.
TEST(Forms, AResizeHandlerThatThrowsIsShownAndTheLayoutGoesOn) {
  TForm* f;
  Application->CreateForm(f);
  f->SetBorderStyle(bsNone);
  f->SetBounds(10, 10, 300, 200);
  auto* top = new TPanel(f);
  top->SetParent(f);
  top->SetAlign(alTop);
  top->SetHeight(40);
  auto* bottom = new TPanel(f);
  bottom->SetParent(f);
  bottom->SetAlign(alBottom);
  bottom->SetHeight(30);
  auto* client = new TPanel(f);
  client->SetParent(f);
  client->SetAlign(alClient);
  ASSERT_TRUE(ShowAndWait(f));
  int shown = 0;
  Application->OnException = [&](TObject*, const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) ++shown;
  };
  top->OnResize = [](TObject*) { throw std::bad_alloc(); };
  EXPECT_NO_THROW(f->SetBounds(10, 10, 420, 260));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 420, 40));
  EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 230, 420, 30));
  EXPECT_EQ(client->BoundsRect(), Bounds(0, 40, 420, 190));
  Application->OnException = nullptr;
  top->OnResize = nullptr;
  f->Close();
}

TEST(Application, RunEndsWhenTheMainFormCloses) {
  TForm* main;
  Application->CreateForm(main);
  main->SetBounds(0, 0, 100, 100);
  bool shown = false;
  bool hidden = false;
  main->OnShow = [&](TObject*) {
    shown = true;
    Later([main] { main->Close(); }, 10);
  };
  main->OnHide = [&](TObject*) { hidden = true; };
  Application->Run();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(Application->Terminated());
}

// The end of the run ends the windows while the toolkit is whole: every form
// and component the application owns is destroyed, last created first, the
// forms a form owns with it, and a form deleting itself (Release) is not
// deleted twice. After the run no form of the application is left.
TEST(Application, RunDestroysEveryOwnedFormBeforeReturning) {
  const auto topLevelsBefore = QApplication::topLevelWidgets().size();
  std::vector<String> destroyed;
  const auto watch = [&](TForm* f, const String& name) {
    f->SetName(name);
    f->OnDestroy = [&destroyed, name](TObject*) { destroyed.push_back(name); };
  };
  TForm* main;
  Application->CreateForm(main);
  watch(main, "frmFirst");
  TForm* tool;
  Application->CreateForm(tool);
  watch(tool, "frmTool");
  auto* owned = new TForm(tool);
  watch(owned, "frmOwned");
  TForm* released;
  Application->CreateForm(released);
  watch(released, "frmReleased");
  auto* plain = new TComponent(Application);
  plain->SetName("Plain");
  main->OnShow = [&](TObject*) {
    tool->Show();
    released->Show();
    // A dragged frame's box whose release never came.
    Screen->DrawFocusRect(TRect(10, 10, 60, 60));
    Later([&] {
      released->Release();
      main->Close();
    }, 10);
  };
  Application->Run();
  EXPECT_EQ(Application->ComponentCount(), 0);
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(Screen->FormCount(), 0);
  EXPECT_EQ(destroyed, (std::vector<String>{"frmReleased", "frmTool", "frmOwned", "frmFirst"}));
  EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevelsBefore) << "a focus box left drawn outlives the run";
  ASSERT_NE(QCoreApplication::instance(), nullptr) << "the test's own application object stays";
}

// Whoever deletes the toolkit's application object, the forms go first.
TEST(Application, FormsGoBeforeAnyToolkitApplicationObject) {
  ASSERT_EXIT(
      {
        auto* app = QCoreApplication::instance();
        TForm* main;
        Application->CreateForm(main);
        main->SetBounds(0, 0, 100, 100);
        main->Show();
        auto* child = new TPanel(main);
        child->SetParent(main);
        QCoreApplication::processEvents();
        // The test's application object lives on main's stack: end it in
        // place, as leaving main would; exit does not unwind to it again.
        app->~QCoreApplication();
        std::exit(Application->ComponentCount() == 0 && Screen->FormCount() == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Application, MinimizeMinimizesEveryVisibleForm) {
  TForm* main;
  Application->CreateForm(main);
  main->SetBounds(0, 0, 100, 100);
  ASSERT_TRUE(ShowAndWait(main));
  int minimized = 0;
  Application->OnMinimize = [&](TObject*) { ++minimized; };
  Application->Minimize();
  EXPECT_TRUE(WaitUntil([&] { return main->WindowState() == wsMinimized; }));
  EXPECT_EQ(minimized, 1);
  Application->OnMinimize = nullptr;
}

// Hints show over every window of the program while one of them is active:
// a tool window's buttons tell what they do while the user works in the
// main window (the toolkit alone shows hints over the active window only).
TEST(Forms, HintsShowOverAToolWindowWhileAnotherWindowIsActive) {
  TestDialog* tools = new TestDialog(Application, "frmTools");
  tools->SetBounds(900, 100, 200, 100);
  tools->ButtonOk->SetHint("Rotate");
  tools->ButtonOk->SetShowHint(true);
  ASSERT_TRUE(ShowAndWait(tools));
  TestDialog* main = new TestDialog(Application, "frmWork");
  ASSERT_TRUE(ShowAndWait(main));
  ASSERT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == main; }));
  Hover(tools->ButtonOk);
  EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, 3000)) << "no hint over the tool window";
  EXPECT_EQ(QToolTip::text().toStdString(), "Rotate");
  Leave(tools->ButtonOk);
  QToolTip::hideText();
}
