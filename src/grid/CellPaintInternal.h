#pragma once
// Pieces shared by the painters of cell objects and of positions without
// one (CellPaint.cpp, EmptyCellPaint.cpp, CellGraphic.cpp). Internal to
// the grid library.

#include "grid/VeltGrid.h"
#include "platform/gdi/Gdi.h"

namespace velt {

namespace paint {

// The override's value when its flag is set, else the fallback.
template <class T, class U>
T Ov(const TCellData* D, std::uint8_t Flag, const T& Own, const U& Fallback) {
  return (D->GetData() | D->GetData2()) != 0 && D->TestSet(Flag) ? Own : static_cast<T>(Fallback);
}

// Narrows a canvas's clip to a rectangle for a scope: the platform's DC
// saver, so that the clip and the tools before come back, also through
// exceptions.
struct TClipScope {
  TClipScope(plat::TCanvas* Canvas, const plat::TRect& R) : Keep(Canvas->GetHandle()) {
    plat::IntersectClipRect(Canvas->GetHandle(), R.Left, R.Top, R.Right, R.Bottom);
  }
  plat::DCSaver Keep;
};

// How one cell object is painted.
struct TCellJob {
  bool Own = false;
  bool PlainColors = false;
  bool FocusSelect = false;  // DrawFocusSelectCell: selected state given
  bool SelectedArg = false;
  int XOffset = 0;
  int YOffset = 0;
};

// The plain text road's inputs.
struct TTextJob {
  plat::UnicodeString Text;
  plat::TRect TR;
  plat::TRect InnerRect;
  TAlignment Alignment = plat::taLeftJustify;
  TVerAlignment VerAlignment = vtaCenter;
  bool VerticalText = false;
  bool ShrinkToFit = false;
  int VerticalTextSpace = 0;
  int FontAngle = 0;
  bool CurrencyLine = false;
  TValueType ValueType = vtString;
  char PasswordChar = 0;
};

void ApplyFontOverride(plat::TFont* Font, const TCellData& D);
plat::TRect Moved(const plat::TRect& R, int DX, int DY);
void DrawCellButtons(TCustomVeltGrid& G, plat::TCanvas* Canvas, const plat::TRect& R, TCellType Type);
void PaintBackground(TCustomVeltGrid& G, plat::TCanvas* Canvas, const plat::TRect& Box, TBrushStyle Style,
                     TColor BiasColor, bool Tint, bool Focused, TColor& BackColor);
void DrawPlainText(TCustomVeltGrid& G, plat::TCanvas* Canvas, const TTextJob& J);
// The start of a text that shows drawn as one line from X to Right, and
// the start that shows wrapped into R (Whole: all of it); see CellPaint.cpp.
plat::UnicodeString LineShown(plat::TCanvas* Canvas, const plat::UnicodeString& Text, int X, int Right);
plat::UnicodeString WrapShown(plat::HDC DC, const plat::UnicodeString& Text, const plat::TRect& R, plat::UINT Format,
                              bool& Whole);
bool DrawWrapped(TCustomVeltGrid& G, plat::TCanvas* Canvas, const plat::UnicodeString& Text, const plat::TRect& R,
                 TAlignment Alignment, TVerAlignment VerAlignment, bool AutoHeight, int ARow, int ACol);
void DrawTwoTexts(TCustomVeltGrid& G, plat::TCanvas* Canvas, TCellInfo* Cell, const plat::TRect& CellRect);
void DrawRichText(TCustomVeltGrid& G, plat::TCanvas* Canvas, TCellInfo* Cell, const plat::TRect& CellRect,
                  const plat::TRect& TR, bool WordWrap, TColor Background);
bool PaintCellObject(TCustomVeltGrid& G, plat::TCanvas* Canvas, TCellInfo* Cell, const TCellJob& J);
// A check box in R narrowed to a centred square (the odd pixel to the far
// side); State 0 clear, 1 checked, 2 grey. Flat: the glyph's face inside a
// one-pixel frame of the button-shadow colour (button-face for FaceFrame).
void DrawCheckFrame(plat::HDC DC, plat::TRect R, int State, bool Enabled, bool Flat, bool Pressed, bool FaceFrame);

}  // namespace paint
}  // namespace velt
