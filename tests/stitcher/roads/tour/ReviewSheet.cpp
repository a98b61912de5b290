/*
 * Gathers the roads' screenshots from test folders, ties each one to a stitcher window by its file
 * name, and writes a review page and a contact-sheet picture. ParseShotName turns a file name into
 * a Shot, and WindowOfLabel picks the longest window name that starts the label. CollectShots
 * scans each folder's screenshots directory and those of its direct subfolders, drops files
 * already seen and orders the rest by road, then by write time. WriteReviewSheet takes that order
 * as it is: it finds the windows that have no shot, copies the pictures under index-prefixed
 * names, and writes index.html and contact_sheet.png. The page and the picture both give each run
 * of one road a single heading or band.
 */
#include "ReviewSheet.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace review {

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char keeps negative chars away from tolower.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Letters and digits only, so an underscore ends a window name: "frmCrop_forced" names frmCrop,
// "frmCropX" does not.
bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Escapes the characters that matter in text and in the page's double-quoted attributes; each
// character is handled alone, so order does not matter.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string RoadTitle(int road) { return road == 0 ? "Tour" : "Road " + std::to_string(road); }

// The shot's picture file in the sheet's own folder: unique, as tests of
// different binaries may share names.
std::string CopiedName(const Shot& shot, int index) {
  // The shot's index in the list it belongs to, e.g. 3 and "a.b-road5_frmCrop.png" give
  // "3_a.b-road5_frmCrop.png". The page and the copy use the same index, so links match the copied
  // files.
  return std::to_string(index) + "_" + shot.path.filename().string();
}

}  // namespace

std::optional<Shot> ParseShotName(const fs::path& path) {
  // The harness names a screenshot "<suite>.<test>-<name>.png"; a name
  // saved outside a test has no prefix.
  static const std::regex kShot(R"(^(?:(.*)[-.])?(?:road(\d+)|(tour))_([A-Za-z0-9][^/]*)\.png$)",
                                std::regex::icase);
  const std::string file = path.filename().string();
  std::smatch m;
  if (!std::regex_match(file, m, kShot)) return std::nullopt;
  Shot shot;
  shot.path = path;
  shot.test = m[1].str();
  shot.road = m[2].matched ? std::stoi(m[2].str()) : 0;
  // Road 0 stands for the tour, so a file named "road0_..." is rejected rather than mixed in with
  // it.
  if (m[2].matched && shot.road <= 0) return std::nullopt;
  shot.label = m[4].str();
  shot.window = WindowOfLabel(shot.label);
  return shot;
}

// The order here is the order of the page's window table and of the missing list.
const std::vector<std::string>& StitcherWindowNames() {
  static const std::vector<std::string> names = {
      "frmSplash", "frmStitchingSelection", "frmORMain", "frmLoadingImages", "frmMessageBox",
      "frmORStitchingSettings", "frmStitchingProgress", "frmCrop", "frmPreview", "frmSavePanorama",
      "frmFEStitchingSelection", "frmHFEStitchingSelection", "frmOneFEMain", "frmTwoFEMain", "frmThreeFEMain",
      "frmFECircleSelection", "frmOneFEFOVSelection", "frmPointsSelection", "frmPointsSelectionProgress",
      "dlgManualAdjust", "dlgCapsSelection", "frmOSMain", "frmOSStitchingSelection", "frmOSCircleSelection",
      "frmHelpTip", "frmHelp", "frmSigmaCircleSelection", "frmStitchingModeSelection", "frmStandardORAligning",
      "frmAdvancedStitchingSettings", "frmResize", "frmFEAligning", "frmCubicMain",
      "frmRaynoxFEStitchingSelection"};
  return names;
}

// The one window that is not reported missing when no shot shows it.
bool NeverOpened(const std::string& window) { return window == "dlgManualAdjust"; }

// Each name is tried in full and without its first three letters, ignoring case, and it must end
// the label or be followed by a non-alphanumeric. The longest form wins and, among equal lengths,
// the earlier name. A label that no name starts gives an empty window.
std::string WindowOfLabel(const std::string& label) {
  const std::string l = Lower(label);
  std::string best;
  size_t bestLength = 0;
  for (const std::string& name : StitcherWindowNames()) {
    const std::string full = Lower(name);
    for (const std::string& form : {full, full.substr(3)}) {
      if (l.compare(0, form.size(), form) != 0) continue;
      if (l.size() > form.size() && NameChar(l[form.size()])) continue;
      // "frmORMain" is also "frmOR..." of nothing; the longest name wins.
      if (form.size() > bestLength) best = name, bestLength = form.size();
    }
  }
  return best;
}

