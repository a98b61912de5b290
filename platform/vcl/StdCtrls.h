// Labels, edits, check boxes and combo boxes.
#pragma once

#include "vcl/Controls.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout value);
  // Without Transparent the label fills its box with Color first.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  // "&x" marks an accelerator and is shown as "x"; "&&" shows "&".
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  // The text as drawn.
  String DisplayText() const;
  // How high the text stands when wrapped at that width, as Paint wraps it:
  // a line break starts a line, words go on a line while they fit, and a
  // word wider than the whole line (a long path) is broken where it must.
  int WrappedTextHeight(int width) const;

 protected:
  void Paint() override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  void TextChanged() override;
  void FontChanged() override;

 private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool transparent_ = false;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
};

// A one-line text entry. OnChange follows every change of Text, typed or set.
class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);

  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  void SelectAll();
  bool PaintsItself() const override { return false; }

  TNotifyEvent OnChange;

 protected:
  void TextChanged() override;
  void ColorChanged() override;

 private:
  int maxLength_ = 0;
  bool readOnly_ = false;
};

// OnClick follows every change of Checked, clicked or set, as the VCL's does.
class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* AOwner);

  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool PaintsItself() const override { return false; }

 protected:
  void Click() override {}
  void TextChanged() override;
  // The caption is drawn in the font's colour (skinned windows are dark).
  void FontChanged() override;

 private:
  void StateChanged(bool value);
  bool checked_ = false;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;

  TStringList* Items() { return items_.get(); }
  // -1 when nothing is chosen. Setting it does not raise OnChange.
  int ItemIndex() const;
  void SetItemIndex(int value);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle value);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int value);
  bool Sorted() const { return items_->Sorted(); }
  void SetSorted(bool value) { items_->SetSorted(value); }
  bool PaintsItself() const override { return false; }

  // The user chose an item or typed.
  TNotifyEvent OnChange;
  // The user chose an item from the list.
  TNotifyEvent OnSelect;

 protected:
  void TextChanged() override;
  void ColorChanged() override;

 private:
  class ItemList;
  void Reload();
  std::unique_ptr<TStringList> items_;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
  bool reloading_ = false;
};
