// The cell-format dialog's page logic: the number example, the text
// control boxes, the font page's lists, the border page's pictures and
// buttons, the pattern page's colour buttons and the input type examples.
#include <cmath>

#include "controls/VeltDialogs.h"
#include "designer/EntityStyleForm.h"
#include "designer/InspectorColors.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace velt {

namespace {

// Trailing zeros after the decimal point go, and the point when nothing
// is left behind it.
UnicodeString TrimZeros(UnicodeString S) {
  // The work is on text, so "12345.200" becomes "12345.2" and "5.000" becomes "5". Text without a
  // point is returned as it is, which keeps the zeros of "100".
  const auto Dot = S.find(u'.');
  if (Dot == UnicodeString::npos) return S;
  while (!S.empty() && S.back() == u'0') S.pop_back();
  if (!S.empty() && S.back() == u'.') S.pop_back();
  return S;
}

// Drops the decimals that "%n" writes for a whole number, so "12,345.00" becomes "12,345".
UnicodeString CutAtPoint(const UnicodeString& S) {
  const auto Dot = S.find(u'.');
  return Dot == UnicodeString::npos ? S : S.substr(0, Dot);
}

bool IsFloatType(TValueType T) { return T == vtFloat || T == vtPosFloat || T == vtNegFloat || T == vtCurrency; }

}  // namespace

const std::vector<UnicodeString>& ColorListNames() {
  static const std::vector<UnicodeString> Names = [] {
    std::vector<UnicodeString> N;
    for (const auto& C : InspectorColors()) N.emplace_back(C.Name);
    return N;
  }();
  return Names;
}

// Tries the colour names first, without regard to case, then reads the text as a number. On
// failure Color is left untouched, so a caller must test the result before it relies on the
// variable.
bool ColorOfListText(const UnicodeString& Text, TColor& Color) {
  for (const auto& C : InspectorColors())
    if (AnsiCompareText(Text, C.Name) == 0) {
      Color = C.Value;
      return true;
    }
  int V = 0;
  if (!TryStrToInt(Trim(Text), V)) return false;
  Color = TColor(V);
  return true;
}

// Turns Text into the sample for Type. With two digits, "12345.200" as vtFloat gives "12345.20"
// without the separator and "12,345.20" with it; TrimZero makes these "12345.2" and "12,345.2".
UnicodeString FormatClassExample(TValueType Type, const UnicodeString& Text, int Digits, bool TrimZero,
                                 bool Separator) {
  UnicodeString Out = Text;
  if (Type == vtString || Text.empty() || !Separator) {
    if (IsFloatType(Type) && TrimZero) Out = TrimZeros(Out);
  } else if (Type == vtWord) {
    // The mask keeps the low 16 bits: 65537 shows as 1 and -1 as 65535. Text that is no number
    // counts as 0.
    const int V = StrToIntDef(Text, 0) & 0xFFFF;
    Out = CutAtPoint(Format(u"%n", {double(V)}));
  } else if (Type == vtInteger || Type == vtNegInt) {
    double V = 0;
    if (!TryStrToFloat(Text, V)) V = 0;
    Out = CutAtPoint(Format(u"%n", {V}));
  } else if (IsFloatType(Type)) {
    double V = 0;
    if (!TryStrToFloat(Text, V)) V = 0;
    Out = Format(u"%.*n", {std::max(0, std::min(Digits, 18)), V});
    if (TrimZero) Out = TrimZeros(Out);
  }
  const auto Dot = Out.find(u'.');
  // Extra decimals are cut off here, not rounded: with Digits 2, "12345.200" has three decimals
  // and keeps "12345.20". A negative Digits means no cut.
  if (Dot != UnicodeString::npos && Digits >= 0 && Out.size() - Dot - 1 > std::size_t(Digits))
    Out = Out.substr(0, Dot + 1 + std::size_t(Digits));
  return Out;
}

// ---------------------------------------------------------------------------
// Number page

void TfrmEntityStyle::lstClassClick(TObject*) {
  const int Index = lstClass->GetItemIndex();
  // Covers no selection (-1) as well as the first two entries, which have no options to show.
  // Entry 1 still calls GetClassExample() because its example is a picture.
  if (Index <= 1) {
    Notebook1->SetVisible(false);
    lblExample->SetCaption(UnicodeString());
    imgCurrency->SetVisible(false);
    if (Index == 1) GetClassExample();
    return;
  }
  Notebook1->SetPageIndex(Index <= 4 ? 0 : 1);
  Notebook1->SetVisible(true);
  GetClassExample();
}

