// Automatic row height: the height a cell's text needs at the cell's width,
// applied to one row, to one column's rows or to every row; the shortcuts to
// the cell-format dialog and the formula-text test.

#include <algorithm>
#include <vector>

#include "controls/VeltRichEdit.h"
#include "foundation/GridDrawing.h"
#include "foundation/GridRoutines.h"
#include "grid/GridPainter.h"
#include "grid/GridRichPool.h"
#include "grid/GridAxis.h"
#include "grid/AutoHeight.h"
#include "grid/VeltGrid.h"
#include "grid/SheetGeometry.h"
#include "grid/CellPaintGuard.h"
#include "grid/VeltColumn.h"
#include "platform/gdi/Gdi.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {

// What the measurement reads of a position: the cell's attributes, else the
// column's and the grid's font, with the application's overrides on top.
struct TMeasureStyle {
  std::uint16_t Margin[4] = {};  // left, top, right, bottom
  TAlignment Alignment = plat::taLeftJustify;
  bool VerticalText = false;
  bool ShrinkToFit = false;
  int FontAngle = 0;
  int Spacing = 0;
};

bool TurnedInVerticalText(char16_t C) {
  switch (C) {
    case u'(': case u')': case u'[': case u']': case u'{': case u'}': case u'<': case u'>': case u':':
    case u'\uFF1A':
      return true;
    default:
      return false;
  }
}

}  // namespace

// The height a rich edit's content needs at its width (word wrap on); the
// default row height when it cannot be read.
int TCustomVeltGrid::GetRTFHeight(TVeltRichEdit* RichEdit) {
  if (!RichEdit) return FGeometry->DefaultRowHeight;
  RichEdit->SetWordWrap(true);
  RichEdit->SetHideScrollBars(false);
  RichEdit->SetScrollBars(plat::ssVertical);
  RichEdit->SetHeight(0);
  plat::SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = plat::SIF_RANGE;
  // The window is made when missing: its layout gives the scroll range.
  if (!plat::GetScrollInfo(RichEdit->GetHandle(), plat::SB_VERT, &Info))
    return FGeometry->DefaultRowHeight;
  return Info.nMax + RichEdit->GetFont()->GetSize();
}

