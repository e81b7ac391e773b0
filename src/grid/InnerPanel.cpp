/*
 * Paints the heading bands of a grid: row headings when FKind is 1, column headings and the corner
 * when it is 0. Paint drives the work: it refreshes the bold emphasis, draws the frozen headings,
 * clips to the band beyond them, draws the scrolling headings, then the last heading with the
 * backdrop after it. Heading faces go through DrawHeaderFace, which runs the grid's OnDrawTitle
 * handler. That handler may delete the grid, so the drawing methods return false in that case and
 * their callers must return at once without touching panel or grid. Positions, selection and
 * emphasis are read from the grid's view state on each call.
 */
#include "grid/InnerPanel.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "foundation/GridDrawing.h"
#include "foundation/GridRoutines.h"
#include "grid/GridPainter.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "platform/gdi/Gdi.h"
#include "platform/system/AnsiStrings.h"

namespace velt {

using plat::TRect;

TInnerPanel::TInnerPanel(TCustomVeltGrid* Grid, int Kind) : plat::TCustomPanel(Grid), FGrid(Grid), FKind(Kind) {
  SetBevelOuter(plat::bvNone);
  // Registration comes before the loads below, which look the glyphs up by name.
  RegisterFilterGlyphs();
  auto Load = [](const char16_t* Name) {
    auto B = std::make_unique<plat::TBitmap>();
    B->LoadFromResourceName(plat::HInstance, Name);
    return B;
  };
  FFilterUpBmp = Load(u"FilterUp");
  FFilterDownBmp = Load(u"FilterDown");
  FFilteredUpBmp = Load(u"FilteredUp");
  FFilteredDownBmp = Load(u"FilteredDown");
}

// Counts whole-panel requests made through this method. RepaintEmphasis invalidates single
// headings through plat::InvalidateRect and leaves the count alone.
void TInnerPanel::Invalidate() {
  ++FInvalidateCount;
  plat::TCustomPanel::Invalidate();
}

// The rectangle is ignored: a change to part of the band repaints all of it.
void TInnerPanel::UpdatePanelRect(const TRect& /*Rect*/) { Invalidate(); }

// Null means there is no window or no area to draw on. The cell drawing methods answer that with
// true, because false is kept for a deleted grid.
plat::TCanvas* TInnerPanel::DrawCanvas() {
  if (!HandleAllocated() || GetWidth() <= 0 || GetHeight() <= 0) return nullptr;
  return GetCanvas();
}

// ---- The heading face ----

bool DrawHeaderFace(TCustomVeltGrid* Grid, plat::TControl* Control, plat::TCanvas* Canvas, plat::TColor SkipColor,
                    bool UpperLight, bool Selected, plat::TBitmap* Glyph, plat::TColor FillColor,
                    plat::TBitmap* SecondGlyph, plat::TFont* Font, plat::TAlignment Alignment, int,
                    bool BottomAligned, const plat::UnicodeString& Caption, const TRect& Rect, plat::TColor LineColor) {
  // Layers go down in a fixed order: fill, handler's picture, glyphs, edge lines, caption. Each
  // covers the one before, so the caption stays readable over a custom background.
  plat::TBrush* B = Canvas->GetBrush();
  plat::TPen* P = Canvas->GetPen();
  B->SetStyle(plat::bsSolid);
  P->SetWidth(1);
  P->SetStyle(plat::psSolid);
  P->SetMode(plat::pmCopy);
  B->SetColor(Selected ? 0x2D4249 : FillColor);
  // A SkipColor of -1 always fills. Any other value leaves out both the fill and the handler when
  // the face would have that very colour.
  if (SkipColor == -1 || SkipColor != B->GetColor()) {
    Canvas->FillRect(Rect);
    if (Grid && Grid->OnDrawTitle) {
      // The handler draws on a bitmap the size of the grid, using grid coordinates, so the bitmap
      // is resized whenever the two sizes differ.
      plat::TBitmap* Back = Grid->Painter().TitleBack();
      if (Back->GetWidth() != Grid->GetWidth() || Back->GetHeight() != Grid->GetHeight()) {
        Back->SetWidth(Grid->GetWidth());
        Back->SetHeight(Grid->GetHeight());
      }
      // Rect is in the control's coordinates and the handler expects the grid's. With the
      // control's origin at (0, 30) in the grid, a face at 10, 0 to 60, 20 becomes 10, 30 to 60,
      // 50.
      TRect GR = Rect;
      if (Control && Control != Grid) {
        plat::TPoint O = Grid->ScreenToClient(Control->ClientToScreen(plat::TPoint(0, 0)));
        GR = TRect(Rect.Left + O.X, Rect.Top + O.Y, Rect.Right + O.X, Rect.Bottom + O.Y);
      }
      // The token is taken before the handler runs because afterwards Grid and Canvas may both be
      // gone; only the token can be asked. The copy then replaces the whole fill with the
      // handler's picture.
      const TEventToken Token = Grid->EventToken();
      Grid->OnDrawTitle(Grid, Back->GetCanvas(), GR);
      if (!Token.GridAlive()) return false;
      Canvas->CopyRect(Rect, Back->GetCanvas(), GR);
    }
  }
  // Sits 3 pixels in from the lower right: with Rect.Right at 100 and a glyph 10 wide, X is 87.
  // The colour of pixel 2, 2 is the one left transparent.
  if (Glyph && Glyph->GetWidth() > 0) {
    DrawBitmapTransparent(Canvas, Rect.Right - 3 - Glyph->GetWidth(), Rect.Bottom - 3 - Glyph->GetHeight(), Glyph,
                          Glyph->GetCanvas()->GetPixel(2, 2));
  }
  // Moves to the left side when a first glyph was passed, so the two do not overlap. The test is
  // on the pointer, so an empty first bitmap also moves it.
  if (SecondGlyph && SecondGlyph->GetWidth() > 0) {
    int X = Glyph ? Rect.Left + 3 : Rect.Right - 13;
    DrawBitmapTransparent(Canvas, X, Rect.Bottom - 12, SecondGlyph, SecondGlyph->GetCanvas()->GetPixel(0, 0));
  }
  // The lines lie on Rect.Right and Rect.Bottom, just outside the filled area. LineTo leaves out
  // its end point, hence Left - 1 to include the pixel at Left.
  P->SetColor(Selected ? plat::clBlack : LineColor);
  Canvas->MoveTo(Rect.Right, Rect.Top);
  Canvas->LineTo(Rect.Right, Rect.Bottom);
  Canvas->LineTo(Rect.Left - 1, Rect.Bottom);
  // A selected heading gets one white edge: the right one for row headings, which pass UpperLight
  // as true, and the bottom one for column headings.
  if (Selected) {
    P->SetColor(plat::clWhite);
    if (UpperLight) {
      Canvas->MoveTo(Rect.Right, Rect.Top);
      Canvas->LineTo(Rect.Right, Rect.Bottom);
    } else {
      Canvas->MoveTo(Rect.Right - 1, Rect.Bottom);
      Canvas->LineTo(Rect.Left - 1, Rect.Bottom);
    }
  }
  if (!Caption.empty() && Rect.Width() >= 1 && Rect.Height() >= 1) {
    // The clear brush keeps the text from painting a box over the background. The font is set
    // before its colour, or white would be lost for a selected heading.
    B->SetStyle(plat::bsClear);
    if (Font) Canvas->SetFont(Font);
    if (Selected) Canvas->GetFont()->SetColor(plat::clWhite);
    TRect TR = Rect;
    // DT_VCENTER and DT_BOTTOM work only together with DT_SINGLELINE. DT_NOPREFIX keeps an
    // ampersand in a caption as an ordinary character.
    plat::UINT Flags = plat::DT_SINGLELINE | plat::DT_NOPREFIX | (BottomAligned ? plat::DT_BOTTOM : plat::DT_VCENTER);
    if (Alignment == plat::taLeftJustify) {
      TR.Left += 2;
    } else if (Alignment == plat::taRightJustify) {
      TR.Right -= 2;
      Flags |= plat::DT_RIGHT;
    } else {
      Flags |= plat::DT_CENTER;
    }
    // The text is drawn straight on the handle, past the canvas, so font and brush must be
    // selected into it first.
    Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csFontValid, plat::csBrushValid});
    VeltDrawText(Canvas->GetHandle(), Caption.c_str(), static_cast<int>(Caption.size()), &TR, Flags);
  }
  return true;
}

