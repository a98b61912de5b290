/*
 * Puts labels, edits, check boxes and combo boxes on Qt widgets. TLabel paints itself. DisplayText
 * removes accelerator marks, CanAutoSize measures the text, and Paint and WrappedTextHeight both
 * lay out lines through WrapLines. The other controls each wrap a Qt widget: its signals copy the
 * widget's text or state back into the control and raise the handlers, and the setters push values
 * into the widget. In TComboBox the reloading_ flag is raised around changes made from code, so
 * those changes fire neither OnSelect nor OnChange, and ItemList calls Reload on every change to
 * Items.
 */
#include "vcl/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>

#include "vcl/internal/QtControls.h"

namespace {

QString q(const String& s) { return QString::fromStdString(s); }

// The whole box takes clicks, not only the mark and its text.
class WholeCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& p) const override { return rect().contains(p); }
};

// The lines of wrapped text: a line break in the text always starts a new
// line, as the system's labels do (messages are written as two sentences on
// two lines); as many words on each line as fit; a word wider than the line
// goes on lines of its own, cut where the next character would not fit.
QStringList WrapLines(const QFontMetrics& fm, const QString& text, int width) {
  QStringList lines;
  QString unified = text;
  // Turning CRLF into LF first means splitting on '\n' leaves no stray '\r' at line ends to be
  // measured or drawn.
  unified.replace("\r\n", "\n");
  for (const QString& paragraph : unified.split('\n')) {
    QString line;
    for (QString word : paragraph.split(' ')) {
      const QString tryLine = line.isEmpty() ? word : line + ' ' + word;
      if (fm.horizontalAdvance(tryLine) <= width) {
        line = tryLine;
        continue;
      }
      // The word does not fit after what is already on the line, so that line is finished.
      // Consecutive spaces give empty words, which still take up a space when joined.
      if (!line.isEmpty()) lines << line;
      // A word too wide for any line: as much of it on each line as fits,
      // one character at least.
      while (word.size() > 1 && fm.horizontalAdvance(word) > width) {
        // n starts at 1, so even a single character wider than the line moves forward and the loop
        // ends. For example, if three characters of "abcdefg" fit, "abc" is emitted and "defg" is
        // tried again. The final piece becomes the start of the next line and can share it with
        // the following words.
        int n = 1;
        while (fm.horizontalAdvance(word.left(n + 1)) <= width) ++n;
        lines << word.left(n);
        word.remove(0, n);
      }
      line = word;
    }
    // Each paragraph's last line is always added, even when empty, so a blank line in the text
    // still takes one line of height.
    lines << line;
  }
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 65, 17);
  SetAutoSize(true);
}

String TLabel::DisplayText() const {
  if (!showAccelChar_) return Caption();
  String out;
  const String& c = Caption();
  for (size_t i = 0; i < c.size(); ++i) {
    // A single '&' is dropped, "&&" gives one '&', and a trailing '&' vanishes. For example, "Save
    // && &Exit" is shown as "Save & Exit".
    if (c[i] == '&') {
      if (i + 1 < c.size() && c[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += c[i];
  }
  return out;
}

void TLabel::SetAlignment(TAlignment value) {
  alignment_ = value;
  Invalidate();
}
void TLabel::SetLayout(TTextLayout value) {
  layout_ = value;
  Invalidate();
}
void TLabel::SetTransparent(bool value) {
  transparent_ = value;
  Invalidate();
}
void TLabel::SetWordWrap(bool value) {
  wordWrap_ = value;
  AdjustSize();
  Invalidate();
}
void TLabel::SetShowAccelChar(bool value) {
  showAccelChar_ = value;
  AdjustSize();
  Invalidate();
}

void TLabel::TextChanged() {
  AdjustSize();
  Invalidate();
}

void TLabel::FontChanged() {
  AdjustSize();
  Invalidate();
}

bool TLabel::CanAutoSize(int& NewWidth, int& NewHeight) {
  const QFontMetrics fm(ToQFont(*const_cast<TLabel*>(this)->Font()));
  const QString text = q(DisplayText());
  if (wordWrap_) {
    // The 100000-high box keeps the height from being clipped, and the width is at least 1. When
    // wrapping, only NewHeight changes, so the label keeps its width.
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, Width()), 100000), Qt::TextWordWrap, text);
    NewHeight = std::max(fm.height(), r.height());
  } else {
    NewWidth = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
    // Top, bottom and client alignment stretch the width from the parent, so the measured text
    // width must not replace it.
    if (Align() == alTop || Align() == alBottom || Align() == alClient) NewWidth = Width();
    NewHeight = fm.height();
  }
  // Left, right and client alignment stretch the height, so the current height is kept.
  if (Align() == alLeft || Align() == alRight || Align() == alClient) NewHeight = Height();
  return true;
}