void TfrmEntityStyle::GetClassExample() {
  imgCurrency->SetVisible(false);
  const int Index = lstClass->GetItemIndex();
  UnicodeString Text;
  switch (Index) {
    case 1:
      imgCurrency->SetVisible(true);
      break;
    case 2:
    case 3:
      Text = FormatClassExample(vtInteger, u"12345", 0, false, chkIntThousandSept->GetChecked());
      break;
    case 4:
      Text = FormatClassExample(vtNegInt, u"-12345", 0, false, chkIntThousandSept->GetChecked());
      break;
    case 5:
    case 6:
    case 7: {
      int Digits = 0;
      if (!TryStrToInt(edtDigits->GetText(), Digits)) Digits = 0;
      Digits = std::max(0, std::min(Digits, 100));
      UnicodeString Base = Index == 7 ? u"-12345.200" : u"12345.200";
      // The sample has three decimals, so a longer request is padded with zeros: 5 digits give
      // "12345.20000". With the separator on, the formatter still stops at 18 decimals.
      if (Digits > 3) Base += UnicodeString(std::size_t(Digits - 3), u'0');
      const TValueType T = Index == 5 ? vtFloat : Index == 6 ? vtPosFloat : vtNegFloat;
      Text = FormatClassExample(T, Base, Digits, chkTrimZero->GetChecked(), chkThousandSept->GetChecked());
      break;
    }
    default:
      break;
  }
  lblExample->SetCaption(Text);
}

// ---------------------------------------------------------------------------
// Alignment page: the three text control boxes exclude one another.

void TfrmEntityStyle::TextControlClick(TCheckBox* Box) {
  // Clearing a box does nothing here, so all three may be off. FUpdating keeps the handler from
  // acting again while it clears the other boxes itself.
  if (FUpdating || !Box->GetChecked()) return;
  FUpdating = true;
  for (TCheckBox* Other : {chkWordWrap, chkVerticalText, chkScaleFont})
    if (Other != Box) Other->SetChecked(false);
  FUpdating = false;
}

void TfrmEntityStyle::ApplyTextControls(bool WordWrap, bool Vertical, bool Shrink) {
  chkWordWrap->SetChecked(WordWrap);
  chkVerticalText->SetChecked(Vertical);
  chkScaleFont->SetChecked(Shrink);
  // As clicks in that order: the last one set wins.
  for (TCheckBox* B : {chkWordWrap, chkVerticalText, chkScaleFont})
    if (B->GetChecked()) TextControlClick(B);
}

// ---------------------------------------------------------------------------
// Font page

void TfrmEntityStyle::lstFontNameClick(TObject*) {
  const int Index = lstFontName->GetItemIndex();
  if (Index < 0) return;
  const UnicodeString Face = lstFontName->GetItems()->Get(Index);
  // Changing the text can run the edit's OnChange, which moves the list to the entry of equal
  // text, so the clicked row is set again afterwards.
  edtFontName->SetText(Face);
  lstFontName->SetItemIndex(Index);
  FillFontSizes(Face);
  FillCharsets(Face);
  pnlFontExample->GetFont()->SetName(Face);
}

