// Printed cell text: the last stage of the cell renderer. One of seven
// ways: corner texts with the diagonal, rich text, word-wrapped text,
// vertical text, the money grid, turned text and plain aligned text; the
// same choice for positions without a cell object from their column.

#include <algorithm>
#include <cmath>

#include "foundation/CellTextRoutines.h"
#include "foundation/GridDrawing.h"
#include "grid/CellInfo.h"
#include "grid/CellPaintInternal.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "print/VeltMetafile.h"
#include "print/PrintStand.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using plat::TCanvas;
using plat::TRect;
using plat::UnicodeString;

// What the placement of one text needs.
struct TVeltPrint::TCellText {
  // The finished text, already formatted and masked except in a money cell, where DrawCurrencyCell
  // does that work. It may be empty there and the column lines still print.
  UnicodeString S;
  TRect TR;     // text rectangle, shifted print space
  TRect Money;  // the money grid's cell (FR or Inner), shifted print space
  TAlignment HA = plat::taLeftJustify;
  TVerAlignment VA = vtaCenter;
  int Angle = 0;
  // Shrink wins over Vertical and over Angle in PlaceText. MoneyLines matters only together with
  // IsMoney.
  bool Shrink = false, Vertical = false, IsMoney = false, Chinese = false, MoneyLines = false;
  int VerticalSpace = 0;
  // The password character, 0 for none.
  char Mask = 0;
};

namespace {
using TClip = paint::TClipScope;

// Plain currency uses the money grid only when its currency line is shown; otherwise it prints as
// ordinary text with the symbol in front. Chinese currency uses the grid either way.
bool MoneyType(TValueType T, bool ShowLine) { return (T == vtCurrency && ShowLine) || T == vtChineseCurrency; }

// Insets larger than the rectangle give a negative width or height, which DrawCellText tests for
// before it places text.
TRect Shrunk(const TRect& R, int L, int T, int Rt, int B) { return {R.Left + L, R.Top + T, R.Right - Rt, R.Bottom - B}; }
}  // namespace

// ---- Money grid ----

