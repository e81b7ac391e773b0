/*
 * Turns inspector text into a colour value and a colour value back into its name, both by a linear
 * search through one constant table. TryColorOfText looks for a name first and then falls back to
 * reading an integer; ColorOfText wraps it and turns a false result into an exception. The table
 * is also handed out as it stands, so that a list can be filled from it. Nothing here changes at
 * run time, so the calls need no particular order.
 */
#include "designer/InspectorColors.h"

#include <array>

#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

namespace velt {

using namespace plat;

namespace {

// The array size must match the number of entries: one too many does not compile, while one too
// few leaves a last entry with a null Name that the searches would still visit.
constexpr std::array<TInspectorColor, 42> kInspectorColors{{
    {u"clWhite", clWhite},
    {u"clBlack", clBlack},
    {u"clMaroon", clMaroon},
    {u"clGreen", clGreen},
    {u"clOlive", clOlive},
    {u"clNavy", clNavy},
    {u"clPurple", clPurple},
    {u"clTeal", clTeal},
    {u"clGray", clGray},
    {u"clSilver", clSilver},
    {u"clRed", clRed},
    {u"clLime", clLime},
    {u"clYellow", clYellow},
    {u"clBlue", clBlue},
    {u"clFuchsia", clFuchsia},
    {u"clAqua", clAqua},
    {u"clNone", clNone},
    {u"clScrollBar", clScrollBar},
    {u"clBackground", clBackground},
    {u"clActiveCaption", clActiveCaption},
    {u"clInactiveCaption", clInactiveCaption},
    {u"clMenu", clMenu},
    {u"clWindow", clWindow},
    {u"clWindowFrame", clWindowFrame},
    {u"clMenuText", clMenuText},
    {u"clWindowText", clWindowText},
    {u"clCaptionText", clCaptionText},
    {u"clActiveBorder", clActiveBorder},
    {u"clInactiveBorder", clInactiveBorder},
    {u"clAppWorkSpace", clAppWorkSpace},
    {u"clHighlight", clHighlight},
    {u"clHighlightText", clHighlightText},
    {u"clBtnFace", clBtnFace},
    {u"clBtnShadow", clBtnShadow},
    {u"clGrayText", clGrayText},
    {u"clBtnText", clBtnText},
    {u"clInactiveCaptionText", clInactiveCaptionText},
    {u"clBtnHighlight", clBtnHighlight},
    {u"cl3DDkShadow", cl3DDkShadow},
    {u"cl3DLight", cl3DLight},
    {u"clInfoText", clInfoText},
    {u"clInfoBk", clInfoBk},
}};

}  // namespace

std::span<const TInspectorColor> InspectorColors() { return kInspectorColors; }

bool TryColorOfText(const UnicodeString& Text, TColor& Color) {
  for (const auto& C : kInspectorColors)
    if (SameText(Text, C.Name)) {
      Color = C.Value;
      return true;
    }
  int Value = 0;
  // On failure Color keeps whatever the caller had in it.
  if (!TryStrToInt(Text, Value)) return false;
  Color = Value;
  return true;
}

TColor ColorOfText(const UnicodeString& Text) {
  TColor Color = 0;
  if (!TryColorOfText(Text, Color)) throw EConvertError(u"'" + Text + u"' is not a valid integer value");
  return Color;
}

UnicodeString ColorNameOf(TColor Value) {
  // The match is exact, and the first entry with the value wins.
  for (const auto& C : kInspectorColors)
    if (C.Value == Value) return C.Name;
  return UnicodeString();
}

}  // namespace velt
