#include "vcl/Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QStringList>
#include <memory>

#include "vcl/Forms.h"
#include "vcl/internal/QtControls.h"

namespace {

QString q(const String& s) { return QString::fromStdString(s); }

class QtDialogs : public TDialogService {
 public:
  bool ExecuteFileDialog(TOpenDialog& d) override {
    QWidget* parent = Screen->ActiveForm() ? WidgetOf(Screen->ActiveForm()) : nullptr;
    std::unique_ptr<QFileDialog> dialog(NewQtFileDialog(parent, d));
    if (dialog->exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog->selectedFiles();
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
    if (const int i = static_cast<int>(dialog->nameFilters().indexOf(dialog->selectedNameFilter())); i >= 0)
      d.SetFilterIndex(i + 1);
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
    const size_t bar = filter.find('|', pos);
    const String text = filter.substr(pos, bar == String::npos ? String::npos : bar - pos);
    String patterns;
    if (bar != String::npos) {
      const size_t next = filter.find('|', bar + 1);
      patterns = filter.substr(bar + 1, next == String::npos ? String::npos : next - bar - 1);
      pos = next == String::npos ? filter.size() : next + 1;
    } else {
      pos = filter.size();
    }
    // The toolkit separates patterns by blanks only; the VCL takes ';' (and
    // the texts of some filters write ',' too).
    String spaced;
    size_t start = 0;
    while (start < patterns.size()) {
      size_t end = patterns.find_first_of(";, ", start);
      if (end == String::npos) end = patterns.size();
      if (end > start) {
        if (!spaced.empty()) spaced += ' ';
        spaced.append(patterns, start, end - start);
      }
      start = end + 1;
    }
    if (!out.empty()) out += ";;";
    // The toolkit reads the patterns from the last parentheses: the text's
    // own ones are words for the user, kept whole before ours.
    out += spaced.empty() ? text : text + " (" + spaced + ")";
  }
  return out;
}

QFileDialog* NewQtFileDialog(QWidget* parent, const TOpenDialog& d) {
  auto* dialog = new QFileDialog(parent, q(d.Title()));
  // The user sees each filter's own text; its patterns are ours.
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  if (d.IsSaveDialog()) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !(d.Options() & ofOverwritePrompt));
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(d.Options() & ofAllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  const QStringList filters = q(QtFilterFromVclFilter(d.Filter())).split(";;", Qt::SkipEmptyParts);
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  if (d.FilterIndex() >= 1 && d.FilterIndex() <= filters.size()) dialog->selectNameFilter(filters[d.FilterIndex() - 1]);
  if (!d.InitialDir().empty()) dialog->setDirectory(q(d.InitialDir()));
  if (!d.FileName().empty()) {
    if (d.InitialDir().empty()) dialog->selectFile(q(d.FileName()));
    else dialog->selectFile(q(ExtractFileName(d.FileName())));
  }
  return dialog;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
TOpenDialog::TOpenDialog(TComponent* AOwner, bool save, bool picture) : TComponent(AOwner), save_(save), picture_(picture) {}
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() { return DialogService()->ExecuteFileDialog(*this); }

bool TColorDialog::Execute() { return DialogService()->ExecuteColorDialog(*this); }
