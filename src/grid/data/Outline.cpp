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
  return !ErrorRow(ARow) && (FRowHeights[static_cast<std::size_t>(ARow)].State & 1) != 0;
}

void TCustomVeltGrid::SetRowState(int ARow, bool AExpanded) {
  if (ErrorRow(ARow)) return;
  std::int32_t& State = FRowHeights[static_cast<std::size_t>(ARow)].State;
  State = AExpanded ? (State | 1) : (State & ~1);
}

int TCustomVeltGrid::RowType(int ARow, int& State, int& GroupCol) const {
  State = 0;
  GroupCol = -1;
  if (ErrorRow(ARow)) return 0;
  const TRowInfo& Info = FRowHeights[static_cast<std::size_t>(ARow)];
  if (Info.RowType == 1) State = Info.State;
  if (FGrouped && Info.GroupedCol > 0) GroupCol = Info.GroupedCol - 1;
  return Info.RowType;
}

bool TCustomVeltGrid::CellIsReadOnly(int ARow, int ACol) const {
  if (ARow < 0 || ARow >= FRows) return false;
  const int Type = FRowHeights[static_cast<std::size_t>(ARow)].RowType;
  if (Type >= 1 && Type <= 3) return true;
  TVeltColumn* Column = Columns(ACol);
  return FGrouped && Column && Column->FColGrouped && ARow >= FGroupHeaderRow && ARow <= FGroupFooterRow;
}

// ---- Walking groups ----

int TCustomVeltGrid::GroupEnd(int ARow) const {
  const int Level = FRowHeights[static_cast<std::size_t>(ARow)].GroupedCol;
  const int Last = std::min(FGroupFooterRow, FRows - 1);
  for (int R = ARow + 1; R <= Last; ++R) {
    const TRowInfo& Info = FRowHeights[static_cast<std::size_t>(R)];
    if ((Info.RowType == 1 || Info.RowType == 2) && Info.GroupedCol <= Level)
      return Info.RowType == 2 && Info.GroupedCol == Level ? R + 1 : R;
  }
  return Last + 1;
}

int TCustomVeltGrid::OutlineRoot(int ARow) const {
  for (int R = std::min(ARow, FRows - 1); R >= 0 && R >= FGroupHeaderRow; --R) {
    const TRowInfo& Info = FRowHeights[static_cast<std::size_t>(R)];
    if (Info.RowType == 1 && Info.GroupedCol == 1) return R;
  }
  return -1;
}

void TCustomVeltGrid::ShowOutlineRow(int ARow, bool Show) {
  if (FRowHeights[static_cast<std::size_t>(ARow)].Visible == Show &&
      (FRowHeights[static_cast<std::size_t>(ARow)].Height == 0) != Show)
    return;
  TRowAxis(FRowHeights).SetVisible(ARow, Show, TUnitConverter{FUnitType});
}

