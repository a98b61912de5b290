// What window code may include, compiled with only what window code gets from
// the window targets: every public header of the class library, the shared
// controls, the skins and the close request, and the helpers windows use.
// A Qt type that leaks into one of them breaks this build.
#include "closerequest/CloseRequestForm.h"
#include "controls/BotonImagen.h"
#include "controls/FormRyn.h"
#include "controls/FormRyn2.h"
#include "controls/FrameGeometry.h"
#include "controls/FrameSkins.h"
#include "controls/ImageButtonRyn.h"
#include "controls/KeyPanel.h"
#include "controls/MImgButton.h"
#include "controls/SkinnedFormRyn.h"
#include "controls/TrackBarMouse.h"
#include "controls/UPanel.h"
#include "controls/WindowFrameRyn.h"
#include "skins/Skins.h"
#include "vcl/Vcl.h"

namespace {

class TfrmProbe : public TSkinnedFormRyn {
 public:
  explicit TfrmProbe(TComponent* AOwner)
      : TSkinnedFormRyn(AOwner, "frmProbe", "Probe", Bounds(0, 0, 320, 200), sfMinimize) {
    ButtonNext = Make<TImageButtonRyn>(this, Client(), "ButtonNext", 200, 150, 90, 30);
    ButtonNext->SetStateImage(skins::buttonStrip(skins::Glyph::Next, {40, 30}).get());
    ButtonNext->OnClick = Method(this, &TfrmProbe::ButtonNextClick);
  }

  void ButtonNextClick(TObject*) { Close(); }

  TImageButtonRyn* ButtonNext;
};

}  // namespace

TForm* MakeProbeWindow(TComponent* owner) { return new TfrmProbe(owner); }
