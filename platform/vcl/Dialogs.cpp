#include "vcl/Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QStringList>

#include "vcl/Forms.h"
#include "vcl/internal/QtControls.h"

namespace {

QString q(const String& s) { return QString::fromStdString(s); }

class QtDialogs : public TDialogService {
 public:
  bool ExecuteFileDialog(TOpenDialog& d) override {
    const QString filter = q(QtFilterFromVclFilter(d.Filter()));
    const QStringList filters = filter.split(";;", Qt::SkipEmptyParts);
    QString selected = d.FilterIndex() >= 1 && d.FilterIndex() <= filters.size() ? filters[d.FilterIndex() - 1] : QString();
    QString dir = q(d.InitialDir());
    if (!d.FileName().empty()) dir = dir.isEmpty() ? q(d.FileName()) : dir + "/" + q(ExtractFileName(d.FileName()));
    QWidget* parent = Screen->ActiveForm() ? WidgetOf(Screen->ActiveForm()) : nullptr;
    QStringList chosen;
    if (d.IsSaveDialog()) {
      QFileDialog::Options opts;
      if (!(d.Options() & ofOverwritePrompt)) opts |= QFileDialog::DontConfirmOverwrite;
      const QString f = QFileDialog::getSaveFileName(parent, q(d.Title()), dir, filter, &selected, opts);
      if (!f.isEmpty()) chosen << f;
    } else if (d.Options() & ofAllowMultiSelect) {
      chosen = QFileDialog::getOpenFileNames(parent, q(d.Title()), dir, filter, &selected);
    } else {
      const QString f = QFileDialog::getOpenFileName(parent, q(d.Title()), dir, filter, &selected);
      if (!f.isEmpty()) chosen << f;
    }
    if (chosen.isEmpty()) return false;
    d.Files()->Clear();
    for (const QString& f : chosen) {
      String name = f.toStdString();
      if (d.IsSaveDialog() && !d.DefaultExt().empty() && ExtractFileExt(name).empty()) {
        const String ext = d.DefaultExt();
        name += ext[0] == '.' ? ext : "." + ext;
      }
      d.Files()->Add(name);
    }
    d.SetFileName(d.Files()->Strings(0));
    if (const int i = static_cast<int>(filters.indexOf(selected)); i >= 0) d.SetFilterIndex(i + 1);
    return true;
  }

  bool ExecuteColorDialog(TColorDialog& d) override {
    QWidget* parent = Screen->ActiveForm() ? WidgetOf(Screen->ActiveForm()) : nullptr;
    const QColor c = QColorDialog::getColor(ColorToQColor(d.Color()), parent);
    if (!c.isValid()) return false;
    d.SetColor(QColorToColor(c));
    return true;
  }

  int MessageBox(const String& text, const String& caption, int flags) override {
    return ShowNativeMessageBox(text, caption, flags);
  }
};

QtDialogs gQtDialogs;
TDialogService* gService = nullptr;

}  // namespace

TDialogService* DialogService() { return gService ? gService : &gQtDialogs; }
void SetDialogService(TDialogService* service) {
  gService = service;
  SetMessageBoxService(service);
}

void ShowMessage(const String& text) { DialogService()->MessageBox(text, Application->Title(), MB_OK); }

String QtFilterFromVclFilter(const String& filter) {
  String out;
  size_t pos = 0;
  while (pos < filter.size()) {
    size_t bar = filter.find('|', pos);
    const String text = filter.substr(pos, bar == String::npos ? String::npos : bar - pos);
    String patterns;
    if (bar != String::npos) {
      const size_t next = filter.find('|', bar + 1);
      patterns = filter.substr(bar + 1, next == String::npos ? String::npos : next - bar - 1);
      pos = next == String::npos ? filter.size() : next + 1;
    } else {
      pos = filter.size();
    }
    for (char& c : patterns)
      if (c == ';') c = ' ';
    if (!out.empty()) out += ";;";
    // Qt reads the patterns from the last parentheses of each entry.
    const bool hasOwn = !text.empty() && text.back() == ')' && text.find('*', text.rfind('(')) != String::npos;
    out += hasOwn || patterns.empty() ? text : text + " (" + patterns + ")";
  }
  return out;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
TOpenDialog::TOpenDialog(TComponent* AOwner, bool save, bool picture) : TComponent(AOwner), save_(save), picture_(picture) {}
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() { return DialogService()->ExecuteFileDialog(*this); }

bool TColorDialog::Execute() { return DialogService()->ExecuteColorDialog(*this); }