// ---- Headings ----

TRect TInnerPanel::TopCellRect(int ACol) const {
  // Row 0 serves only to find the horizontal extent, which moves one pixel right: a cell from 0 to
  // 64 gives a heading from 1 to 65.
  TRect R = FGrid->GetCellRect(0, ACol);
  return TRect(R.Left + 1, 0, R.Right + 1, FGrid->Geometry().TitleHeight);
}

TRect TInnerPanel::LeftCellRect(int ARow) const {
  // Cell positions count from the top of the grid, this panel's from below the column headings.
  // With TitleHeight 20, Up is 19 and a cell from 20 to 40 becomes 1 to 21.
  TRect R = FGrid->GetCellRect(ARow, 0);
  int Up = FGrid->Geometry().TitleHeight - 1;
  return TRect(0, R.Top - Up, FGrid->Geometry().TitleWidth, R.Bottom - Up);
}

// True when the option is on, the selection runs from row 0 to the last row and ACol lies within
// it. Begin must be the upper left corner; with corners swapped the test fails.
bool TInnerPanel::WholeColSelected(int ACol) const {
  const TCustomVeltGrid& G = *FGrid;
  return G.GetOptions().Contains(vgoAutoSelectCol) && G.ViewState().SelBegin().Row == 0 &&
         G.ViewState().SelEnd().Row == G.GetRows() - 1 && ACol >= G.ViewState().SelBegin().Col && ACol <= G.ViewState().SelEnd().Col;
}

