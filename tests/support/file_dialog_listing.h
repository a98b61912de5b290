// What the toolkit's file dialog lists for a VCL dialog: the dialog is built
// as Execute builds it, pointed at a folder with one of its filters chosen,
// and the names are read from its own file list, as a user would see them.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vcl/Dialogs.h"
#include "vcl/internal/QtControls.h"

namespace vcltest {

// Upper- and lower-case names of every kind the programs open, and some
// they never do.
inline const std::vector<std::string>& SampleFileNames() {
  static const std::vector<std::string> names = {
      "a.jpg",  "b.JPG",     "c.jpeg",   "d.JPEG",  "e.bmp",   "f.BMP",    "g.tif",      "h.TIF",
      "i.gif",  "j.GIF",     "k.Jpg",    "l.png",   "m.psd",   "n.PSD",    "o.rsm",      "p.RSM",
      "q.txt",  "r.jpg.bak", "s.tiff",   "t"};
  return names;
}

// An empty file of every sample name in folder.
inline void WriteSampleFiles(const std::string& folder) {
  for (const std::string& name : SampleFileNames()) std::ofstream(folder + "/" + name).put('x');
}

// The entries of a VCL filter: its texts and its pattern lists.
struct VclFilterEntry {
  std::string text;
  std::vector<std::string> patterns;
};

inline std::vector<VclFilterEntry> VclFilterEntries(const std::string& filter) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= filter.size()) {
    const size_t bar = filter.find('|', pos);
    parts.push_back(filter.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  std::vector<VclFilterEntry> entries;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    VclFilterEntry e{parts[i], {}};
    size_t start = 0;
    const std::string& p = parts[i + 1];
    while (start <= p.size()) {
      const size_t semi = p.find(';', start);
      std::string one = p.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      one.erase(0, one.find_first_not_of(' '));
      if (!one.empty()) e.patterns.push_back(one);
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    entries.push_back(e);
  }
  return entries;
}

inline std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The names of a list that one of the patterns names, letter case aside as
// the desktop the programs came from treats it ("*.ext" patterns only).
inline std::set<std::string> NamedBy(const std::vector<std::string>& patterns, const std::vector<std::string>& names) {
  std::set<std::string> out;
  for (const std::string& pattern : patterns) {
    EXPECT_EQ(pattern.rfind("*.", 0), 0u) << pattern;
    const std::string ending = LowerCase(pattern.substr(1));
    for (const std::string& name : names) {
      const std::string lower = LowerCase(name);
      if (lower.size() > ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
        out.insert(name);
    }
  }
  return out;
}

struct DialogListing {
  std::set<std::string> files;      // the names the list shows and lets the user pick
  std::vector<std::string> shown;   // the filter texts the user reads
};

// The dialog's list in folder with filter `index` (1-based) chosen.
inline DialogListing ListDialog(const TOpenDialog& vclDialog, const std::string& folder, int index) {
  TOpenDialog copy(nullptr);
  copy.SetFilter(vclDialog.Filter());
  copy.SetFilterIndex(index);
  copy.SetInitialDir(folder);
  copy.SetOptions(vclDialog.Options());
  std::unique_ptr<QFileDialog> dialog(NewQtFileDialog(nullptr, copy));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->show();
  auto* list = dialog->findChild<QListView*>("listView");
  DialogListing out;
  if (!list) {
    ADD_FAILURE() << "the dialog has no file list";
    return out;
  }
  // The toolkit reads the folder in the background and says when it is
  // done; the list then settles within a few events.
  bool loaded = false;
  if (auto* files = dialog->findChild<QFileSystemModel*>())
    QObject::connect(files, &QFileSystemModel::directoryLoaded, [&loaded](const QString&) { loaded = true; });
  QElapsedTimer clock, still;
  clock.start();
  while (!loaded && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  still.start();
  int last = -1;
  while (clock.elapsed() < 6000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    const int rows = list->model()->rowCount(list->rootIndex());
    if (rows != last) {
      last = rows;
      still.restart();
    } else if (still.elapsed() > 60) {
      break;
    }
  }
  QAbstractItemModel* model = list->model();
  for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
    const QModelIndex i = model->index(row, 0, list->rootIndex());
    if (!(model->flags(i) & Qt::ItemIsEnabled)) continue;
    out.files.insert(model->data(i).toString().toStdString());
  }
  if (auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo"))
    for (int i = 0; i < combo->count(); ++i) out.shown.push_back(combo->itemText(i).toStdString());
  dialog->hide();
  return out;
}

// Every entry of the dialog's filter lists exactly the sample files its
// patterns name, and the user reads the filter's own texts.
inline void ExpectEveryFilterListsWhatItNames(const TOpenDialog& dialog, const std::string& folder,
                                              const std::string& what) {
  const std::vector<VclFilterEntry> entries = VclFilterEntries(dialog.Filter());
  ASSERT_FALSE(entries.empty()) << what;
  std::vector<std::string> texts;
  for (const VclFilterEntry& e : entries) texts.push_back(e.text);
  for (int i = 1; i <= static_cast<int>(entries.size()); ++i) {
    const DialogListing listing = ListDialog(dialog, folder, i);
    EXPECT_EQ(listing.files, NamedBy(entries[i - 1].patterns, SampleFileNames()))
        << what << ", filter \"" << entries[i - 1].text << "\"";
    if (i == 1) {
      EXPECT_EQ(listing.shown, texts) << what;
    }
  }
}

}  // namespace vcltest
