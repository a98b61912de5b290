// Which window a modal window belongs to: the links the class library gives
// the window system (transient for) while windows open modally from each
// other, and what is left of them once they close.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "shown_form.h"
#include "support/Harness.h"
#include "vcl/Vcl.h"
#include "vcl/internal/QtControls.h"

using namespace vcltest;

namespace {

// A cycle of links makes the toolkit's ancestor walk spin inside the next
// modal showing, where no timer of the test ever runs again: a hang ends the
// program with the test's name instead of running into the entry's time bound.
class Watchdog {
 public:
  explicit Watchdog(const char* what, std::chrono::seconds limit = std::chrono::seconds(20))
      : thread_([this, what, limit] {
          std::unique_lock lock(mutex_);
          if (done_.wait_for(lock, limit, [this] { return finished_; })) return;
          std::fprintf(stderr, "\n%s: still running after %lld s, the event loop hangs\n", what,
                       static_cast<long long>(limit.count()));
          std::fflush(stderr);
          std::abort();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

TForm* NewForm(const String& name, int left) {
  TForm* f;
  Application->CreateForm(f);
  f->SetName(name);
  f->SetBorderStyle(bsNone);
  f->SetBounds(left, 120, 240, 160);
  return f;
}

QWindow* WindowOf(TForm* form) {
  WidgetOf(form)->winId();
  return WidgetOf(form)->windowHandle();
}

// True when form's window is, directly or through others, transient for itself.
bool InLinkCycle(TForm* form) {
  QWindow* start = WindowOf(form);
  int steps = 0;
  for (QWindow* w = start ? start->transientParent() : nullptr; w; w = w->transientParent())
    if (w == start || ++steps > 64) return true;
  return false;
}

}  // namespace

// A help window shows a page modally from the dialog that was opened while
// help was the active window: each then opened the other. The next modal
// window of the program must still come up and end.
TEST(ModalLinks, WindowsOpenedModallyFromEachOtherLeaveNoCycleBehind) {
  const Watchdog watchdog("ModalLinks.WindowsOpenedModallyFromEachOtherLeaveNoCycleBehind");
  TForm* help = ShownForm(300, 200, "frmHelpLike");
  TForm* settings = NewForm("frmSettingsLike", 420);
  TForm* fourth = NewForm("frmFourth", 200);

  bool helpShownModally = false;
  ExpectModal("frmSettingsLike", [&](TForm* f) {
    EXPECT_EQ(WindowOf(f)->transientParent(), WindowOf(help)) << "opened from the active help window";
    help->Hide();
    ExpectModal("frmHelpLike", [&](TForm* h) {
      helpShownModally = true;
      // The help window now opens above the dialog; neither may be the other's
      // transient at the same time.
      EXPECT_FALSE(InLinkCycle(h));
      EXPECT_FALSE(InLinkCycle(f));
      EXPECT_EQ(WindowOf(h)->transientParent(), WindowOf(f));
      EXPECT_TRUE(WidgetOf(f)->isVisible());
      Screenshot(h, "help-shown-modally");
      h->SetModalResult(mrOk);
    });
    EXPECT_EQ(help->ShowModal(), mrOk);
    f->SetModalResult(mrOk);
  });
  EXPECT_EQ(settings->ShowModal(), mrOk);
  EXPECT_TRUE(helpShownModally);
  EXPECT_FALSE(help->Visible());
  EXPECT_FALSE(settings->Visible());
  // Closed windows keep no link to anyone.
  EXPECT_EQ(WindowOf(help)->transientParent(), nullptr);
  EXPECT_EQ(WindowOf(settings)->transientParent(), nullptr);

  ExpectModal("frmFourth", mrOk);
  EXPECT_EQ(fourth->ShowModal(), mrOk);
  EXPECT_EQ(PendingScripts(), 0);

  delete fourth;
  delete settings;
  delete help;
}

// A window that belongs to a form not yet shown, and is the active window
// when that form opens modally: the form becomes its transient, and the
// window does not turn into the form's in return.
TEST(ModalLinks, AnOwnedWindowActiveWhenItsOwnerOpensModallyDoesNotBelongToItInTurn) {
  const Watchdog watchdog("ModalLinks.AnOwnedWindowActiveWhenItsOwnerOpensModallyDoesNotBelongToItInTurn");
  TForm* owner = NewForm("frmOwner", 100);
  TForm* tool = new TForm(owner);
  tool->SetName("frmTool");
  tool->SetBorderStyle(bsNone);
  tool->SetBounds(400, 120, 200, 120);
  ASSERT_TRUE(ShowAndWait(tool));
  TForm* fourth = NewForm("frmFourth", 200);

  ExpectModal("frmOwner", [&](TForm* f) {
    EXPECT_FALSE(InLinkCycle(f));
    EXPECT_FALSE(InLinkCycle(tool));
    f->SetModalResult(mrOk);
  });
  EXPECT_EQ(owner->ShowModal(), mrOk);
  EXPECT_FALSE(InLinkCycle(tool));

  ExpectModal("frmFourth", mrOk);
  EXPECT_EQ(fourth->ShowModal(), mrOk);
  delete fourth;
  delete owner;
}
