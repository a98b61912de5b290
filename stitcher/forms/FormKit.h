// What the stitcher's windows are built from: the binder of member handlers,
// one-line placing of controls, the skinned form (its frame in the stitcher's
// skin and a client panel for the window's own controls) and the skin's
// pictures as bitmaps. The class library takes these over; until then the
// windows find them here under the same names.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "FormRyn.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// Button->OnClick = Method(this, &TfrmCrop::ButtonNextClick)
template <class Object, class Class, class Result, class... Args>
  requires std::is_base_of_v<Class, Object>
auto Method(Object* object, Result (Class::*method)(Args...)) {
  return [object, method](Args... args) -> Result { return (object->*method)(std::forward<Args>(args)...); };
}

// Sets the parent first, so that alignment and anchoring see the final bounds.
template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// An aligned control: a positive size is its height for alTop and alBottom
// and its width for alLeft and alRight.
template <class T>
T* Place(T* control, TWinControl* parent, TAlign align, int size = 0) {
  control->SetParent(parent);
  if (size > 0 && (align == alTop || align == alBottom)) control->SetHeight(size);
  if (size > 0 && (align == alLeft || align == alRight)) control->SetWidth(size);
  control->SetAlign(align);
  return control;
}

// A new control owned by owner, named and placed.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const String& name, int left, int top, int width, int height) {
  auto* control = new T(owner);
  control->SetName(name);
  return Place(control, parent, left, top, width, height);
}

// A label of a fixed size: its text wraps or is cut inside the box, which
// never follows the text.
TLabel* MakeFixedLabel(TComponent* owner, TWinControl* parent, const String& name, int left, int top, int width,
                       int height);

namespace stitcherforms {

enum TSkinnedFrameFlag : unsigned {
  sfMinimize = 1,     // a minimize button
  sfMaximize = 2,     // a maximize button
  sfResizeable = 4,   // the edges resize the window
  sfMinimizeApp = 8,  // minimize hides the whole program, not only this window
};
using TSkinnedFrameFlags = unsigned;

// A borderless form with its frame ("<Name>Ryn") over the whole client area
// and a client panel ("PanelClientRyn") inside the frame. Both are built at
// the form's size, so build the window's controls on Client() afterwards.
class TSkinnedFormRyn : public TForm {
 public:
  TSkinnedFormRyn(TComponent* AOwner, const String& Name, const String& Caption, const TRect& Bounds,
                  TSkinnedFrameFlags Flags);

  TFormRyn* Frame() const { return frame_; }
  TPanel* Client() const { return client_; }

 private:
  TFormRyn* frame_;
  TPanel* client_;
};

}  // namespace stitcherforms

using stitcherforms::sfMaximize;
using stitcherforms::sfMinimize;
using stitcherforms::sfMinimizeApp;
using stitcherforms::sfResizeable;
using stitcherforms::TSkinnedFormRyn;

// A skin picture by its catalogue name ("button/ok", "illustration/splash").
std::unique_ptr<TBitmap> SkinPicture(const String& name);
// A button strip showing text, on the stitcher's panel colour.
std::unique_ptr<TBitmap> SkinTextButton(const String& text, int width, int height);

// The panel colour and label colours of the stitcher's windows.
inline constexpr TColor kPanelColour = 8414790;
inline constexpr TColor kLabelColour = 13421772;
