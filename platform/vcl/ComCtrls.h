// The up-down arrows.
#pragma once

#include "vcl/Controls.h"

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udHorizontal, udVertical };

// Two arrow buttons that step Position between Min and Max. With an
// Associate (an edit) the arrows sit at its right edge, its text shows the
// position, and a number typed there is where the next step starts.
class TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;

  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position() const;
  void SetPosition(int value);
  int Increment() const { return increment_; }
  void SetIncrement(int value) { increment_ = value; }
  bool Wrap() const { return wrap_; }
  void SetWrap(bool value) { wrap_ = value; }
  TUDOrientation Orientation() const { return orientation_; }
  void SetOrientation(TUDOrientation value);
  TWinControl* Associate() const { return associate_; }
  void SetAssociate(TWinControl* value);

  // Steps as a press on that arrow does.
  void Step(TUDBtnType button);

  // Before a step; clearing AllowChange refuses it.
  std::function<void(TObject* Sender, bool& AllowChange)> OnChanging;
  // After a press on an arrow, with the arrow (hides TControl::OnClick).
  std::function<void(TObject* Sender, TUDBtnType Button)> OnClick;

 protected:
  void PaintWidget(TPaintTarget& target) override;
  void Click() override {}
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ShowPosition();
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int increment_ = 1;
  bool wrap_ = false;
  TUDOrientation orientation_ = udVertical;
  TWinControl* associate_ = nullptr;
};
