/*
 * Supplies the building steps from which both filter dialogs are assembled. Their constructors
 * first call the makers, which create each control with the form as owner and parent, so the form
 * frees them. FormCreate then cuts string-table text into list items and ends by applying the
 * shared frame, size and font. No state is kept between calls.
 */
#include "grid/panels/FilterForms.h"

#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

// Appends without clearing, so callers empty the list first. "a;;b" gives "a", "", "b", while "a;"
// gives just "a" and an empty text adds nothing.
void SplitFilterItems(const UnicodeString& Text, char16_t Separator, plat::TStrings* List) {
  std::size_t Start = 0;
  for (std::size_t At = Text.find(Separator); At != UnicodeString::npos; At = Text.find(Separator, Start)) {
    List->Add(Text.substr(Start, At - Start));
    Start = At + 1;
  }
  if (Start < Text.size()) List->Add(Text.substr(Start));
}

void StyleFilterForm(plat::TForm* Form, int Width, int Height, const UnicodeString& FontName,
                     const UnicodeString& FontSize) {
  Form->SetBorderStyle(plat::bsDialog);
  Form->SetPosition(plat::poDesktopCenter);
  Form->SetClientWidth(Width);
  Form->SetClientHeight(Height);
  plat::TFont* Font = Form->GetFont();
  Font->SetName(FontName);
  Font->SetSize(plat::StrToIntDef(FontSize, 8));
  Font->SetCharset(FontName == u"宋体" ? 134 : 1);
}

plat::TLabel* AddFilterLabel(plat::TForm* Form, int Left, int Top, const UnicodeString& Caption) {
  auto* L = new plat::TLabel(Form);
  L->SetParent(Form);
  L->SetLeft(Left);
  L->SetTop(Top);
  L->SetCaption(Caption);
  return L;
}

plat::TBevel* AddFilterBevel(plat::TForm* Form, int Left, int Top, int Width) {
  auto* B = new plat::TBevel(Form);
  B->SetParent(Form);
  B->SetShape(plat::bsTopLine);
  B->SetBounds(Left, Top, Width, 2);
  return B;
}

plat::TComboBox* AddFilterList(plat::TForm* Form, int Left, int Top, int Width) {
  auto* C = new plat::TComboBox(Form);
  C->SetParent(Form);
  // This style takes no typed text, so the item index alone tells what was chosen.
  C->SetStyle(plat::csDropDownList);
  C->SetBounds(Left, Top, Width, C->GetHeight());
  return C;
}

plat::TEdit* AddFilterEdit(plat::TForm* Form, int Left, int Top, int Width) {
  auto* E = new plat::TEdit(Form);
  E->SetParent(Form);
  E->SetBounds(Left, Top, Width, 21);
  return E;
}

plat::TButton* AddFilterButton(plat::TForm* Form, int Left, int Top, int Width, const UnicodeString& Caption,
                               plat::TModalResult Result) {
  auto* B = new plat::TButton(Form);
  B->SetParent(Form);
  B->SetBounds(Left, Top, Width, 25);
  B->SetCaption(Caption);
  B->SetModalResult(Result);
  // Enter triggers the mrOk button and Esc the mrCancel one; ShowFilterDialog accepts only mrOk.
  B->SetDefault(Result == plat::mrOk);
  B->SetCancel(Result == plat::mrCancel);
  return B;
}

}  // namespace velt
