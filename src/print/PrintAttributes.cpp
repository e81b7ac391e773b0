// Print-time attribute resolution: each printed attribute of a position from
// the application's override, else the cell object, else the column's
// default. No cell object is created on the way.

#include <cmath>

#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "print/PrintStand.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

// Resolves the attributes a grid position prints with, along with two helpers that turn sizes into
// whole numbers. The lookups begin at Override, which hands back a record passed in as D
// untouched; without one it raises OnGetCellData to fill the shared FCellDataGet, which the next
// such call overwrites. A caller reading many attributes should therefore pass its own record, or
// the event runs again for each. With no handler assigned Override returns null even when D is
// given, and the cell or column decides. Line lookups first ask OuterEdge about merged areas, and
// GetCellDrawColor follows a path of its own.
TPrintCellData* TVeltPrint::Override(int Row, int Col, TPrintCellData* D) {
  if (!FVeltGrid) throw plat::EInvalidOperation(u"The report printer has no grid");
  if (!FVeltGrid->OnGetCellData) return nullptr;
  if (D) return D;
  TCustomVeltGrid* g = FVeltGrid;
  FCellDataGet->Init();
  g->OnGetCellData(g, Row, Col, FCellDataGet.get());
  AfterCellEvent(this, g);
  return FCellDataGet.get();
}

// The common lookup: override, cell, column (defaults of an override record
// when the column has gone meanwhile).
#define VELT_ATTR_COMMON(N, Prop, Type)                                  \
  Type TVeltPrint::Cell##Prop(int Row, int Col, TPrintCellData* D) {     \
    if (TPrintCellData* O = Override(Row, Col, D); O && O->TestSet(N))  \
      return O->Get##Prop();                                             \
    if (TCellInfo* C = FVeltGrid->PeekCell(Row, Col)) return C->Get##Prop(); \
    if (TVeltColumn* K = FVeltGrid->Columns(Col)) return K->Get##Prop(); \
    return TCellData().Get##Prop();                                      \
  }
// The first argument is the flag number that TestSet checks in the override record, so it must
// stay matched to its property. A record whose flag is not set does not decide: the lookup goes on
// to the cell.
VELT_ATTR_COMMON(0, HorAlignment, TAlignment)
VELT_ATTR_COMMON(1, VerAlignment, TVerAlignment)
VELT_ATTR_COMMON(2, BackColor, TColor)
VELT_ATTR_COMMON(10, WordWrap, bool)
VELT_ATTR_COMMON(11, BiasColor, TColor)
VELT_ATTR_COMMON(16, Digits, int)
VELT_ATTR_COMMON(17, ThousandSeparators, bool)
VELT_ATTR_COMMON(22, TileGraphic, bool)
VELT_ATTR_COMMON(23, Stretch, bool)
VELT_ATTR_COMMON(24, StretchFine, bool)
VELT_ATTR_COMMON(25, VerticalText, bool)
VELT_ATTR_COMMON(38, BiasDirection, TBiasDirection)
VELT_ATTR_COMMON(39, BiasWidth, int)
VELT_ATTR_COMMON(40, BiasStyle, TPenStyle)
VELT_ATTR_COMMON(41, TransparentColor, TColor)
VELT_ATTR_COMMON(42, Transparent, bool)
VELT_ATTR_COMMON(43, TextLMargin, std::uint16_t)
VELT_ATTR_COMMON(44, TextTMargin, std::uint16_t)
VELT_ATTR_COMMON(45, TextRMargin, std::uint16_t)
VELT_ATTR_COMMON(46, TextBMargin, std::uint16_t)
VELT_ATTR_COMMON(47, GraphicHorAlign, TAlignment)
VELT_ATTR_COMMON(48, GraphicVerAlign, TVerAlignment)
VELT_ATTR_COMMON(49, GraphicLMargin, std::uint16_t)
VELT_ATTR_COMMON(50, GraphicTMargin, std::uint16_t)
VELT_ATTR_COMMON(51, GraphicRMargin, std::uint16_t)
VELT_ATTR_COMMON(52, GraphicBMargin, std::uint16_t)
VELT_ATTR_COMMON(56, BrushStyle, TBrushStyle)
VELT_ATTR_COMMON(57, TrimZero, bool)
VELT_ATTR_COMMON(59, FontAngle, int)
VELT_ATTR_COMMON(60, ShrinkToFit, bool)
VELT_ATTR_COMMON(61, Printable, bool)
VELT_ATTR_COMMON(62, PrintCurrencyLine, bool)
VELT_ATTR_COMMON(63, VerticalTextSpace, int)
VELT_ATTR_COMMON(64, ShowCurrencyLine, bool)
#undef VELT_ATTR_COMMON

// Attributes without a column default: a fixed value without a cell.
#define VELT_ATTR_FIXED(N, Prop, Type, Fixed)                            \
  Type TVeltPrint::Cell##Prop(int Row, int Col, TPrintCellData* D) {     \
    if (TPrintCellData* O = Override(Row, Col, D); O && O->TestSet(N))  \
      return O->Get##Prop();                                             \
    if (TCellInfo* C = FVeltGrid->PeekCell(Row, Col)) return C->Get##Prop(); \
    return Fixed;                                                        \
  }
