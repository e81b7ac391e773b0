/*
 * Connects the inspectors to the page objects and keeps what they show in step with the grid's
 * current cell. FillPages builds a set of handlers for each page, and edits and editor clicks then
 * reach the page objects through them. In the other direction, AfterSelectCell reads the current
 * position from the grid and rewrites the object caption, the Cell page, the size edits and the
 * Column page. All of it works on one shared context, whose grid pointer may become null, and
 * whose flags mark the time during which a refresh is writing.
 */
#include "designer/DesignPages.h"

#include <memory>

#include "designer/InspForm.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace velt {

// The pages receive the parameter rather than C, because C is declared after them in the class and
// is not yet bound while they are constructed. The context must outlive this object.
TDesignPages::TDesignPages(TDesignContext& Context)
    : Cell(Context), Column(Context), GridPage(Context), Report(Context), C(Context) {}

// Needs C.Lists to be set, since it is dereferenced for every page. The handlers capture this, so
// they must not be called after this object is destroyed.
void TDesignPages::FillPages() {
  auto Base = [this] {
    TPageHandlers H;
    H.OnClickSetsProp = [this](TObject* S, int I, const UnicodeString& N, TSetsState& St) {
      OnClickSetsProp(S, I, N, St);
    };
    H.OnGetItemHeight = &TDesignPages::OnGetItemHeight;
    H.OnDrawItem = [this](TObject* S, TCanvas* Canvas, const UnicodeString& Name, TProp* P, int Index, bool Focused,
                          TRect Rect, int& DrawWidth) {
      OnDrawItem(S, Canvas, Name, P, Index, Focused, Rect, DrawWidth);
    };
    return H;
  };
  // Read once here, with white standing in when there is no grid; a later change of the grid's
  // colour does not alter this value.
  const TColor GridColor = C.Grid ? C.Grid->GetColor() : clWhite;

  // The grid pages do nothing once the grid has gone.
  auto Guard = [this](std::function<void(TObject*)> F) {
    // F is copied into the handler, and the grid is tested at each click rather than when the
    // handler is wired.
    return [this, F](TObject* S) {
      if (C.Grid) F(S);
    };
  };
  TPageHandlers CellH = Base();
  CellH.Dispatcher = [this](int Item) {
    if (C.Grid) Cell.OnModify(Item);
  };
  CellH.Editors[u"SelFont"] = Guard([this](TObject* S) { Cell.SelFont(S); });
  CellH.Editors[u"SelGraphic"] = Guard([this](TObject* S) { Cell.SelGraphic(S); });
  CellH.Editors[u"SelItems"] = Guard([this](TObject* S) { Cell.SelItems(S); });
  CellH.Editors[u"SelMask"] = Guard([this](TObject* S) { Cell.SelMask(S); });
  CellH.Editors[u"SelCellFieldName"] = Guard([this](TObject* S) { Cell.SelCellFieldName(S); });
  CellH.OnGetObj = [](TStrings* List) {
    List->Clear();
    List->Add(u"Cell");
  };
  FillCellPage(C.CellInspector, CellH, *C.Lists, GridColor);

  TPageHandlers ColumnH = Base();
  ColumnH.Dispatcher = [this](int Item) {
    if (C.Grid) Column.OnModify(Item);
  };
  ColumnH.Editors[u"SelColumnItems"] = Guard([this](TObject* S) { Column.SelColumnItems(S); });
  ColumnH.Editors[u"SelColumnGraphic"] = Guard([this](TObject* S) { Column.SelColumnGraphic(S); });
  ColumnH.Editors[u"SelColumnMask"] = Guard([this](TObject* S) { Column.SelColumnMask(S); });
  ColumnH.Editors[u"SelFieldName"] = Guard([this](TObject* S) { Column.SelFieldName(S); });
  FillColumnPage(C.ColumnInspector, ColumnH, *C.Lists, GridColor);

  TPageHandlers GridH = Base();
  GridH.Dispatcher = [this](int Item) {
    if (C.Grid) GridPage.OnModify(Item);
  };
  GridH.Editors[u"SelGridFont"] = Guard([this](TObject* S) { GridPage.SelGridFont(S); });
  GridH.Editors[u"SelBackGroundGraphic"] = Guard([this](TObject* S) { GridPage.SelBackGroundGraphic(S); });
  GridH.Editors[u"SelScroll16Bitmap"] = Guard([this](TObject* S) { GridPage.SelScroll16Bitmap(S); });
  GridH.Editors[u"SelScroll18Bitmap"] = Guard([this](TObject* S) { GridPage.SelScroll18Bitmap(S); });
  FillGridPage(C.GridInspector, GridH, *C.Lists);
  // Goes through the full refresh, because sizes are shown differently per unit. Without a current
  // cell there is nothing to reload.
  GridPage.OnUnitChanged = [this] {
    if (C.HasCurrentCell()) AfterSelectCell(C.Grid->GetRealRow(), C.Grid->GetRealCol());
  };

  TPageHandlers ReportH = Base();
  // Unlike the other three dispatchers, this one does not depend on the grid and runs even when
  // there is none.
  ReportH.Dispatcher = [this](int Item) { Report.OnModify(Item); };
  FillReportPage(C.ReportInspector, ReportH, *C.Lists);
}

