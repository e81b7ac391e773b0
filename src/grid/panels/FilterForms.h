#pragma once
// What the two automatic-filter dialogs share: the dialog look (border,
// system menu and help icons, centred on the desktop, the font of the
// string table with its character set) and the splitting of a string-table
// list ("a;b;c") into items.

#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

// Cuts Text at every Separator into List, in order; the part after the last
// separator is added when not empty.
void SplitFilterItems(const plat::UnicodeString& Text, char16_t Separator, plat::TStrings* List);

// Gives Form the dialog border and placement with a client area of
// Width x Height, and the font FontName at the point size FontSize (8 when
// it is no number): character set 134 (GB2312) for "宋体", else 1.
void StyleFilterForm(plat::TForm* Form, int Width, int Height, const plat::UnicodeString& FontName,
                     const plat::UnicodeString& FontSize);

// Control makers: each control gets Form as owner and parent, its place and
// width (its default height unless given).
plat::TLabel* AddFilterLabel(plat::TForm* Form, int Left, int Top, const plat::UnicodeString& Caption);
plat::TBevel* AddFilterBevel(plat::TForm* Form, int Left, int Top, int Width);
plat::TComboBox* AddFilterList(plat::TForm* Form, int Left, int Top, int Width);
plat::TEdit* AddFilterEdit(plat::TForm* Form, int Left, int Top, int Width);
plat::TButton* AddFilterButton(plat::TForm* Form, int Left, int Top, int Width, const plat::UnicodeString& Caption,
                               plat::TModalResult Result);

}  // namespace velt
