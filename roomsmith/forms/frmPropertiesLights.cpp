/*
 * Builds the light properties panel and connects its controls to the lamp and group setters. The
 * constructor lays out an ambient slider with three preset colour buttons and a reset button. It
 * then adds the lamp controls: an add button, an on/off switch, four bulb-count buttons and five
 * sliders. A slider move goes through SliderMoved, which converts the position to a value and
 * gives it to the selected lamps, the selected groups or both, then asks for a repaint.
 * ShowSelection works in the other direction: it loads what the selected lamps share into the
 * controls while the slider callbacks are detached, and UpdateEnabled greys out the lamp controls
 * while nothing is selected.
 */
#include "forms/frmPropertiesLights.h"

#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"
#include "forms/EditorLook.h"
#include "forms/PanelRules.h"
#include "forms/SketchLook.h"
#include "vcl/Method.h"
#include "vcl/Place.h"
#include "vcl/StdCtrls.h"

using namespace ryn::roomsmith;

TfrmPropertiesLights* frmPropertiesLights = nullptr;

namespace {

constexpr int kWidth = 250;
constexpr int kHeight = 446;
constexpr int kLeft = 10;
constexpr int kSliderWidth = 200;

// A preset button's name, caption and hint, and the colour it passes to SetAmbientColor. Array
// index 0, 1 and 2 lines up with BtnMorning, BtnDawn and BtnNight in both BuildControls and
// BtnPresetClick, so the order must not change.
struct Preset {
  const char* name;
  const char* caption;
  const char* hint;
  TexTint colour;
};
constexpr Preset kPresets[3] = {
    {"BtnMorning", "Morning", "Morning ambience", {0.1992f, 0.1992f, 0.1992f}},
    {"BtnDawn", "Dawn", "Dawn ambience", {0.1172f, 0.0703f, 0.0f}},
    {"BtnNight", "Night", "Night ambience", {0.0703f, 0.0f, 0.1172f}},
};

// A 200 by 16 label in the sketch label colour; bold is used for the section headings.
TLabel* PanelLabel(TForm* form, TWinControl* parent, const String& name, const String& text, int left, int top,
                 bool bold = false) {
  auto* l = Make<TLabel>(form, parent, name, left, top, 200, 16);
  l->SetCaption(text);
  l->Font()->SetColor(sketchlook::kLabel);
  if (bold) l->Font()->SetStyle(TFontStyles{fsBold});
  return l;
}

// A text button 22 pixels tall whose picture strip is drawn from the caption at the given width;
// its hint is always shown.
TImageButtonRyn* PanelButton(TForm* form, TWinControl* parent, const String& name, const String& text, int left,
                           int top, int width, const String& hint) {
  auto* b = Make<TImageButtonRyn>(form, parent, name, left, top, width, 22);
  b->SetAutoSize(true);
  b->SetStateImage(SketchTextButtonStrip(text, width, 22).get());
  b->SetHint(hint);
  b->SetShowHint(true);
  return b;
}

// A horizontal slider made of three form-owned controls: a borderless host panel named
// "Panel"+name, a stretched track image filling it, and a 14 by 14 indicator button. The returned
// uScrollBar is built over those three controls, and the form keeps it in sliders_.
std::unique_ptr<uScrollBar> AddSlider(TForm* form, TWinControl* parent, const String& name, int top,
                                      const String& hint, int left = kLeft, int width = kSliderWidth) {
  auto* host = Make<TPanel>(form, parent, "Panel" + name, left, top, width, 14);
  host->SetBevelOuter(bvNone);
  host->SetColor(sketchlook::kWindow);
  host->SetHint(hint);
  host->SetShowHint(true);
  auto* track = Make<TImage>(form, host, "Image" + name, 0, 0, width, 14);
  track->SetAlign(alClient);
  track->SetStretch(true);
  track->Picture()->Assign(SliderTrack(true).get());
  auto* indicator = Make<TImageButtonRyn>(form, host, "ImageButton" + name, 0, 0, 14, 14);
  indicator->SetAutoSize(true);
  indicator->SetStateImage(SliderIndicatorStrip(14, 14).get());
  indicator->SetHint(hint);
  auto bar = std::make_unique<uScrollBar>(host, track, indicator);
  bar->SetHorizontal(true);
  return bar;
}

}  // namespace