bool TInnerPanel::WholeRowSelected(int ARow) const {
  const TCustomVeltGrid& G = *FGrid;
  return G.GetOptions().Contains(vgoAutoSelectRow) && G.ViewState().SelBegin().Col == 0 &&
         G.ViewState().SelEnd().Col == G.GetCols() - 1 && ARow >= G.ViewState().SelBegin().Row && ARow <= G.ViewState().SelEnd().Row;
}

// Finds up to two index ranges for this band: slot 0 from the current cell, slot 1 from the
// selected area. Without a current cell the result stays at its default, even if an area is
// selected.
TInnerPanel::TEmphasis TInnerPanel::Emphasis() const {
  TCustomVeltGrid& G = *FGrid;
  TEmphasis E;
  if (G.ViewState().Row() < 0 || G.ViewState().Col() < 0 || G.GetGridType() == gtInvoice) return E;
  if (FKind == 1 ? !G.GetLeftPanel() : !G.GetTopPanel()) return E;
  int R1 = G.ViewState().Row(), C1 = G.ViewState().Col(), Rows = 1, Cols = 1;
  // A cell covered by a merge is replaced by the cell that owns it, so the whole merge is
  // emphasised. With the current cell in row 5 of a merge starting at row 4 and 3 rows high, the
  // range is 4 to 6. Without cell data it stays one by one.
  if (TCellInfo* Cell = G.PeekCell(G.ViewState().Row(), G.ViewState().Col())) {
    if (!Cell->GetNeedDraw())
      if (TCellInfo* O = G.PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol())) Cell = O;
    R1 = Cell->GetRow();
    C1 = Cell->GetCol();
    Rows = Cell->GetRows();
    Cols = Cell->GetCols();
  }
  // Spans are counted in 64 bits: a damaged span near the integer limit
  // must not wrap round.
  auto LastOf = [](int First, int Count) {
    // A count below 1 is taken as 1, so the last index is never before the first: First 4 with
    // Count 0 gives 4.
    return static_cast<int>(std::min<long long>(static_cast<long long>(First) + std::max(Count, 1) - 1, INT_MAX));
  };
  E.First[0] = FKind == 1 ? R1 : C1;
  E.Last[0] = FKind == 1 ? LastOf(R1, Rows) : LastOf(C1, Cols);
  TRowCol B = G.ViewState().SelBegin(), End = G.ViewState().SelEnd();
  if (B.Row != -1 && B.Col != -1 && End.Row != -1 && End.Col != -1) {
    E.First[1] = FKind == 1 ? B.Row : B.Col;
    E.Last[1] = FKind == 1 ? End.Row : End.Col;
  }
  return E;
}