void TfrmEntityStyle::FillFontSizes(const UnicodeString& Face) {
  TStrings* Items = lstFontSize->GetItems();
  Items->BeginUpdate();
  Items->Clear();
  HDC DC = GetDC(nullptr);
  const int Ppi = GetDeviceCaps(DC, LOGPIXELSY);
  LOGFONTW Lf{};
  Lf.lfCharSet = DEFAULT_CHARSET;
  const auto N = std::min<std::size_t>(Face.size(), LF_FACESIZE - 1);
  std::copy_n(Face.data(), N, Lf.lfFaceName);
  EnumFontFamiliesExW(
      DC, &Lf,
      [Items, Ppi](const LOGFONTW*, const TEXTMETRICW* Tm, DWORD Type, LPARAM) -> int {
        // Scalable faces have no fixed sizes, so they get the standard list and the 0 ends the
        // enumeration. Sizes already gathered from bitmap fonts are kept instead.
        if (Type == 0 || (Type & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE))) {
          if (Items->GetCount() == 0)
            for (int S : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) Items->Add(IntToStr(S));
          return 0;
        }
        // The character height in pixels, without the internal leading, turned into points: 16
        // less 3 at 96 pixels per inch is 13 * 72 / 96 = 9.75, listed as 10.
        const int Size = int(std::lround(double(Tm->tmHeight - Tm->tmInternalLeading) * 72.0 / Ppi));
        // Finds the first entry not smaller than Size, which keeps the list ascending and free of
        // duplicates: 9 goes between 8 and 10, and a second 9 is dropped.
        int K = 0;
        while (K < Items->GetCount() && StrToIntDef(Items->Get(K), 0) < Size) ++K;
        if (K >= Items->GetCount() || StrToIntDef(Items->Get(K), 0) != Size) Items->Insert(K, IntToStr(Size));
        return 1;
      },
      0, 0);
  ReleaseDC(nullptr, DC);
  // A face that is not installed is drawn by a scalable one standing in
  // for it: it takes the sizes of a scalable face.
  if (Items->GetCount() == 0)
    for (int S : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) Items->Add(IntToStr(S));
  Items->EndUpdate();
}

void TfrmEntityStyle::FillCharsets(const UnicodeString& Face) {
  cbbFontCharset->GetItems()->Clear();
  LOGFONTW Lf{};
  Lf.lfCharSet = DEFAULT_CHARSET;
  const auto N = std::min<std::size_t>(Face.size(), LF_FACESIZE - 1);
  std::copy_n(Face.data(), N, Lf.lfFaceName);
  TStrings* Items = cbbFontCharset->GetItems();
  const FONTENUMPROCW AddScript = [Items](const LOGFONTW* F, const TEXTMETRICW*, DWORD, LPARAM) -> int {
    // The enumeration hands out ENUMLOGFONTEXW records through a LOGFONTW pointer, and the script
    // name lies in the larger record.
    const auto* E = reinterpret_cast<const ENUMLOGFONTEXW*>(F);
    const std::uintptr_t Set = F->lfCharSet;
    // A face can report the same charset for several styles, such as regular and bold. The charset
    // number itself sits in the object slot, so it must not be freed or dereferenced.
    for (int K = 0; K < Items->GetCount(); ++K)
      if (reinterpret_cast<std::uintptr_t>(Items->GetObject(K)) == Set) return 1;
    Items->AddObject(UnicodeString(E->elfScript), reinterpret_cast<TObject*>(Set));
    return 1;
  };
  EnumFontFamiliesExW(nullptr, &Lf, AddScript, 0, 0);
  // A face that is not installed is drawn by whichever installed face
  // covers the text: the scripts the installed faces cover are offered.
  if (Items->GetCount() == 0 && !Face.empty()) {
    Lf.lfFaceName[0] = 0;
    EnumFontFamiliesExW(nullptr, &Lf, AddScript, 0, 0);
  }
  if (Items->GetCount() > 0) {
    // The handler is called directly so that the sample panel takes the charset along with the
    // list. With no scripts found, the panel keeps the charset it had.
    cbbFontCharset->SetItemIndex(0);
    cbbFontCharsetChange(cbbFontCharset);
  }
}

void TfrmEntityStyle::lstFontStyleClick(TObject*) {
  const int Index = lstFontStyle->GetItemIndex();
  if (Index < 0) return;
  edtFontStyle->SetText(lstFontStyle->GetItems()->Get(Index));
  lstFontStyle->SetItemIndex(Index);
  // Starts from the current style so that underline and strike-out, set by their own boxes,
  // survive. The rows are normal, italic, bold and bold italic, so row 3 sets both bits.
  TFontStyles St = pnlFontExample->GetFont()->GetStyle();
  St.Exclude(fsBold);
  St.Exclude(fsItalic);
  if (Index == 1 || Index == 3) St.Include(fsItalic);
  if (Index == 2 || Index == 3) St.Include(fsBold);
  pnlFontExample->GetFont()->SetStyle(St);
}

void TfrmEntityStyle::lstFontSizeClick(TObject*) {
  const int Index = lstFontSize->GetItemIndex();
  if (Index < 0) return;
  edtFontSize->SetText(lstFontSize->GetItems()->Get(Index));
  lstFontSize->SetItemIndex(Index);
  int Size = 0;
  if (TryStrToInt(edtFontSize->GetText(), Size)) pnlFontExample->GetFont()->SetSize(Size);
}

