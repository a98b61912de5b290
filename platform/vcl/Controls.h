// Controls: bounds, alignment, colours, cursors, hints and the mouse, key and
// focus events, with the VCL's event order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vcl/Graphics.h"

// The toolkit's side of a control (vcl/internal): its native widget and the
// events that widget hands over.
struct TNativeWidget;
struct TWidgetEvent;

using WORD = unsigned short;

// Key codes of the VCL (virtual keys): letters and digits are their upper-case
// ASCII codes.
enum : WORD {
  VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_PAUSE = 19,
  VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37,
  VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
  VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107, VK_SUBTRACT = 109, VK_DECIMAL = 110, VK_DIVIDE = 111,
  VK_F1 = 112, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
  VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE
};

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
struct TShiftState {
  unsigned Bits = 0;
  constexpr TShiftState() = default;
  constexpr TShiftState(unsigned bits) : Bits(bits) {}  // NOLINT: sets of items combine with |
  constexpr bool Contains(TShiftStateItem item) const { return (Bits & item) != 0; }
  constexpr bool Empty() const { return Bits == 0; }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;  // a set of TAnchorKind bits

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class TWinControl;

// Drag and drop between the controls of this program (DragDrop.cpp).
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

// A rectangle on its parent that draws itself and hears the mouse. Each
// control owns one native widget that forwards its events here.
//
// Mouse order, as the VCL: press → OnMouseDown; release of the left button
// over the control that was pressed → OnClick, then OnMouseUp; a double click
// → OnDblClick, then OnMouseDown with ssDouble, then OnMouseUp (no second
// OnClick). Events of a disabled control are not raised.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* value);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
  void SetTop(int value) { SetBounds(left_, value, width_, height_); }
  void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
  void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }
  void SetClientWidth(int value) { SetWidth(value); }
  void SetClientHeight(int value) { SetHeight(value); }
  TRect ClientRect() const { return {0, 0, width_, height_}; }
  TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign value);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors value) { anchors_ = value; }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible and every parent visible and shown.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);

  TColor Color() const { return color_; }
  void SetColor(TColor value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);
  TFont* Font() { return &font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);
  const String& Hint() const { return hint_; }
  void SetHint(const String& value);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool value);
  // The text of the control (a label's or panel's caption, an edit's text).
  const String& Caption() const { return caption_; }
  void SetCaption(const String& value);
  const String& Text() const { return Caption(); }
  void SetText(const String& value) { SetCaption(value); }

  void BringToFront();
  void SendToBack();
  // Virtual for controls whose picture is made apart from painting (an
  // OpenGL view renders again on either).
  virtual void Invalidate();
  virtual void Repaint();
  void Update();
  void Refresh() { Repaint(); }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;

  // Drag and drop, as the VCL's: BeginDrag (usually from a mouse event)
  // starts a drag at once, or once the pointer has moved Threshold pixels
  // (5 when negative) with the button held. While it lasts the control under
  // the pointer hears OnDragOver (enter, move, leave; Accept starts true when
  // it has a handler, false without one) and the pointer shows DragCursor or
  // crNoDrop; the release drops on a control that accepted (OnDragDrop), and
  // the source then hears OnEndDrag with that control, or null when the drag
  // was refused or cancelled with Escape. Mouse events of the drag itself go
  // to no control.
  void BeginDrag(bool Immediate, int Threshold = -1);
  void EndDrag(bool Drop);
  bool Dragging() const;
  TCursor DragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor value) { dragCursor_ = value; }
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;

  virtual bool IsWinControl() const { return false; }

 protected:
  // The class library's own controls that wrap a native control pass its
  // widget; the others get a plain one.
  TControl(TComponent* AOwner, TNativeWidget widget);

  // The entries the native widget calls: every event it hears, and its
  // painting unless the native control paints itself.
  virtual bool HandleWidgetEvent(TWidgetEvent& e);
  virtual bool PaintsItself() const { return true; }
  virtual void PaintWidget(TPaintTarget& target);

  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseEnter();
  virtual void MouseLeave();
  // The control was hidden with the pointer over it: no leave comes, and no
  // event is raised; a control that shows where the pointer is resets here.
  virtual void PointerGone() {}
  virtual void Resize();
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);
  virtual void DoEndDrag(TObject* Target, int X, int Y);
  // After a size change: a windowed control moves its anchored controls and
  // realigns first; then OnResize.
  virtual void SizeChanged(int oldWidth, int oldHeight);
  // The size AutoSize wants; return false to keep the asked size.
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
  void AdjustSize();
  virtual void ColorChanged() { Invalidate(); }
  virtual void FontChanged() { Invalidate(); }
  virtual void TextChanged() { Invalidate(); }
  virtual void EnabledChanged();
  void RequestAlign();
  // Runs draw while canvas draws on target over the whole control in the
  // control's font; the canvas lets go of the target however draw ends.
  void PaintThrough(TCanvas& canvas, TPaintTarget& target, const std::function<void()>& draw);
  void SetTextSilently(const String& value) { caption_ = value; }
  void InitVisible(bool value) { visible_ = value; }

 private:
  friend class TWinControl;
  friend class TDragSession;
  friend struct VclAccess;
  struct WidgetRef;
  void ApplyGeometry();
  void ApplyVisibility();
  void InheritColor(TColor value);
  void InheritFont(TFont* value);
  void SetMouseInside(bool inside);
  // Ends the hover of every control the pointer has left unannounced, seen
  // from the control it is over now.
  static void ForgetStaleHover(TControl* at);

  std::unique_ptr<WidgetRef> widget_;
  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_ = akLeft | akTop;
  bool autoSize_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  bool clicked_ = false;
  bool pressed_ = false;
  bool mouseInside_ = false;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  TFont font_;
  bool parentFont_ = true;
  bool syncingFont_ = false;
  TCursor cursor_ = crDefault;
  String hint_;
  bool showHint_ = true;
  String caption_;
  TCursor dragCursor_ = crDrag;
};

