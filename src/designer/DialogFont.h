#pragma once
// The font the designer's small dialogs take from the string table: the
// name, the size read as an integer (8 when it is none), and the GB2312
// character set for "宋体". With KeepCharset the character set is left as
// it is for any other name; otherwise it becomes the default set.

#include "platform/graphics/Graphics.h"

namespace velt {

void ApplyDialogFont(plat::TFont* Font, const plat::UnicodeString& Name, const plat::UnicodeString& Size,
                     bool KeepCharset = false);

}  // namespace velt
