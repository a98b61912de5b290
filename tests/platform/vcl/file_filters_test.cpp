// The file dialogs list what their filters name, whatever the letter case of
// the extensions and however a filter's own text is written; the user reads
// each filter's text as the program wrote it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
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