void TVeltPrint::DrawCurrencyCell(TCanvas* Canvas, const TCellText& T, const TRect& Clip, int TextY, const TPrintMap& M) {
  // Prints an amount one character to a column. Clip and TextY are in device pixels, while T.Money
  // and the column positions are in print space and pass through M.
  TCustomVeltGrid* g = FVeltGrid;
  double value = 0;
  // Empty text is not parsed: value stays 0 and the columns are laid out for their lines alone.
  const UnicodeString text = T.S.empty() ? T.S : TPrintNumberText::MoneyText(T.S, g->GetCurrencyDigits(), value);
  // Column width in print space: a cell width of 15 at zoom 80 gives 12. The minimum of 1 keeps a
  // tiny zoom from producing columns of no width.
  const int cw = std::max(RoundDevice(GetPrintZoom() * double(g->GetCurrencyCellWidth()) / 100.0), 1);
  const int w = Canvas->TextWidth(T.Chinese ? u"壹" : u"9");
  // Centres a sample digit in its column. Text is measured in device pixels, so it is divided by
  // the scale first: with cw 12, w 24 and ScaleX 4, the digit is 6 wide and starts at (12 - 6) / 2
  // + 1 = 4.
  const int m = (cw - RoundDevice(w / M.ScaleX)) / 2 + 1;
  const UnicodeString symbol = g->GetCurrencySymbol();
  // The clip's left edge taken back to print space, as the limit for the columns: a left edge of
  // 410 with origin 10 and scale 4 gives 100.
  const int leftPrint = int(std::floor((Clip.Left - M.OriginX) / M.ScaleX));
  TMoneyColumns cols(text, value, !symbol.empty(), T.MoneyLines, T.Money.Right, leftPrint, cw, g->GetCurrencyDigits(),
                     T.Mask);
  plat::TPen* pen = Canvas->GetPen();
  // The separators change the pen's colour, so it is put back at the end for whoever draws next on
  // this canvas.
  const TColor keptColour = pen->GetColor();
  for (const TMoneyColumns::TColumn& c : cols.Columns()) {
    const int dx = M.SX(c.X);
    // A separator left of the clip is skipped here because LineTo is not given the clip rectangle.
    if (T.MoneyLines && dx >= Clip.Left) {
      pen->SetColor(c.Line == TMoneyColumns::lnDecimal    ? g->GetCurrencyDecimalSeparatorColor()
                    : c.Line == TMoneyColumns::lnThousand ? g->GetCurrencyThousandSeparatorColor()
                                                          : g->GetCurrencySeparatorColor());
      // Comes after the choice by separator kind, so that black replaces it on a printer without
      // colour.
      if (!FColorPrinter) pen->SetColor(plat::clBlack);
      pen->SetWidth(1);
      LineTo(Canvas, {c.X, T.Money.Top - 1}, {c.X, T.Money.Bottom}, 1, M, 0, 0, 0, 0);
    }
    if (c.Symbol) {
      // The symbol can be wider or narrower than a digit, so it gets a centring offset of its own.
      const int sm = (cw - RoundDevice(Canvas->TextWidth(symbol) / M.ScaleX)) / 2 + 1;
      PrintTextOut(Canvas, Clip, M.SX(c.X + sm), TextY, symbol);
    } else if (c.Char) {
      // Chinese currency shows its digits in their formal form, but a mask character is printed as
      // it is.
      const UnicodeString shown = T.Chinese && !T.Mask ? TPrintNumberText::UpperDigit(c.Char) : UnicodeString(1, c.Char);
      PrintTextOut(Canvas, Clip, M.SX(c.X + m), TextY, shown);
    }
  }
  // The decimal point is drawn apart from the columns, when the layout gives it a place; in a
  // masked cell the mask character stands in for it.
  if (cols.PointX() >= 0) PrintTextOut(Canvas, Clip, M.SX(cols.PointX()), TextY, T.Mask ? UnicodeString(1, char16_t(T.Mask)) : u".");
  pen->SetColor(keptColour);
}

// ---- Placement and output ----

void TVeltPrint::PlaceText(TCanvas* Canvas, const TCellText& T, const TPrintMap& M) {
  // Vertical text takes its rectangle still in print space; from here on the others work in device
  // pixels.
  if (T.Vertical && !T.Shrink) {
    DrawVerticalText(Canvas, nullptr, T.VerticalSpace, T.TR, T.S, T.HA, T.VA, M);
    return;
  }
  TRect t = M.Shifted(T.TR);
  int angle = T.Angle;
  if (T.Shrink) {
    // Must come before GetTextRect, which measures with the font now on the canvas. Shrunk text is
    // printed straight, whatever its angle.
    ShrinkPrintFont(Canvas, T.S, t);
    angle = 0;
  }
  // The money grid's text row is placed as its figures would be.
  const UnicodeString shown = T.IsMoney && T.S.empty() ? UnicodeString(u"0") : T.S;
  const TRect b = GetTextRect(Canvas, shown, t, T.HA, T.VA, angle);
  // Widened only after the text was placed, so the clip gains a pixel on either side without
  // shifting the alignment.
  t.Left -= 1, t.Right += 1;
  // Stands before the test for empty text, since an empty money cell still has lines to draw.
  if (T.IsMoney) {
    DrawCurrencyCell(Canvas, T, t, b.Top, M);
    return;
  }
  if (T.S.empty()) return;
  // Multiples of 360 count as straight and go on to the line-by-line output.
  if (angle % 360 != 0) {
    int dx = 0, dy = 0;
    // The offset moves the starting point so that the turned text falls within the rectangle
    // placed for it.
    GetAngleTextOffset(CanvasTextWidth(Canvas, T.S), CanvasTextHeight(Canvas, T.S), angle, dx, dy);
    plat::HFONT turned = CreateAngleFont(Canvas->GetFont(), angle);
    plat::HDC dc = Canvas->GetHandle();
    plat::HGDIOBJ old = plat::SelectObject(dc, turned);
    plat::RECT clip = t;
    // With a clear brush, as DrawCellText sets it, only the glyphs are drawn and the cell's
    // background stays.
    plat::ExtTextOutW(dc, b.Left + dx, b.Top + dy, Canvas->GetBrush()->GetStyle() == plat::bsClear ? plat::ETO_CLIPPED : plat::ETO_CLIPPED | plat::ETO_OPAQUE,
                      &clip, T.S.c_str(), plat::UINT(T.S.size()), nullptr);
    // The old font goes back first, because GDI does not delete a font properly while it is
    // selected into a DC.
    plat::SelectObject(dc, old);
    plat::DeleteObject(turned);
    return;
  }
  // Each line of a block at its own height, aligned within the block.
  int y = b.Top;
  std::size_t i = 0;
  while (i <= T.S.size()) {
    std::size_t j = i;
    while (j < T.S.size() && T.S[j] != u'\r' && T.S[j] != u'\n') ++j;
    const UnicodeString line = T.S.substr(i, j - i);
    if (!line.empty()) {
      const int w = CanvasTextWidth(Canvas, line);
      const int x = T.HA == plat::taRightJustify ? b.Right - w : T.HA == plat::taCenter ? b.Left + (b.Width() - w) / 2 : b.Left;
      PrintTextOut(Canvas, t, x, y, line);
      y += CanvasTextHeight(Canvas, line);
    }
    // Ends the loop before T.S[j] is read past the last character.
    if (j >= T.S.size()) break;
    // A carriage return with its line feed is one break: in "A\r\nB" the next line starts at index
    // 3.
    if (T.S[j] == u'\r' && j + 1 < T.S.size() && T.S[j + 1] == u'\n') ++j;
    i = j + 1;
  }
}