// The height in pixels Text needs at (ARow, ACol); never below the default
// row height.
// OnGetCellData runs while the cell and its column are held: what it changes
// of the structure waits (the scope); when it frees the grid the answer is 0
// and nothing more of the grid is read.
int TCustomVeltGrid::GetRowAutoHeight(int ARow, int ACol, const plat::UnicodeString& Text) {
  if (ErrorRowCol(ARow, ACol)) return FGeometry->DefaultRowHeight;
  TOperationScope Scope(*this);
  TCellInfo* Cell = PeekCell(ARow, ACol);
  plat::TRect Rect = Cell ? Cell->GetRect() : GetCellRect(ARow, ACol);
  if (Rect.Width() == 0 || Rect.Height() == 0) return FGeometry->DefaultRowHeight;
  if (Cell && Cell->GetCellType() == ctRichEdit) {
    bool New = false;
    TVeltRichEdit* Edit = GetRichEdt(FRichPools->TempList(), 3, New);
    int Need = FGeometry->DefaultRowHeight;
    try {
      Edit->SetWidth(Rect.Width());
      SetPooledWordWrap(Edit, true);
      Edit->SetHeight(0);
      Cell->AssignToRich(Edit);
      // The painter spaces the lines with the grid's line spacing; the row
      // is measured the same way, or the lines it paints would not fit.
      if (FPainter->LineSpace != 0) {
        Edit->SelectAll();
        SetRichLineSpacing(Edit->GetHandle(), FPainter->LineSpace);
        Edit->SetSelLength(0);
      }
      Need = ClampRecordSize(std::max(GetRTFHeight(Edit), FGeometry->DefaultRowHeight));
    } catch (...) {
      FRichPools->Release(Edit, New);
      throw;
    }
    FRichPools->Release(Edit, New);
    return Need;
  }
  TVeltColumn* Column = Columns(ACol);
  plat::TCanvas* Canvas = FPainter->DrawBmp()->GetCanvas();
  Canvas->GetFont()->Assign(Cell ? Cell->GetFont() : GetFont());
  TMeasureStyle S;
  if (Cell) {
    S = TMeasureStyle{{Cell->GetTextLMargin(), Cell->GetTextTMargin(), Cell->GetTextRMargin(), Cell->GetTextBMargin()},
                      Cell->GetHorAlignment(), Cell->GetVerticalText(), Cell->GetShrinkToFit(), Cell->GetFontAngle(),
                      Cell->GetVerticalTextSpace()};
  } else {
    S = TMeasureStyle{{Column->GetTextLMargin(), Column->GetTextTMargin(), Column->GetTextRMargin(),
                       Column->GetTextBMargin()},
                      Column->GetHorAlignment(), Column->GetVerticalText(),
                      Column->GetShrinkToFit(), Column->GetFontAngle(), Column->GetVerticalTextSpace()};
  }
  if (OnGetCellData) {
    FAutoHeight->ApplyMeasureOverrides(ARow, ACol, Canvas, S.Margin, &S.Alignment, &S.VerticalText, &S.ShrinkToFit,
                                       &S.FontAngle, &S.Spacing);
    if (!Scope.GridAlive()) return 0;
  }
  int V = S.Margin[1] + S.Margin[3];
  int Need;
  if (!S.VerticalText || S.ShrinkToFit) {
    Rect.Left += S.Margin[0];
    Rect.Right -= S.Margin[2];
    if (Text.empty()) {
      Need = V;  // no line to measure
    } else if (S.FontAngle % 360 != 0) {
      int W = CanvasTextWidth(Canvas, Text), H = CanvasTextHeight(Canvas, Text), OffX = 0, OffY = 0;
      RotateRectBounds(W, H, S.FontAngle, OffX, OffY);
      Need = V + H;
    } else {
      plat::UINT Flags = plat::DT_CALCRECT | plat::DT_WORDBREAK | plat::DT_NOPREFIX | plat::DT_EDITCONTROL;
      if (S.Alignment == plat::taRightJustify) Flags |= plat::DT_RIGHT;
      if (S.Alignment == plat::taCenter) Flags |= plat::DT_CENTER;
      plat::RECT R = Rect;
      plat::DrawTextW(Canvas->GetHandle(), Text.c_str(), static_cast<int>(Text.size()), &R, Flags);
      Need = V + R.Height();
    }
    // A merged area's need falls on its first row.
    if (Cell)
      for (int Row = ARow + 1; Row < ARow + Cell->GetRows(); ++Row) Need -= GetRowHeight(Row);
    if (Need < 0) Need = FGeometry->DefaultRowHeight;
  } else {
    long long Total = V;
    for (char16_t C : Text) {
      plat::UnicodeString One(1, C);
      int W = CanvasTextWidth(Canvas, One), H = CanvasTextHeight(Canvas, One);
      if (TurnedInVerticalText(C)) {
        int OffX = 0, OffY = 0;
        RotateRectBounds(W, H, 270, OffX, OffY);
        Total += H + S.Spacing;
      } else if (C == u' ') {
        Total += S.Spacing + 1;
      } else {
        Total += H + S.Spacing;
      }
    }
    Need = ClampRecordSize(Text.empty() ? Total : Total - S.Spacing);
  }
  return ClampRecordSize(std::max(Need, FGeometry->DefaultRowHeight));
}