// The arguments are ignored and the position is taken from the grid. The caption is updated before
// the early return, so it is also cleared when no cell is current.
void TDesignPages::AfterSelectCell(int, int) {
  UpdateObject();
  TCustomVeltGrid* G = C.Grid;
  if (!G || !C.HasCurrentCell()) return;
  const int Row = G->GetRealRow(), Col = G->GetRealCol();
  WithFlag(C.Updating, [&] {
    // The current position decides both the check and the temporary cell.
    std::unique_ptr<TCellInfo> Temp;
    // PeekCell tests whether the position has a cell object; GetSelCell is asked only if it does,
    // otherwise the temporary cell stands in.
    TCellInfo* Source = G->PeekCell(Row, Col) ? G->GetSelCell() : nullptr;
    if (!Source) {
      Temp = std::make_unique<TCellInfo>(G, Row, Col);
      Source = Temp.get();
    }
    if (C.RefreshToolBar) C.RefreshToolBar();
    Cell.Refresh(*Source);
    // Source may point to the temporary cell, so it must not be used after this line.
    Temp.reset();
    RefreshSizeEdits();
    C.CellInspector->Invalidate();
    // The local variable hides the page member of the same name, hence this->Column.
    if (TVeltColumn* Column = G->Columns(Col)) this->Column.Refresh(*Column);
    C.ColumnInspector->Invalidate();
  });
}

// Does not test the grid itself; the caller must have checked that it exists and has a current
// cell.
void TDesignPages::RefreshSizeEdits() {
  if (!RowHeightEdit && !ColWidthEdit) return;
  TCustomVeltGrid* G = C.Grid;
  const int Row = G->GetRealRow(), Col = G->GetRealCol();
  WithFlag(C.TextChanging, [&] {
    UnicodeString H, W;
    // Physical units are shown with two decimals, so 12.5 appears as 12.50, while pixels are whole
    // numbers.
    if (G->GetUnitType() != utPixel) {
      H = Format(u"%.2f", {G->GetPhyRowHeight(Row)});
      W = Format(u"%.2f", {G->GetPhyColWidth(Col)});
    } else {
      H = IntToStr(G->GetRowHeight(Row));
      W = IntToStr(G->GetColWidth(Col));
    }
    if (RowHeightEdit) RowHeightEdit->SetText(H);
    if (ColWidthEdit) ColWidthEdit->SetText(W);
  });
}

// The design is marked changed in both cases; only the reload is skipped while Modifing is set.
void TDesignPages::UpdateData(int Row, int Col) {
  if (!C.Modifing) AfterSelectCell(Row, Col);
  C.SetModifiedTrue();
}

// The list is emptied first, so tabs other than Cell and Column, or a missing current cell, leave
// it without an entry.
void TDesignPages::UpdateObject() {
  if (!InspForm) return;
  TComboBox* Box = InspForm->cbbObject;
  Box->GetItems()->Clear();
  if (C.HasCurrentCell()) {
    TTabSheet* Page = InspForm->PageControl1->GetActivePage();
    const int Row = C.Grid->GetRealRow(), Col = C.Grid->GetRealCol();
    if (Page == InspForm->TabCell)
      Box->GetItems()->Add(u"Cells(" + IntToStr(Row) + u"," + IntToStr(Col) + u")");
    else if (Page == InspForm->TabColumn)
      Box->GetItems()->Add(u"Columns(" + IntToStr(Col) + u")");
  }
  if (Box->GetItems()->GetCount() > 0) Box->SetItemIndex(0);
}

void TDesignPages::OnGetItemHeight(TObject*, const UnicodeString& PropName, int& ItemHeight, int& ItemWidth) {
  struct TSize {
    const char16_t* Name;
    int W, H;
  };
  // Each size must leave room for what OnDrawItem draws, the picture's width plus 2 and its
  // height. BiasDirection is an exact fit in width: 20 + 2 = 22.
  static constexpr TSize Sizes[] = {{u"BiasDirection", 22, 26},   {u"BiasStyle", 50, 22},
                                    {u"BrushStyle", 30, 30},      {u"LeftFrameStyle", 50, 22},
                                    {u"TopFrameStyle", 50, 22},   {u"RightFrameStyle", 50, 22},
                                    {u"BottomFrameStyle", 50, 22}, {u"Cursor", 30, 32}};
  for (const auto& S : Sizes)
    if (PropName == S.Name) {
      ItemWidth = S.W;
      ItemHeight = S.H;
      return;
    }
}

}  // namespace velt
