// The outline that grouping builds: expanding and collapsing groups, the
// closing-row markers painting draws from, the footer cells, the questions
// painting and editing ask about grouping rows, and removing the outline.

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "foundation/CellTextRoutines.h"
#include "grid/GridAxis.h"
#include "grid/VeltColumn.h"
#include "grid/GridInternals.h"
#include "grid/data/Outline.h"
#include "grid/data/RowOrder.h"
#include "grid/data/FormulaLists.h"
#include "grid/data/RowWork.h"
#include "grid/edit/EditSession.h"
#include "platform/graphics/Resources.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

namespace {

// The expand box of a header cell: a plus while the group is collapsed, a
// minus while it is open; 9 x 9 on silver, which draws transparent.
constexpr std::array<plat::TArtColor, 3> kBoxColors{{
    {'.', 0xC0C0C0},
    {'#', 0x808080},
    {'x', 0x000000},
}};
constexpr std::array<std::string_view, 9> kGroupClose{
    "#########", "#.......#", "#...x...#", "#...x...#", "#.xxxxx.#", "#...x...#", "#...x...#", "#.......#", "#########",
};
constexpr std::array<std::string_view, 9> kGroupExpand{
    "#########", "#.......#", "#.......#", "#.......#", "#.xxxxx.#", "#.......#", "#.......#", "#.......#", "#########",
};

void RegisterGroupPictures() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    plat::RegisterBitmapResource(u"GroupClose", [] { return plat::ImageFromArt(kGroupClose, kBoxColors); });
    plat::RegisterBitmapResource(u"GroupExpand", [] { return plat::ImageFromArt(kGroupExpand, kBoxColors); });
  });
}

// A raised update count for the span of one outline change.
class TOutlineUpdate {
 public:
  explicit TOutlineUpdate(TCustomVeltGrid& Grid) : FGrid(Grid) { TGridInternals::RaiseUpdateCount(FGrid); }
  ~TOutlineUpdate() { TGridInternals::LowerUpdateCount(FGrid); }
  TOutlineUpdate(const TOutlineUpdate&) = delete;
  TOutlineUpdate& operator=(const TOutlineUpdate&) = delete;

 private:
  TCustomVeltGrid& FGrid;
};

// The end of a walk over the outline's rows from First on: the row axis
// keeps its totals itself, and the grid's height and view follow.
class TOutlineTotals {
 public:
  TOutlineTotals(TCustomVeltGrid& G, int First) : FGrid(G), FFirst(First) {}
  void Finish(int Last) {
    FGrid.CalTotalWH(1, Last + 1);
    FGrid.CalHeight(FFirst);
  }

 private:
  TCustomVeltGrid& FGrid;
  int FFirst;
};

}  // namespace

TRowAxis& TOutline::Axis() const { return TGridInternals::RowAxis(FGrid); }

// ---- Questions about rows ----

bool TOutline::Expanded(int ARow) const {
  return !FGrid.ErrorRow(ARow) && (Axis().State(ARow) & 1) != 0;
}

void TOutline::SetRowState(int ARow, bool AExpanded) {
  if (FGrid.ErrorRow(ARow)) return;
  const int State = Axis().State(ARow);
  Axis().SetState(ARow, AExpanded ? (State | 1) : (State & ~1));
}

int TOutline::RowType(int ARow, int& State, int& GroupCol) const {
  State = 0;
  GroupCol = -1;
  if (FGrid.ErrorRow(ARow)) return 0;
  const TRowInfo Info = Axis().Fields(ARow);
  if (Info.RowType == 1) State = Info.State;
  if (FGrid.GetGrouped() && Info.GroupedCol > 0) GroupCol = Info.GroupedCol - 1;
  return Info.RowType;
}

// ---- Walking groups ----