void TLabel::Paint() {
  TCanvas* c = Canvas();
  if (!transparent_) {
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
  }
  c->Brush()->SetStyle(bsClear);
  const QFont f = ToQFont(*Font());
  const QString text = q(DisplayText());
  const QFontMetrics fm(f);
  // Where a line of that width starts.
  auto lineX = [&](int lineWidth) {
    return alignment_ == taCenter ? (Width() - lineWidth) / 2 : alignment_ == taRightJustify ? Width() - lineWidth : 0;
  };
  if (!wordWrap_) {
    int y = 0;
    // With Height 17 and a font height of 15, tlCenter puts the line at y 1.
    if (layout_ == tlCenter) y = (Height() - fm.height()) / 2;
    if (layout_ == tlBottom) y = Height() - fm.height();
    c->TextOut(lineX(fm.horizontalAdvance(text)), y, DisplayText());
  } else {
    // Wrapped text, centred as a block as tall as its lines.
    const QStringList lines = WrapLines(fm, text, std::max(1, Width()));
    const int blockHeight = static_cast<int>(lines.size()) * fm.height();
    // For example, 3 lines at height 15 make a block 45 high. In a label 60 high, tlCenter starts
    // it at y 7, and tlBottom at y 15.
    int y = layout_ == tlCenter ? (Height() - blockHeight) / 2 : layout_ == tlBottom ? Height() - blockHeight : 0;
    for (const QString& line : lines) {
      c->TextOut(lineX(fm.horizontalAdvance(line)), y, line.toStdString());
      y += fm.height();
    }
  }
}

int TLabel::WrappedTextHeight(int width) const {
  const QFontMetrics fm(ToQFont(*const_cast<TLabel*>(this)->Font()));
  // Uses the same WrapLines call and the same minimum width of 1 as Paint, so the height returned
  // matches the painted lines.
  return static_cast<int>(WrapLines(fm, q(DisplayText()), std::max(1, width)).size()) * fm.height();
}

// ---------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, MakeWidget<QLineEdit>()) {
  auto* edit = static_cast<QLineEdit*>(WidgetOf(this));
  // textChanged fires both for typing and for setText, so OnChange follows every change. The
  // widget's text is first copied into Text.
  QObject::connect(edit, &QLineEdit::textChanged, edit, GuardedSlot([this](const QString& t) {
    SetTextSilently(t.toStdString());
    if (OnChange) OnChange(this);
  }));
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 21);
}

void TEdit::TextChanged() {
  auto* edit = static_cast<QLineEdit*>(WidgetOf(this));
  const QString t = q(Text());
  // The text is written only when it differs, so a change that came from the widget is not written
  // back into it.
  if (edit->text() != t) edit->setText(t);
}

void TEdit::ColorChanged() {
  QPalette pal = WidgetOf(this)->palette();
  pal.setColor(QPalette::Base, ColorToQColor(Color()));
  WidgetOf(this)->setPalette(pal);
}

void TEdit::SetMaxLength(int value) {
  maxLength_ = value;
  // Zero or a negative value means no limit, given to the widget as 32767, which is QLineEdit's
  // default maximum.
  static_cast<QLineEdit*>(WidgetOf(this))->setMaxLength(value > 0 ? value : 32767);
}

void TEdit::SetReadOnly(bool value) {
  readOnly_ = value;
  static_cast<QLineEdit*>(WidgetOf(this))->setReadOnly(value);
}

void TEdit::SelectAll() { static_cast<QLineEdit*>(WidgetOf(this))->selectAll(); }

// ---------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, MakeWidget<WholeCheckBox>()) {
  auto* box = static_cast<QCheckBox*>(WidgetOf(this));
  // toggled fires for clicks and for setChecked alike, so both pass through StateChanged.
  QObject::connect(box, &QCheckBox::toggled, box, GuardedSlot([this](bool on) { StateChanged(on); }));
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
}

void TCheckBox::StateChanged(bool value) {
  // A repeated value is ignored, so OnClick fires once per real change.
  if (value == checked_) return;
  checked_ = value;
  // The base class's Click is called by name because TCheckBox::Click is empty; OnClick is raised
  // only from here.
  TControl::Click();
}

void TCheckBox::SetChecked(bool value) {
  if (value == checked_) return;
  // checked_ is not changed here. The widget's toggled signal calls StateChanged, which stores the
  // value and clicks.
  static_cast<QCheckBox*>(WidgetOf(this))->setChecked(value);
}

