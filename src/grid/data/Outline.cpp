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
#include "grid/data/FormulaLists.h"
#include "grid/data/RowWork.h"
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
  explicit TOutlineUpdate(int& Count) : FCount(Count) { ++FCount; }
  ~TOutlineUpdate() { --FCount; }
  TOutlineUpdate(const TOutlineUpdate&) = delete;
  TOutlineUpdate& operator=(const TOutlineUpdate&) = delete;

 private:
  int& FCount;
};

}  // namespace

// ---- Questions about rows ----

bool TCustomVeltGrid::Expanded(int ARow) const {
  return !ErrorRow(ARow) && (FRowAxis->State(ARow) & 1) != 0;
}

void TCustomVeltGrid::SetRowState(int ARow, bool AExpanded) {
  if (ErrorRow(ARow)) return;
  const int State = FRowAxis->State(ARow);
  FRowAxis->SetState(ARow, AExpanded ? (State | 1) : (State & ~1));
}

int TCustomVeltGrid::RowType(int ARow, int& State, int& GroupCol) const {
  State = 0;
  GroupCol = -1;
  if (ErrorRow(ARow)) return 0;
  const TRowInfo Info = FRowAxis->Fields(ARow);
  if (Info.RowType == 1) State = Info.State;
  if (FGrouped && Info.GroupedCol > 0) GroupCol = Info.GroupedCol - 1;
  return Info.RowType;
}

bool TCustomVeltGrid::CellIsReadOnly(int ARow, int ACol) const {
  if (ARow < 0 || ARow >= FRows) return false;
  const int Type = FRowAxis->RowType(ARow);
  if (Type >= 1 && Type <= 3) return true;
  TVeltColumn* Column = Columns(ACol);
  return FGrouped && Column && Column->FColGrouped && ARow >= FGroupHeaderRow && ARow <= FGroupFooterRow;
}

// ---- Walking groups ----

int TCustomVeltGrid::GroupEnd(int ARow) const {
  const int Level = FRowAxis->GroupedCol(ARow);
  const int Last = std::min(FGroupFooterRow, FRows - 1);
  for (int R = ARow + 1; R <= Last; ++R) {
    const TRowInfo Info = FRowAxis->Fields(R);
    if ((Info.RowType == 1 || Info.RowType == 2) && Info.GroupedCol <= Level)
      return Info.RowType == 2 && Info.GroupedCol == Level ? R + 1 : R;
  }
  return Last + 1;
}

int TCustomVeltGrid::OutlineRoot(int ARow) const {
  for (int R = std::min(ARow, FRows - 1); R >= 0 && R >= FGroupHeaderRow; --R) {
    const TRowInfo Info = FRowAxis->Fields(R);
    if (Info.RowType == 1 && Info.GroupedCol == 1) return R;
  }
  return -1;
}

void TCustomVeltGrid::ShowOutlineRow(int ARow, bool Show) {
  if (FRowAxis->Visible(ARow) == Show &&
      (FRowAxis->Height(ARow) == 0) != Show)
    return;
  FRowAxis->SetVisible(ARow, Show, TUnitConverter{FUnitType});
}

void TCustomVeltGrid::SetHeaderPicture(int ARow, bool AExpanded) {
  const int Col = FRowAxis->GroupedCol(ARow) - 1;
  if (ErrorRowCol(ARow, Col)) return;
  RegisterGroupPictures();
  plat::TBitmap Picture;
  Picture.LoadFromResourceName(plat::HInstance, AExpanded ? u"GroupExpand" : u"GroupClose");
  Cells(ARow, Col)->GetGraphic()->SetBitmap(&Picture);
}

void TCustomVeltGrid::OutlineChanged(int ARow) {
  CalTotalWH(1, ARow);
  CalHeight(ARow);
}