void TfrmEntityStyle::cbbFontCharsetChange(TObject*) {
  const int Index = cbbFontCharset->GetItemIndex();
  if (Index < 0) return;
  pnlFontExample->GetFont()->SetCharset(
      TFontCharset(reinterpret_cast<std::uintptr_t>(cbbFontCharset->GetItems()->GetObject(Index))));
}

void TfrmEntityStyle::cbbFontColorChange(TObject*) {
  TColor C;
  if (!cbbFontColor->GetText().empty() && ColorOfListText(cbbFontColor->GetText(), C))
    pnlFontExample->GetFont()->SetColor(C);
}

void TfrmEntityStyle::SelectColorName(TComboBox* List, const UnicodeString& Name) {
  // A colour without a name in the list, for instance a number as text, is appended so that it can
  // be selected; ColorOfListText() can read such a number back.
  int Index = List->GetItems()->IndexOf(Name);
  if (Index < 0) Index = List->GetItems()->Add(Name);
  List->SetItemIndex(Index);
}

// ---------------------------------------------------------------------------
// Border page

// The line of the four whose hit test holds first, in the order left,
// right, top, bottom (coordinates of the picture), or nil.
TLine* TfrmEntityStyle::HitLine(TLine* Left, TLine* Right, TLine* Top, TLine* Bottom, TImage* Picture, int X,
                               int Y) {
  // The lines and the picture share a parent, so subtracting the picture's corner puts the lines
  // in the coordinates of X and Y.
  const int Px = Picture->GetLeft(), Py = Picture->GetTop();
  auto Lx = [&](TLine* L) { return L->GetLeft() - Px; };
  auto Ly = [&](TLine* L) { return L->GetTop() - Py; };
  auto InV = [&](TLine* L) { return Y >= Ly(L) && Y <= Ly(L) + L->GetHeight(); };
  auto InH = [&](TLine* L) { return X >= Lx(L) && X <= Lx(L) + L->GetWidth(); };
  // Clicks near a line count: a left line at 0 takes X from 0 to 10, a right line at 119 takes 109
  // to 129. Left is tested before top, so a click at (5, 5) counts as left.
  if (InV(Left) && X >= 0 && X <= Lx(Left) + 10) return Left;
  if (InV(Right) && std::abs(X - Lx(Right)) <= 10) return Right;
  if (InH(Top) && Y >= 0 && Y <= Ly(Top) + 10) return Top;
  if (InH(Bottom) && std::abs(Y - Ly(Bottom)) <= 10) return Bottom;
  return nullptr;
}

// A click on a side shows it when it was mixed (the first click gives a
// mixed side a state, as a grayed check box's does), else toggles it.
void TfrmEntityStyle::imgLineMouseDown(int X, int Y) {
  if (TLine* L = HitLine(LeftLine, RightLine, TopLine, BottomLine, imgLine, X, Y)) {
    L->SetVisible(L->GetMixed() || !L->GetVisible());
    GiveSide(L);
  }
}

void TfrmEntityStyle::imgFrameMouseDown(int X, int Y) {
  if (TLine* L = HitLine(LeftFrame, RightFrame, TopFrame, BottomFrame, imgFrame, X, Y)) {
    if (L->GetMixed()) SetFrameVisible(L);
    else InvertFrameVisible(L);
    GiveSide(L);
  }
}

void TfrmEntityStyle::LineMouseDown(TLine* Line) {
  const bool IsFrame = Line == LeftFrame || Line == TopFrame || Line == RightFrame || Line == BottomFrame;
  // The click landed on the line itself, so the line is showing and gets hidden. A mixed one is
  // made definite by showing it instead.
  if (!Line->GetMixed()) Line->SetVisible(false);
  else if (IsFrame) SetFrameVisible(Line);
  else Line->SetVisible(true);
  GiveSide(Line);
}

// A hidden frame line takes the width, style and colour of the page.
static void TakeFrameSettings(TLine* Line, int Width, int Style, const UnicodeString& ColorText) {
  if (Line->GetLineShape() == lsTopLine) Line->SetHeight(Width);
  else Line->SetWidth(Width);
  // No selection (-1) counts as row 0, the solid style.
  Line->SetStyle(TPenStyle(std::max(0, Style)));
  TColor C = clBlack;
  if (ColorOfListText(ColorText, C)) Line->SetColor(C);
}

