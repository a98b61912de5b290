// The helpers window code is written with: Method binds handlers, Place and
// Make put controls on their parents.
#include <gtest/gtest.h>

#include "shown_form.h"

namespace {

// A window's handlers as the windows write them, one on a base class.
class TfrmBase : public TForm {
 public:
  using TForm::TForm;
  // Declared on the base class so that Method can bind a base-class member through a pointer to
  // the derived form; it logs "base " plus the sender's component name.
  void BaseClick(TObject* Sender) { calls.push_back("base " + static_cast<TComponent*>(Sender)->Name()); }
  std::vector<String> calls;
};

class TfrmHandlers : public TfrmBase {
 public:
  using TfrmBase::TfrmBase;
  void ButtonNextClick(TObject* Sender) { calls.push_back("next " + static_cast<TComponent*>(Sender)->Name()); }
  // Button and Shift.Bits are logged as plain integers; the test expects mbRight with
  // ssShift|ssCtrl to print as "down 1 5".
  void PanelMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    calls.push_back("down " + std::to_string(Button) + " " + std::to_string(Shift.Bits) + " " + std::to_string(X) + "," +
                    std::to_string(Y));
  }
  // Zeroes Key through the reference, so the caller's variable shows 0 afterwards.
  void PanelKeyDown(TObject*, WORD& Key, TShiftState) { Key = 0; }
  // CloseQuery reports whatever allowClose holds, false by default.
  void Query(TObject*, bool& CanClose) { CanClose = allowClose; }
  bool allowClose = false;
};

}  // namespace

TEST(Method, BindsMemberFunctionsToEventsWithTheirArguments) {
  auto* f = new TfrmHandlers(Application);
  f->SetName("frmHandlers");
  auto* button = Make<TPanel>(f, f, "ButtonNext", 0, 0, 10, 10);
  button->OnClick = Method(f, &TfrmHandlers::ButtonNextClick);
  // Binds a member of TfrmBase while passing the TfrmHandlers object.
  button->OnDblClick = Method(f, &TfrmBase::BaseClick);
  button->OnMouseDown = Method(f, &TfrmHandlers::PanelMouseDown);
  button->OnKeyDown = Method(f, &TfrmHandlers::PanelKeyDown);
  f->OnCloseQuery = Method(f, &TfrmHandlers::Query);

  button->OnClick(button);
  button->OnDblClick(button);
  button->OnMouseDown(button, mbRight, ssShift | ssCtrl, 3, 4);
  // Each handler appends in the order it is called, so the vector shows both the order of the
  // calls and the arguments each one received.
  EXPECT_EQ(f->calls, (std::vector<String>{"next ButtonNext", "base ButtonNext", "down 1 5 3,4"}));
  // Arguments passed by reference come back changed.
  WORD key = VK_RETURN;
  button->OnKeyDown(button, key, {});
  EXPECT_EQ(key, 0);
  // CloseQuery goes through OnCloseQuery, so its answer follows Query and changes once allowClose
  // is set.
  EXPECT_FALSE(f->CloseQuery());
  f->allowClose = true;
  EXPECT_TRUE(f->CloseQuery());
}

// Exercises each form of Place: an alignment with a size, an alignment alone, four bounds numbers,
// and a TRect. It also checks Make, which additionally names the control and sets its owner.
TEST(Place, PutsControlsOnTheirParentsWithTheirBoundsOrAlignment) {
  TForm* f = vcltest::ShownForm(400, 300);
  auto* top = Place(new TPanel(f), f, alTop, 40);
  auto* left = Place(new TPanel(f), f, alLeft, 60);
  auto* client = Place(new TPanel(f), f, alClient);
  auto* label = Place(new TPanel(f), client, 10, 20, 30, 40);
  auto* edit = Place(new TEdit(f), client, Bounds(5, 6, 70, 21));
  auto* made = Make<TPanel>(f, client, "PanelMade", 1, 2, 3, 4);

  EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 400, 40));
  // alLeft fills the height that alTop leaves: 300 - 40 = 260, starting at y 40.
  EXPECT_EQ(left->BoundsRect(), Bounds(0, 40, 60, 260));
  // alClient takes what remains: x from 60 to 400 (340 wide) and y from 40 to 300 (260 tall).
  EXPECT_EQ(client->BoundsRect(), Bounds(60, 40, 340, 260));
  for (TControl* c : std::vector<TControl*>{label, edit, made}) EXPECT_EQ(c->Parent(), client);
  EXPECT_EQ(label->BoundsRect(), Bounds(10, 20, 30, 40));
  EXPECT_EQ(edit->BoundsRect(), Bounds(5, 6, 70, 21));
  EXPECT_EQ(made->BoundsRect(), Bounds(1, 2, 3, 4));
  EXPECT_EQ(made->Owner(), f);
  // The lookup uses a lowercase name, and the test expects it to find "PanelMade" anyway.
  EXPECT_EQ(f->FindComponent("panelmade"), made);
}