void TCheckBox::TextChanged() { static_cast<QCheckBox*>(WidgetOf(this))->setText(q(Caption())); }

void TCheckBox::FontChanged() {
  QPalette pal = WidgetOf(this)->palette();
  pal.setColor(QPalette::WindowText, ColorToQColor(Font()->Color()));
  WidgetOf(this)->setPalette(pal);
}

// ---------------------------------------------------------------------------

class TComboBox::ItemList : public TStringList {
 public:
  explicit ItemList(TComboBox* owner) : owner_(owner) {}

 protected:
  // The widget is reloaded before the base notification, so Changed handlers already see the new
  // items in the box.
  void Changed() override {
    owner_->Reload();
    TStringList::Changed();
  }

 private:
  TComboBox* owner_;
};

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner, MakeWidget<QComboBox>()), items_(std::make_unique<ItemList>(this)) {
  auto* box = static_cast<QComboBox*>(WidgetOf(this));
  box->setEditable(true);
  // The widget is editable to match the csDropDown default style. NoInsert keeps typed text from
  // being added to the list, which would bring it out of step with Items.
  box->setInsertPolicy(QComboBox::NoInsert);
  // Emitted from inside the list's popup too, which is the toolkit's own
  // window: each slot catches what the handlers throw.
  QObject::connect(box, &QComboBox::activated, box, GuardedSlot([this](int) {
    // Selections made by Reload, SetItemIndex or TextChanged raise no handlers.
    if (reloading_) return;
    if (OnSelect) OnSelect(this);
    if (OnChange) OnChange(this);
  }));
  QObject::connect(box, &QComboBox::currentTextChanged, box,
                   GuardedSlot([this](const QString& t) { SetTextSilently(t.toStdString()); }));
  QObject::connect(box, &QComboBox::editTextChanged, box, GuardedSlot([this, box](const QString& t) {
    SetTextSilently(t.toStdString());
    // OnChange fires only while the line edit has focus, that is, for typing; setEditText called
    // from code does not raise it.
    if (!reloading_ && box->lineEdit() && box->lineEdit()->hasFocus() && OnChange) OnChange(this);
  }));
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 145, 21);
}

TComboBox::~TComboBox() = default;

void TComboBox::Reload() {
  auto* box = static_cast<QComboBox*>(WidgetOf(this));
  reloading_ = true;
  const int old = box->currentIndex();
  const QString text = box->currentText();
  box->clear();
  for (int i = 0; i < items_->Count(); ++i) box->addItem(q(items_->Strings(i)));
  // The old index is kept while it is still in range. For example, old index 4 with only 3 items
  // becomes -1.
  box->setCurrentIndex(old < items_->Count() ? old : -1);
  // If nothing is selected, an editable box gets back the text it showed before clear().
  if (style_ == csDropDown && box->currentIndex() < 0) box->setEditText(text);
  reloading_ = false;
}

int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(WidgetOf(this))->currentIndex(); }

void TComboBox::SetItemIndex(int value) {
  auto* box = static_cast<QComboBox*>(WidgetOf(this));
  reloading_ = true;
  box->setCurrentIndex(value >= 0 && value < items_->Count() ? value : -1);
  // An out-of-range value selects nothing and, in an editable box, also clears the shown text.
  if (box->currentIndex() < 0 && box->isEditable()) box->setEditText(QString());
  reloading_ = false;
}

void TComboBox::SetStyle(TComboBoxStyle value) {
  style_ = value;
  static_cast<QComboBox*>(WidgetOf(this))->setEditable(value == csDropDown);
}

void TComboBox::SetDropDownCount(int value) {
  dropDownCount_ = value;
  static_cast<QComboBox*>(WidgetOf(this))->setMaxVisibleItems(value);
}

void TComboBox::ColorChanged() {
  QPalette pal = WidgetOf(this)->palette();
  pal.setColor(QPalette::Base, ColorToQColor(Color()));
  pal.setColor(QPalette::Button, ColorToQColor(Color()));
  WidgetOf(this)->setPalette(pal);
}

void TComboBox::TextChanged() {
  auto* box = static_cast<QComboBox*>(WidgetOf(this));
  // Text that matches an item selects that item. Otherwise an editable box shows the text, and a
  // csDropDownList box keeps its current selection.
  const int i = items_->IndexOf(Text());
  reloading_ = true;
  if (i >= 0)
    box->setCurrentIndex(i);
  else if (box->isEditable())
    box->setEditText(q(Text()));
  reloading_ = false;
}