VELT_ATTR_FIXED(18, LeftFrame, bool, false)
VELT_ATTR_FIXED(19, TopFrame, bool, false)
VELT_ATTR_FIXED(20, RightFrame, bool, false)
VELT_ATTR_FIXED(21, BottomFrame, bool, false)
VELT_ATTR_FIXED(26, LeftFrameWidth, int, 1)
VELT_ATTR_FIXED(27, TopFrameWidth, int, 1)
VELT_ATTR_FIXED(28, RightFrameWidth, int, 1)
VELT_ATTR_FIXED(29, BottomFrameWidth, int, 1)
VELT_ATTR_FIXED(30, LeftFrameColor, TColor, 0)
VELT_ATTR_FIXED(31, TopFrameColor, TColor, 0)
VELT_ATTR_FIXED(32, RightFrameColor, TColor, 0)
VELT_ATTR_FIXED(33, BottomFrameColor, TColor, 0)
VELT_ATTR_FIXED(34, LeftFrameStyle, TPenStyle, plat::psSolid)
VELT_ATTR_FIXED(35, TopFrameStyle, TPenStyle, plat::psSolid)
VELT_ATTR_FIXED(36, RightFrameStyle, TPenStyle, plat::psSolid)
VELT_ATTR_FIXED(37, BottomFrameStyle, TPenStyle, plat::psSolid)
VELT_ATTR_FIXED(53, Ctl3D, bool, false)
#undef VELT_ATTR_FIXED

namespace {
// sideRight has no case of its own in OuterEdge; it is what the default branch answers, so a new
// side needs its own case there.
enum { sideTop, sideBottom, sideLeft, sideRight };
}

// Tells whether a position lies on the given side of its merged area; an unmerged cell is its own
// area.
bool TVeltPrint::OuterEdge(int Row, int Col, int Side) {
  TCellInfo* cell = FVeltGrid->PeekCell(Row, Col);
  // Without a cell object there is no merge to belong to, so all four sides count as outer.
  if (!cell) return true;
  TCellInfo* owner = cell;
  // A cell that is not drawn itself is measured against the owner its merge row and column point
  // to; if that owner is absent, it is measured against itself.
  if (!cell->GetNeedDraw())
    if (TCellInfo* o = FVeltGrid->PeekCell(cell->GetMergeRow(), cell->GetMergeCol())) owner = o;
  // An owner at row 2 spanning 3 rows has its top edge at row 2 and its bottom edge at 2 + 3 - 1 =
  // 4, so row 3 gets neither line.
  switch (Side) {
    case sideTop: return Row == owner->GetRow();
    case sideBottom: return Row == owner->GetRow() + owner->GetRows() - 1;
    case sideLeft: return Col == owner->GetCol();
    default: return Col == owner->GetCol() + owner->GetCols() - 1;
  }
}

// Grid lines: none inside a merged area; else override, the cell's own, true.
#define VELT_ATTR_LINE(N, Prop, Side)                                    \
  bool TVeltPrint::Cell##Prop(int Row, int Col, TPrintCellData* D) {     \
    if (!FVeltGrid) throw plat::EInvalidOperation(u"The report printer has no grid"); \
    if (!OuterEdge(Row, Col, Side)) return false;                        \
    if (TPrintCellData* O = Override(Row, Col, D); O && O->TestSet(N))  \
      return O->Get##Prop();                                             \
    if (TCellInfo* C = FVeltGrid->PeekCell(Row, Col)) return C->Get##Prop(); \
    return true;                                                         \
  }
// The merge test comes before Override, so an application record cannot bring a line back inside a
// merged area, and the event is not raised for such a position.
VELT_ATTR_LINE(12, TopLine, sideTop)
VELT_ATTR_LINE(13, LeftLine, sideLeft)
VELT_ATTR_LINE(14, RightLine, sideRight)
VELT_ATTR_LINE(15, BottomLine, sideBottom)
#undef VELT_ATTR_LINE

TColor TVeltPrint::GetCellDrawColor(int Row, int Col, TPrintCellData* D) {
  if (!FVeltGrid) throw plat::EInvalidOperation(u"The report printer has no grid");
  TCustomVeltGrid* g = FVeltGrid;
  // The event fills FTempCellData here, not FCellDataGet, so a record obtained from Override is
  // not overwritten. Init clears what the previous position left, which matters when no handler is
  // assigned.
  if (!D) {
    D = FTempCellData.get();
    D->Init();
    if (g->OnGetCellData) g->OnGetCellData(g, Row, Col, D);
    AfterCellEvent(this, g);
  }
  // A back colour set in the record is final: OnDrawCellColor is not asked.
  if (D->TestSet(CellDataFlag::BackColor)) return D->GetBackColor();
  if (TCellInfo* C = g->PeekCell(Row, Col)) {
    TColor colour = C->GetBackColor();
    // Only rows of type 0 are offered to the handler, and whatever it leaves in colour is the
    // result.
    if (g->OnDrawCellColor && g->RowType(Row) == 0) {
      g->OnDrawCellColor(g, Row, Col, colour);
      AfterCellEvent(this, g);
    }
    return colour;
  }
  // Without a cell the answer is the current brush colour of the grid's canvas, not the column's
  // default that CellBackColor would give.
  return g->GetCanvas()->GetBrush()->GetColor();
}

// Never less than 1, so 0.2 or a negative value gives 1.
int TVeltPrint::Delta(double Value) { return Value <= 1.0 ? 1 : RoundHalfAwayInt(Value); }

// The grid's print zoom counts; FPrintZoom serves only while no grid is attached.
int TVeltPrint::ZoomValue(int Value) const {
  const int zoom = FVeltGrid ? FVeltGrid->GetPrintZoom() : FPrintZoom;
  if (zoom == 100) return Value;
  // Cut toward zero: at zoom 75, 15 gives 11.25 and so 11, and -15 gives -11. A small size can
  // become 0, as 1 does at zoom 50, so callers that need a visible size set their own minimum.
  const double v = std::trunc(zoom * double(Value) / 100.0);
  // Checked before the cast, because converting a double outside the range of int is undefined.
  if (std::fabs(v) > 2147483647.0) throw plat::ERangeError(u"Range check error");
  return static_cast<int>(v);
}

}  // namespace velt
