#include "frmHelp.h"

#include <algorithm>
#include <map>

TfrmHelp* frmHelp = nullptr;

String HelpTopicPage(int topic) {
  static const std::map<int, const char*> pages = {
      {2, "help13.htm"},  {3, "help7.htm"},   {4, "help10.htm"}, {5, "help6.htm"},   {9, "help3b.htm"},
      {10, "help8.htm"},  {11, "help3.htm"},  {12, "help4.htm"}, {13, "help11.htm"}, {14, "help11.htm"},
      {17, "help9.htm"},  {18, "help1.htm"},  {19, "help3b.htm"}, {20, "help3b.htm"}, {22, "settings.htm"},
      {23, "help8.htm"},  {24, "help12.htm"}, {25, "help2.htm"}, {26, "help10.htm"},
  };
  const auto page = pages.find(topic);
  return page == pages.end() ? String() : String("help/") + page->second;
}

String ProgramFolder() {
  String folder = ExtractFilePath(Application->ExeName());
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

namespace {

constexpr int kGap = 8;

int Overlap(const TRect& a, const TRect& b) {
  const int w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
  const int h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Pushed into the work area; a window larger than it keeps its top left corner there.
TRect Inside(int left, int top, int width, int height, const TRect& work) {
  left = std::max(work.Left, std::min(left, work.Right - width));
  top = std::max(work.Top, std::min(top, work.Bottom - height));
  return Bounds(left, top, width, height);
}

}  // namespace

TRect HelpBoundsBeside(const TRect& window, int width, int height, const TRect& work) {
  const TRect sides[] = {
      Inside(window.Right + kGap, window.Top, width, height, work),
      Inside(window.Left - kGap - width, window.Top, width, height, work),
      Inside(window.Left, window.Bottom + kGap, width, height, work),
      Inside(window.Left, window.Top - kGap - height, width, height, work),
  };
  const TRect* best = &sides[0];
  for (const TRect& side : sides)
    if (Overlap(side, window) < Overlap(*best, window)) best = &side;
  return *best;
}

TfrmHelp::TfrmHelp(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmHelp", "  Kelvora Stitcher - Help", Bounds(0, 0, 688, 453),
                      sfMinimize | sfResizeable) {
  Frame()->SetMinWidthRyn(312);
  Frame()->SetMinHeightRyn(241);
  const TRect work = Screen->WorkAreaRect();
  SetLeft(work.Left + (work.Width() - Width()) / 2);
  SetTop(work.Top + (work.Height() - Height()) / 2);
  WebBrowser = new TCppWebBrowser(this);
  WebBrowser->SetName("WebBrowser");
  WebBrowser->SetParent(Client());
  WebBrowser->SetAlign(alClient);
}

void TfrmHelp::ShowTopic(int topic, int) {
  const String page = HelpTopicPage(topic);
  if (!page.empty()) ShowPage(ProgramFolder() + "/" + page);
}

void TfrmHelp::PlaceBesideAsker() {
  if (Visible()) return;
  // The window whose help button was pressed: a modal one when one shows,
  // else the active one, else any wizard window that shows.
  TForm *modal = nullptr, *active = nullptr, *shown = nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* form = Screen->Forms(i);
    if (form == this || !form->Visible()) continue;
    if (form->Modal()) modal = form;
    if (form->Active()) active = form;
    if (!shown) shown = form;
  }
  TForm* asker = modal ? modal : active ? active : shown;
  if (!asker) return;
  const TRect window = asker->BoundsRect();
  SetBoundsRect(HelpBoundsBeside(window, Width(), Height(), Screen->WorkAreaRectFor(window)));
}

void TfrmHelp::ShowPage(const String& path) {
  WebBrowser->Navigate(path);
  PlaceBesideAsker();
  // Asked for from a modal window (a tip, the resize window), the help window
  // would lie behind it out of reach until that window closed: it waits
  // above it instead, until the user closes it.
  bool fromModal = false;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* form = Screen->Forms(i);
    if (form != this && form->Visible() && form->Modal()) fromModal = true;
  }
  if (!fromModal) {
    Show();
    return;
  }
  if (Modal()) return;
  if (Visible()) Hide();
  ShowModal();
}
