// The message box: its answers by kind and action, its place over an owner,
// and the answer of a box closed without one.
#include "frmMessageBox.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/project/MessageTexts.h"
#include "frmORMain.h"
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

// A box whose owner does not show (a window that has not opened, as the
// progress window when the memory is short before a run, or one that has
// closed) or that has no owner opens over the window the user works in,
// on that window's screen; not centred on a place where nothing shows.
TEST_F(MessageBoxTest, WithoutAShowingOwnerTheBoxOpensOverTheWindowInUse) {
  TForm* page = frmORMain;
  page->SetBounds(100, 50, 800, 580);
  ASSERT_TRUE(ShowAndWait(page));
  page->SetBounds(100, 50, 800, 580);
  TForm* unshown = new TForm(Application);
  unshown->SetBounds(0, 0, 380, 255);
  const struct {
    const char* name;
    TForm* owner;
  } cases[] = {{"an owner that never showed", unshown}, {"no owner", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRect shown;
    ExpectModal("frmMessageBox", [&shown](TForm* box) {
      shown = box->BoundsRect();
      Screenshot(box, "over-the-window-in-use");
      Click(Find<TControl>(box, "ButtonOK"));
    });
    frmMessageBox->ShowMessage(c.owner, "Not enough memory to load the pictures at this size.");
    EXPECT_EQ(shown, Bounds(312, 241, 375, 198)) << shown.Left << "," << shown.Top;
  }
  page->Hide();
}

namespace {

// Whether rows [from, to) of a label hold the white of its text.
bool MessageLabelInkInRows(TControl* label, int from, int to) {
  auto grab = GrabBitmap(label);
  for (int y = std::max(0, from); y < std::min(to, grab->Height()); ++y)
    for (int x = 0; x < grab->Width(); ++x)
      if (grab->Canvas()->Pixels(x, y) == clWhite) return true;
  return false;
}

// Where the box's answer buttons lie, in its client area: the leftmost left
// and the rightmost right edge of those on the shown panel.
std::pair<int, int> MessageButtonSpan(TPanel* panel) {
  int left = 1 << 30, right = -(1 << 30);
  for (int i = 0; i < panel->ControlCount(); ++i) {
    auto* button = dynamic_cast<TImageButtonRyn*>(panel->Controls(i));
    if (!button) continue;
    left = std::min(left, panel->Left() + button->Left());
    right = std::max(right, panel->Left() + button->Left() + button->Width());
  }
  return {left, right};
}

// The longest text of the string table as the program fills it in: the
// messages that name a file name it with its folder, in double quotes.
String LongestFilledMessage() {
  const struct {
    const char* placeholder;
    String text;
  } fillers[] = {
      {"$FILE$", "\"/home/anna/Pictures/Panoramas/Lake shore at dusk/lake_shore_at_dusk_2024-06-21_final_version.jpg\""},
      {"$REASON$", "permission denied"},
      {"$SIZE$", "50% (1200 x 900 pixels)"},
      {"$NUMBER$", "12"},
      {"$STEP$", "3"},
      {"$NUM_STEPS$", "7"},
      {"$LENS$", InLocale("175.5")},
      {"$FIELD$", "lens"},
      {"$TEXT$", "31,5mm"},
  };
  String longest;
  for (const auto& [number, text] : ParseMessageTable(StitcherMessageTable())) {
    String filled = text;
    for (const auto& f : fillers)
      for (size_t at = filled.find(f.placeholder); at != String::npos; at = filled.find(f.placeholder, at + f.text.size()))
        filled.replace(at, std::strlen(f.placeholder), f.text);
    if (filled.size() > longest.size()) longest = filled;
  }
  return longest;
}

// The question a run without parameters asks when the pictures were loaded
// above the recommended size: five lines in the box, the question last.
String NoParametersAtALargeSize() {
  const String question = LoadMessageText(50516);
  const size_t end = question.find('\n');
  return question.substr(0, end) + "\n" + LoadMessageText(50580, "$SIZE$", "50% (1200 x 900 pixels)") +
         question.substr(end);
}

// Long messages grow the box: every line stands inside the label, none cut
// at its edges, the answer buttons below the text and centred under it, and
// the whole box on the screen's work area.
TEST_F(MessageBoxTest, LongMessagesShowWholeWithTheirButtonsCentredBelow) {
  const struct {
    String text;
    int kind;
    const char* panel;
    const char* shot;
  } cases[] = {
      {NoParametersAtALargeSize(), MB_YESNO, "PanelMB_YESNO", "no-parameters-at-a-large-size"},
      {LongestFilledMessage(), MB_OK, "PanelMB_OK", "longest-message"},
      {PictureLoadError("/home/anna/Pictures/Panoramas/lake_shore_at_dusk_2024-06-21_panorama_final_version_2.jpg",
                        "permission denied"),
       MB_OK, "PanelMB_OK", "long-path"},
  };
  TForm* owner = new TForm(Application);
  owner->SetBounds(0, 0, 800, 580);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    ExpectModal("frmMessageBox", [&c](TForm* form) {
      auto* label = Find<TLabel>(form, "LabelMessage");
      auto* panel = Find<TPanel>(form, c.panel);
      TPanel* client = static_cast<TfrmMessageBox*>(form)->Client();
      EXPECT_EQ(label->Caption(), c.text);
      EXPECT_FALSE(MessageLabelInkInRows(label, 0, 2)) << "the first line runs past the label";
      EXPECT_FALSE(MessageLabelInkInRows(label, label->Height() - 2, label->Height())) << "the last line runs past it";
      EXPECT_GE(panel->Top(), label->Top() + label->Height());
      EXPECT_LE(panel->Top() + panel->Height(), client->Height());
      const auto [left, right] = MessageButtonSpan(panel);
      EXPECT_GE(left, 0);
      EXPECT_LE(right, client->Width());
      EXPECT_NEAR(left + right, client->Width(), 1);
      const TRect work = Screen->WorkAreaRect();
      EXPECT_GE(form->Left(), work.Left);
      EXPECT_GE(form->Top(), work.Top);
      EXPECT_LE(form->Left() + form->Width(), work.Right);
      EXPECT_LE(form->Top() + form->Height(), work.Bottom);
      Screenshot(form, c.shot);
      Key(form, VK_RETURN);
    });
    frmMessageBox->Execute(owner, c.text, c.kind, false);
  }
}

// The box of the form resource for what fits in it, also right after a
// long message grew the box.
TEST_F(MessageBoxTest, ShortMessagesKeepTheBoxOfTheFormResource) {
  const TRect label = frmMessageBox->LabelMessage->BoundsRect();
  const TRect panel = frmMessageBox->PanelMB_YESNO->BoundsRect();
  AnswerWith("ButtonYes");
  frmMessageBox->Execute(nullptr, NoParametersAtALargeSize(), MB_YESNO, false);
  EXPECT_GT(frmMessageBox->Height(), 198);
  AnswerWith("ButtonNo");
  frmMessageBox->Execute(nullptr, LoadMessageText(50501), MB_YESNO, false);
  EXPECT_EQ(frmMessageBox->Width(), 375);
  EXPECT_EQ(frmMessageBox->Height(), 198);
  EXPECT_EQ(frmMessageBox->LabelMessage->BoundsRect(), label);
  EXPECT_EQ(frmMessageBox->PanelMB_YESNO->BoundsRect(), panel);
}

// More text than the screen's height takes widens the box, and what the
// work area cannot hold is cut at its end, not the buttons: they stay in
// the box.
TEST_F(MessageBoxTest, TextTallerThanTheScreenFillsItsWorkAreaAndKeepsTheButtons) {
  String text;
  for (int i = 0; i < 200; ++i) text += "Error loading image \"/home/user/pictures/shot" + IntToStr(i) + ".jpg\".\n";
  ExpectModal("frmMessageBox", [](TForm* form) {
    const TRect work = Screen->WorkAreaRect();
    EXPECT_EQ(form->BoundsRect(), work);
    auto* panel = Find<TPanel>(form, "PanelMB_OK");
    EXPECT_LE(panel->Top() + panel->Height(), static_cast<TfrmMessageBox*>(form)->Client()->Height());
    EXPECT_EQ(Find<TLabel>(form, "LabelMessage")->Layout(), tlTop) << "the first lines shown";
    Screenshot(form, "taller-than-the-screen");
    Key(form, VK_RETURN);
  });
  frmMessageBox->ShowMessage(nullptr, text);
}

}  // namespace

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
