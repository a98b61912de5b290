#include "frmHelp.h"

#include <algorithm>
#include <map>

#include "controls/KeyPanel.h"
#include "vcl/Bars.h"
#include "vcl/ComCtrls.h"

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

TRect Clipped(const TRect& r, const TRect& to) {
  return {std::max(r.Left, to.Left), std::max(r.Top, to.Top), std::min(r.Right, to.Right), std::min(r.Bottom, to.Bottom)};
}

TRect United(const TRect& a, const TRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// A control the user reads from or works with: a box, a bar, a link, or a
// view of a picture (a key panel, or a picture that answers the mouse,
// unlike the illustrations).
bool WorkedWith(const TControl* c) {
  if (dynamic_cast<const TEdit*>(c) || dynamic_cast<const TComboBox*>(c) || dynamic_cast<const TCheckBox*>(c) ||
      dynamic_cast<const TTrackBar*>(c) || dynamic_cast<const TScrollBar*>(c) || dynamic_cast<const TUpDown*>(c) ||
      dynamic_cast<const TLinkLabel*>(c) || dynamic_cast<const TKeyPanel*>(c))
    return true;
  if (dynamic_cast<const TImage*>(c))
    return c->OnClick || c->OnDblClick || c->OnMouseDown || c->OnMouseMove || c->OnMouseUp;
  return false;
}

// The rows of buttons lie this close together at most: a "?" a little
// below Ok and Cancel is in their row.
constexpr int kRowSpread = 40;

struct Collected {
  // The pictures of the window's own frame, which it is moved and sized by.
  std::vector<const TControl*> frame;
  std::vector<TRect> buttons, captions, others;
  TRect help;
};

void CollectControls(const TWinControl* parent, const TRect& window, Collected& found) {
  auto& [frame, buttons, captions, others, help] = found;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    const TControl* c = parent->Controls(i);
    if (!c->Showing() || c->Width() <= 0 || c->Height() <= 0) continue;
    if (std::find(frame.begin(), frame.end(), c) != frame.end()) continue;
    const TPoint at = c->ClientOrigin();
    const TRect r = Clipped(Bounds(at.X, at.Y, c->Width(), c->Height()), window);
    if (!r.IsEmpty()) {
      if (c->Name() == "ButtonHelp") help = r;
      else if (dynamic_cast<const TImageButtonRyn*>(c)) buttons.push_back(r);
      else if (WorkedWith(c)) others.push_back(r);
      else if (dynamic_cast<const TLabel*>(c)) captions.push_back(r);
    }
    if (c->IsWinControl()) CollectControls(static_cast<const TWinControl*>(c), window, found);
  }
}

}  // namespace

THelpAsker HelpAskerOf(const TForm* form) {
  THelpAsker asker;
  asker.window = form->BoundsRect();
  Collected found;
  if (const auto* skinned = dynamic_cast<const TSkinnedFormRyn*>(form))
    for (int i = 0; i < 12; ++i) found.frame.push_back(skinned->Frame()->FrameImage(i));
  CollectControls(form, asker.window, found);
  std::vector<TRect>& buttons = found.buttons;
  asker.controls = std::move(found.others);
  asker.helpButton = found.help;
  // In the row where it lies there.
  if (!found.help.IsEmpty()) buttons.push_back(found.help);
  // A button's caption lies just below it and goes with it.
  for (TRect& b : buttons)
    for (const TRect& l : found.captions)
      if (l.Top >= b.Bottom - 2 && l.Top <= b.Bottom + 6 && l.Left < b.Right && l.Right > b.Left) b = United(b, l);
  if (buttons.empty()) return asker;
  // The row is the lowest button and those beside it.
  const TRect lowest = *std::max_element(buttons.begin(), buttons.end(),
                                         [](const TRect& a, const TRect& b) { return a.Bottom < b.Bottom; });
  asker.buttonRow = lowest;
  for (const TRect& b : buttons) {
    if (b.Top < lowest.Bottom && b.Bottom > lowest.Top - kRowSpread) asker.buttonRow = United(asker.buttonRow, b);
    else asker.controls.push_back(b);
  }
  return asker;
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
  // A size other than the one the last place gave is the user's own.
  if (TSize{Width(), Height()} != placed_) preferred_ = {Width(), Height()};
  const TRect window = asker->BoundsRect();
  const TRect place = HelpPlaceBeside(HelpAskerOf(asker), Screen->WorkAreaRectFor(window), preferred_,
                                     {Frame()->MinWidthRyn(), Frame()->MinHeightRyn()});
  SetBoundsRect(place);
  placed_ = {Width(), Height()};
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