// Every slider must exist before AttachSliders wires it and before UpdateEnabled enables it, so
// BuildControls runs first. Ambient preset 0 is the starting colour, but no preset button is shown
// selected.
TfrmPropertiesLights::TfrmPropertiesLights(TComponent* AOwner)
    : TDecorationPanel(AOwner, "frmPropertiesLights", "Light properties", kWidth, kHeight) {
  BuildControls();
  OnShow = Method(this, &TfrmPropertiesLights::FormShow);
  SetAmbientColor(kPresets[0].colour);
  AttachSliders();
  FinishBuilding();
  UpdateEnabled();
}

// Releases the scroll bars in the body, which runs before the TDecorationPanel destructor.
TfrmPropertiesLights::~TfrmPropertiesLights() {
  for (auto& s : sliders_) s.reset();
}

void TfrmPropertiesLights::BuildControls() {
  TPanel* c = PanelProperties;
  PanelLabel(this, c, "LabelGlobal", "Global illum.", kLeft, 8, true);
  sliders_[AmbientSlider] = AddSlider(this, c, "AmbientBar", 30, "Ambiental light intensity");
  // The three preset buttons are 50 wide at a 52 step: x = 10, 62 and 114. Reset follows at 166.
  TImageButtonRyn** presets[3] = {&BtnMorning, &BtnDawn, &BtnNight};
  for (int i = 0; i < 3; ++i) {
    *presets[i] = PanelButton(this, c, kPresets[i].name, kPresets[i].caption, kLeft + i * 52, 52, 50, kPresets[i].hint);
    (*presets[i])->OnClick = Method(this, &TfrmPropertiesLights::BtnPresetClick);
  }
  BtnResetAmbient = PanelButton(this, c, "BtnResetAmbient", "Reset", kLeft + 156, 52, 54, "Reset ambiental light");
  BtnResetAmbient->OnClick = Method(this, &TfrmPropertiesLights::BtnResetClick);

  PanelLabel(this, c, "LabelLamps", "Light lamps", kLeft, 88, true);
  PanelLabel(this, c, "LabelNew", "New", kLeft, 112);
  BtnAddLight = PanelButton(this, c, "BtnAddLight", "+", kLeft + 40, 108, 30, "Add a new light");
  BtnAddLight->OnClick = Method(this, &TfrmPropertiesLights::BtnAddLightClick);
  BtnOnOff = PanelButton(this, c, "BtnOnOff", "On/Off", kLeft + 140, 108, 60, "Enable/Disable light");
  BtnOnOff->OnClick = Method(this, &TfrmPropertiesLights::BtnSwitchClick);

  PanelLabel(this, c, "GroupBulbs", "Number of bulbs", kLeft, 140);
  const char* bulbHints[4] = {"One bulb", "Two bulbs", "Three bulbs", "Four bulbs"};
  for (int i = 0; i < 4; ++i) {
    // Bulb buttons 1 to 4 sit at x = 10, 46, 82 and 118. Each button's tag is the bulb count that
    // BtnBulbsClick reads back.
    BtnBulbs[static_cast<std::size_t>(i)] = PanelButton(this, c, "BtnBulbs" + std::to_string(i + 1),
                                                      std::to_string(i + 1), kLeft + i * 36, 160, 32, bulbHints[i]);
    BtnBulbs[static_cast<std::size_t>(i)]->SetTag(i + 1);
    BtnBulbs[static_cast<std::size_t>(i)]->OnClick = Method(this, &TfrmPropertiesLights::BtnBulbsClick);
  }

  PanelLabel(this, c, "LabelIlumination", "Ilumination", kLeft, 192, true);
  PanelLabel(this, c, "LabelRadius", "Radius", kLeft, 210);
  sliders_[RadiusSlider] = AddSlider(this, c, "RadiusBar", 228, "Illumination radius");
  PanelLabel(this, c, "LabelIntensity", "Intensity", kLeft, 244);
  sliders_[DarkStrengthSlider] = AddSlider(this, c, "DarkBar", 262, "Illumination intensity");
  PanelLabel(this, c, "LabelGlossy", "Glossy", kLeft, 282, true);
  PanelLabel(this, c, "LabelGlossyRadius", "Radius", kLeft, 300);
  sliders_[GlossyRadiusSlider] = AddSlider(this, c, "GlossyRadiusBar", 318, "Glossy radius");
  PanelLabel(this, c, "LabelGlossyIntensity", "Intensity", kLeft, 334);
  sliders_[GlossySlider] = AddSlider(this, c, "GlossyBar", 352, "Glossy intensity");
  PanelLabel(this, c, "LabelDistance", "Bulbs distance", kLeft, 368);
  // The distance slider sits beside its label to keep the panel short.
  sliders_[DistanceSlider] =
      AddSlider(this, c, "DistanceBar", 370, "Bulbs distance", kLeft + 96, kSliderWidth - 96);
}

