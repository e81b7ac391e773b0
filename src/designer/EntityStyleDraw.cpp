// The cell-format dialog's owner-drawn lists: colours with their swatches,
// pen and brush styles with their pictures, and the font names with the
// mark of a scalable font.
#include <cstdint>

#include "designer/EntityStyleForm.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windows/ExtCtrls.h"

using namespace plat;

namespace velt {

namespace {

bool Chosen(TOwnerDrawState State) { return State.Contains(odSelected) || State.Contains(odFocused); }

// Fills an item's background as selected or not and sets the text colour.
void ItemBackground(TCanvas* C, const TRect& R, TOwnerDrawState State, TColor Normal) {
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(Chosen(State) ? clHighlight : Normal);
  C->FillRect(R);
  C->GetFont()->SetColor(Chosen(State) ? clHighlightText : clWindowText);
}

void ItemText(TCanvas* C, const TRect& R, int X, const UnicodeString& Text) {
  C->GetBrush()->SetStyle(bsClear);
  C->TextOut(X, R.Top + (R.Height() - C->TextHeight(Text)) / 2, Text);
  C->GetBrush()->SetStyle(bsSolid);
}

// The mark of a scalable font: two overlapping T's.
void TrueTypeMark(TCanvas* C, int X, int Y) {
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(TColor(0x808080));
  C->FillRect(TRect(X, Y, X + 7, Y + 2));
  C->FillRect(TRect(X + 3, Y, X + 5, Y + 8));
  C->GetBrush()->SetColor(TColor(0x000000));
  C->FillRect(TRect(X + 4, Y + 3, X + 11, Y + 5));
  C->FillRect(TRect(X + 7, Y + 3, X + 9, Y + 11));
}

}  // namespace

void TfrmEntityStyle::lstFontNameDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* C = lstFontName->GetCanvas();
  ItemBackground(C, Rect, State, clWindow);
  if (Index < 0 || Index >= lstFontName->GetItems()->GetCount()) return;
  const auto Bits = reinterpret_cast<std::uintptr_t>(lstFontName->GetItems()->GetObject(Index));
  if (Bits & TRUETYPE_FONTTYPE) TrueTypeMark(C, Rect.Left + 1, Rect.Top + (Rect.Height() - 11) / 2);
  ItemText(C, Rect, Rect.Left + 15 + 2, lstFontName->GetItems()->Get(Index));
}

void TfrmEntityStyle::cbbFontColorDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State) {
  auto* Box = static_cast<TComboBox*>(Control);
  TCanvas* C = Box->GetCanvas();
  const TColor OldBrush = C->GetBrush()->GetColor(), OldFont = C->GetFont()->GetColor();
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(Chosen(State) ? clHighlight : clWhite);
  C->FillRect(Rect);
  C->GetFont()->SetColor(Chosen(State) ? clWhite : clBlack);
  if (Index >= 0 && Index < Box->GetItems()->GetCount()) {
    const UnicodeString Name = Box->GetItems()->Get(Index);
    TColor Color = clBlack;
    if (!ColorOfListText(Name, Color) || Color == clDefault) Color = clBlack;
    const int Side = Rect.Height();
    const TRect Swatch(Rect.Left + 1, Rect.Top + 1, Rect.Left + Side - 1, Rect.Bottom - 1);
    C->GetBrush()->SetColor(Color);
    C->FillRect(Swatch);
    // The outline stands out from the list's own background.
    const COLORREF Back = ColorToRGB(Box->GetColor());
    const bool Light = GetRValue(Back) >= 193 || GetGValue(Back) >= 193 || GetBValue(Back) >= 193;
    C->GetBrush()->SetColor(Light ? clBlack : Chosen(State) ? clWhite : Box->GetColor());
    C->FrameRect(Swatch);
    ItemText(C, Rect, Swatch.Right + 5, Name);
  }
  C->GetBrush()->SetColor(OldBrush);
  C->GetFont()->SetColor(OldFont);
}

void TfrmEntityStyle::cbbFrameStyleDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State) {
  auto* Box = static_cast<TComboBox*>(Control);
  TCanvas* C = Box->GetCanvas();
  ItemBackground(C, Rect, State, clWindow);
  if (Index < 0 || Index >= Box->GetItems()->GetCount()) return;
  // The pen's picture: a line 40 pixels long in the style, left of the name.
  const int Y = (Rect.Top + Rect.Bottom) / 2;
  C->GetPen()->SetColor(Chosen(State) ? clHighlightText : clWindowText);
  C->GetPen()->SetWidth(1);
  C->GetPen()->SetStyle(TPenStyle(Index));
  C->GetBrush()->SetStyle(bsClear);
  C->MoveTo(Rect.Left + 4, Y);
  C->LineTo(Rect.Left + 44, Y);
  C->MoveTo(Rect.Left + 4, Y + 1);
  C->LineTo(Rect.Left + 44, Y + 1);
  C->GetPen()->SetStyle(psSolid);
  ItemText(C, Rect, Rect.Left + 50, Box->GetItems()->Get(Index));
}

void TfrmEntityStyle::cbbBrushStyleDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State) {
  auto* Box = static_cast<TComboBox*>(Control);
  TCanvas* C = Box->GetCanvas();
  ItemBackground(C, Rect, State, clWindow);
  if (Index < 0 || Index >= Box->GetItems()->GetCount()) return;
  // The brush's picture: a framed box filled in the style.
  const TRect Sample(Rect.Left + 4, Rect.Top + 3, Rect.Left + 44, Rect.Bottom - 3);
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(clWhite);
  C->FillRect(Sample);
  C->GetBrush()->SetColor(clBlack);
  C->GetBrush()->SetStyle(TBrushStyle(Index));
  C->FillRect(Sample);
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(clBlack);
  C->FrameRect(Sample);
  ItemText(C, Rect, Rect.Left + 50, Box->GetItems()->Get(Index));
}

// The sample a border picture shows under its preview lines: a white cell
// with grey marks at its corners, where the sides meet, and a text in its
// middle.
void TfrmEntityStyle::PaintBorderSample(TImage* Image) {
  const int W = Image->GetWidth(), H = Image->GetHeight();
  Image->GetPicture()->GetBitmap()->SetWidth(W);
  Image->GetPicture()->GetBitmap()->SetHeight(H);
  TCanvas* C = Image->GetCanvas();
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, W, H));
  C->GetPen()->SetStyle(psSolid);
  C->GetPen()->SetWidth(1);
  C->GetPen()->SetColor(clGray);
  constexpr int Inset = 8, Mark = 6;
  for (const int X : {Inset, W - 1 - Inset})
    for (const int Y : {Inset, H - 1 - Inset}) {
      const int Dx = X == Inset ? -Mark : Mark, Dy = Y == Inset ? -Mark : Mark;
      C->MoveTo(X, Y);
      C->LineTo(X + Dx, Y);
      C->MoveTo(X, Y);
      C->LineTo(X, Y + Dy);
    }
  const UnicodeString Text = u"文本";
  C->GetFont()->Assign(GetFont());
  C->GetFont()->SetColor(clGray);
  C->GetBrush()->SetStyle(bsClear);
  C->TextOut((W - C->TextWidth(Text)) / 2, (H - C->TextHeight(Text)) / 2, Text);
  C->GetBrush()->SetStyle(bsSolid);
}

}  // namespace velt