// ---- Corner texts and the diagonal ----

void TVeltPrint::DrawCornerTexts(TCanvas* Canvas, TCellInfo* Cell, const TPrintMap& M) {
  // Draws the diagonal and a text in each of the two triangles it leaves. The texts are printed as
  // the cell holds them, without number format or mask.
  const int row = Cell->GetRow(), col = Cell->GetCol();
  TPrintCellData* D = FCellData.get();
  AssignFont(Canvas, Cell->PeekFont() ? Cell->PeekFont() : FVeltGrid->GetFont(), D);
  // pr is in print space and r is the same rectangle in device pixels, used as the clip for both
  // texts.
  const TRect pr = M.Unshift(Cell->GetPrintRect());
  const TRect r = M.Shifted(pr);
  plat::TPen* pen = Canvas->GetPen();
  pen->SetColor(FColorPrinter ? CellBiasColor(row, col, D) : plat::clBlack);
  const bool down = CellBiasDirection(row, col, D) == bdDown;
  pen->SetStyle(CellBiasStyle(row, col, D));
  // The range keeps a zero or negative width from the cell or the application away from the pen.
  pen->SetWidth(std::clamp(CellBiasWidth(row, col, D), 1, 1 << 16));
  // A falling diagonal leaves the lower left and upper right corners free for the texts; a rising
  // one leaves the upper left and lower right.
  if (down) LineTo(Canvas, {pr.Left + 1, pr.Top + 1}, {pr.Right, pr.Bottom - 2}, 1, M, 0, 0, 0, 0);
  else LineTo(Canvas, {pr.Left + 1, pr.Bottom - 1}, {pr.Right - 1, pr.Top + 1}, 1, M, 0, 0, 0, 0);
  const int l = ZoomValue(CellTextLMargin(row, col, D)), t = ZoomValue(CellTextTMargin(row, col, D));
  const int rt = ZoomValue(CellTextRMargin(row, col, D)), b = ZoomValue(CellTextBMargin(row, col, D));
  const UnicodeString left = Cell->GetLeftText(), right = Cell->GetRightText();
  // Set so that the text boxes do not paint over the diagonal just drawn.
  Canvas->GetBrush()->SetStyle(plat::bsClear);
  if (down) {
    const int y = M.SY(pr.Bottom - b);
    // The text is dropped when its margin uses up the width: a cell 10 wide with a left margin of
    // 9 leaves 10 - 9 - 1 = 0.
    if (!left.empty() && pr.Right - (pr.Left + l) - 1 > 0)
      PrintTextOut(Canvas, r, M.SX(pr.Left + l), y - CanvasTextHeight(Canvas, left), left);
    const int x = M.SX(pr.Right - rt);
    if (!right.empty() && pr.Bottom - (pr.Top + t) - 1 > 0)
      PrintTextOut(Canvas, r, x - CanvasTextWidth(Canvas, right), M.SY(pr.Top + t), right);
  } else {
    if (!left.empty() && pr.Right - (pr.Left + l) - 1 > 0 && pr.Bottom - (pr.Top + t) - 1 > 0)
      PrintTextOut(Canvas, r, M.SX(pr.Left + l), M.SY(pr.Top + t), left);
    if (!right.empty())
      PrintTextOut(Canvas, r, M.SX(pr.Right - rt) - CanvasTextWidth(Canvas, right),
                   M.SY(pr.Bottom - b) - CanvasTextHeight(Canvas, right), right);
  }
}