// Kind 1 asks about ARow, any other value about ACol, and the unused index may be -1. A missing
// panel for the other band means not bold; the check against this stops endless recursion.
bool TInnerPanel::BoldText(int ARow, int ACol, int Kind) const {
  if ((Kind == 1) != (FKind == 1)) {
    // Asked of the other band: that band's panel answers.
    TInnerPanel* Other = Kind == 1 ? FGrid->GetLeftPanel() : FGrid->GetTopPanel();
    return Other && Other != this && Other->BoldText(ARow, ACol, Kind);
  }
  return Emphasis().Holds(Kind == 1 ? ARow : ACol);
}

void TInnerPanel::RepaintEmphasis() {
  TEmphasis Now = Emphasis();
  if (Now == FEmphasis) return;
  TEmphasis Was = FEmphasis;
  // Stored before anything is invalidated: the paint that follows calls this method again, finds
  // no difference and does not ask for yet another paint.
  FEmphasis = Now;
  TCustomVeltGrid& G = *FGrid;
  if (!HandleAllocated() || G.GetGridType() == gtInvoice) return;
  int Count = FKind == 1 ? G.GetRows() : G.GetCols();
  auto Repaint = [&](int I) {
    // Only headings whose state flips are redrawn. When the current row moves from 3 to 5 with no
    // selection or merge, rows 3 and 5 are invalidated and row 4 is not.
    if (I < 0 || I >= Count || Was.Holds(I) == Now.Holds(I)) return;
    TRect R = FKind == 1 ? LeftCellRect(I) : TopCellRect(I);
    if (R.Right > R.Left && R.Bottom > R.Top) plat::InvalidateRect(GetHandle(), &R, false);
  };
  // The headings in view: the frozen ones, the scrolling ones and the last.
  int Fixed = FKind == 1 ? G.ViewState().FixRightBottom().Row : G.ViewState().FixRightBottom().Col;
  for (int I = 0; I <= Fixed && I < Count; ++I) Repaint(I);
  int From = FKind == 1 ? std::max(G.ViewState().LeftTop().Row, G.ViewState().FixRowCount())
                        : std::max(G.ViewState().LeftTop().Col, G.ViewState().FixColCount());
  int To = std::min(FKind == 1 ? G.ViewState().RightBottom().Row + 1 : G.ViewState().RightBottom().Col + 1, Count - 1);
  for (int I = std::max(From, 0); I <= To; ++I) Repaint(I);
  // In an empty grid the index is -1, which Repaint rejects. A heading already handled above is
  // merely invalidated twice.
  Repaint(Count - 1);
}

// Returns the shared FHeadingFont, so the result holds only until the next call. Bold is added but
// never taken away, and the style is changed on a copy so that Base stays as it was. A null Base
// returns the font from the last call.
plat::TFont* TInnerPanel::HeadingFont(plat::TFont* Base, bool Bold) {
  if (Base) {
    auto S = Base->GetStyle();
    if (Bold) S.Include(plat::fsBold);
    if (S == Base->GetStyle()) {
      FHeadingFont.Assign(Base);
    } else {
      plat::TFont Styled;
      Styled.Assign(Base);
      Styled.SetStyle(S);
      FHeadingFont.Assign(&Styled);
    }
  }
  return &FHeadingFont;
}