std::vector<Shot> CollectShots(const std::vector<fs::path>& folders) {
  std::vector<std::pair<Shot, fs::file_time_type>> found;
  std::set<fs::path> seen;
  auto scan = [&](const fs::path& screenshots) {
    std::error_code ec;
    if (!fs::is_directory(screenshots, ec)) return;
    for (const auto& entry : fs::directory_iterator(screenshots, ec)) {
      if (!entry.is_regular_file(ec)) continue;
      // Canonical paths let a file reached through two folders count once; the first one found is
      // kept.
      const fs::path canonical = fs::weakly_canonical(entry.path(), ec);
      if (!seen.insert(canonical).second) continue;
      if (auto shot = ParseShotName(entry.path())) found.emplace_back(*shot, entry.last_write_time(ec));
    }
  };
  for (const fs::path& folder : folders) {
    std::error_code ec;
    // The folder's own screenshots come first, then those of each direct subfolder, one level
    // deep.
    scan(folder / "screenshots");
    if (!fs::is_directory(folder, ec)) continue;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.is_directory(ec)) scan(entry.path() / "screenshots");
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // The tour (road 0) is given 1<<30 so that it sorts after every numbered road. Within a road
    // shots go by write time, then by path; the stable sort keeps input order for equal keys.
    const int ra = a.first.road == 0 ? 1 << 30 : a.first.road, rb = b.first.road == 0 ? 1 << 30 : b.first.road;
    if (ra != rb) return ra < rb;
    if (a.second != b.second) return a.second < b.second;
    return a.first.path < b.first.path;
  });
  std::vector<Shot> shots;
  for (auto& f : found) shots.push_back(std::move(f.first));
  return shots;
}

