// The file dialogs list what their filters name, whatever the letter case of
// the extensions and however a filter's own text is written; the user reads
// each filter's text as the program wrote it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/Harness.h"
#include "support/file_dialog_listing.h"
#include "support/temp_folder.h"
#include "vcl/Dialogs.h"

using namespace vcltest;

namespace {

struct FilterCase {
  const char* where;
  const char* filter;
};

// The editor's filters, as its windows set them (the stitcher's are read
// from its live windows in its own tests), and the forms a filter text takes.
const FilterCase kEditorFilters[] = {
    {"roomsmith main window, open and save", "Roomsmith|*.rsm"},
    {"roomsmith sketch background picture", "JPEG Image File (*.jpg, *.jpeg)|*.jpg;*.jpeg"},
    {"roomsmith texture import",
     "All (*.jpg;*.jpeg)|*.jpg;*.jpeg|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg"},
    {"roomsmith render export",
     "Windows Bitmap File (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|All files (*.bmp; *.jpg)|*.bmp;*.jpg"},
    {"text with its own separators", "All (*.jpg;*.jpeg;*.bmp,*.tif;*.gif)|*.jpg;*.jpeg;*.bmp;*.tif;*.gif"},
    {"patterns with blanks", "Some|*.psd; *.gif"},
};

}  // namespace

TEST(FileDialogFilters, EveryFilterListsExactlyTheFilesItNames) {
  rtest::TempFolder folder;
  WriteSampleFiles(folder.path());
  for (const FilterCase& c : kEditorFilters) {
    TOpenDialog dialog(nullptr);
    dialog.SetFilter(c.filter);
    ExpectEveryFilterListsWhatItNames(dialog, folder.path(), c.where);
  }
}

TEST(FileDialogFilters, PatternsGoBehindTheTextsOwnParentheses) {
  EXPECT_EQ(QtFilterFromVclFilter("All (*.jpg;*.jpeg;*.bmp,*.tif;*.gif)|*.jpg;*.jpeg;*.bmp;*.tif;*.gif|GIF (*.gif)|*.gif"),
            "All (*.jpg;*.jpeg;*.bmp,*.tif;*.gif) (*.jpg *.jpeg *.bmp *.tif *.gif);;GIF (*.gif) (*.gif)");
  EXPECT_EQ(QtFilterFromVclFilter("Roomsmith|*.rsm"), "Roomsmith (*.rsm)");
  EXPECT_EQ(QtFilterFromVclFilter("All files (*.bmp; *.jpg)|*.bmp; *.jpg"), "All files (*.bmp; *.jpg) (*.bmp *.jpg)");
  // A text without patterns stays as it is.
  EXPECT_EQ(QtFilterFromVclFilter("Everything"), "Everything");
}

// ---- a save dialog's name follows its filter --------------------------------

namespace {

const char* const kRenderFilter =
    "Windows Bitmap File (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|All files (*.bmp; *.jpg)|*.bmp;*.jpg";

struct NameCase {
  const char* name;
  const char* filter;
  int index;
  const char* defaultExt;
  const char* offered;
  const char* chosen;
};

}  // namespace