// ---- Rich text ----

// Formatted at the cell's size on screen (print zoom 100) by the grid's own
// rich-text painter into a metafile, then stretched into the text
// rectangle: paper and preview at any scale and any print zoom wrap alike,
// and the text grows and shrinks with its cell.
void TVeltPrint::DrawRichCell(TCanvas* Canvas, TCellInfo* Cell, const TRect& TR, const TPrintMap& M, TColor Back) {
  const int row = Cell->GetRow(), col = Cell->GetCol();
  TPrintCellData* D = FCellData.get();
  // The cell's unzoomed size, merged cells whole, whether or not it is
  // scrolled into view.
  TCustomVeltGrid& g = *FVeltGrid;
  // A covered cell is measured by the merged area it belongs to.
  const TCellInfo* span = Cell;
  if (!Cell->GetNeedDraw())
    if (const TCellInfo* owner = g.PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol())) span = owner;
  const int top = span->GetRow(), left = span->GetCol();
  // A span below 1 counts as 1, and one reaching past the grid stops at its last row: top 2 with 3
  // rows ends at row 4, or at row 3 in a grid of 4 rows.
  const int lastRow = std::clamp(top + std::max(span->GetRows(), 1) - 1, top, g.GetRows() - 1);
  const int lastCol = std::clamp(left + std::max(span->GetCols(), 1) - 1, left, g.GetCols() - 1);
  // GetColsW and GetRowsH are used as running totals, so the span is the total at its last index
  // less the total just before its first. With columns of 80, columns 1 and 2 give 240 - 80 = 160.
  const int screenW = g.GetColsW(lastCol) - g.GetColsW(left - 1), screenH = g.GetRowsH(lastRow) - g.GetRowsH(top - 1);
  // The margins stay unzoomed here to match the screen size; the zoom enters through TR when the
  // picture is stretched. At least 1, so the metafile has a size.
  const int w = std::max(screenW - CellTextLMargin(row, col, D) - CellTextRMargin(row, col, D), 1);
  const int h = std::max(screenH - CellTextTMargin(row, col, D) - CellTextBMargin(row, col, D), 1);
  TMetafileEn meta;
  meta.SetWidth(w);
  meta.SetHeight(h);
  {
    // The recording canvas lives only in this block, so it is gone before the metafile is played
    // onto the page.
    TMetafileCanvasEn rec(&meta, nullptr);
    paint::DrawRichText(*FVeltGrid, &rec, Cell, TRect(0, 0, w, h), TRect(0, 0, w, h),
                        Cell->GetAutoHeight() || CellWordWrap(row, col, D), Back);
  }
  const TRect t = M.Shifted(TR);
  // Holds the stretched picture within the text rectangle, since a metafile may draw beyond its
  // nominal size.
  TClip clip(Canvas, t);
  Canvas->StretchDraw(t, &meta);
  Canvas->GetFont()->SetColor(plat::clBlack);
}

