/*
 * Turns inspector row input into checked property values and builds the texts that refuse the
 * rest. ConvertRowValue throws EConvertError without showing anything, while CheckCellIntRow goes
 * through RefuseRowValue, which shows the text through the context's Ask before throwing. The only
 * context state changed here is the Modified flag.
 */
#include "designer/DesignContext.h"

#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "grid/data/GridDocument.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Messages.h"

using namespace plat;

namespace velt {

bool TDesignContext::HasCurrentCell() const {
  if (!Grid) return false;
  return Grid->GetRealRow() >= 0 && Grid->GetRealCol() >= 0;
}

void TDesignContext::SetModifiedTrue() {
  if (HasCurrentCell()) Modified = true;
}

int TDesignContext::Ask(const UnicodeString& Text, int Flags) const {
  if (MessageBox) return MessageBox(Text, Flags);
  // The mask keeps the button set and drops the icon bits: MB_OK | MB_ICONWARNING is 0x30, which
  // masks to 0 and so counts as a plain message.
  return (Flags & 0x0F) == MB_OK ? IDOK : IDNO;
}

char PasswordCharOf(const UnicodeString& Text) {
  if (Text.empty() || Text == u"#0") return 0;
  AnsiChar C = 0;
  // Only the exact text "#0" means none; "#5" yields '#'. A character converting to 0 is refused
  // because 0 already stands for no password character.
  if (!WideCharToSingleByte(Text[0], &C) || C == 0)
    throw EConvertError(u"'" + Text + u"' is not a password character");
  return C;
}

UnicodeString PasswordText(char C) {
  if (C == 0) return u"#0";
  return AnsiToUnicode(AnsiString(1, C));
}

TRowValue ConvertRowValue(const Variant& V, TRowConv Conv, int Lo, int Hi) {
  // Only the fields belonging to Conv are filled, the others keep their defaults, so read the
  // result with the same Conv.
  TRowValue R;
  switch (Conv) {
    case TRowConv::Flag: R.B = V.AsBoolean(); break;
    case TRowConv::Int: R.I = V.AsInteger(); break;
    case TRowConv::Enum:
      R.I = V.AsInteger();
      // Both bounds are inclusive; with the default Lo and Hi only 0 passes.
      if (R.I < Lo || R.I > Hi) throw EConvertError(IntToStr(R.I) + u" is not a value of this list");
      break;
    case TRowConv::Margin:
      R.I = V.AsInteger();
      if (R.I < 0 || R.I > 65535) throw EConvertError(OutOfRangeText(IntToStr(R.I), u"0", u"65535"));
      break;
    case TRowConv::Text: R.S = V.AsString(); break;
    case TRowConv::Float: R.F = V.AsDouble(); break;
    case TRowConv::Password:
      // A null or empty variant becomes empty text, which clears the password character.
      R.S = V.IsNull() || V.IsEmpty() ? UnicodeString() : V.AsString();
      R.C = PasswordCharOf(R.S);
      break;
    case TRowConv::None: break;
  }
  return R;
}

void RefuseRowValue(const TDesignContext& C, const UnicodeString& Text) {
  C.Ask(Text, MB_OK | MB_ICONWARNING);
  throw EConvertError(Text);
}

void CheckCellIntRow(const TDesignContext& C, const UnicodeString& Key, int Value) {
  static const struct {
    const char16_t* Key;
    int Lo, Hi;
  } Limits[] = {
      {u"comboitemheight", 0, 65535}, {u"leftframewidth", 0, 255},  {u"topframewidth", 0, 255},
      {u"rightframewidth", 0, 255},   {u"bottomframewidth", 0, 255}, {u"digits", 0, 255},
      {u"biaswidth", 0, 255},         {u"cursor", -32768, 32767},    {u"maxlength", 0, 2147483647},
  };
  // Keys match exactly in lower case, and a key not listed passes unchecked. For digits, 255
  // passes and 256 is refused.
  for (const auto& L : Limits)
    if (Key == L.Key && (Value < L.Lo || Value > L.Hi))
      RefuseRowValue(C, OutOfRangeText(IntToStr(Value), IntToStr(L.Lo), IntToStr(L.Hi)));
}

UnicodeString OutOfRangeText(const UnicodeString& Value, const UnicodeString& Lo, const UnicodeString& Hi) {
  return Format(SValueOutOfRange(), {Value, Lo, Hi});
}

UnicodeString GridSizeRefusal(long long Rows, long long Cols) {
  const TGridDocumentLimits& L = TGridDocumentReader::Limits();
  // The product is formed only after both counts pass their own limits, so an oversized count is
  // never multiplied.
  if (Rows <= L.MaxRows && Cols <= L.MaxCols && Rows * Cols <= L.MaxCellSlots) return UnicodeString();
  return Format(SGridTooLarge(), {IntToStr(Int64(L.MaxRows)), IntToStr(Int64(L.MaxCols)), IntToStr(Int64(L.MaxCellSlots))});
}

UnicodeString DispatchKey(const UnicodeString& Name) { return LowerCase(Trim(Name)); }

}  // namespace velt