namespace {

// One picture of every shot: a thumbnail grid under a band per road, each
// thumbnail captioned with its label.
QImage ContactSheet(const std::vector<Shot>& shots, const std::vector<std::string>& missing) {
  // Sizes in pixels: cells are 312 wide and 278 high, and five of them make a sheet 12 + 5*312 =
  // 1572 wide.
  constexpr int kColumns = 5, kThumbW = 300, kThumbH = 230, kCaption = 36, kGap = 12, kBand = 34;
  const int cellW = kThumbW + kGap, cellH = kThumbH + kCaption + kGap;
  // Rows: a band per road, then its thumbnails.
  std::vector<std::pair<int, std::vector<const Shot*>>> roads;
  // Shots are grouped by runs of equal road, so a road whose shots are not adjacent would get
  // several bands.
  for (const Shot& s : shots) {
    if (roads.empty() || roads.back().first != s.road) roads.push_back({s.road, {}});
    roads.back().second.push_back(&s);
  }
  int height = kGap + kBand + 2 * kGap;
  // Each road adds its band plus ceil(n/5) rows: seven shots add 34 + 2*278 = 590 pixels.
  for (const auto& r : roads) height += kBand + static_cast<int>((r.second.size() + kColumns - 1) / kColumns) * cellH;
  const int width = kGap + kColumns * cellW;
  QImage sheet(width, height, QImage::Format_RGB32);
  sheet.fill(QColor(40, 40, 44));
  QPainter p(&sheet);
  QFont font("DejaVu Sans");
  font.setPixelSize(13);
  p.setFont(font);
  int y = kGap;
  p.setPen(QColor(255, 190, 90));
  // The heading text has three cases: no shots, every window shown, or the missing windows joined
  // with commas.
  const std::string head = shots.empty() ? "No road screenshots were found."
                           : missing.empty()
                               ? std::to_string(shots.size()) + " screenshots; every window is shown."
                               : std::to_string(shots.size()) + " screenshots; without a shot: " + [&] {
                                   std::string list;
                                   for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
                                   return list;
                                 }();
  p.drawText(QRect(kGap, y, width - 2 * kGap, kBand), Qt::AlignVCenter | Qt::TextWordWrap,
             QString::fromStdString(head));
  y += kBand + 2 * kGap;
  for (const auto& r : roads) {
    p.fillRect(QRect(0, y, width, kBand - 6), QColor(70, 90, 120));
    p.setPen(Qt::white);
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(16);
    p.setFont(bold);
    p.drawText(QRect(kGap, y, width, kBand - 6), Qt::AlignVCenter, QString::fromStdString(RoadTitle(r.first)));
    p.setFont(font);
    y += kBand;
    for (size_t i = 0; i < r.second.size(); ++i) {
      const Shot& s = *r.second[i];
      const int x = kGap + static_cast<int>(i % kColumns) * cellW;
      const int top = y + static_cast<int>(i / kColumns) * cellH;
      // Each picture is loaded from its original path; one that fails to load leaves its cell
      // empty but captioned.
      QImage picture(QString::fromStdString(s.path.string()));
      if (!picture.isNull()) {
        const QImage thumb = picture.scaled(kThumbW, kThumbH, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centred across the 300 by 230 box and set on its bottom edge.
        p.drawImage(x + (kThumbW - thumb.width()) / 2, top + (kThumbH - thumb.height()), thumb);
      }
      // A label that matched no window is captioned in red.
      p.setPen(s.window.empty() ? QColor(255, 140, 140) : QColor(230, 230, 230));
      p.drawText(QRect(x, top + kThumbH + 2, kThumbW, kCaption), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                 QString::fromStdString(s.label));
    }
    y += static_cast<int>((r.second.size() + kColumns - 1) / kColumns) * cellH;
  }
  return sheet;
}

}  // namespace

SheetSummary WriteReviewSheet(const std::vector<Shot>& shots, const fs::path& folder) {
  SheetSummary summary;
  summary.shots = static_cast<int>(shots.size());
  std::map<std::string, std::vector<size_t>> byWindow;
  for (size_t i = 0; i < shots.size(); ++i)
    if (!shots[i].window.empty()) byWindow[shots[i].window].push_back(i);
  for (const std::string& name : StitcherWindowNames())
    if (!byWindow.count(name) && !NeverOpened(name)) summary.missing.push_back(name);

  std::error_code ec;
  // A sheet of this run only: shots of an earlier run would mislead.
  fs::remove_all(folder / "shots", ec);
  fs::create_directories(folder / "shots");
  for (size_t i = 0; i < shots.size(); ++i)
    fs::copy_file(shots[i].path, folder / "shots" / CopiedName(shots[i], static_cast<int>(i)),
                  fs::copy_options::overwrite_existing, ec);

  summary.page = folder / "index.html";
  summary.picture = folder / "contact_sheet.png";
  std::ofstream html(summary.page);
  html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Stitcher roads: review sheet</title>\n"
          "<style>body{font-family:sans-serif;background:#28282c;color:#ddd;margin:1em}"
          "h2{background:#465a78;color:#fff;padding:.2em .5em}"
          "figure{display:inline-block;margin:.5em;vertical-align:top;max-width:420px}"
          "img{max-width:400px;max-height:320px;border:1px solid #555}"
          "figcaption{font-size:small}.missing{color:#f88}.test{color:#999}"
          "table{border-collapse:collapse}td{padding:.1em .6em;border-bottom:1px solid #444}"
          "a{color:#9cf}</style></head><body>\n"
          "<h1>Stitcher roads: every window on the way</h1>\n";
  if (shots.empty()) html << "<p class=\"missing\">No road screenshots were found.</p>\n";
  html << "<p><a href=\"contact_sheet.png\">All shots on one picture</a></p>\n<table>\n";
  for (const std::string& name : StitcherWindowNames()) {
    html << "<tr><td>" << name << "</td><td>";
    const auto it = byWindow.find(name);
    if (it != byWindow.end()) {
      for (size_t i : it->second)
        html << "<a href=\"#shot" << i << "\">" << Escaped(RoadTitle(shots[i].road)) << "</a> ";
    } else if (NeverOpened(name)) {
      html << "<span class=\"test\">never opened by the program</span>";
    } else {
      html << "<span class=\"missing\">no screenshot</span>";
    }
    html << "</td></tr>\n";
  }
  html << "</table>\n";
  // No road is -1, so the first shot always opens a heading.
  int currentRoad = -1;
  for (size_t i = 0; i < shots.size(); ++i) {
    const Shot& s = shots[i];
    if (s.road != currentRoad) {
      currentRoad = s.road;
      html << "<h2>" << RoadTitle(s.road) << "</h2>\n";
    }
    const std::string file = "shots/" + CopiedName(s, static_cast<int>(i));
    html << "<figure id=\"shot" << i << "\"><a href=\"" << Escaped(file) << "\"><img src=\"" << Escaped(file)
         << "\" alt=\"" << Escaped(s.label) << "\"></a><figcaption><b"
         << (s.window.empty() ? " class=\"missing\"" : "") << ">" << Escaped(s.label) << "</b><br><span class=\"test\">"
         << Escaped(s.test) << "</span></figcaption></figure>\n";
  }
  html << "</body></html>\n";
  html.close();

  // The picture is written after the page, with the missing list worked out above.
  ContactSheet(shots, summary.missing).save(QString::fromStdString(summary.picture.string()), "PNG");
  return summary;
}

}  // namespace review