bool TInnerPanel::DrawTopCell(int ACol) {
  TCustomVeltGrid& G = *FGrid;
  if (G.GetGridType() == gtInvoice || G.ErrorCol(ACol)) return true;
  plat::TCanvas* C = DrawCanvas();
  if (!C) return true;
  TRect R = TopCellRect(ACol);
  if (R.Right < 0 || R.Left > GetWidth()) return true;
  TVeltColumn* Column = G.Columns(ACol);
  TVeltColumnTitle* Title = Column->GetTitle();
  plat::TFont* F = HeadingFont(Title->GetFont(), BoldText(-1, ACol, 2));
  bool Excel = G.GetGridType() == gtExcel;
  // Excel grids show the column's letters, centred; other grids show the title's own caption and
  // alignment.
  plat::UnicodeString Text = Excel ? plat::AnsiToUnicode(ColToColText(ACol)) : Title->GetCaption();
  bool ShowIndex = Excel && G.GetOptions().Contains(vgoShowColIndex);
  // Stays null without vgoShowFilter, which lets the sort glyph take the right side of the
  // heading.
  plat::TBitmap* Filter = nullptr;
  if (G.GetOptions().Contains(vgoShowFilter))
    Filter = GetFilterBmp(Column->FilterType != ftAll, FDownFilter && FilterDownCol == ACol);
  if (!DrawHeaderFace(&G, this, C, -1, false, WholeColSelected(ACol), Filter, Title->GetColor(), GetSortBmp(ACol), F,
                      Excel ? plat::taCenter : Title->GetAlignment(), 0, Excel && GetTextTopOff() != 0, Text, R,
                      G.FPainter->TitleLineColor))
    return false;
  if (ShowIndex) {
    // Despite its name, Small keeps the canvas font as it was before the change, and it is put
    // back after the index is drawn.
    plat::TFont Small;
    Small.Assign(C->GetFont());
    C->GetFont()->SetName(u"Small Fonts");
    C->GetFont()->SetSize(6);
    C->GetBrush()->SetStyle(plat::bsClear);
    CanvasTextOut(C, R.Left + 2, R.Top, plat::IntToStr(ACol + 1));
    C->SetFont(&Small);
  }
  return true;
}

bool TInnerPanel::DrawLeftCell(int ARow) {
  TCustomVeltGrid& G = *FGrid;
  if (G.GetGridType() == gtInvoice || G.ErrorRow(ARow)) return true;
  plat::TCanvas* C = DrawCanvas();
  if (!C) return true;
  TRect R = LeftCellRect(ARow);
  // Rows outside the panel and rows without height count as drawn, so the caller's loop goes on.
  if (R.Bottom < 0 || R.Top > GetHeight() || R.Height() <= 0) return true;
  plat::TFont* F = HeadingFont(G.GetFont(), BoldText(ARow, -1, 1));
  return DrawHeaderFace(&G, this, C, -1, true, WholeRowSelected(ARow), nullptr, G.FPainter->TitleColor, nullptr, F,
                        plat::taCenter, 0, false, plat::IntToStr(ARow + 1), R, G.FPainter->TitleLineColor);
}

bool TInnerPanel::FillBackdrop(plat::TCanvas* C, const TRect& R) {
  if (R.Left >= R.Right || R.Top >= R.Bottom) return true;
  C->GetBrush()->SetStyle(plat::bsSolid);
  C->GetBrush()->SetColor(FGrid->GetBackColor());
  C->FillRect(R);
  // The handler gets its turn on the backdrop too, with an empty caption. The line colour equals
  // the backdrop colour, so no edge shows.
  return !FGrid->OnDrawTitle || DrawHeaderFace(FGrid, this, C, -1, false, false, nullptr, FGrid->GetBackColor(),
                                                nullptr, nullptr, plat::taCenter, 0, false, u"", R,
                                                FGrid->GetBackColor());
}

bool TInnerPanel::DrawLastCol(bool) {
  TCustomVeltGrid& G = *FGrid;
  if (G.GetGridType() == gtInvoice || FKind != 0) return true;
  plat::TCanvas* C = DrawCanvas();
  if (!C || G.GetCols() < 1) return true;
  if (!DrawTopCell(G.GetCols() - 1)) return false;
  TRect Last = TopCellRect(G.GetCols() - 1);
  // Starts one pixel past Last.Right, where the heading's own edge line lies: with a heading
  // ending at 165 the backdrop begins at 166. The bottom line is drawn after the fill, which would
  // otherwise cover it.
  TRect Rest(Last.Right + 1, 0, GetWidth(), GetHeight());
  if (!FillBackdrop(C, Rest)) return false;
  C->GetPen()->SetColor(G.FPainter->TitleLineColor);
  C->MoveTo(Rest.Left, GetHeight() - 1);
  C->LineTo(Rest.Right, GetHeight() - 1);
  return true;
}

