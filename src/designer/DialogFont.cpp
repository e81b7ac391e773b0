/*
 * Applies face, size and character set to the caller's font in place.
 */
#include "designer/DialogFont.h"

#include "platform/system/SysUtils.h"

namespace velt {

void ApplyDialogFont(plat::TFont* Font, const plat::UnicodeString& Name, const plat::UnicodeString& Size,
                     bool KeepCharset) {
  Font->SetName(Name);
  // Trimmed first: " 9 " gives 9, while "9pt" gives 8.
  Font->SetSize(plat::StrToIntDef(plat::Trim(Size), 8));
  if (Name == u"宋体")
    Font->SetCharset(134);
  else if (!KeepCharset)
    Font->SetCharset(1);
}

}  // namespace velt
