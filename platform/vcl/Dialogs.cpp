#include "vcl/Dialogs.h"

#include <fnmatch.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStringList>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/internal/DialogTurn.h"
#include "vcl/internal/ModalScope.h"
#include "vcl/internal/QtControls.h"

namespace {

QString q(const String& s) { return QString::fromStdString(s); }

// One entry of a VCL filter: the text the user reads and its patterns.
struct FilterEntry {
  String text;
  std::vector<String> patterns;
};

// "Text|*.a;*.b|Text|*.c": texts and pattern lists in turn. The VCL takes ';'
// between patterns, and the texts of some filters write ',' or blanks too.
std::vector<FilterEntry> FilterEntries(const String& filter) {
  std::vector<FilterEntry> entries;
  size_t pos = 0;
  while (pos < filter.size()) {
    const size_t bar = filter.find('|', pos);
    FilterEntry entry{filter.substr(pos, bar == String::npos ? String::npos : bar - pos), {}};
    String patterns;
    if (bar != String::npos) {
      const size_t next = filter.find('|', bar + 1);
      patterns = filter.substr(bar + 1, next == String::npos ? String::npos : next - bar - 1);
      pos = next == String::npos ? filter.size() : next + 1;
    } else {
      pos = filter.size();
    }
    size_t start = 0;
    while (start < patterns.size()) {
      size_t end = patterns.find_first_of(";, ", start);
      if (end == String::npos) end = patterns.size();
      if (end > start) entry.patterns.push_back(patterns.substr(start, end - start));
      start = end + 1;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

const FilterEntry* ChosenEntry(const std::vector<FilterEntry>& entries, int filterIndex) {
  if (entries.empty()) return nullptr;
  const int i = filterIndex >= 1 && filterIndex <= static_cast<int>(entries.size()) ? filterIndex - 1 : 0;
  return &entries[static_cast<size_t>(i)];
}

bool NamesAnyFile(const FilterEntry& entry) {
  for (const String& p : entry.patterns)
    if (p == "*" || p == "*.*") return true;
  return false;
}

// Letter case aside, as on the desktop the programs came from.
bool Names(const FilterEntry& entry, const String& name) {
  const String file = ExtractFileName(name);
  for (const String& p : entry.patterns)
    if (fnmatch(p.c_str(), file.c_str(), FNM_CASEFOLD) == 0) return true;
  return false;
}

String WithoutDot(const String& ext) { return !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext; }

// The extension a name takes under the entry, without its dot; empty when
// the entry names none of its own.
String ExtensionOf(const FilterEntry& entry, const String& defaultExt) {
  String wanted = "*.";
  wanted += LowerCase(WithoutDot(defaultExt));
  if (wanted.size() > 2)
    for (const String& p : entry.patterns)
      if (LowerCase(p) == wanted) return WithoutDot(defaultExt);
  for (const String& p : entry.patterns)
    if (p.size() > 2 && p.compare(0, 2, "*.") == 0 && p.find_first_of("*?[", 2) == String::npos) return p.substr(2);
  return {};
}

bool HasExtension(const String& name) {
  const String file = ExtractFileName(name);
  const size_t dot = file.find_last_of('.');
  return dot != String::npos && dot > 0 && dot + 1 < file.size();
}

String WithExtensionAdded(String name, const String& ext) {
  if (ext.empty()) return name;
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name + "." + ext;
}

// The filter the user left chosen in the toolkit's dialog, counted from 1; 0
// when it cannot be told. With HideNameFilterDetails the toolkit answers
// with the text it shows, the VCL entry's own text.
int ChosenFilterIndex(const QFileDialog& dialog, const String& vclFilter) {
  const QString chosen = dialog.selectedNameFilter();
  const int i = static_cast<int>(dialog.nameFilters().indexOf(chosen));
  if (i >= 0) return i + 1;
  const std::vector<FilterEntry> entries = FilterEntries(vclFilter);
  for (size_t k = 0; k < entries.size(); ++k)
    if (q(entries[k].text) == chosen) return static_cast<int>(k) + 1;
  return 0;
}

// Texts the detail list's columns show for files of these patterns: sizes
// (the toolkit writes them in the user's locale), kinds and dates. Measured
// before the folder is read, so that the dialog opens at its final size.
QStringList ColumnSamples(int column, const QStringList& patterns) {
  const QLocale locale = QLocale::system();
  QStringList out;
  if (column == 1) {
    for (const qint64 bytes : {qint64{1023}, qint64{1023} * 1024 + 1000, (qint64{1023} << 20) + 1000 * 1024,
                               (qint64{1023} << 30) + (qint64{1000} << 20)})
      out << locale.formattedDataSize(bytes);
  } else if (column == 2) {
    const QFileIconProvider icons;
    out << icons.type(QFileInfo(QDir::tempPath()));
    const QMimeDatabase mimes;
    for (const QString& p : patterns) {
      const QString name = QString(p).replace('*', "name");
      out << icons.type(QFileInfo(QDir::rootPath() + "no such folder/" + name));
      out << mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
    }
  } else if (column == 3) {
    // A date and time of two-digit day, month, hour and minute.
    out << locale.toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    out << locale.toString(QDateTime(QDate(2028, 12, 28), QTime(11, 58, 58)), QLocale::ShortFormat);
  }
  return out;
}

// The toolkit's dialog, with a save dialog's name made to follow its filter
// before the dialog asks whether to replace a file, so that the question
// names the file that will be written; it opens wide enough to show the
// detail list's columns whole.
class FileDialog : public QFileDialog {
 public:
  FileDialog(QWidget* parent, const TOpenDialog& d)
      : QFileDialog(parent, q(d.Title())),
        filter_(d.Filter()),
        defaultExt_(d.DefaultExt()),
        askReplace_(d.IsSaveDialog() && (d.Options() & ofOverwritePrompt)) {}

  // Called from inside the toolkit's dialog: what the name's rules throw is
  // shown there, and the dialog stays open.
  void accept() override {
    try {
      AcceptChosen();
    } catch (...) {
      HandleEventException();
    }
  }

 protected:
  void showEvent(QShowEvent* event) override {
    try {
      FitOnFirstShow();
    } catch (...) {
      HandleEventException();
    }
    QFileDialog::showEvent(event);
  }

 private:
  void AcceptChosen() {
    QLineEdit* edit = findChild<QLineEdit*>("fileNameEdit");
    const QStringList files = selectedFiles();
    if (acceptMode() == AcceptSave && edit && files.size() == 1 && !QFileInfo(files[0]).isDir()) {
      const int index = ChosenFilterIndex(*this, filter_);
      const QString chosen = q(ChosenFileName(files[0].toStdString(), filter_, index, defaultExt_));
      if (chosen != files[0]) {
        // A file picked in the list would still count over the name.
        if (auto* list = findChild<QAbstractItemView*>("listView")) list->clearSelection();
        edit->setText(chosen);
      }
      // The question the toolkit would ask, in a box that shows its title.
      const QFileInfo target(chosen);
      if (askReplace_ && target.exists() && !target.isDir()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(target.fileName()),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        FitMessageBoxTitle(box);
        const TDialogTurn turn;
        if (!TDialogTurn::Hold(&box) || box.exec() != QMessageBox::Yes || turn.Dismissed()) return;
      }
    }
    QFileDialog::accept();
  }

  void FitOnFirstShow() {
    if (fitted_) return;
    fitted_ = true;
    FitPlaces();
    FitColumns();
    // The folder is read in the background: its own names, kinds and
    // sizes may need more room once they are listed.
    if (auto* files = findChild<QFileSystemModel*>())
      connect(files, &QFileSystemModel::directoryLoaded, this, GuardedSlot([this] { FitColumns(); }));
    adjustPosition(parentWidget());
  }

  // Widens the size, kind and date columns to their texts, and the dialog
  // to show every column whole beside the name column.
  void FitColumns() {
    auto* tree = findChild<QTreeView*>("treeView");
    if (!tree || !tree->model()) return;
    QHeaderView* header = tree->header();
    const QFontMetrics fm = tree->fontMetrics();
    // What the item delegate and the header add around a text.
    const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) + 12;
    QStringList patterns;
    for (const String& f : FilterPatterns()) patterns << q(f);
    const int columns = std::min(header->count(), 4);
    int wanted = 0;
    for (int c = 0; c < columns; ++c) {
      if (header->isSectionHidden(c)) continue;
      int w = header->sectionSize(c);
      if (c > 0) {
        w = std::max({w, header->sectionSizeHint(c), ContentWidth(tree, c)});
        for (const QString& text : ColumnSamples(c, patterns)) w = std::max(w, fm.horizontalAdvance(text) + margin);
        if (c < columns - 1 || !header->stretchLastSection()) header->resizeSection(c, w);
      } else {
        w = std::max(w, fm.horizontalAdvance(QString(26, 'w')));
      }
      wanted += w;
    }
    wanted += tree->verticalScrollBar()->sizeHint().width() + 2 * tree->frameWidth();
    const int missing = wanted - tree->width();
    if (missing <= 0) return;
    int width = this->width() + missing;
    if (const QScreen* s = screen()) width = std::min(width, s->availableGeometry().width());
    resize(width, height());
  }

  // Widens the side bar to show its places whole ("Computer", the user's
  // folders) in the dialog's language: the toolkit opens it as wide as any
  // dialog of any program last left it, however its entries read now. The
  // room comes from a wider dialog, not from the file list.
  void FitPlaces() {
    auto* splitter = findChild<QSplitter*>("splitter");
    auto* places = findChild<QAbstractItemView*>("sidebar");
    if (!splitter || !places || !places->model() || splitter->count() < 2 || splitter->indexOf(places) != 0) return;
    // A side bar closed by the user stays closed.
    const int now = splitter->sizes().constFirst();
    const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth();
    const int missing = wanted - now;
    if (now == 0 || missing <= 0) return;
    int width = this->width() + missing;
    if (const QScreen* s = screen()) width = std::min(width, s->availableGeometry().width());
    resize(width, height());
    QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    sizes[0] = std::min(wanted, total - 1);
    sizes[1] = total - sizes[0];
    splitter->setSizes(sizes);
  }

  // The widest entry the list shows in a column, as its delegate lays it out.
  static int ContentWidth(const QTreeView* tree, int column) {
    const QAbstractItemModel* model = tree->model();
    int widest = 0;
    for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row)
      widest = std::max(widest, tree->sizeHintForIndex(model->index(row, column, tree->rootIndex())).width());
    return widest;
  }

  std::vector<String> FilterPatterns() const {
    std::vector<String> out;
    for (const FilterEntry& e : FilterEntries(filter_))
      for (const String& p : e.patterns) out.push_back(p);
    return out;
  }

  String filter_;
  String defaultExt_;
  bool askReplace_ = false;
  bool fitted_ = false;
};

class QtDialogs : public TDialogService {
 public:
  bool ExecuteFileDialog(TOpenDialog& d) override {
    QWidget* parent = Screen->ActiveForm() ? WidgetOf(Screen->ActiveForm()) : nullptr;
    std::unique_ptr<QFileDialog> dialog(NewQtFileDialog(parent, d));
    if (!TDialogTurn::Hold(dialog.get()) || dialog->exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return false;
    if (const int i = ChosenFilterIndex(*dialog, d.Filter()); i > 0) d.SetFilterIndex(i);
    d.Files()->Clear();
    for (const QString& f : chosen) d.Files()->Add(f.toStdString());
    d.SetFileName(d.Files()->Strings(0));
    return true;
  }

  bool ExecuteColorDialog(TColorDialog& d) override {
    QWidget* parent = Screen->ActiveForm() ? WidgetOf(Screen->ActiveForm()) : nullptr;
    QColorDialog dialog(ColorToQColor(d.Color()), parent);
    if (!TDialogTurn::Hold(&dialog) || dialog.exec() != QDialog::Accepted) return false;
    const QColor c = dialog.selectedColor();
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

// The turns showing now, innermost last.
std::vector<TDialogTurn*>& DialogTurns() {
  static std::vector<TDialogTurn*> turns;
  return turns;
}

}  // namespace

TDialogTurn::TDialogTurn() : dismissed_(Application->Terminated()) { DialogTurns().push_back(this); }

TDialogTurn::~TDialogTurn() {
  auto& turns = DialogTurns();
  turns.erase(std::remove(turns.begin(), turns.end(), this), turns.end());
}

bool TDialogTurn::Hold(QDialog* dialog) {
  if (DialogTurns().empty()) return true;
  TDialogTurn* turn = DialogTurns().back();
  turn->dialog_ = dialog;
  return !turn->dismissed_;
}

const TDialogTurn* TDialogTurn::Innermost() { return DialogTurns().empty() ? nullptr : DialogTurns().back(); }

bool DismissDialogs() {
  bool showing = false;
  // Innermost first: a question a dialog asks over itself (whether to
  // replace a file) goes before the dialog.
  const std::vector<TDialogTurn*> turns = DialogTurns();
  for (auto it = turns.rbegin(); it != turns.rend(); ++it) {
    TDialogTurn* turn = *it;
    if (turn->dismissed_) continue;
    showing = true;
    turn->dismissed_ = true;
    if (turn->dialog_) turn->dialog_->reject();
  }
  return showing;
}

bool DialogsShowing() { return !DialogTurns().empty(); }

TDialogService* DialogService() { return gService ? gService : &gQtDialogs; }
void SetDialogService(TDialogService* service) {
  gService = service;
  SetMessageBoxService(service);
}

void ShowMessage(const String& text) {
  const TModalScope scope;
  const TDialogTurn turn;
  if (turn.Dismissed()) return;
  DialogService()->MessageBox(text, Application->Title(), MB_OK);
}

String OfferedFileName(const String& name, const String& filter, int filterIndex, const String& defaultExt) {
  const std::vector<FilterEntry> entries = FilterEntries(filter);
  const FilterEntry* entry = ChosenEntry(entries, filterIndex);
  if (!entry || !HasExtension(name) || NamesAnyFile(*entry) || Names(*entry, name)) return name;
  const String ext = ExtensionOf(*entry, defaultExt);
  if (ext.empty()) return name;
  return name.substr(0, name.size() - ExtractFileExt(name).size()) + "." + ext;
}

String ChosenFileName(const String& name, const String& filter, int filterIndex, const String& defaultExt) {
  const std::vector<FilterEntry> entries = FilterEntries(filter);
  const FilterEntry* entry = ChosenEntry(entries, filterIndex);
  if (!entry || NamesAnyFile(*entry)) return HasExtension(name) ? name : WithExtensionAdded(name, WithoutDot(defaultExt));
  if (Names(*entry, name)) return name;
  return WithExtensionAdded(name, ExtensionOf(*entry, defaultExt));
}

String QtFilterFromVclFilter(const String& filter) {
  String out;
  for (const FilterEntry& entry : FilterEntries(filter)) {
    // The toolkit separates patterns by blanks only.
    String spaced;
    for (const String& p : entry.patterns) {
      if (!spaced.empty()) spaced += ' ';
      spaced += p;
    }
    if (!out.empty()) out += ";;";
    // The toolkit reads the patterns from the last parentheses: the text's
    // own ones are words for the user, kept whole before ours.
    out += spaced.empty() ? entry.text : entry.text + " (" + spaced + ")";
  }
  return out;
}

QFileDialog* NewQtFileDialog(QWidget* parent, const TOpenDialog& d) {
  auto* dialog = new FileDialog(parent, d);
  // The user sees each filter's own text; its patterns are ours.
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  if (d.IsSaveDialog()) {
    // The toolkit's own dialog, whose name is made to follow the filter
    // before it asks about replacing a file; a desktop's dialog would ask
    // about the name as typed.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The replace question is the dialog's own (FileDialog::accept).
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(d.Options() & ofAllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  const QStringList filters = q(QtFilterFromVclFilter(d.Filter())).split(";;", Qt::SkipEmptyParts);
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  if (d.FilterIndex() >= 1 && d.FilterIndex() <= filters.size()) dialog->selectNameFilter(filters[d.FilterIndex() - 1]);
  // As the desktop's own dialogs do: a file name with a folder opens in that
  // folder (saving an opened document proposes the document itself), the
  // initial folder serves a bare name.
  const String nameFolder = ExtractFilePath(d.FileName());
  if (!nameFolder.empty() && QDir(q(nameFolder)).exists()) {
    dialog->setDirectory(q(nameFolder));
    dialog->selectFile(q(ExtractFileName(d.FileName())));
  } else {
    if (!d.InitialDir().empty()) dialog->setDirectory(q(d.InitialDir()));
    if (!d.FileName().empty()) dialog->selectFile(q(ExtractFileName(d.FileName())));
  }
  return dialog;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
TOpenDialog::TOpenDialog(TComponent* AOwner, bool save, bool picture) : TComponent(AOwner), save_(save), picture_(picture) {}
TOpenDialog::~TOpenDialog() = default;

// Dialogs, like modal windows, give back the GL context of whoever opened
// them, and the keys to the window the user worked in.
bool TOpenDialog::Execute() {
  const TModalScope scope;
  const TDialogTurn turn;
  // No one is left to choose.
  if (turn.Dismissed()) return false;
  const String before = fileName_;
  std::vector<String> filesBefore;
  for (int i = 0; i < files_.Count(); ++i) filesBefore.push_back(files_.Strings(i));
  const int filterBefore = filterIndex_;
  if (save_) fileName_ = OfferedFileName(fileName_, filter_, filterIndex_, defaultExt_);
  // A choice made once the dialog was dismissed, or the program asked to
  // end, came too late: the caller goes on as after a Cancel.
  if (!DialogService()->ExecuteFileDialog(*this) || turn.Dismissed()) {
    fileName_ = before;
    files_.Clear();
    for (const String& f : filesBefore) files_.Add(f);
    filterIndex_ = filterBefore;
    return false;
  }
  if (!save_) return true;
  for (int i = 0; i < files_.Count(); ++i)
    files_.SetStrings(i, ChosenFileName(files_.Strings(i), filter_, filterIndex_, defaultExt_));
  if (files_.Count() > 0) fileName_ = files_.Strings(0);
  return true;
}

bool TColorDialog::Execute() {
  const TModalScope scope;
  const TDialogTurn turn;
  if (turn.Dismissed()) return false;
  const TColor before = color_;
  if (DialogService()->ExecuteColorDialog(*this) && !turn.Dismissed()) return true;
  color_ = before;
  return false;
}
