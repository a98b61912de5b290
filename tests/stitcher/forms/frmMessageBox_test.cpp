// The message box: its answers by kind and action, its place over an owner,
// and the answer of a box closed without one.
#include "frmMessageBox.h"

#include "core/project/MessageTexts.h"
#include "stitcher_fixture.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

class MessageBoxTest : public StitcherWindows {};

// How a box is answered: a button by its name, or Enter on the form.
void AnswerWith(const String& action) {
  ExpectModal("frmMessageBox", [action](TForm* form) {
    if (action == "Enter") Key(form, VK_RETURN);
    else Click(Find<TControl>(form, action));
  });
}

}  // namespace

TEST_F(MessageBoxTest, AnswersByKindAndAction) {
  const struct {
    int kind;
    const char* action;
    int answer;
  } cases[] = {
      {MB_OK, "ButtonOK", IDOK},          {MB_OK, "Enter", IDOK},          {MB_OK, "ButtonClose", IDCANCEL},
      {MB_OKCANCEL, "ButtonOK2", IDOK},   {MB_OKCANCEL, "ButtonCancel", IDCANCEL},
      {MB_OKCANCEL, "Enter", IDOK},       {MB_OKCANCEL, "ButtonClose", IDCANCEL},
      {MB_YESNO, "ButtonYes", IDYES},     {MB_YESNO, "ButtonNo", IDNO},    {MB_YESNO, "Enter", IDYES},
      {MB_YESNO, "ButtonClose", IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(String("kind ") + IntToStr(c.kind) + " with " + c.action);
    AnswerWith(c.action);
    EXPECT_EQ(frmMessageBox->Execute(nullptr, "Question?", c.kind, true), c.answer);
  }
}

TEST_F(MessageBoxTest, EscapeDoesNotCloseTheBox) {
  ExpectModal("frmMessageBox", [](TForm* form) {
    Key(form, VK_ESCAPE);
    Pump(20);
    EXPECT_TRUE(form->Visible());
    Click(Find<TControl>(form, "ButtonNo"));
  });
  EXPECT_EQ(frmMessageBox->Execute(nullptr, "Cancel stitching?", MB_YESNO, false), IDNO);
}

// An earlier Yes must not confirm a later question that was closed without
// an answer.
TEST_F(MessageBoxTest, BoxClosedWithoutAnswerNeverRepeatsTheLastOne) {
  AnswerWith("ButtonYes");
  ASSERT_EQ(frmMessageBox->Execute(nullptr, "Install updates?", MB_YESNO, false), IDYES);
  ExpectModal("frmMessageBox", [](TForm* form) { form->Close(); });
  EXPECT_EQ(frmMessageBox->Execute(nullptr, "Cancel stitching?", MB_YESNO, false), IDCANCEL);
}

TEST_F(MessageBoxTest, ShowsTheButtonsOfItsKindAndItsCloseButtonOnlyWhenAsked) {
  const struct {
    int kind;
    const char* panel;
    bool closeButton;
    const char* shot;
  } cases[] = {{MB_OK, "PanelMB_OK", false, "ok"},
               {MB_OKCANCEL, "PanelMB_OKCANCEL", true, "ok-cancel"},
               {MB_YESNO, "PanelMB_YESNO", true, "yes-no"}};
  for (const auto& c : cases) {
    ExpectModal("frmMessageBox", [c](TForm* form) {
      auto* panel = Find<TPanel>(form, c.panel);
      // The kind's panel lies on top of the other two at the same place.
      EXPECT_EQ(panel->Parent()->Controls(panel->Parent()->ControlCount() - 1), panel);
      EXPECT_EQ(Find<TPanel>(form, "PanelClose")->Visible(), c.closeButton);
      Screenshot(form, c.shot);
      Key(form, VK_RETURN);
    });
    frmMessageBox->Execute(nullptr, "There are updates available. Would you like to install them?", c.kind, c.closeButton);
  }
}

TEST_F(MessageBoxTest, CentresOnItsOwnerAndKeepsItsPlaceWithoutOne) {
  TForm* owner = new TForm(Application);
  owner->SetBounds(100, 50, 800, 580);
  AnswerWith("ButtonOK");
  frmMessageBox->ShowMessage(owner, "Error updating");
  EXPECT_EQ(frmMessageBox->BoundsRect(), Bounds(312, 241, 375, 198));

  AnswerWith("ButtonOK");
  frmMessageBox->ShowMessage(nullptr, "Error updating");
  EXPECT_EQ(frmMessageBox->BoundsRect(), Bounds(312, 241, 375, 198));

  // An owner narrower than the box: the box starts left of it.
  owner->SetBounds(0, 0, 200, 100);
  AnswerWith("ButtonOK");
  frmMessageBox->ShowMessage(owner, "Error updating");
  EXPECT_EQ(frmMessageBox->Left(), -87);
  EXPECT_EQ(frmMessageBox->Top(), -49);
}

TEST_F(MessageBoxTest, LongTextWrapsInsideTheFixedLabel) {
  const TRect label = frmMessageBox->LabelMessage->BoundsRect();
  String text;
  for (int i = 0; i < 12; ++i) text += "Error loading image \"/home/user/pictures/shot.jpg\". ";
  ExpectModal("frmMessageBox", [](TForm* form) {
    Screenshot(form, "long-text");
    Key(form, VK_RETURN);
  });
  frmMessageBox->ShowMessage(nullptr, text);
  EXPECT_EQ(frmMessageBox->LabelMessage->BoundsRect(), label);
  EXPECT_TRUE(frmMessageBox->LabelMessage->WordWrap());
}

// The rows of a label that hold ink, in runs: one run per line of text.
int MessageLabelInkRuns(TControl* label) {
  auto grab = GrabBitmap(label);
  int runs = 0;
  bool previous = false;
  for (int y = 0; y < grab->Height(); ++y) {
    bool inked = false;
    for (int x = 0; x < grab->Width() && !inked; ++x) inked = grab->Canvas()->Pixels(x, y) == clWhite;
    runs += inked && !previous;
    previous = inked;
  }
  return runs;
}

// Two short sentences that fit on one line still take two when the message
// breaks the line between them.
TEST_F(MessageBoxTest, LineBreakInTheMessageStartsASecondLine) {
  int runs = 0;
  ExpectModal("frmMessageBox", [&runs](TForm* form) {
    runs = MessageLabelInkRuns(Find<TControl>(form, "LabelMessage"));
    Click(Find<TControl>(form, "ButtonOK"));
  });
  frmMessageBox->ShowMessage(nullptr, "First.\nSecond.");
  EXPECT_EQ(runs, 2);

  ExpectModal("frmMessageBox", [](TForm* form) {
    Screenshot(form, "message-two-lines");
    Click(Find<TControl>(form, "ButtonNo"));
  });
  frmMessageBox->Execute(nullptr, LoadMessageText(50516), MB_YESNO, false);
}