void TfrmPropertiesLights::AttachSliders() {
  // Index s runs over the six Slider values in enum order. Each lambda keeps its own index, so one
  // handler can tell the sliders apart.
  for (int s = 0; s < 6; ++s)
    sliders_[static_cast<std::size_t>(s)]->OnChange = [this, s](float p) { SliderMoved(static_cast<Slider>(s), p); };
}

void TfrmPropertiesLights::DetachSliders() {
  // With OnChange cleared, setting slider positions to show the selection cannot reach SliderMoved
  // and write those values back to the lamps.
  for (auto& s : sliders_) s->OnChange = nullptr;
}

void TfrmPropertiesLights::Changed() {
  if (Repaint) Repaint();
}

void TfrmPropertiesLights::SliderMoved(Slider s, float p) {
  switch (s) {
    // Only the ambient slider sets a plan-wide value; every other slider acts on the current lamp
    // selection.
    case AmbientSlider: SetAmbientDarkness(SliderValue(kAmbientRange, p)); break;
    case RadiusSlider:
      SetDarkRadiusSelected(SliderValue(kLampRadiusRange, p));
      SetDarkRadiusSelectedGroups(SliderValue(kLampRadiusRange, p));
      break;
    // Bulb distance has only a group setter, so lamps selected on their own are not touched.
    case DistanceSlider: SetDistanceSelectedGroups(SliderValue(kBulbDistanceRange, p)); break;
    case DarkStrengthSlider:
      // Both strength sliders pass the raw 0 to 1 position, with no range mapping.
      SetDarkStrengthSelected(p);
      SetDarkStrengthSelectedGroups(p);
      break;
    case GlossyRadiusSlider:
      SetLightRadiusSelected(SliderValue(kLampRadiusRange, p));
      SetLightRadiusSelectedGroups(SliderValue(kLampRadiusRange, p));
      break;
    case GlossySlider:
      SetIntensitySelected(p);
      SetIntensitySelectedGroups(p);
      break;
  }
  Changed();
}

// Clears the ambient colour and moves the ambient slider to 1.0 with SetPosition rather than
// SetPositionQuiet. The preset buttons keep their states.
void TfrmPropertiesLights::BtnResetClick(TObject*) {
  SetAmbientColor({0, 0, 0});
  sliders_[AmbientSlider]->SetPosition(1.0f);
}

// The clicked preset becomes selected and the other two go back to normal. A sender that is none
// of the three leaves all three normal and the colour unchanged.
void TfrmPropertiesLights::BtnPresetClick(TObject* Sender) {
  TImageButtonRyn* buttons[3] = {BtnMorning, BtnDawn, BtnNight};
  for (int i = 0; i < 3; ++i) {
    buttons[i]->SetState(buttons[i] == Sender ? BSSelected : BSNormal);
    if (buttons[i] == Sender) SetAmbientColor(kPresets[i].colour);
  }
  Changed();
}

void TfrmPropertiesLights::BtnSwitchClick(TObject*) {
  // The button state is taken from switch_ before it flips. With the lamps on (switch_ true), the
  // button turns selected, switch_ becomes false, and the selection is switched off. A selected
  // button therefore means off, which matches allOff in ShowSelection.
  BtnOnOff->SetState(switch_ ? BSSelected : BSNormal);
  switch_ = !switch_;
  SetOnSelected(switch_);
  SetOnSelectedGroups(switch_);
  Changed();
}