int TOutline::GroupEnd(int ARow) const {
  const int Level = Axis().GroupedCol(ARow);
  const int Last = std::min(FGrid.RowOrder().GroupFooterRow(), FGrid.GetRows() - 1);
  for (int R = ARow + 1; R <= Last; ++R) {
    const TRowInfo Info = Axis().Fields(R);
    if ((Info.RowType == 1 || Info.RowType == 2) && Info.GroupedCol <= Level)
      return Info.RowType == 2 && Info.GroupedCol == Level ? R + 1 : R;
  }
  return Last + 1;
}

int TOutline::OutlineRoot(int ARow) const {
  for (int R = std::min(ARow, FGrid.GetRows() - 1); R >= 0 && R >= FGrid.RowOrder().GroupHeaderRow(); --R) {
    const TRowInfo Info = Axis().Fields(R);
    if (Info.RowType == 1 && Info.GroupedCol == 1) return R;
  }
  return -1;
}

void TOutline::ShowOutlineRow(int ARow, bool Show) {
  if (Axis().Visible(ARow) == Show &&
      (Axis().Height(ARow) == 0) != Show)
    return;
  Axis().SetVisible(ARow, Show, TUnitConverter{FGrid.GetUnitType()});
}

void TOutline::SetHeaderPicture(int ARow, bool AExpanded) {
  const int Col = Axis().GroupedCol(ARow) - 1;
  if (FGrid.ErrorRowCol(ARow, Col)) return;
  RegisterGroupPictures();
  plat::TBitmap Picture;
  Picture.LoadFromResourceName(plat::HInstance, AExpanded ? u"GroupExpand" : u"GroupClose");
  FGrid.Cells(ARow, Col)->GetGraphic()->SetBitmap(&Picture);
}

void TOutline::OutlineChanged(int ARow) {
  FGrid.CalTotalWH(1, ARow);
  FGrid.CalHeight(ARow);
}

int TOutline::InternalExpandNode(int ARow, bool Show) {
  if (FGrid.ErrorRow(ARow) || Axis().RowType(ARow) != 1) return 0;
  const int End = GroupEnd(ARow);
  for (int R = ARow + 1; R < End;) {
    const TRowInfo Info = Axis().Fields(R);
    if (Show) ShowOutlineRow(R, true);
    if (Info.RowType == 1) {
      R += 1 + InternalExpandNode(R, Show && (Info.State & 1) != 0);
    } else {
      ++R;
    }
  }
  return End - ARow - 1;
}

int TOutline::SetExpandNode(int ARow) {
  if (FGrid.ErrorRow(ARow) || Axis().RowType(ARow) != 1) return 0;
  const int Level = Axis().GroupedCol(ARow);
  const int End = GroupEnd(ARow);
  Axis().SetReserved(ARow, 0);
  for (int R = ARow + 1; R < End;) {
    Axis().SetReserved(R, 0);
    if (Axis().RowType(R) == 1)
      R += 1 + SetExpandNode(R);
    else
      ++R;
  }
  // The row that closes the group: its own footer, else its last row that
  // shows; a group running to the end of the area marks the area's last
  // row that shows with 1.
  if (End - 1 > ARow && Axis().RowType(End - 1) == 2 && Axis().GroupedCol(End - 1) == Level) {
    Axis().SetReserved(End - 1, Level);
  } else {
    const bool ToAreaEnd = End > FGrid.RowOrder().GroupFooterRow();
    for (int R = End - 1; R > ARow; --R)
      if (Axis().Height(R) > 0) {
        Axis().SetReserved(R, ToAreaEnd ? 1 : Level);
        break;
      }
  }
  return End - ARow - 1;
}

// ---- Expanding and collapsing ----

void TOutline::ExpandNode(int ARow) {
  if (FGrid.ErrorRow(ARow) || !FGrid.GetGrouped() || Axis().RowType(ARow) != 1 || Expanded(ARow)) return;
  {
    TOutlineUpdate Update(FGrid);
    SetRowState(ARow, true);
    ShowOutlineRow(ARow, true);
    InternalExpandNode(ARow, true);
  }
  SetExpandNode(OutlineRoot(ARow));
  SetHeaderPicture(ARow, true);
  OutlineChanged(ARow);
}