void TCustomVeltGrid::SetHeaderPicture(int ARow, bool AExpanded) {
  const int Col = FRowHeights[static_cast<std::size_t>(ARow)].GroupedCol - 1;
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
  if (ErrorRow(ARow) || FRowHeights[static_cast<std::size_t>(ARow)].RowType != 1) return 0;
  const int End = GroupEnd(ARow);
  for (int R = ARow + 1; R < End;) {
    const TRowInfo& Info = FRowHeights[static_cast<std::size_t>(R)];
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
  if (ErrorRow(ARow) || FRowHeights[static_cast<std::size_t>(ARow)].RowType != 1) return 0;
  const int Level = FRowHeights[static_cast<std::size_t>(ARow)].GroupedCol;
  const int End = GroupEnd(ARow);
  FRowHeights[static_cast<std::size_t>(ARow)].Reserved = 0;
  for (int R = ARow + 1; R < End;) {
    FRowHeights[static_cast<std::size_t>(R)].Reserved = 0;
    if (FRowHeights[static_cast<std::size_t>(R)].RowType == 1)
      R += 1 + SetExpandNode(R);
    else
      ++R;
  }
  // The row that closes the group: its own footer, else its last row that
  // shows; a group running to the end of the area marks the area's last
  // row that shows with 1.
  const TRowInfo* Last = End - 1 > ARow ? &FRowHeights[static_cast<std::size_t>(End - 1)] : nullptr;
  if (Last && Last->RowType == 2 && Last->GroupedCol == Level) {
    FRowHeights[static_cast<std::size_t>(End - 1)].Reserved = Level;
  } else {
    const bool ToAreaEnd = End > FGroupFooterRow;
    for (int R = End - 1; R > ARow; --R)
      if (FRowHeights[static_cast<std::size_t>(R)].Height > 0) {
        FRowHeights[static_cast<std::size_t>(R)].Reserved = ToAreaEnd ? 1 : Level;
        break;
      }
  }
  return End - ARow - 1;
}

// ---- Expanding and collapsing ----

void TCustomVeltGrid::ExpandNode(int ARow) {
  if (ErrorRow(ARow) || !FGrouped || FRowHeights[static_cast<std::size_t>(ARow)].RowType != 1 || Expanded(ARow)) return;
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
  if (ErrorRow(ARow) || !FGrouped || FRowHeights[static_cast<std::size_t>(ARow)].RowType != 1 || !Expanded(ARow))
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
  if (ErrorRowCol(FRow, FCol) || FRowHeights[static_cast<std::size_t>(FRow)].RowType != 1) return;
  if (Expanded(FRow))
    CloseNode(FRow);
  else
    ExpandNode(FRow);
}

int TCustomVeltGrid::FirstOutlineHeader(int& Last) const {
  Last = std::min(FGroupFooterRow, FRows - 1);
  int First = std::max(FGroupHeaderRow, 0);
  while (First <= Last && FRowHeights[static_cast<std::size_t>(First)].RowType != 1) ++First;
  return First <= Last ? First : -1;
}

// The running sum of row heights from First on, kept while the outline's
// rows are walked once: the rows are records of 56 bytes, and a sheet of a
// million of them is walked as few times as can be. When totals before
// First are themselves out of date, the sum is left to OutlineChanged.
class TCustomVeltGrid::TOutlineTotals {
 public:
  TOutlineTotals(TCustomVeltGrid& G, int First)
      : FGrid(G), FFirst(First), FOn(G.FRowTotalsFrom < 0 || G.FRowTotalsFrom >= First),
        FSum(First > 0 ? G.FRowHeights[static_cast<std::size_t>(First - 1)].TotalHeight : 0) {}
  // Row R's height is final: its total follows.
  void Add(TRowInfo& Info) {
    FSum += Info.Height;
    Info.TotalHeight = FSum;
  }
  // Totals after Last, then the grid's height and view.
  void Finish(int Last) {
    if (!FOn) {
      FGrid.OutlineChanged(FFirst);
      return;
    }
    FGrid.CalTotalWH(1, Last + 1);
    FGrid.CalHeight(FFirst);
  }

 private:
  TCustomVeltGrid& FGrid;
  int FFirst;
  bool FOn;
  int FSum;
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
      if (FRowHeights[static_cast<std::size_t>(R)].RowType == 1) {
        SetRowState(R, true);
        SetHeaderPicture(R, true);
      }
      Totals.Add(FRowHeights[static_cast<std::size_t>(R)]);
    }
    for (int R = First; R <= Last; ++R)
      if (FRowHeights[static_cast<std::size_t>(R)].RowType == 1 &&
          FRowHeights[static_cast<std::size_t>(R)].GroupedCol == 1)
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
      TRowInfo& Info = FRowHeights[static_cast<std::size_t>(R)];
      Info.Reserved = 0;
      ShowOutlineRow(R, Info.RowType == 1 && Info.GroupedCol == 1);
      if (Info.RowType == 1) {
        SetRowState(R, false);
        SetHeaderPicture(R, false);
      }
      Totals.Add(FRowHeights[static_cast<std::size_t>(R)]);
    }
  }
  Totals.Finish(Last);
}

// ---- Removing the outline ----

void TCustomVeltGrid::CancelGroup() {
  if (!FGrouped || FSortting) return;
  const int First = std::max(FGroupHeaderRow, 0);
  int Last = std::min(FGroupFooterRow, FRows - 1);
  if (Last + 1 < FRows && FRowHeights[static_cast<std::size_t>(Last + 1)].RowType == 3) ++Last;
  {
    TOutlineUpdate Update(FUpdateCount);
    // The grouping rows gather after the kept rows, which keep their order,
    // and go in one deletion.
    std::vector<int> Order, Grouping;
    Order.reserve(static_cast<std::size_t>(std::max(Last - First + 1, 0)));
    for (int R = First; R <= Last; ++R) {
      TRowInfo& Info = FRowHeights[static_cast<std::size_t>(R)];
      if (Info.RowType >= 1 && Info.RowType <= 3) {
        Grouping.push_back(R);
        continue;
      }
      Info.Reserved = 0;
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
  const TRowInfo& Info = FRowHeights[static_cast<std::size_t>(ARow)];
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