// A control that holds other controls, takes the focus and hears keys.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  // Deletes the controls it holds, as the VCL does.
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  // Places the aligned controls: top, bottom, left, right, then client, each
  // taking its strip of what the ones before left over.
  void Realign() { AlignControls(nullptr); }
  void DisableAlign() { ++alignDisabled_; }
  void EnableAlign();

  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value);
  bool Focused() const;
  virtual bool CanFocus() const;
  void SetFocus();
  // The window the control draws in, as an opaque handle for outside
  // libraries that draw into it themselves (the panorama viewer).
  void* Handle() const;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  bool IsWinControl() const override { return true; }
  // Forms that look at keys before their controls do.
  virtual bool PreviewsKeys() const { return false; }

 protected:
  TWinControl(TComponent* AOwner, TNativeWidget widget);
  bool HandleKeyEvent(TWidgetEvent& e);
  virtual void AlignControls(TControl* AControl);
  void SizeChanged(int oldWidth, int oldHeight) override;
  // Shrinks the rectangle that aligned controls share (a panel's bevels).
  virtual void AdjustClientRect(TRect&) {}
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void DoEnter();
  virtual void DoExit();

 private:
  friend class TControl;
  void Restack();

  std::vector<TControl*> controls_;
  int alignDisabled_ = 0;
  bool aligning_ = false;
  bool alignPending_ = false;
  bool tabStop_ = false;
};

// A control without a widget of its own in the VCL: it paints on its parent
// and always lies below the parent's windowed controls.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  TCanvas* Canvas() { return &canvas_; }

 protected:
  virtual void Paint() {}
  void PaintWidget(TPaintTarget& target) override;

 private:
  TCanvas canvas_;
};

// An exception escaped an event handler: it goes to the application (shown, or
// its OnException), never through Qt's event loop. Called inside a catch
// block; throws nothing itself, not even when showing the first one fails.
void HandleEventException() noexcept;
void SetEventExceptionHandler(std::function<void()> handler);

// The form, frame or other top-level control that holds control, or null.
TWinControl* GetParentForm(TControl* control);

// The pointer, as window code reads it (a drag's auto-scroll, for one).
class TMouse {
 public:
  // Screen coordinates: where the last mouse event of any control put it, so
  // that window tests, which move no real pointer, read what they sent.
  TPoint CursorPos() const;
  int DragThreshold() const { return 5; }
};

extern TMouse* Mouse;

// When the window system says the mouse or key event being handled (or the
// last one the controls heard) happened, in milliseconds of its own 32-bit
// clock. A gesture timed by it means what the user did, however long the
// program took to get to each event: two clicks a second apart stay two
// clicks when a busy program handles them back to back.
std::uint32_t GetMessageTime();