void TAutoHeight::ApplyMeasureOverrides(int ARow, int ACol, plat::TCanvas* Canvas, std::uint16_t* Margins,
                                        TAlignment* Alignment, bool* VerticalText, bool* ShrinkToFit, int* FontAngle,
                                        int* Spacing) {
  TCellData* D = FGrid.FTempCellData.get();
  D->Init();
  RaiseInCellPaint(FGrid, FGrid.OnGetCellData, &FGrid, ARow, ACol, D);
  if (D->GetData() == 0 && D->GetData2() == 0) return;
  namespace F = CellDataFlag;
  plat::TFont* Font = Canvas->GetFont();
  if (D->TestSet(F::FontSize)) Font->SetSize(D->GetFontSize());
  plat::TFontStyles Style = Font->GetStyle();
  auto Styled = [&](std::uint8_t Flag, plat::TFontStyle Which, bool On) {
    if (!D->TestSet(Flag)) return;
    if (On)
      Style.Include(Which);
    else
      Style.Exclude(Which);
  };
  Styled(F::FontBold, plat::fsBold, D->GetFontBold());
  Styled(F::FontItalic, plat::fsItalic, D->GetFontItalic());
  Styled(F::FontStrikethrough, plat::fsStrikeOut, D->GetFontStrikethrough());
  Styled(F::FontUnderline, plat::fsUnderline, D->GetFontUnderline());
  Font->SetStyle(Style);
  if (D->TestSet(F::FontCharset)) Font->SetCharset(D->GetFontCharset());
  if (D->TestSet(F::FontName)) Font->SetName(plat::AnsiToUnicode(D->GetFontName()));
  if (D->TestSet(F::FontColor)) Font->SetColor(D->GetFontColor());
  if (D->TestSet(F::TextLMargin)) Margins[0] = D->GetTextLMargin();
  if (D->TestSet(F::TextTMargin)) Margins[1] = D->GetTextTMargin();
  if (D->TestSet(F::TextRMargin)) Margins[2] = D->GetTextRMargin();
  if (D->TestSet(F::TextBMargin)) Margins[3] = D->GetTextBMargin();
  if (D->TestSet(F::HorAlignment)) *Alignment = D->GetHorAlignment();
  if (D->TestSet(F::VerticalText)) *VerticalText = D->GetVerticalText();
  if (D->TestSet(F::ShrinkToFit)) *ShrinkToFit = D->GetShrinkToFit();
  if (D->TestSet(F::FontAngle)) *FontAngle = D->GetFontAngle();
  if (D->TestSet(F::VerticalTextSpace)) *Spacing = D->GetVerticalTextSpace();
}

bool TAutoHeight::Measured(int ARow, int ACol) const {
  TCellInfo* Cell = FGrid.PeekCell(ARow, ACol);
  if (Cell) return Cell->GetNeedDraw() && Cell->GetAutoHeight();
  TVeltColumn* Column = FGrid.Columns(ACol);
  return Column && Column->GetAutoHeight();
}

int TAutoHeight::MeasureCell(int ARow, int ACol) {
  const TEventToken Token = FGrid.EventToken();
  const plat::UnicodeString Text = FGrid.CellDisplayText(ARow, ACol);
  if (!Token.GridAlive()) return 0;
  return FGrid.GetRowAutoHeight(ARow, ACol, Text);
}

const std::vector<int>& TAutoHeight::AskingColumns() const {
  if (FAskingColsKnown) return FAskingCols;
  FAskingCols.clear();
  for (int C = 0; C < FGrid.GetCols(); ++C)
    if (TVeltColumn* Column = FGrid.Columns(C); Column && Column->GetAutoHeight()) FAskingCols.push_back(C);
  FAskingColsKnown = true;
  return FAskingCols;
}

// A row the cell list does not mark holds no cell asking on its own: only
// the columns that ask can be measured there, so a paint of a wide sheet
// asks those, not every column, of each row it shows.
int TAutoHeight::RowNeed(int ARow) {
  const TEventToken Token = FGrid.EventToken();
  int M = 0;
  auto Measure = [&](int C) {
    if (!Measured(ARow, C)) return true;
    const int Need = MeasureCell(ARow, C);
    if (!Token.GridAlive()) return false;
    M = std::max(M, Need);
    return true;
  };
  if (FGrid.FCellList->RowMarked(ARow)) {
    for (int C = 0; C < FGrid.GetCols(); ++C)
      if (!Measure(C)) return 0;
    return M;
  }
  if (AskingColumns().empty()) return 0;
  // A copy: the measurement's handlers may change the columns.
  const std::vector<int> Asking = AskingColumns();
  for (int C : Asking)
    if (C < FGrid.GetCols() && !Measure(C)) return 0;
  return M;
}

void TCustomVeltGrid::ColumnsAskingChanged() {
  if (FAutoHeight) FAutoHeight->ColumnsChanged();
}

// The passes raise the painting events (OnGetText, OnGetCellData): as in a
// paint, a structure edit a handler makes waits for the pass to end, and a
// handler that frees the grid ends the pass without touching it again.
bool TCustomVeltGrid::CalAutoHeight_Row(int ARow) {
  if (ErrorRow(ARow) || FRowAxis->Height(ARow) == 0) return false;
  TPaintScope Scope(*this);
  int M = FAutoHeight->RowNeed(ARow);
  if (!Scope.GridAlive() || M == 0 || GetRowHeight(ARow) == M) return false;
  SetRowHeight(ARow, M);
  return true;
}

