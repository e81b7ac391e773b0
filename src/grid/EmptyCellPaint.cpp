// Painting of positions without a cell object: every attribute from the
// position's column with the application's override on top, so a sheet of
// any size shows without creating cells.

#include <algorithm>

#include "foundation/GridDrawing.h"
#include "grid/CellPaintGuard.h"
#include "grid/GridPainter.h"
#include "grid/SheetGeometry.h"
#include "grid/GridAxis.h"
#include "grid/CellPaintInternal.h"
#include "grid/DisplayFormat.h"
#include "grid/VeltColumn.h"
#include "grid/data/RowOrder.h"
#include "platform/db/Fields.h"

namespace velt {

using plat::TRect;
using plat::UnicodeString;
using paint::Ov;

// Draws the wrapped form of the text inside the margins and hands back DrawWrapped's result, which
// DrawEmptyCell returns in turn. It reads the overrides left in FCellData, so it must run after
// DrawEmptyCell has filled them for this same position.
bool TCustomVeltGrid::DrawEmptyCellAutoText(plat::TCanvas* Canvas, int ARow, int ACol, TVeltColumn* Column,
                                            const UnicodeString& Text, const TRect& R, TAlignment Alignment) {
  TCellData* D = FCellData.get();
  TRect TR(R.Left + Ov(D, CellDataFlag::TextLMargin, D->GetTextLMargin(), Column->GetTextLMargin()),
           R.Top + Ov(D, CellDataFlag::TextTMargin, D->GetTextTMargin(), Column->GetTextTMargin()),
           R.Right - Ov(D, CellDataFlag::TextRMargin, D->GetTextRMargin(), Column->GetTextRMargin()),
           R.Bottom - Ov(D, CellDataFlag::TextBMargin, D->GetTextBMargin(), Column->GetTextBMargin()));
  return paint::DrawWrapped(*this, Canvas, Text, TR, Alignment, Column->GetVerAlignment(), Column->GetAutoHeight(),
                            ARow, ACol);
}

// The two group flags: whether the top and bottom lines of a position of a
// grouped column are drawn, so that grouped columns look like one block.
static void GroupFlags(TCustomVeltGrid& G, int ARow, int ACol, bool& TopFlag, bool& BottomFlag) {
  // Both lines are drawn unless a rule below removes one. Ungrouped columns and rows outside the
  // span from group header to group footer keep both.
  TopFlag = BottomFlag = true;
  TVeltColumn* Column = G.Columns(ACol);
  if (!Column || !Column->GetColGrouped() || ARow < G.RowOrder().GroupHeaderRow() ||
      ARow > G.RowOrder().GroupFooterRow())
    return;
  const TRowInfo Info = G.RowAxis().Fields(ARow);
  const int Gc = Info.GroupedCol;
  // With GroupedCol 3, a type 1 row loses the top line in columns 0 and 1, and a type 2 row loses
  // it in columns 0 to 2. A type 0 row loses it in every grouped column.
  if (Info.RowType == 0 || (Info.RowType == 2 && ACol < Gc) || (Info.RowType == 1 && ACol < Gc - 1)) TopFlag = false;
  // A positive Reserved protects the bottom line from column Reserved - 1 onwards: with 2, columns
  // 1 and up keep it. The top line is not affected.
  if (!(Info.Reserved > 0 && ACol >= Info.Reserved - 1)) {
    // With GroupedCol 3, columns 0 and 1 lose the bottom line, column 2 keeps it only while the
    // lowest State bit is clear, and later columns are left alone.
    if (Info.RowType == 1 && ACol <= Gc - 1) BottomFlag = ACol == Gc - 1 && (Info.State & 1) == 0;
    if (Info.RowType == 0) BottomFlag = false;
    if (Info.RowType == 2 && ACol < Gc - 1) BottomFlag = false;
  }
}

// Paints in a fixed order: overrides and colours, background and font, graphic and frames, hint
// mark, text, then buttons. The result is false except where the wrapped text path returns its own
// value.
bool TCustomVeltGrid::DrawEmptyCell(plat::TCanvas* Canvas, int ARow, int ACol, int XOffset, int YOffset,
                                    bool ASelected, bool PlainColors) {
  // The steps run as one position's paint: a handler that frees the grid
  // ends them at once (CellPaintGuard.h).
  return PaintPosition([&]() -> bool {
    // The range check comes before the column lookup because the column is used below without a
    // null test.
    if (!Canvas || ErrorRowCol(ARow, ACol)) return false;
    TVeltColumn* Column = Columns(ACol);
    TCellData* D = FCellData.get();
    // FCellData is reused from position to position, so it is reset before the handler fills it;
    // otherwise the previous position's overrides would carry over. Every Ov call below depends on
    // this order.
    D->Init();
    RaiseInCellPaint(*this, OnGetCellData, this, ARow, ACol, D);
    const bool Own = Canvas == GetCanvas();
    int DX = XOffset, DY = YOffset;
    // A canvas other than the grid's own is shifted by the page margins as well as by the caller's
    // offsets.
    if (!Own) {
      DX += FGeometry->LeftMargin;
      DY += FGeometry->TopMargin;
    }
    const TRect CR = paint::Moved(GetCellRect(ARow, ACol), DX, DY);
    // Leaves the first pixel column and row free for the left and top lines.
    const TRect Box(CR.Left + 1, CR.Top + 1, CR.Right, CR.Bottom);
    // Focus shows on the grid's own canvas only, so output to another canvas does not carry it.
    const bool Focused = FView.Row() == ARow && FView.Col() == ACol && Own;
    const bool Sel = ASelected || Focused;
    plat::TBrush* B = Canvas->GetBrush();
    plat::TPen* P = Canvas->GetPen();
    B->SetStyle(plat::bsSolid);
    P->SetStyle(plat::psSolid);
    P->SetMode(plat::pmCopy);
    // Colours are layered: the column's, then OnDrawCellColor for rows of type 0, then the
    // override from OnGetCellData, which wins.
    TColor Back = Column->GetBackColor();
    if (OnDrawCellColor && FRowAxis->RowType(ARow) == 0)
      RaiseInCellPaint(*this, OnDrawCellColor, this, ARow, ACol, Back);
    Back = Ov(D, CellDataFlag::BackColor, D->GetBackColor(), Back);
    P->SetWidth(1);
    P->SetColor(PlainColors ? plat::clBlack : FPainter->LineColor);
    B->SetColor(PlainColors ? plat::clWhite : Back);
    const TColor BrushOnEntry = B->GetColor();
    auto Background = [&] {
      // Plain colours on a foreign canvas paint no background at all; the grid's own canvas always
      // gets one.
      if (!PlainColors || Own)
        paint::PaintBackground(*this, Canvas, Box,
                               Ov(D, CellDataFlag::BrushStyle, D->GetBrushStyle(), Column->GetBrushStyle()),
                               Ov(D, CellDataFlag::BiasColor, D->GetBiasColor(), Column->GetBiasColor()), Sel, Focused,
                               Back);
    };
    // Later steps win: the grid's font, the handler's overrides, the hyperlink colour, and last
    // the colour of a focused position in an active selection.
    auto Font = [&] {
      plat::TFont* F = Canvas->GetFont();
      F->Assign(GetFont());
      paint::ApplyFontOverride(F, *D);
      if (Column->GetCellType() == ctHyperLink) F->SetColor(0xFF0000);
      if (Focused && FView.SelBegin().Row == -1 && IsSelectionActive()) F->SetColor(0xFFFFFF);
    };
    bool TopFlag = true, BottomFlag = true;
    GroupFlags(*this, ARow, ACol, TopFlag, BottomFlag);
    const bool Raised = D->TestSet(CellDataFlag::Ctl3D) && D->GetCtl3D();
    auto Frames = [&] {
      if (Raised) {
        TRect R = CR;
        if (PrecedingRow3D(ARow, ACol)) R.Top += 1;
        if (PrecedingCol3D(ARow, ACol)) R.Left += 1;
        DrawRaisedBox(Canvas, R, B->GetColor());
      } else {
        RectangleEmptyCell(Canvas, CR, ARow, ACol, BottomFlag, TopFlag, XOffset, YOffset, false, PlainColors, Sel,
                           Focused, Back);
      }
    };
    // The marker is drawn on the grid's own canvas only, and only when the hint text is not empty.
    auto Hint = [&] {
      if (Own && FOptions.Contains(vgoShowHintSymbol) &&
          !Ov(D, CellDataFlag::Hint, D->GetHint(), Column->GetHint()).empty())
        DrawHintMarker(Canvas, CR);
    };
    // The kind of the position, for its buttons.
    TCellType Kind = Column->GetCellType();
    if (OnDrawCell) {
      Background();
      Font();
      bool Handled = false;
      {
        // The handler may change the pen, so a copy is put back afterwards; the clip keeps its
        // drawing inside Box, off the left and top lines.
        plat::TPen Saved;
        Saved.Assign(P);
        paint::TClipScope Clip(Canvas, Box);
        RaiseInCellPaint(*this, OnDrawCell, this, ARow, ACol, Canvas, Box, Handled);
        Canvas->SetPen(&Saved);
      }
      // A handler that reports the position as handled replaces the graphic and the text, but
      // frames, hint mark and buttons are still drawn. Otherwise painting goes on over what it
      // drew.
      if (Handled) {
        Frames();
        Hint();
        paint::DrawCellButtons(*this, Canvas, CR, GetDefaultCellType(ARow, ACol));
        return false;
      }
    } else {
      Font();
      Background();
    }
    bool FromData = false;
    TRect Out;
    // A raised box goes under the graphic, while ordinary frame lines go over it, so the two
    // branches differ only in order.
    if (Raised) {
      Frames();
      Kind = DrawEmptyCellGraphic(Canvas, ARow, ACol, CR, FromData, Out);
    } else {
      Kind = DrawEmptyCellGraphic(Canvas, ARow, ACol, CR, FromData, Out);
      Frames();
    }
    Hint();
    // The graphic step has already shown the content here, so neither text nor buttons follow.
    if (Kind == ctRadioButton || FromData) return false;
    // A clear brush lets the text be drawn without filling over the background and graphic.
    B->SetStyle(plat::bsClear);
    // Text.
    UnicodeString Text;
    // Body positions that stand for a checked state, through a boolean field or differing checked
    // and unchecked values, do not fetch their text. OnGetText below still runs and may supply
    // some.
    const bool BodyCheck = IsBodyDBCell(ARow, ACol) &&
                           ((Column->GetField() && Column->GetField()->GetDataType() == plat::ftBoolean) ||
                            Column->GetValueChecked() != Column->GetValueUnChecked());
    if (!GroupBlank(ARow, ACol) && !BodyCheck) {
      // A bound field's OnGetText runs here: it may free the grid (or the
      // form with it), which ends the position's paint.
      const TEventToken Token = EventToken();
      // This call does not go through RaiseInCellPaint, so the token is tested by hand and the
      // exception ends the paint before the grid is touched again.
      Text = GetCellText(ARow, ACol);
      if (!Token.GridAlive()) throw TCellPaintEnded{};
    }
    RaiseInCellPaint(*this, OnGetText, this, ARow, ACol, Text);
    const TValueType VT = Column->GetValueType();
    const bool ShowLine =
        Ov(D, CellDataFlag::ShowCurrencyLine, D->GetShowCurrencyLine(), Column->GetShowCurrencyLine());
    const bool CurrencyLine = (VT == vtCurrency && ShowLine) || VT == vtChineseCurrency;
    if (!Text.empty()) {
      // Order matters: separators need the bare number, the currency symbol goes in front of the
      // formatted result, and the password step sees the finished text. Text for a currency line
      // skips all three steps.
      if (!CurrencyLine) AddEmptyCellThousandSept(ARow, ACol, Column, Text, D);
      if (VT == vtCurrency && !ShowLine) Text = FPainter->CurrencySymbol + Text;
      if (!CurrencyLine) AddEmptyCellPassWord(Column, Text);
    }
    const bool Shrink = Ov(D, CellDataFlag::ShrinkToFit, D->GetShrinkToFit(), Column->GetShrinkToFit());
    const bool Vertical = Ov(D, CellDataFlag::VerticalText, D->GetVerticalText(), Column->GetVerticalText());
    const bool Wrap = Ov(D, CellDataFlag::WordWrap, D->GetWordWrap(), Column->GetWordWrap());
    const int Angle = Ov(D, CellDataFlag::FontAngle, D->GetFontAngle(), Column->GetFontAngle());
    (void)BrushOnEntry;
    // A currency line continues even when the text is empty; for other positions only the buttons
    // remain to be drawn.
    if (Text.empty() && !CurrencyLine) {
      paint::DrawCellButtons(*this, Canvas, CR, Kind);
      return false;
    }
    // Shrinking, a turned angle or a currency line rules out wrapping. Automatic height asks for
    // it only when the text is not vertical, while WordWrap asks for it either way. An angle of
    // 360 counts as unturned.
    if (!Shrink && Angle % 360 == 0 && !CurrencyLine && ((Column->GetAutoHeight() && !Vertical) || Wrap)) {
      bool Result = DrawEmptyCellAutoText(Canvas, ARow, ACol, Column, Text, CR, GetCellAlignment(ARow, ACol));
      paint::DrawCellButtons(*this, Canvas, CR, Kind);
      return Result;
    }
    paint::TTextJob T;
    T.Text = Text;
    T.TR = TRect(CR.Left + Ov(D, CellDataFlag::TextLMargin, D->GetTextLMargin(), Column->GetTextLMargin()),
                 CR.Top + Ov(D, CellDataFlag::TextTMargin, D->GetTextTMargin(), Column->GetTextTMargin()),
                 CR.Right - Ov(D, CellDataFlag::TextRMargin, D->GetTextRMargin(), Column->GetTextRMargin()),
                 CR.Bottom - Ov(D, CellDataFlag::TextBMargin, D->GetTextBMargin(), Column->GetTextBMargin()));
    T.Alignment = GetCellAlignment(ARow, ACol);
    T.VerAlignment = Column->GetVerAlignment();
    // The handler can change the default alignments, but overrides set in OnGetCellData are
    // applied after it and win.
    RaiseInCellPaint(*this, OnGetAlignment, this, ARow, ACol, T.Alignment, T.VerAlignment);
    T.Alignment = Ov(D, CellDataFlag::HorAlignment, D->GetHorAlignment(), T.Alignment);
    T.VerAlignment = Ov(D, CellDataFlag::VerAlignment, D->GetVerAlignment(), T.VerAlignment);
    T.VerticalTextSpace =
        Ov(D, CellDataFlag::VerticalTextSpace, D->GetVerticalTextSpace(), Column->GetVerticalTextSpace());
    T.VerticalText = Vertical;
    T.ShrinkToFit = Shrink;
    T.FontAngle = Angle;
    T.CurrencyLine = CurrencyLine;
    T.ValueType = VT;
    T.PasswordChar = Column->GetPasswordChar();
    // InnerRect is the cell less one pixel on each side, regardless of the text margins that
    // narrow TR: a cell of 100 by 20 gives 98 by 18.
    T.InnerRect = CR;
    T.InnerRect.Left += 1;
    T.InnerRect.Top += 1;
    T.InnerRect.Right -= 1;
    T.InnerRect.Bottom -= 1;
    paint::DrawPlainText(*this, Canvas, T);
    // Drawn last so that the buttons lie over the text. Kind is what the graphic step returned,
    // not necessarily the column's own cell type.
    paint::DrawCellButtons(*this, Canvas, CR, Kind);
    return false;
  });
}

}  // namespace velt
