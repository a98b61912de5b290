/*
 * Builds the OpenGL driver notice: a fixed explanation, three caption and value rows for the
 * driver's vendor, renderer and version, a hidden bold warning, an install hint with a link, and
 * an OK button. Every control below the explanation is placed from one running top offset, so
 * adding a row moves everything under it. While the window is being built, a small OpenGL view on
 * a hidden panel is used to read the driver's own description. When that read yields something,
 * ShowDriver fills the value labels and decides whether the warning shows. ShowDriver is public,
 * so the labels can be filled again later.
 */
#include "forms/frmNeedOpenGL.h"

#include "forms/EditorLook.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmNeedOpenGL* frmNeedOpenGL = nullptr;

namespace {

constexpr const char* kDriversAddress = "https://www.kelvora.example/roomsmith/drivers";
// Font colour for the no-acceleration warning only.
constexpr TColor kWarning = RGB(200, 30, 30);

// Makes a fixed-height (16) single-line label in the notice's Arial look; autosize is turned off
// before the bounds are set again, so the given width holds whatever the caption's length.
TLabel* AddLine(TfrmNeedOpenGL* form, TWinControl* parent, const String& name, const String& text, int left, int top,
                int width) {
  auto* l = Make<TLabel>(form, parent, name, left, top, width, 16);
  l->SetAutoSize(false);
  l->SetBounds(left, top, width, 16);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-12);
  l->Font()->SetColor(look::kLabel);
  l->SetCaption(text);
  return l;
}

}  // namespace

TfrmNeedOpenGL::TfrmNeedOpenGL(TComponent* AOwner)
    : TNoticeWindow(AOwner, "frmNeedOpenGL", "IMPORTANT - Please, read this carefully", 460, 330) {
  LabelText = AddText("LabelText",
                      "This program is based on OpenGL (R) technology, and graphic card vendor driver is highly "
                      "recomended to obtain good performance. Your current configuration is shown below:",
                      12, 48);
  // Each row pairs a caption label with a value label, held as pointers to members, so one loop
  // can create and store both fields of each row.
  const struct {
    const char* caption;
    const char* captionName;
    const char* infoName;
    TLabel* TfrmNeedOpenGL::*label;
    TLabel* TfrmNeedOpenGL::*info;
  } rows[] = {
      {"Vendor", "LabelVendor", "InfoGL1", &TfrmNeedOpenGL::LabelVendor, &TfrmNeedOpenGL::InfoGL1},
      {"Renderer", "LabelRenderer", "InfoGL2", &TfrmNeedOpenGL::LabelRenderer, &TfrmNeedOpenGL::InfoGL2},
      {"Version", "LabelVersion", "InfoGL3", &TfrmNeedOpenGL::LabelVersion, &TfrmNeedOpenGL::InfoGL3},
  };
  // Rows sit at 74, 94 and 114, and top leaves the loop at 134; the warning then goes at 138, the
  // install text at 162, the link at 200 and the button at 230.
  int top = 74;
  for (const auto& r : rows) {
    this->*r.label = AddLine(this, Client(), r.captionName, r.caption, 20, top, 80);
    // The value column starts at 100; on a 460-wide window it is 320 wide, leaving a margin on the
    // right.
    this->*r.info = AddLine(this, Client(), r.infoName, "", 100, top, Width() - 140);
    top += 20;
  }
  LabelNoAcceleration = AddLine(this, Client(), "LabelNoAcceleration", "Warning! No acceleration is detected!", 20,
                                top + 4, Width() - 60);
  LabelNoAcceleration->Font()->SetColor(kWarning);
  LabelNoAcceleration->Font()->SetStyle(fsBold);
  // Stays hidden until ShowDriver finds a generic renderer.
  LabelNoAcceleration->Hide();
  LabelInstall = AddText("LabelInstall",
                         "If you don't have it installed, visit the web page specified below and install the newest "
                         "available driver.",
                         top + 28, 34);
  LinkDrivers = Make<TLinkLabel>(this, Client(), "LinkDrivers", 20, top + 66, Width() - 60, 18);
  LinkDrivers->SetCaption(kDriversAddress);
  LinkDrivers->SetURL(kDriversAddress);
  // Closing the notice is the same as cancelling it: nothing follows from it.
  BtnOk = AddAnswer("BtnOk", "OK", (Width() - 90) / 2, top + 96, mrCancel);
  // The context is asked about its driver on a view of its own and let go.
  PanelGL = Make<TPanel>(this, Client(), "PanelGL", Width() - 40, 8, 16, 16);
  PanelGL->SetBevelOuter(bvNone);
  ViewGL = Make<TOpenGLControl>(this, PanelGL, "ViewGL", 0, 0, 16, 16);
  // When nothing can be read, the value labels stay empty and the warning stays hidden.
  if (const auto info = ReadGLDriverInfo(ViewGL)) ShowDriver(*info);
  PanelGL->Hide();
  AfterConstruction();
}

void TfrmNeedOpenGL::ShowDriver(const GLDriverInfo& info) {
  InfoGL1->SetCaption(info.vendor);
  InfoGL2->SetCaption(info.renderer);
  InfoGL3->SetCaption(info.version);
  // SetVisible both shows and hides, so calling this again with a hardware driver takes an earlier
  // warning away.
  LabelNoAcceleration->SetVisible(IsGenericRenderer(info));
}
