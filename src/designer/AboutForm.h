#pragma once
// The about box of the design-time editors: the library's version, its
// maker's lines and two links (the web page, and the e-mail address opened
// as "Mailto:" + address) that the system shell opens.

#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

// The version the about box shows.
inline constexpr const char16_t* VeltlibVersion = u"7.2";

class TfrmAbout : public plat::TForm {
 public:
  explicit TfrmAbout(plat::TComponent* AOwner);

  plat::TButton* Button1;  // "OK": default button, modal result OK
  plat::TImage* Image1;
  plat::TLabel* lblVersion;  // "Veltlib V 7.2"
  plat::TLabel* Label2;
  plat::TLabel* lblWebPage;  // a link: the shell opens its caption
  plat::TLabel* Label3;
  plat::TLabel* lblEmail;  // a link: the shell opens "Mailto:" + its caption

  void lblWebPageClick(plat::TObject* Sender);
  void lblEmailClick(plat::TObject* Sender);

 private:
  plat::TLabel* AddLabel(const char16_t* Name, const plat::UnicodeString& Caption, int Left, int Top);
  void PaintLogo();
};

// Shows the about box modally, without owner, and frees it on every path.
void ShowAboutBox();

}  // namespace velt