TEST(FileDialogFilters, ASaveDialogsNameFollowsTheChosenFilter) {
  const NameCase cases[] = {
      // The name of the last save offered again for another format.
      {"/p/pano.jpg", "Bitmap (*.bmp)|*.bmp", 1, "bmp", "/p/pano.bmp", "/p/pano.jpg.bmp"},
      {"/p/pano.psd", "Bitmap (*.bmp)|*.bmp", 1, "bmp", "/p/pano.bmp", "/p/pano.psd.bmp"},
      {"/p/pano.BMP", "Bitmap (*.bmp)|*.bmp", 1, "bmp", "/p/pano.BMP", "/p/pano.BMP"},
      {"/p/pano", "Bitmap (*.bmp)|*.bmp", 1, "bmp", "/p/pano", "/p/pano.bmp"},
      {"/p/pano.", "Bitmap (*.bmp)|*.bmp", 1, "bmp", "/p/pano.", "/p/pano.bmp"},
      {"/p.d/pano", "PSD (*.psd)|*.psd", 1, "psd", "/p.d/pano", "/p.d/pano.psd"},
      // The editor's render: the second filter is JPEG whatever the default.
      {"/p/export", kRenderFilter, 2, "bmp", "/p/export", "/p/export.jpg"},
      {"/p/export.bmp", kRenderFilter, 2, "bmp", "/p/export.jpg", "/p/export.bmp.jpg"},
      {"/p/export.jpg", kRenderFilter, 3, "bmp", "/p/export.jpg", "/p/export.jpg"},
      {"/p/my.plan", kRenderFilter, 3, "bmp", "/p/my.bmp", "/p/my.plan.bmp"},
      {"/p/export", kRenderFilter, 9, "bmp", "/p/export", "/p/export.bmp"},
      // Filters that name any file keep every extension.
      {"/p/notes.txt", "All files|*.*", 1, "rsm", "/p/notes.txt", "/p/notes.txt"},
      {"/p/notes", "All files|*", 1, "rsm", "/p/notes", "/p/notes.rsm"},
      {"/p/notes", "", 1, ".rsm", "/p/notes", "/p/notes.rsm"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(String(c.name) + " with filter " + std::to_string(c.index) + " of " + c.filter);
    EXPECT_EQ(OfferedFileName(c.name, c.filter, c.index, c.defaultExt), c.offered);
    EXPECT_EQ(ChosenFileName(c.name, c.filter, c.index, c.defaultExt), c.chosen);
  }
}

TEST(FileDialogFilters, ScriptedSaveDialogsOfferAndWriteNamesOfTheirFilter) {
  TSaveDialog dialog(nullptr);
  dialog.SetFilter("Bitmap (*.bmp)|*.bmp");
  dialog.SetDefaultExt("bmp");
  dialog.SetFileName("/p/pano.jpg");
  ExpectSaveDialog("/p/other.jpg", [](TOpenDialog& d) { EXPECT_EQ(d.FileName(), "/p/pano.bmp"); });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/p/other.jpg.bmp");
  EXPECT_EQ(dialog.Files()->Strings(0), "/p/other.jpg.bmp");
  // A cancelled dialog leaves the name as it was.
  dialog.SetFileName("/p/pano.jpg");
  ExpectSaveDialog("");
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/p/pano.jpg");
}

namespace {

// The toolkit's own dialogs for the length of a test; a step answers the
// dialog once it is up, as a user would.
class ToolkitDialogs {
 public:
  ToolkitDialogs() : scripted_(DialogService()) { SetDialogService(nullptr); }
  ~ToolkitDialogs() { SetDialogService(scripted_); }
  ToolkitDialogs(const ToolkitDialogs&) = delete;
  ToolkitDialogs& operator=(const ToolkitDialogs&) = delete;

 private:
  TDialogService* scripted_;
};

// Runs each step on the modal window that opens next (a dialog, a
// question), in turn; a step not run by the end of the test fails it. Each
// step has a timer of its own: a step's question opens in a loop inside the
// step before, whose timer waits for it to end.
class ModalSteps {
 public:
  ~ModalSteps() { EXPECT_EQ(done_, steps_.size()) << "modal windows never opened"; }
  void Then(std::function<void(QWidget*)> step) {
    const size_t index = steps_.size();
    steps_.push_back(std::move(step));
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [this, index] {
      QWidget* modal = QApplication::activeModalWidget();
      if (index != done_ || !modal || !modal->isVisible() || modal == last_) return;
      timers_[index]->stop();
      last_ = modal;
      ++done_;
      steps_[index](modal);
    });
    timer->start(20);
    timers_.push_back(std::move(timer));
  }

 private:
  std::vector<std::function<void(QWidget*)>> steps_;
  std::vector<std::unique_ptr<QTimer>> timers_;
  size_t done_ = 0;
  QPointer<QWidget> last_;
};

void ChooseFilter(QFileDialog* dialog, int row) {
  auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(row);
  // What picking an entry with the mouse or the keys tells the dialog.
  Q_EMIT combo->activated(row);
}

// The name in the dialog's name field (set whole: typed, the field's
// completion list would open over the dialog and take the Enter).
void TypeName(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->setText(name);
}

// Enter in the name field, as the user confirms the dialog.
void Confirm(QFileDialog* dialog) {
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &press);
}

}  // namespace