int TCustomVeltGrid::InternalExpandNode(int ARow, bool Show) {
  if (ErrorRow(ARow) || FRowAxis->RowType(ARow) != 1) return 0;
  const int End = GroupEnd(ARow);
  for (int R = ARow + 1; R < End;) {
    const TRowInfo Info = FRowAxis->Fields(R);
    if (Show) ShowOutlineRow(R, true);
    if (Info.RowType == 1) {
      R += 1 + InternalExpandNode(R, Show && (Info.State & 1) != 0);
    } else {
      ++R;
    }
  }
  return End - ARow - 1;
}

int TCustomVeltGrid::SetExpandNode(int ARow) {
  if (ErrorRow(ARow) || FRowAxis->RowType(ARow) != 1) return 0;
  const int Level = FRowAxis->GroupedCol(ARow);
  const int End = GroupEnd(ARow);
  FRowAxis->SetReserved(ARow, 0);
  for (int R = ARow + 1; R < End;) {
    FRowAxis->SetReserved(R, 0);
    if (FRowAxis->RowType(R) == 1)
      R += 1 + SetExpandNode(R);
    else
      ++R;
  }
  // The row that closes the group: its own footer, else its last row that
  // shows; a group running to the end of the area marks the area's last
  // row that shows with 1.
  if (End - 1 > ARow && FRowAxis->RowType(End - 1) == 2 && FRowAxis->GroupedCol(End - 1) == Level) {
    FRowAxis->SetReserved(End - 1, Level);
  } else {
    const bool ToAreaEnd = End > FGroupFooterRow;
    for (int R = End - 1; R > ARow; --R)
      if (FRowAxis->Height(R) > 0) {
        FRowAxis->SetReserved(R, ToAreaEnd ? 1 : Level);
        break;
      }
  }
  return End - ARow - 1;
}

// ---- Expanding and collapsing ----

void TCustomVeltGrid::ExpandNode(int ARow) {
  if (ErrorRow(ARow) || !FGrouped || FRowAxis->RowType(ARow) != 1 || Expanded(ARow)) return;
  {
    TOutlineUpdate Update(FUpdateCount);
    SetRowState(ARow, true);
    ShowOutlineRow(ARow, true);
    InternalExpandNode(ARow, true);
  }
  SetExpandNode(OutlineRoot(ARow));
  SetHeaderPicture(ARow, true);
  OutlineChanged(ARow);
}

void TCustomVeltGrid::CloseNode(int ARow) {
  if (ErrorRow(ARow) || !FGrouped || FRowAxis->RowType(ARow) != 1 || !Expanded(ARow))
    return;
  {
    TOutlineUpdate Update(FUpdateCount);
    for (int R = ARow + 1, End = GroupEnd(ARow); R < End; ++R) ShowOutlineRow(R, false);
  }
  SetExpandNode(OutlineRoot(ARow));
  SetRowState(ARow, false);
  SetHeaderPicture(ARow, false);
  OutlineChanged(ARow);
}

void TCustomVeltGrid::ClickGroupHeader() {
  if (ErrorRowCol(FRow, FCol) || FRowAxis->RowType(FRow) != 1) return;
  if (Expanded(FRow))
    CloseNode(FRow);
  else
    ExpandNode(FRow);
}

int TCustomVeltGrid::FirstOutlineHeader(int& Last) const {
  Last = std::min(FGroupFooterRow, FRows - 1);
  int First = std::max(FGroupHeaderRow, 0);
  while (First <= Last && FRowAxis->RowType(First) != 1) ++First;
  return First <= Last ? First : -1;
}

