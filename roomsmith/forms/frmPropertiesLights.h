// "Light properties": the ambient light of the plan (a preset colour and a
// strength), a button that adds a lamp, and the radii, strengths, bulb
// count, bulb distance and switch of the selected lamps and lamp groups.
// It works on the module's lamp and group lists and asks for a repaint
// after every change.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "controls/ImageButtonRyn.h"
#include "forms/DecorationPanel.h"
#include "views/ScrollBar.h"

class TfrmPropertiesLights : public TDecorationPanel {
 public:
  explicit TfrmPropertiesLights(TComponent* AOwner);
  ~TfrmPropertiesLights() override;

  // After every selection change (and when shown): the sliders and buttons
  // show what the selected lamps share.
  void ShowSelection();
  // The lamp controls work only while a lamp is selected.
  void UpdateEnabled();

  // What the panel asks of the decoration controller.
  std::function<void()> Repaint;
  std::function<void()> AddLamp;  // a new group of one bulb, selected and held

  enum Slider { AmbientSlider, RadiusSlider, DistanceSlider, DarkStrengthSlider, GlossyRadiusSlider, GlossySlider };
  uScrollBar* SliderBar(Slider s) const { return sliders_[s].get(); }
  bool SwitchFlag() const { return switch_; }
  int BulbCount() const { return bulbCount_; }

  void FormShow(TObject* Sender);
  void BtnResetClick(TObject* Sender);
  void BtnPresetClick(TObject* Sender);
  void BtnSwitchClick(TObject* Sender);
  void BtnAddLightClick(TObject* Sender);
  void BtnBulbsClick(TObject* Sender);

  TImageButtonRyn* BtnMorning = nullptr;
  TImageButtonRyn* BtnDawn = nullptr;
  TImageButtonRyn* BtnNight = nullptr;
  TImageButtonRyn* BtnResetAmbient = nullptr;
  TImageButtonRyn* BtnOnOff = nullptr;
  TImageButtonRyn* BtnAddLight = nullptr;
  std::array<TImageButtonRyn*, 4> BtnBulbs{};

 private:
  void BuildControls();
  void AttachSliders();
  void DetachSliders();
  void SliderMoved(Slider s, float p);
  void Changed();

  std::array<std::unique_ptr<uScrollBar>, 6> sliders_;
  bool switch_ = false;
  int bulbCount_ = 1;
};

extern TfrmPropertiesLights* frmPropertiesLights;