void TfrmEntityStyle::InvertFrameVisible(TLine* Line) {
  if (!Line->GetVisible()) {
    int Width = 1;
    if (!TryStrToInt(edtFrameWidth->GetText(), Width)) Width = udFrameWidth->GetPosition();
    TakeFrameSettings(Line, std::max(1, std::min(Width, 3)), cbbFrameStyle->GetItemIndex(),
                      cbbFrameColor->GetText());
    Line->SetBrushColor(clWhite);
  }
  Line->SetVisible(!Line->GetVisible());
}

void TfrmEntityStyle::SetFrameVisible(TLine* Line) {
  // Unlike InvertFrameVisible(), this restyles a line that is already visible too, so using it
  // again applies changed settings.
  int Width = 1;
  if (!TryStrToInt(edtFrameWidth->GetText(), Width)) Width = udFrameWidth->GetPosition();
  TakeFrameSettings(Line, std::max(1, std::min(Width, 3)), cbbFrameStyle->GetItemIndex(), cbbFrameColor->GetText());
  Line->SetBrushColor(clWhite);
  Line->SetVisible(true);
}

// ---------------------------------------------------------------------------
// Pattern page

TColor TfrmEntityStyle::ButtonColor(TSpeedButton* Button) {
  // (2, 2) is the first pixel inside the frame drawn by PaintSwatch(). The colour is read back
  // from the glyph, so that layout and this point must agree.
  return Button->GetGlyph()->GetCanvas()->GetPixel(2, 2);
}

// Colours compare as stored: a system colour matches no button.
bool TfrmEntityStyle::SetColorBtnDown(TColor Color, TSpeedButton* Except) {
  // The first match is pressed, with the presets tried before the custom button. When nothing
  // matches, the buttons stay as they were and the result is false.
  for (TSpeedButton* B : btnColors)
    if (B != Except && ButtonColor(B) == Color) {
      B->SetDown(true);
      return true;
    }
  if (btnCustom != Except && ButtonColor(btnCustom) == Color) {
    btnCustom->SetDown(true);
    return true;
  }
  return false;
}

void TfrmEntityStyle::SetLastColorBtnDown() {
  // The tags hold the buttons' states from before the click, stored by btnCustom's OnMouseDown. If
  // nothing was pressed then, the custom button is released.
  for (TSpeedButton* B : btnColors)
    if (B->GetTag() == 1) {
      B->SetDown(true);
      return;
    }
  if (btnCustom->GetTag() == 1) btnCustom->SetDown(true);
  else btnCustom->SetDown(false);
}

void TfrmEntityStyle::SetCustomColor(TColor Color) {
  PaintSwatch(btnCustom, 32, 14, Color);
  btnCustom->SetDown(true);
}

void TfrmEntityStyle::btnCustomClick(TObject*) {
  ColorDialog->SetColor(ButtonColor(btnCustom));
  if (!ColorDialog->Execute()) {
    // The click has already changed which button is down, so cancelling has to restore the earlier
    // one.
    SetLastColorBtnDown();
    return;
  }
  SetCustomColor(ColorDialog->GetColor());
  // If a preset has the chosen colour, it is pressed in place of the custom button, which is
  // excluded because it would match itself.
  SetColorBtnDown(ColorDialog->GetColor(), btnCustom);
}

TSpeedButton* TfrmEntityStyle::PressedColorButton() const {
  for (TSpeedButton* B : btnColors)
    if (B->GetDown()) return B;
  return btnCustom->GetDown() ? btnCustom : nullptr;
}

// ---------------------------------------------------------------------------
// Input type page

void TfrmEntityStyle::lstCellTypeClick(TObject*) {
  const int Index = lstCellType->GetItemIndex();
  lblIncrement->SetVisible(Index == 7);
  edtIncrement->SetVisible(Index == 7);
  // The example controls carry their list row in Tag, so one comparison picks what to show. With
  // no selection, -1 matches none of the tags and the box is empty.
  for (int K = 0; K < grpTypeExample->GetControlCount(); ++K) {
    TControl* C = grpTypeExample->GetControl(K);
    C->SetVisible(C->GetTag() == Index);
  }
}

}  // namespace velt