bool TInnerPanel::DrawLastRow() {
  TCustomVeltGrid& G = *FGrid;
  if (G.GetGridType() == gtInvoice || FKind != 1) return true;
  plat::TCanvas* C = DrawCanvas();
  if (!C || G.GetRows() < 1) return true;
  // True only for a fully selected grid, and only with both vgoAutoSelectRow and vgoAutoSelectCol
  // on, since each test needs its own option.
  bool All = WholeRowSelected(0) && WholeRowSelected(G.GetRows() - 1) && WholeColSelected(0);
  C->GetPen()->SetColor(All ? plat::clWhite : G.FPainter->TitleLineColor);
  C->MoveTo(0, 0);
  C->LineTo(G.Geometry().TitleWidth + 1, 0);
  if (!DrawLeftCell(G.GetRows() - 1)) return false;
  TRect Last = LeftCellRect(G.GetRows() - 1);
  TRect Rest(0, Last.Bottom + 1, GetWidth(), GetHeight());
  return FillBackdrop(C, Rest);
}

bool TInnerPanel::DrawLeftTopCorner() {
  TCustomVeltGrid& G = *FGrid;
  if (G.GetGridType() == gtInvoice || FKind != 0) return true;
  plat::TCanvas* C = DrawCanvas();
  if (!C) return true;
  // The counts are checked first so that index 0 and the last index name real rows and columns.
  bool All = G.GetRows() > 0 && G.GetCols() > 0 && WholeRowSelected(0) && WholeRowSelected(G.GetRows() - 1) &&
             WholeColSelected(0) && WholeColSelected(G.GetCols() - 1);
  TRect R(0, 0, G.Geometry().TitleWidth, G.Geometry().TitleHeight);
  if (!DrawHeaderFace(&G, this, C, -1, false, All, nullptr, G.FPainter->TitleColor, nullptr, nullptr, plat::taCenter, 0,
                      false, u"", R, G.FPainter->TitleLineColor))
    return false;
  if (All) {
    C->GetPen()->SetColor(plat::clWhite);
    C->MoveTo(R.Left, R.Bottom);
    C->LineTo(R.Right, R.Bottom);
  }
  return true;
}

// The sunken frame of a pressed heading.
static void SunkenFrame(plat::TCanvas* C, const TRect& R, int Width, plat::TColor Colour) {
  C->GetPen()->SetWidth(Width);
  C->GetPen()->SetColor(Colour);
  C->MoveTo(R.Left, R.Bottom - 1);
  C->LineTo(R.Left, R.Top);
  C->LineTo(R.Right, R.Top);
  // The width returns to 1 here and stays so, because DrawLastRow sets only the pen's colour
  // before its first line.
  C->GetPen()->SetWidth(1);
  C->GetPen()->SetColor(plat::clWhite);
  C->MoveTo(R.Right - 1, R.Top);
  C->LineTo(R.Right - 1, R.Bottom - 1);
  C->LineTo(R.Left, R.Bottom - 1);
}

void TInnerPanel::DrawTopButtonDown() {
  TCustomVeltGrid& G = *FGrid;
  plat::TCanvas* C = DrawCanvas();
  // A heading whose whole column is selected already has the dark face and gets no pressed frame.
  if (!C || !FDowned || G.ErrorCol(FDownCol) || WholeColSelected(FDownCol)) return;
  TRect R = TopCellRect(FDownCol);
  R = TRect(R.Left + 1, 0, R.Right + 1, G.Geometry().TitleHeight);
  bool Current = FDownCol == G.ViewState().Col();
  SunkenFrame(C, R, Current ? 2 : 1, Current ? plat::clBlack : 0x808080);
}