void TOutline::CloseNode(int ARow) {
  if (FGrid.ErrorRow(ARow) || !FGrid.GetGrouped() || Axis().RowType(ARow) != 1 || !Expanded(ARow))
    return;
  {
    TOutlineUpdate Update(FGrid);
    for (int R = ARow + 1, End = GroupEnd(ARow); R < End; ++R) ShowOutlineRow(R, false);
  }
  SetExpandNode(OutlineRoot(ARow));
  SetRowState(ARow, false);
  SetHeaderPicture(ARow, false);
  OutlineChanged(ARow);
}

void TOutline::ClickGroupHeader() {
  if (FGrid.ErrorRowCol(FGrid.GetRow(), FGrid.GetCol()) || Axis().RowType(FGrid.GetRow()) != 1) return;
  const int Row = FGrid.GetRow();
  if (Expanded(Row))
    CloseNode(Row);
  else
    ExpandNode(Row);
}

int TOutline::FirstOutlineHeader(int& Last) const {
  Last = std::min(FGrid.RowOrder().GroupFooterRow(), FGrid.GetRows() - 1);
  int First = std::max(FGrid.RowOrder().GroupHeaderRow(), 0);
  while (First <= Last && Axis().RowType(First) != 1) ++First;
  return First <= Last ? First : -1;
}

void TOutline::ExpandAllNode() {
  if (!FGrid.GetGrouped()) return;
  int Last = 0;
  const int First = FirstOutlineHeader(Last);
  if (First < 0) return;
  TOutlineTotals Totals(FGrid, First);
  {
    TOutlineUpdate Update(FGrid);
    for (int R = First; R <= Last; ++R) {
      ShowOutlineRow(R, true);
      if (Axis().RowType(R) == 1) {
        SetRowState(R, true);
        SetHeaderPicture(R, true);
      }
    }
    for (int R = First; R <= Last; ++R)
      if (Axis().RowType(R) == 1 &&
          Axis().GroupedCol(R) == 1)
        R += SetExpandNode(R);
  }
  Totals.Finish(Last);
}

void TOutline::CloseAllNode() {
  if (!FGrid.GetGrouped()) return;
  int Last = 0;
  const int First = FirstOutlineHeader(Last);
  if (First < 0) return;
  TOutlineTotals Totals(FGrid, First);
  {
    TOutlineUpdate Update(FGrid);
    for (int R = First; R <= Last; ++R) {
      Axis().SetReserved(R, 0);
      const int Type = Axis().RowType(R);
      ShowOutlineRow(R, Type == 1 && Axis().GroupedCol(R) == 1);
      if (Type == 1) {
        SetRowState(R, false);
        SetHeaderPicture(R, false);
      }
    }
  }
  Totals.Finish(Last);
}

// ---- Removing the outline ----