// The end of a walk over the outline's rows from First on: the row axis
// keeps its totals itself, and the grid's height and view follow.
class TCustomVeltGrid::TOutlineTotals {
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

void TCustomVeltGrid::ExpandAllNode() {
  if (!FGrouped) return;
  int Last = 0;
  const int First = FirstOutlineHeader(Last);
  if (First < 0) return;
  TOutlineTotals Totals(*this, First);
  {
    TOutlineUpdate Update(FUpdateCount);
    for (int R = First; R <= Last; ++R) {
      ShowOutlineRow(R, true);
      if (FRowAxis->RowType(R) == 1) {
        SetRowState(R, true);
        SetHeaderPicture(R, true);
      }
    }
    for (int R = First; R <= Last; ++R)
      if (FRowAxis->RowType(R) == 1 &&
          FRowAxis->GroupedCol(R) == 1)
        R += SetExpandNode(R);
  }
  Totals.Finish(Last);
}

void TCustomVeltGrid::CloseAllNode() {
  if (!FGrouped) return;
  int Last = 0;
  const int First = FirstOutlineHeader(Last);
  if (First < 0) return;
  TOutlineTotals Totals(*this, First);
  {
    TOutlineUpdate Update(FUpdateCount);
    for (int R = First; R <= Last; ++R) {
      FRowAxis->SetReserved(R, 0);
      const int Type = FRowAxis->RowType(R);
      ShowOutlineRow(R, Type == 1 && FRowAxis->GroupedCol(R) == 1);
      if (Type == 1) {
        SetRowState(R, false);
        SetHeaderPicture(R, false);
      }
    }
  }
  Totals.Finish(Last);
}

// ---- Removing the outline ----

void TCustomVeltGrid::CancelGroup() {
  if (!FGrouped || FSortting) return;
  const int First = std::max(FGroupHeaderRow, 0);
  int Last = std::min(FGroupFooterRow, FRows - 1);
  if (Last + 1 < FRows && FRowAxis->RowType(Last + 1) == 3) ++Last;
  {
    TOutlineUpdate Update(FUpdateCount);
    // The grouping rows gather after the kept rows, which keep their order,
    // and go in one deletion.
    std::vector<int> Order, Grouping;
    Order.reserve(static_cast<std::size_t>(std::max(Last - First + 1, 0)));
    for (int R = First; R <= Last; ++R) {
      const int Type = FRowAxis->RowType(R);
      if (Type >= 1 && Type <= 3) {
        Grouping.push_back(R);
        continue;
      }
      FRowAxis->SetReserved(R, 0);
      ShowOutlineRow(R, true);
      Order.push_back(R);
    }
    const int Kept = static_cast<int>(Order.size());
    Order.insert(Order.end(), Grouping.begin(), Grouping.end());
    ApplyRowOrder(First, Order);
    if (!Grouping.empty()) DropRows(First + Kept, static_cast<int>(Grouping.size()));
    SetGroupedFalse();
    FGroupHeaderRow = 0;
    FGroupFooterRow = -1;
  }
  // Merged areas are placed by the new totals; the height then follows.
  CalTotalWH(1, First);
  CalMergeCell();
  CalHeight(First);
  if (FUpdateCount == 0) Invalidate();
}

// ---- Footer cells ----

void TCustomVeltGrid::SetFooterFormula(int ARow, int ACol, int FirstRow, int LastRow, const TFooterFormulaData& Data) {
  if (ErrorRowCol(ARow, ACol)) return;
  const TRowInfo Info = FRowAxis->Fields(ARow);
  if (Info.RowType == 2 && ACol <= Info.GroupedCol - 1) return;
  UnicodeString Text;
  auto Range = [&](const char16_t* Name) {
    return UnicodeString(u"=") + Name + u"(" + GetCellLabel(FirstRow, ACol) + u":" + GetCellLabel(LastRow, ACol) + u")";
  };
  switch (Columns(ACol)->FFormulaType) {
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
  TCellInfo* Cell = Cells(ARow, ACol);
  const bool WasFormula = IsFormulaText(Cell->FText);
  if (WasFormula) GetFormulaLists().DeleteFormulaCellList(ARow, ACol);
  Cell->FText = Text;
  if (IsFormulaText(Text)) {
    // Registered with the cells it reads, so that editing one of them
    // brings the footer up to date.
    AddFormulaCell(Cell);
    GetFormulaLists().AddFormulaCellList(ARow, ACol, Text);
  } else if (WasFormula) {
    DeleteFormulaCell(Cell);
  }
  Cell->SetNumber(true);
}

}  // namespace velt