// The pass costs in proportion to the rows that ask for automatic height in
// the column: every row when the column asks, else only the rows whose
// cells may ask on their own (a cell in the column, or a merged area's
// owner in the row; the cell list marks those rows).
bool TCustomVeltGrid::CalAutoHeight_Col(int ACol) {
  if (ErrorCol(ACol)) return false;
  const bool ColumnAsks = Columns(ACol)->GetAutoHeight();
  if (!ColumnAsks && !FCellList->AnyMarked()) return false;  // no row can ask
  TPaintScope Scope(*this);
  bool Changed = false;
  int FirstChanged = FRows;
  ++FUpdateCount;
  FAutoHeight->Updating = true;
  // Refits row R when its position in the column asks; false when a
  // handler freed the grid.
  auto Refit = [&](int R) {
    // A hidden (filtered) row stays hidden: a new height would show it. A
    // merged area across the column counts once, at its owner's row.
    int OR = R, OC = ACol;
    GetRealRowCol(OR, OC);
    if (OR != R || !FRowAxis->Visible(R) || !FAutoHeight->Measured(OR, OC)) return true;
    // The row fits the tallest of its measured cells, not only this one.
    int Need = FAutoHeight->RowNeed(R);
    if (!Scope.GridAlive()) return false;
    if (Need != GetRowHeight(R)) {
      SetRowHeight(R, Need);
      Changed = true;
      FirstChanged = std::min(FirstChanged, R);
    }
    return true;
  };
  try {
    if (ColumnAsks) {
      for (int R = 0; R < FRows; ++R)
        if (!Refit(R)) return Changed;
    } else {
      bool Alive = true;
      FCellList->ForEachMarkedRow([&](int R) {
        if (Alive && R < FRows) Alive = Refit(R);
      });
      if (!Alive) return Changed;
    }
  } catch (...) {
    if (Scope.GridAlive()) {
      --FUpdateCount;
      FAutoHeight->Updating = false;
    }
    throw;
  }
  --FUpdateCount;
  FAutoHeight->Updating = false;
  // The totals are recomputed from the first row whose height changed.
  if (Changed) {
    CalTotalWH(1, FirstChanged);
    FGeometry->GridHeight = GetGridHeight();
  }
  return Changed;
}

void TCustomVeltGrid::CalAutoHeight() {
  TPaintScope Scope(*this);
  BeginUpdate();
  ++FUpdateCount;
  FAutoHeight->Updating = true;
  try {
    for (int R = 0; R < FRows; ++R) {
      if (!FRowAxis->Visible(R)) continue;  // filtered rows stay hidden
      int M = FAutoHeight->RowNeed(R);
      if (!Scope.GridAlive()) return;
      if (M != 0 && M != GetRowHeight(R)) SetRowHeight(R, M);
    }
  } catch (...) {
    if (Scope.GridAlive()) {
      --FUpdateCount;
      FAutoHeight->Updating = false;
      EndUpdate();
    }
    throw;
  }
  --FUpdateCount;
  FAutoHeight->Updating = false;
  CalTotalWH(1, 0);
  FGeometry->GridHeight = GetGridHeight();
  EndUpdate();
}

int TCustomVeltGrid::GetMaxRowAutoHeightIndex(int ARow) {
  if (ErrorRow(ARow)) return -1;
  TOperationScope Scope(*this);  // the measurement's handlers may free the grid: -1 then
  int Best = -1, BestNeed = 0;
  for (int C = 0; C < FCols; ++C) {
    TCellInfo* Cell = PeekCell(ARow, C);
    bool Measured;
    if (Cell && Cell->GetNeedDraw()) {
      Cell->CheckNil();
      Measured = true;
    } else {
      TVeltColumn* Column = Columns(C);
      Measured = Column && Column->GetAutoHeight();
    }
    if (!Measured) continue;
    int Need = FAutoHeight->MeasureCell(ARow, C);
    if (!Scope.GridAlive()) return -1;
    if (Best < 0 || Need > BestNeed) {
      Best = C;
      BestNeed = Need;
    }
  }
  return Best;
}

}  // namespace velt
