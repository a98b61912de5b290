/*
 * Builds a borderless, always-on-top 400 by 300 window centred in the screen's work area. It holds
 * the splash picture and a hidden bold white label aligned right near the lower edge.
 */
#include "frmSplash.h"

#include "FormLook.h"

TfrmSplash* frmSplash = nullptr;

TfrmSplash::TfrmSplash(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmSplash");
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  const TRect work = Screen->WorkAreaRect();
  // On a 1920 by 1040 work area at 0,0, the window lands at 760,370.
  SetBounds(work.Left + (work.Width() - 400) / 2, work.Top + (work.Height() - 300) / 2, 400, 300);
  SetColor(skins::colour::kPanel);

  ImageSplash = Make<TImage>(this, this, "ImageSplash", 0, 0, 400, 300);
  ImageSplash->Picture()->Assign(skins::picture("illustration/splash").get());

  LabelUpdate = MakeFixedLabel(this, this, "LabelUpdate", 220, 272, 170, 16);
  LabelUpdate->SetAlignment(taRightJustify);
  LabelUpdate->SetTransparent(true);
  LabelUpdate->SetCaption("Update: 0");
  LabelUpdate->Font()->SetName("Verdana");
  LabelUpdate->Font()->SetHeight(-11);
  LabelUpdate->Font()->SetStyle(fsBold);
  LabelUpdate->Font()->SetColor(clWhite);
  LabelUpdate->Hide();
}