void TOutline::CancelGroup() {
  if (!FGrid.GetGrouped() || FGrid.RowOrder().Sorting()) return;
  // As a sort does: an open editor is committed, and the current cell then
  // follows its row out of the groups, so that the keys typed next go on in
  // the record typed into (a handler of the typing may cancel the grouping).
  const TEventToken Token = FGrid.EventToken();
  const bool Editing = FGrid.EditSession().CurrentFollowsItsRow();
  FGrid.HideEditor();
  if (!Token.GridAlive() || !FGrid.GetGrouped() || FGrid.RowOrder().Sorting()) return;
  const int First = std::max(FGrid.RowOrder().GroupHeaderRow(), 0);
  int Last = std::min(FGrid.RowOrder().GroupFooterRow(), FGrid.GetRows() - 1);
  if (Last + 1 < FGrid.GetRows() && Axis().RowType(Last + 1) == 3) ++Last;
  {
    TOutlineUpdate Update(FGrid);
    // The grouping rows gather after the kept rows, which keep their order,
    // and go in one deletion.
    std::vector<int> Order, Grouping;
    Order.reserve(static_cast<std::size_t>(std::max(Last - First + 1, 0)));
    for (int R = First; R <= Last; ++R) {
      const int Type = Axis().RowType(R);
      if (Type >= 1 && Type <= 3) {
        Grouping.push_back(R);
        continue;
      }
      Axis().SetReserved(R, 0);
      ShowOutlineRow(R, true);
      Order.push_back(R);
    }
    const int Kept = static_cast<int>(Order.size());
    Order.insert(Order.end(), Grouping.begin(), Grouping.end());
    FGrid.RowOrder().ApplyRowOrder(First, Order);
    const TGridViewState& View = FGrid.ViewState();
    if (Editing && View.Row() >= First && View.Col() >= 0) {
      const auto At = std::find(Order.begin(), Order.begin() + Kept, View.Row());
      if (At != Order.begin() + Kept) {
        TGridInternals::View(FGrid).MoveToRow(First + static_cast<int>(At - Order.begin()));
        TGridInternals::View(FGrid).FocusCurrent(FGrid.GetCols());
      }
    }
    if (!Grouping.empty()) TGridInternals::DropRows(FGrid, First + Kept, static_cast<int>(Grouping.size()));
    FGrid.SetGroupedFalse();
    FGrid.RowOrder().SetGroupRows(0, -1);
  }
  // Merged areas are placed by the new totals; the height then follows.
  FGrid.CalTotalWH(1, First);
  FGrid.CalMergeCell();
  FGrid.CalHeight(First);
  if (TGridInternals::Updating(FGrid)) return;
  // Formulas left outside the outline (a foreign document's grouping rows)
  // now read other rows: their values follow, as a reload would give them.
  FGrid.UpdateFormula(false);
  if (Token.GridAlive()) FGrid.Invalidate();
}

// ---- Footer cells ----

void TOutline::SetFooterFormula(int ARow, int ACol, int FirstRow, int LastRow, const TFooterFormulaData& Data) {
  if (FGrid.ErrorRowCol(ARow, ACol)) return;
  const TRowInfo Info = Axis().Fields(ARow);
  if (Info.RowType == 2 && ACol <= Info.GroupedCol - 1) return;
  UnicodeString Text;
  auto Range = [&](const char16_t* Name) {
    return UnicodeString(u"=") + Name + u"(" + FGrid.GetCellLabel(FirstRow, ACol) + u":" + FGrid.GetCellLabel(LastRow, ACol) + u")";
  };
  switch (FGrid.Columns(ACol)->GetFormulaType()) {
    case ftNone:
      return;
    case ftSum:
      Text = Range(u"Sum");
      break;
    case ftMin:
      Text = Range(u"Min");
      break;
    case ftMax:
      Text = Range(u"Max");
      break;
    case ftCount:
      Text = plat::IntToStr(Data.Count);
      break;
    case ftAvg:
      Text = plat::FloatToStr(Data.Count > 0 ? Data.Sum / Data.Count : 0.0);
      break;
  }
  TCellInfo* Cell = FGrid.Cells(ARow, ACol);
  const bool WasFormula = IsFormulaText(TGridInternals::CellText(Cell));
  if (WasFormula) FGrid.GetFormulaLists().DeleteFormulaCellList(ARow, ACol);
  Cell->WriteText(Text, TCellInfo::twStore);
  if (IsFormulaText(Text)) {
    // Registered with the cells it reads, so that editing one of them
    // brings the footer up to date.
    FGrid.AddFormulaCell(Cell);
    FGrid.GetFormulaLists().AddFormulaCellList(ARow, ACol, Text);
  } else if (WasFormula) {
    FGrid.DeleteFormulaCell(Cell);
  }
  Cell->SetNumber(true);
}

}  // namespace velt