void TfrmPropertiesLights::BtnAddLightClick(TObject*) {
  if (AddLamp) AddLamp();
  // Re-checks the enabled state, because the lamp controls depend on whether a lamp is selected
  // after AddLamp runs.
  UpdateEnabled();
}

void TfrmPropertiesLights::BtnBulbsClick(TObject* Sender) {
  for (auto* b : BtnBulbs) {
    b->SetState(b == Sender ? BSSelected : BSNormal);
    // The count comes from the clicked button's tag, 1 to 4. An unknown sender keeps the previous
    // bulbCount_, which is still sent to the groups.
    if (b == Sender) bulbCount_ = b->Tag();
  }
  SetBulbCountSelectedGroups(bulbCount_);
  Changed();
}

void TfrmPropertiesLights::FormShow(TObject*) {
  // Converts the current darkness to a 0 to 1 position. For example, with a range of 0 to 2, a
  // darkness of 0.5 gives 0.25. This needs max to differ from min.
  sliders_[AmbientSlider]->SetPosition((GetAmbientDarkness() - kAmbientRange.min) /
                                       (kAmbientRange.max - kAmbientRange.min));
  ShowSelection();
}

void TfrmPropertiesLights::ShowSelection() {
  DetachSliders();
  // A disabled slider ignores its setters: enable first, or a lamp selected
  // after an empty selection would show stale positions.
  UpdateEnabled();
  // Each Common* call fills v and reports whether every selected lamp shares that value.
  // SliderPositionFor is given both the value and the shared flag.
  float v = -1;
  bool shared = CommonDarkStrength(v);
  sliders_[DarkStrengthSlider]->SetPositionQuiet(SliderPositionFor(kStrengthRange, v, shared));
  shared = CommonDarkRadius(v);
  sliders_[RadiusSlider]->SetPositionQuiet(SliderPositionFor(kLampRadiusRange, v, shared));
  shared = CommonIntensity(v);
  sliders_[GlossySlider]->SetPositionQuiet(SliderPositionFor(kStrengthRange, v, shared));
  shared = CommonLightRadius(v);
  sliders_[GlossyRadiusSlider]->SetPositionQuiet(SliderPositionFor(kLampRadiusRange, v, shared));

  bool on = true;
  const bool sameSwitch = CommonOn(on);
  // The switch reads as off only when at least one lamp is selected and all of them are off. A
  // mixed or empty selection shows on, with switch_ true, so the next click switches the selection
  // off.
  const bool allOff = sameSwitch && AnyLampSelected() && !on;
  BtnOnOff->SetState(allOff ? BSSelected : BSNormal);
  switch_ = !allOff;

  shared = CommonDistance(v);
  sliders_[DistanceSlider]->SetPositionQuiet(SliderPositionFor(kBulbDistanceRange, v, shared));
  int bulbs = -1;
  const bool sameBulbs = CommonBulbCount(bulbs);
  // A bulb button is selected only when the selection shares a count equal to its number;
  // otherwise all four are normal.
  for (int i = 0; i < 4; ++i)
    BtnBulbs[static_cast<std::size_t>(i)]->SetState(sameBulbs && bulbs == i + 1 ? BSSelected : BSNormal);
  AttachSliders();
  // The loop above set every bulb button to normal or selected. This second call disables them
  // again when no lamp is selected.
  UpdateEnabled();
}

void TfrmPropertiesLights::UpdateEnabled() {
  // The ambient slider, the preset buttons, reset and add are left out, so they stay usable with
  // no lamp selected. A button is set back to normal only when it was disabled.
  const bool any = AnyLampSelected();
  TImageButtonRyn* buttons[5] = {BtnBulbs[0], BtnBulbs[1], BtnBulbs[2], BtnBulbs[3], BtnOnOff};
  for (auto* b : buttons) {
    if (!any)
      b->SetState(BSDisabled);
    else if (b->GetState() == BSDisabled)
      // Only a disabled button is reset: the common bulb count and the
      // switch that ShowSelection just set stay visible.
      b->SetState(BSNormal);
  }
  for (Slider s : {RadiusSlider, DistanceSlider, DarkStrengthSlider, GlossyRadiusSlider, GlossySlider})
    sliders_[s]->SetEnabled(any);
}