// ---- The text stage ----

void TVeltPrint::DrawCellText(TCanvas* Canvas, int Row, int Col, TCellInfo* Cell, const TPrintMap& M, TColor Back) {
  TCustomVeltGrid* g = FVeltGrid;
  // The record must already be filled for this position. It is passed to each attribute lookup,
  // which keeps OnGetCellData from being raised again for every one.
  TPrintCellData* D = FCellData.get();
  TVeltColumn* column = g->Columns(Col);
  // Corner texts replace the cell's ordinary text altogether, so OnGetText is not raised for such
  // a cell.
  if (Cell && (!Cell->GetLeftText().empty() || !Cell->GetRightText().empty())) {
    DrawCornerTexts(Canvas, Cell, M);
    return;
  }
  const TRect pr = M.Unshift(Cell ? Cell->GetPrintRect() : g->GetCellPrintRect(Row, Col));
  TCellText T;
  T.TR = Shrunk(pr, ZoomValue(CellTextLMargin(Row, Col, D)), ZoomValue(CellTextTMargin(Row, Col, D)),
                ZoomValue(CellTextRMargin(Row, Col, D)), ZoomValue(CellTextBMargin(Row, Col, D)));
  // Rich text leaves here too, before number format, mask and the text and alignment events.
  if (Cell && Cell->GetCellType() == ctRichEdit) {
    DrawRichCell(Canvas, Cell, T.TR, M, Back);
    return;
  }
  // The cell decides, then the column; with neither, the position is a plain string in an edit
  // cell.
  const TValueType type = Cell ? Cell->GetValueType() : column ? column->GetValueType() : vtString;
  const TCellType cellType = Cell ? Cell->GetCellType() : column ? column->GetCellType() : ctEdit;
  T.IsMoney = MoneyType(type, CellShowCurrencyLine(Row, Col, D));
  T.Chinese = type == vtChineseCurrency;
  T.MoneyLines = CellPrintCurrencyLine(Row, Col, D);
  T.Mask = Cell ? Cell->GetPasswordChar() : column ? column->GetPasswordChar() : 0;
  T.Shrink = CellShrinkToFit(Row, Col, D);
  T.Angle = CellFontAngle(Row, Col, D);
  T.Vertical = CellVerticalText(Row, Col, D);
  T.VerticalSpace = CellVerticalTextSpace(Row, Col, D);
  if (Cell) {
    // Each side is moved in by its frame's width when both line and frame are on, else by 1: a
    // left edge at 100 with a frame 3 wide gives 103, without a frame 101.
    const TRect fr(Cell->GetPrintRect().Left + (CellLeftLine(Row, Col, D) && CellLeftFrame(Row, Col, D) ? CellLeftFrameWidth(Row, Col, D) : 1),
                   Cell->GetPrintRect().Top + (CellTopLine(Row, Col, D) && CellTopFrame(Row, Col, D) ? CellTopFrameWidth(Row, Col, D) : 1),
                   Cell->GetPrintRect().Right - (CellRightLine(Row, Col, D) && CellRightFrame(Row, Col, D) ? CellRightFrameWidth(Row, Col, D) : 1),
                   Cell->GetPrintRect().Bottom - (CellBottomLine(Row, Col, D) && CellBottomFrame(Row, Col, D) ? CellBottomFrameWidth(Row, Col, D) : 1));
    T.Money = M.Unshift(fr);
  } else {
    T.Money = Shrunk(pr, 1, 1, 1, 1);
  }
  // The font.
  AssignFont(Canvas, Cell && Cell->PeekFont() ? Cell->PeekFont() : g->GetFont(), D);
  // The order counts: the hyperlink colour goes over the assigned font, and black for a printer
  // without colour goes over both.
  if (cellType == ctHyperLink) Canvas->GetFont()->SetColor(TColor(0xFF0000));
  if (!FColorPrinter) Canvas->GetFont()->SetColor(plat::clBlack);
  // The text is drawn without a box of its own, so the cell's background stays visible around it.
  Canvas->GetBrush()->SetStyle(plat::bsClear);
  // A data-bound check box prints no text.
  bool dataCheck = false;
  // A bound cell counts as a check box when its field is boolean or its checked and unchecked
  // values differ.
  if (Cell)
    if (plat::TField* f = g->MasterDBField(Row, Col))
      dataCheck = f->GetDataType() == plat::ftBoolean || Cell->GetValueChecked() != Cell->GetValueUnChecked();
  // The text.
  if (!dataCheck) T.S = Cell ? Cell->GetText() : g->GetCellText(Row, Col);
  if (Cell) {
    // A formula cell prints its computed value, not the formula.
    if (IsFormulaText(T.S)) T.S = plat::VarToStr(Cell->GetFormulaValue());
    else T.S = ConvertCellText(T.S);
  }
  // Raised before formatting, so text the handler supplies still gets digits, symbol and mask like
  // the cell's own.
  if (g->OnGetText && !dataCheck) {
    g->OnGetText(g, Row, Col, T.S);
    AfterCellEvent(this, g);
    // Read again by position: nothing is kept across the handler.
    if (Cell) Cell = g->PeekCell(Row, Col);
    column = g->Columns(Col);
  }
  // Money cells keep their raw text, which MoneyText parses in DrawCurrencyCell.
  if (!T.IsMoney) {
    TNumberTextFormat nf{type, CellThousandSeparators(Row, Col, D), CellDigits(Row, Col, D), CellTrimZero(Row, Col, D)};
    T.S = TPrintNumberText::Format(T.S, nf);
    if (Cell && Cell->GetIsNumber()) T.S = TPrintNumberText::CutDigits(T.S, CellDigits(Row, Col, D));
    // The symbol is added after the number has been formatted and cut, so those steps see figures
    // alone, and before Mask, which receives it with the rest.
    if (type == vtCurrency && !T.S.empty()) T.S = g->GetCurrencySymbol() + T.S;
    T.S = TPrintNumberText::Mask(T.S, T.Mask);
  }
  // Word wrap.
  const bool autoHeight = Cell ? Cell->GetAutoHeight() : column && column->GetAutoHeight();
  const bool wrap = CellWordWrap(Row, Col, D);
  T.HA = CellHorAlignment(Row, Col, D);
  T.VA = CellVerAlignment(Row, Col, D);
  if (g->OnGetAlignment) {
    // The handler is given the resolved alignment and may replace it.
    g->OnGetAlignment(g, Row, Col, T.HA, T.VA);
    AfterCellEvent(this, g);
    if (Cell) Cell = g->PeekCell(Row, Col);
  }
  // Without a cell the application's record is applied again over the handler's answer; with a
  // cell the handler has the last word.
  if (!Cell) {
    if (D->TestSet(CellDataFlag::HorAlignment)) T.HA = D->GetHorAlignment();
    if (D->TestSet(CellDataFlag::VerAlignment)) T.VA = D->GetVerAlignment();
  }
  // Wrapping applies only to straight text that is neither shrunk nor money. Word wrap claims
  // vertical text as well, whereas auto height alone leaves it to PlaceText.
  if (!T.Shrink && T.Angle % 360 == 0 && !T.IsMoney && ((autoHeight && !T.Vertical) || wrap)) {
    if (!dataCheck && !T.S.empty()) DrawAutoText(Canvas, T.S, T.TR, T.HA, T.VA, M);
    return;
  }
  // Too small for text is judged on the page: at a small print zoom a row
  // of one print pixel is still several printer dots high.
  const TRect onPage = M.Shifted(T.TR);
  // A rectangle one pixel wide or high is already too small, as 1 - 1 = 0; the test also stops
  // rectangles that the margins turned negative.
  if (onPage.Width() - 1 <= 0 || onPage.Height() - 1 <= 0) return;
  // Empty text goes on only for a money cell that prints its column lines.
  if (T.S.empty() && !(T.IsMoney && T.MoneyLines)) return;
  PlaceText(Canvas, T, M);
}

}  // namespace velt