TEST(FileDialogFilters, TheToolkitsSaveDialogWritesTheFormatChosenInIt) {
  rtest::TempFolder folder;
  ToolkitDialogs toolkit;
  TSaveDialog dialog(nullptr);
  dialog.SetFilter(kRenderFilter);
  dialog.SetFilterIndex(1);
  dialog.SetFileName("export");
  dialog.SetDefaultExt("bmp");
  dialog.SetInitialDir(folder.path());
  ModalSteps user;
  user.Then([](QWidget* modal) {
    auto* d = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(d, nullptr);
    ChooseFilter(d, 1);
    TypeName(d, "render");
    Confirm(d);
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FilterIndex(), 2) << "the JPEG filter";
  EXPECT_EQ(dialog.FileName(), folder.path() + "/render.jpg");
}

TEST(FileDialogFilters, TheToolkitsReplaceQuestionNamesTheFileThatWillBeWritten) {
  rtest::TempFolder folder;
  std::ofstream(folder.path() + "/pano.jpg") << "a JPEG";
  std::ofstream(folder.path() + "/pano.jpg.bmp") << "an older bitmap";
  ToolkitDialogs toolkit;
  TSaveDialog dialog(nullptr);
  dialog.SetFilter("Bitmap (*.bmp)|*.bmp");
  dialog.SetDefaultExt("bmp");
  dialog.SetOptions(ofOverwritePrompt);
  dialog.SetInitialDir(folder.path());
  QString asked;
  ModalSteps user;
  user.Then([](QWidget* modal) {
    auto* d = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(d, nullptr);
    TypeName(d, "pano.jpg");
    Confirm(d);
  });
  user.Then([&asked](QWidget* question) {
    auto* box = qobject_cast<QMessageBox*>(question);
    ASSERT_NE(box, nullptr);
    asked = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_TRUE(asked.contains("pano.jpg.bmp")) << asked.toStdString();
  EXPECT_EQ(dialog.FileName(), folder.path() + "/pano.jpg.bmp");
}

// As the desktop's own dialogs: a file name with a folder opens the dialog
// in that folder, whatever the initial folder says; the initial folder
// serves a bare name. So saving an opened document proposes the document
// itself, not a copy in the program's default folder.
TEST(FileDialogFolders, ANameWithAFolderOpensInThatFolder) {
  rtest::TempFolder root;
  for (const char* d : {"Projects", "elsewhere"}) std::filesystem::create_directories(root / d);
  const std::string projects = root / "Projects", elsewhere = root / "elsewhere";
  const struct {
    const char* what;
    std::string initialDir, fileName, proposed;
  } cases[] = {
      {"an opened document", projects, elsewhere + "/flat.rsm", elsewhere + "/flat.rsm"},
      {"a bare name", projects, "export", projects + "/export"},
      {"no initial folder", "", elsewhere + "/flat.rsm", elsewhere + "/flat.rsm"},
      {"a folder that is gone", projects, root / "gone/flat.rsm", projects + "/flat.rsm"},
  };
  for (const auto& c : cases) {
    TSaveDialog save(nullptr);
    TOpenDialog open(nullptr);
    for (TOpenDialog* dialog : {static_cast<TOpenDialog*>(&save), &open}) {
      dialog->SetInitialDir(c.initialDir);
      dialog->SetFileName(c.fileName);
      EXPECT_EQ(ProposedFile(*dialog), c.proposed) << c.what << (dialog == &save ? ", save" : ", open");
    }
  }
}

namespace {

// Runs the event loop until the dialog's folder is read and listed: its
// detail list holds entries and takes no more for a while.
void WaitForListing(QFileDialog* dialog) {
  auto* tree = dialog->findChild<QTreeView*>("treeView");
  if (!tree || !tree->model()) return;
  QElapsedTimer clock, still;
  clock.start();
  still.start();
  int last = -1;
  while (clock.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    const int rows = tree->model()->rowCount(tree->rootIndex());
    if (rows != last) {
      last = rows;
      still.restart();
    } else if (rows > 0 && still.elapsed() > 150) {
      break;
    }
  }
}

// The program's name in every title, as the programs set it.
class DisplayName {
 public:
  explicit DisplayName(const QString& name) : before_(QGuiApplication::applicationDisplayName()) {
    QGuiApplication::setApplicationDisplayName(name);
  }
  ~DisplayName() { QGuiApplication::setApplicationDisplayName(before_); }

 private:
  QString before_;
};

// How wide the title bar must be to show a window's whole title: the title
// with the program's name the toolkit adds, in bold, and its buttons.
int TitleBarWidth(const QWidget* window) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  const QString title = window->windowTitle() + QString::fromUtf8(" \u2014 ") + QGuiApplication::applicationDisplayName();
  return QFontMetrics(bold).horizontalAdvance(title) + 100;
}

}  // namespace

// The detail list shows every file's size, kind and date whole, with no
// column cut off at the dialog's edge, in open and save dialogs alike.
TEST(FileDialogLayout, TheDetailListShowsItsColumnsWhole) {
  rtest::TempFolder folder;
  std::ofstream(folder.path() + "/flat.rsm") << std::string(518, 'x');
  std::ofstream(folder.path() + "/render.bmp") << std::string(1536 * 1024 + 77, 'x');
  std::ofstream(folder.path() + "/render.jpg") << std::string(900, 'x');
  std::ofstream(folder.path() + "/notes") << "no extension";
  std::filesystem::create_directories(folder.path() + "/Projects");
  ToolkitDialogs toolkit;
  struct Case {
    const char* name;
    bool save;
    const char* filter;
  };
  for (const Case c : {Case{"open-document", false, "Roomsmith|*.rsm"},
                       Case{"save-render", true, "Bitmap Image File (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg"},
                       Case{"open-any", false, "All files|*"}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TOpenDialog> dialog = c.save ? std::make_unique<TSaveDialog>(nullptr)
                                                 : std::make_unique<TOpenDialog>(nullptr);
    dialog->SetFilter(c.filter);
    dialog->SetTitle("Save Roomsmith render");
    dialog->SetInitialDir(folder.path());
    ModalSteps user;
    user.Then([&c](QWidget* modal) {
      auto* d = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(d, nullptr);
      WaitForListing(d);
      auto* tree = d->findChild<QTreeView*>("treeView");
      ASSERT_NE(tree, nullptr);
      ASSERT_TRUE(tree->isVisible()) << "the detail list";
      QHeaderView* header = tree->header();
      ASSERT_GE(header->count(), 4);
      EXPECT_GT(tree->model()->rowCount(tree->rootIndex()), 1);
      for (int column = 1; column < 4; ++column) {
        SCOPED_TRACE(column);
        EXPECT_FALSE(header->isSectionHidden(column));
        for (int row = 0; row < tree->model()->rowCount(tree->rootIndex()); ++row) {
          const QModelIndex entry = tree->model()->index(row, column, tree->rootIndex());
          EXPECT_GE(header->sectionSize(column), tree->sizeHintForIndex(entry).width())
              << "\"" << entry.data().toString().toStdString() << "\" fits";
        }
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "the column's title fits";
      }
      EXPECT_GE(header->sectionSize(0), tree->fontMetrics().horizontalAdvance(QString(20, 'w')))
          << "the names keep their room";
      EXPECT_LE(header->sectionPosition(3) + header->sectionSize(3), tree->viewport()->width())
          << "the last column ends inside the list";
      SaveScreenshot(d->grab().toImage(), QString("file-dialog-%1").arg(c.name).toStdString());
      d->reject();
    });
    EXPECT_FALSE(dialog->Execute());
  }
}

// A question's title bar shows its whole title, program name included: the
// file dialog's own replace question and the programs' message boxes.
TEST(FileDialogLayout, QuestionsShowTheirWholeTitle) {
  rtest::TempFolder folder;
  std::ofstream(folder.path() + "/plan.rsm") << "an older plan";
  DisplayName name("Kelvora Roomsmith");
  ToolkitDialogs toolkit;
  TSaveDialog dialog(nullptr);
  dialog.SetFilter("Roomsmith|*.rsm");
  dialog.SetDefaultExt("rsm");
  dialog.SetTitle("Save Roomsmith file");
  dialog.SetOptions(ofOverwritePrompt);
  dialog.SetInitialDir(folder.path());
  ModalSteps user;
  user.Then([](QWidget* modal) {
    auto* d = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(d, nullptr);
    TypeName(d, "plan");
    Confirm(d);
  });
  user.Then([](QWidget* question) {
    auto* box = qobject_cast<QMessageBox*>(question);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Save Roomsmith file");
    EXPECT_TRUE(box->text().contains("plan.rsm")) << box->text().toStdString();
    EXPECT_GE(box->width(), TitleBarWidth(box));
    SaveScreenshot(box->grab().toImage(), "replace-question");
    box->button(QMessageBox::No)->click();
  });
  // No: the dialog stays for another name, which the user then leaves.
  user.Then([](QWidget* modal) {
    auto* d = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(d, nullptr);
    d->reject();
  });
  EXPECT_FALSE(dialog.Execute());

  ModalSteps reader;
  reader.Then([](QWidget* question) {
    auto* box = qobject_cast<QMessageBox*>(question);
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->width(), TitleBarWidth(box));
    SaveScreenshot(box->grab().toImage(), "read-only-question");
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(DialogService()->MessageBox("\"export.bmp\" is read-only. Do you want to replace it?",
                                        "Save Roomsmith render", MB_YESNO | MB_ICONQUESTION),
            IDNO);
}

// The side bar shows its places whole ("Computer", the user's folders),
// however narrow a dialog of any program last left it: the toolkit keeps
// that width for every later dialog.
TEST(FileDialogLayout, TheSideBarShowsItsPlacesWhole) {
  QSettings kept(QSettings::UserScope, "QtProject");
  const QVariant before = kept.value("FileDialog/sidebarWidth");
  kept.setValue("FileDialog/sidebarWidth", 40);
  kept.sync();
  rtest::TempFolder folder;
  ToolkitDialogs toolkit;
  TSaveDialog dialog(nullptr);
  dialog.SetFilter("Roomsmith|*.rsm");
  dialog.SetTitle("Save Roomsmith file");
  dialog.SetInitialDir(folder.path());
  ModalSteps user;
  user.Then([](QWidget* modal) {
    auto* d = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(d, nullptr);
    auto* places = d->findChild<QAbstractItemView*>("sidebar");
    ASSERT_NE(places, nullptr);
    QAbstractItemModel* model = places->model();
    ASSERT_GT(model->rowCount(), 0);
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex place = model->index(row, 0);
      EXPECT_GE(places->viewport()->width(), places->sizeHintForIndex(place).width())
          << "\"" << place.data().toString().toStdString() << "\" fits";
    }
    SaveScreenshot(d->grab().toImage(), "save-dialog-places");
    d->reject();
  });
  EXPECT_FALSE(dialog.Execute());
  if (before.isValid())
    kept.setValue("FileDialog/sidebarWidth", before);
  else
    kept.remove("FileDialog/sidebarWidth");
}

// The toolkit's dialogs speak the user's language whole: in German their
// buttons and labels are German, as their columns and dates already were.
TEST(FileDialogLanguage, TheSaveDialogSpeaksTheUsersLanguage) {
  const bool german = QLocale().language() == QLocale::German;
  const struct {
    const char* object;  // the label's name in the dialog
    const char* english;
    const char* german;
  } labels[] = {{"lookInLabel", "Look in:", "Suchen in:"},
                {"fileNameLabel", "File name:", "Dateiname:"},
                {"fileTypeLabel", "Files of type:", "Dateien des Typs:"}};
  rtest::TempFolder folder;
  ToolkitDialogs toolkit;
  TSaveDialog dialog(nullptr);
  dialog.SetFilter("Roomsmith|*.rsm");
  dialog.SetDefaultExt("rsm");
  dialog.SetTitle("Save Roomsmith file");
  dialog.SetInitialDir(folder.path());
  ModalSteps user;
  user.Then([&](QWidget* modal) {
    auto* d = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(d, nullptr);
    auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    QString accept, cancel;
    for (QAbstractButton* b : buttons->buttons()) {
      const QDialogButtonBox::ButtonRole role = buttons->buttonRole(b);
      if (role == QDialogButtonBox::AcceptRole) accept = b->text().remove('&');
      if (role == QDialogButtonBox::RejectRole) cancel = b->text().remove('&');
    }
    EXPECT_EQ(accept.toStdString(), german ? "Speichern" : "Save");
    EXPECT_EQ(cancel.toStdString(), german ? "Abbrechen" : "Cancel");
    for (const auto& l : labels) {
      auto* label = d->findChild<QLabel*>(l.object);
      ASSERT_NE(label, nullptr) << l.object;
      EXPECT_EQ(label->text().remove('&').toStdString(), german ? l.german : l.english);
    }
    SaveScreenshot(d->grab().toImage(), german ? "save-dialog-german" : "save-dialog");
    d->reject();
  });
  EXPECT_FALSE(dialog.Execute());
}

// The toolkit's dialogs end with the program, and when a request that must
// come first (the updater's close) dismisses them: each closes as if
// cancelled, also the replace question a save dialog asks over itself, its
// caller hears Cancel, and once the program was asked to end none shows.
TEST(ToolkitDialogs, EndWithTheProgramAndWhenDismissed) {
  rtest::TempFolder folder;
  std::ofstream(folder.path() + "/plan.rsm") << "an older plan";
  ToolkitDialogs toolkit;
  const auto fileDialog = [&](bool save) {
    return [&folder, save] {
      std::unique_ptr<TOpenDialog> d(save ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
      d->SetFilter("Roomsmith|*.rsm");
      d->SetDefaultExt("rsm");
      d->SetOptions(save ? ofOverwritePrompt : ofFileMustExist);
      d->SetInitialDir(folder.path());
      d->SetFileName("before.rsm");
      const bool chosen = d->Execute();
      EXPECT_EQ(d->FileName(), "before.rsm") << "a dismissed dialog chose nothing";
      return chosen;
    };
  };
  const struct {
    const char* name;
    std::function<bool()> ask;
    bool replaceQuestion;
  } kinds[] = {
      {"open dialog", fileDialog(false), false},
      {"save dialog", fileDialog(true), false},
      {"save dialog's replace question", fileDialog(true), true},
      {"colour dialog",
       [] {
         TColorDialog d(nullptr);
         d.SetColor(clRed);
         const bool chosen = d.Execute();
         EXPECT_EQ(d.Color(), clRed);
         return chosen;
       },
       false},
      {"message box", [] { return Application->MessageBox("Replace it?", "Save", MB_YESNO) != IDCANCEL; }, false},
  };
  // A dialog still up a second after the end, or after it was dismissed, or
  // one that shows at all once the program was asked to end, is closed
  // here and counted, so that a dialog that stays fails the case instead of
  // waiting for ever.
  QElapsedTimer since;
  bool lingered = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !since.isValid() || since.elapsed() < 1000) return;
    lingered = true;
    modal->hide();
  });
  watch.start(50);
  for (const bool end : {false, true}) {
    for (const auto& k : kinds) {
      SCOPED_TRACE(std::string(k.name) + (end ? ", the program's end" : ", dismissed"));
      since.invalidate();
      lingered = false;
      {
        ModalSteps user;
        if (k.replaceQuestion) {
          user.Then([](QWidget* modal) {
            auto* d = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(d, nullptr);
            TypeName(d, "plan");
            Confirm(d);
          });
        }
        user.Then([&since, end](QWidget*) {
          EXPECT_TRUE(DialogsShowing());
          since.start();
          if (end)
            Application->Terminate();
          else
            EXPECT_TRUE(DismissDialogs());
        });
        EXPECT_FALSE(k.ask());
      }
      EXPECT_FALSE(lingered);
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      EXPECT_FALSE(DialogsShowing());
      EXPECT_FALSE(DismissDialogs()) << "nothing left to dismiss";
      if (!end) continue;
      // Asked for after the end: nothing shows, so nothing is chosen.
      since.start();
      EXPECT_FALSE(k.ask());
      EXPECT_FALSE(lingered) << "shown after the end";
      Application->Reset();
    }
  }
}