void TInnerPanel::DrawLeftButtonDown() {
  TCustomVeltGrid& G = *FGrid;
  plat::TCanvas* C = DrawCanvas();
  if (!C || !FDowned || G.ErrorRow(FDownRow) || WholeRowSelected(FDownRow)) return;
  TRect R = LeftCellRect(FDownRow);
  bool Current = FDownRow == G.ViewState().Row();
  SunkenFrame(C, R, Current ? 1 : 2, Current ? plat::clBlack : 0x808080);
}

void TInnerPanel::Paint() {
  TCustomVeltGrid& G = *FGrid;
  // Rows or columns deleted, inserted or moved since the emphasis was last
  // found shift the headings it named: the headings it named and those it
  // names now are drawn again, so the bold leaves no heading behind.
  RepaintEmphasis();
  plat::TCanvas* C = GetCanvas();
  if (G.GetGridType() != gtInvoice) {
    if (G.GetRows() < 1 || G.GetCols() < 1) {
      FillBackdrop(C, GetClientRect());  // OnDrawTitle may delete the grid: nothing follows
      return;
    }
    // The scrolling headings are drawn clipped to the band beyond the frozen
    // ones, so that a heading scrolled under them never covers them.
    std::optional<plat::DCSaver> Keep;
    if (FKind == 1) {
      bool Frozen = G.CheckFixRowCount();
      // Rows without height draw nothing: runs of them are stepped over.
      for (int R = 0; Frozen && R <= G.ViewState().FixRightBottom().Row && R < G.GetRows(); R = G.Geometry().NextShownRow(R, G.GetRows() - 1))
        if (!DrawLeftCell(R)) return;
      if (Frozen) {
        Keep.emplace(C->GetHandle());
        // The minimum keeps the index inside the grid when more rows are frozen than exist. With 2
        // frozen rows the clip starts at the bottom of row 1.
        int Edge = LeftCellRect(std::min(G.ViewState().FixRowCount(), G.GetRows()) - 1).Bottom;
        plat::IntersectClipRect(C->GetHandle(), 0, Edge, GetWidth(), GetHeight());
      }
      // Stops at the row before the last, which DrawLastRow draws in any case. With 10 rows and
      // RightBottom at row 9, the loop ends at 8. The + 1 takes in one row beyond the shown band.
      int Last = std::min(G.ViewState().RightBottom().Row + 1, G.GetRows() - 2);
      for (int R = std::max(G.ViewState().LeftTop().Row, G.ViewState().FixRowCount()); R <= Last;
           R = G.Geometry().NextShownRow(R, Last))
        if (!DrawLeftCell(R)) return;
      if (!DrawLastRow()) return;
    } else {
      if (!DrawLeftTopCorner()) return;
      bool Frozen = G.CheckFixColCount();
      for (int Col = 0; Frozen && Col <= G.ViewState().FixRightBottom().Col && Col < G.GetCols(); ++Col)
        if (!DrawTopCell(Col)) return;
      if (Frozen) {
        Keep.emplace(C->GetHandle());
        int Edge = TopCellRect(std::min(G.ViewState().FixColCount(), G.GetCols()) - 1).Right;
        plat::IntersectClipRect(C->GetHandle(), Edge, 0, GetWidth(), GetHeight());
      }
      // The loop stops before Last. With 10 columns and RightBottom at 4 it draws through column
      // 4; with RightBottom at 9 it ends at 8 and DrawLastCol adds column 9.
      int Last = std::min(G.ViewState().RightBottom().Col + 1, G.GetCols() - 1);
      for (int Col = std::max(G.ViewState().LeftTop().Col, G.ViewState().FixColCount()); Col < Last; ++Col)
        if (!DrawTopCell(Col)) return;
      if (!DrawLastCol(G.GetGridType() == gtExcel)) return;
    }
  }
  // Comes after all the faces, which would otherwise paint over the frame.
  if (FDowned) {
    if (FKind == 0)
      DrawTopButtonDown();
    else
      DrawLeftButtonDown();
  }
}

}  // namespace velt
