/*
 * Builds the modal about box in code and hands its two links to the system shell. The constructor
 * creates each control with the form as owner and parent, draws the logo into the image, and hooks
 * the click handlers last, once the labels exist. A click passes the label's own caption to the
 * shell, so the text on show is also the target. ShowAboutBox runs one such form from creation to
 * release.
 */
#include "designer/AboutForm.h"

#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/ShellApi.h"

namespace velt {

using namespace plat;

namespace {
// The lowest byte of a TColor is red and the third is blue, the reverse of HTML notation.
const TColor kLinkColor = static_cast<TColor>(0xFF0000);  // blue
}

TfrmAbout::TfrmAbout(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"frmAbout");
  SetBorderStyle(bsDialog);
  // One screen here: the box stands in the middle of the desktop.
  SetPosition(poDesktopCenter);
  SetClientWidth(336);
  SetClientHeight(114);
  SetCaption(u"About Veltlib");
  GetFont()->SetName(u"MS Sans Serif");
  GetFont()->SetSize(8);

  Image1 = new TImage(this);
  Image1->SetName(u"Image1");
  Image1->SetParent(this);
  Image1->SetLeft(16);
  Image1->SetTop(13);
  Image1->SetAutoSize(true);
  PaintLogo();

  // The design caption is a format with the version in its placeholder.
  lblVersion = AddLabel(u"lblVersion", Format(u"Veltlib V %s", {UnicodeString(VeltlibVersion)}), 68, 13);
  Label2 = AddLabel(u"Label2", u"Grid and report components", 68, 33);
  lblWebPage = AddLabel(u"lblWebPage", u"https://veltlib.example.org/", 68, 53);
  Label3 = AddLabel(u"Label3", u"E-mail:", 68, 73);
  lblEmail = AddLabel(u"lblEmail", u"support@veltlib.example.org", 110, 73);
  for (TLabel* Link : {lblWebPage, lblEmail}) {
    Link->GetFont()->SetColor(kLinkColor);
    Link->SetCursor(crHandPoint);
  }
  lblWebPage->OnClick = [this](TObject* S) { lblWebPageClick(S); };
  lblEmail->OnClick = [this](TObject* S) { lblEmailClick(S); };

  Button1 = new TButton(this);
  Button1->SetName(u"Button1");
  Button1->SetParent(this);
  Button1->SetCaption(u"OK");
  Button1->SetBounds(247, 13, 75, 21);
  Button1->SetDefault(true);
  // A modal result on the button closes the modal loop by itself, so no click handler is needed.
  Button1->SetModalResult(mrOk);
  // Called by hand as the last step, when every control is in place.
  AfterConstruction();
}

TLabel* TfrmAbout::AddLabel(const char16_t* Name, const UnicodeString& Caption, int Left, int Top) {
  auto* L = new TLabel(this);
  L->SetName(Name);
  L->SetParent(this);
  L->SetAutoSize(true);
  L->SetCaption(Caption);
  L->SetLeft(Left);
  L->SetTop(Top);
  return L;
}

// A small sheet: a title band over a grid of cells.
void TfrmAbout::PaintLogo() {
  TBitmap* B = Image1->GetPicture()->GetBitmap();
  B->SetWidth(40);
  B->SetHeight(40);
  TCanvas* C = B->GetCanvas();
  C->GetBrush()->SetColor(clWhite);
  C->GetPen()->SetColor(static_cast<TColor>(0x808080));
  C->Rectangle(0, 0, 40, 40);
  C->GetBrush()->SetColor(static_cast<TColor>(0xA0522D));
  C->FillRect(TRect(1, 1, 39, 10));
  // Gives X = 13, 26 and 39; the last falls on the sheet's right border.
  for (int X = 13; X < 40; X += 13) {
    C->MoveTo(X, 10);
    C->LineTo(X, 39);
  }
  for (int Y = 20; Y < 40; Y += 10) {
    C->MoveTo(1, Y);
    C->LineTo(39, Y);
  }
}

void TfrmAbout::lblWebPageClick(TObject*) {
  ShellExecuteW(GetHandle(), u"open", lblWebPage->GetCaption(), UnicodeString(), UnicodeString(), SW_SHOWNORMAL);
}

void TfrmAbout::lblEmailClick(TObject*) {
  ShellExecuteW(GetHandle(), u"open", u"Mailto:" + lblEmail->GetCaption(), UnicodeString(), UnicodeString(),
                SW_SHOWNORMAL);
}

void ShowAboutBox() {
  // With no owner, the unique_ptr is the only one to free the form, also when ShowModal throws.
  std::unique_ptr<TfrmAbout> Box(new TfrmAbout(nullptr));
  Box->ShowModal();
}

}  // namespace velt
