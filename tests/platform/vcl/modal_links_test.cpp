// Which window a modal window belongs to: the links the class library gives
// the window system (transient for) while windows open modally from each
// other, and what is left of them once they close.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "shown_form.h"
#include "support/Harness.h"
#include "vcl/Vcl.h"
#include "vcl/internal/QtControls.h"
#include "watchdog.h"

using namespace vcltest;

namespace {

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
  // A cycle of links makes the toolkit's ancestor walk spin inside the next
  // modal showing, where no timer of the test ever runs again.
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
