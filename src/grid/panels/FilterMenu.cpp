// The automatic-filter menu of the column heading panel and the exchange
// with the two filter dialogs.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/Veltconsts.h"
#include "grid/InnerPanel.h"
#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"
#include "grid/GridEvents.h"
#include "grid/VeltColumn.h"
#include "grid/panels/CustomFilter.h"
#include "grid/panels/FilterTop10.h"
#include "platform/windows/Menus.h"

namespace velt {

void TInnerPanel::CreateMenus() {
  if (FPopupMenu) return;
  FPopupMenu = new plat::TPopupMenu(this);
  FPopupMenu->SetAutoHotkeys(plat::maManual);
  FPopupMenu->SetAutoLineReduction(plat::maManual);
  const plat::UnicodeString Captions[] = {SFilterAll(), SFilterTop10(), SFilterCustom(), SFilterEmpty(),
                                          SFilterNoEmpty()};
  for (int Kind = 0; Kind < 5; ++Kind) {
    auto* Item = new plat::TMenuItem(FPopupMenu);
    Item->SetCaption(Captions[Kind]);
    Item->SetRadioItem(true);
    Item->SetGroupIndex(1);
    Item->SetTag(Kind);
    Item->OnClick = [this](plat::TObject* Sender) { ClickMenu(Sender); };
    FPopupMenu->GetItems()->Add(Item);
  }
}

TInnerPanel::~TInnerPanel() {
  if (FFilterDialog) FFilterDialog->SetModalResult(plat::mrCancel);
}

void TInnerPanel::ClickMenu(plat::TObject* Sender) {
  auto* Item = dynamic_cast<plat::TMenuItem*>(Sender);
  if (!Item || !FPopupMenu) return;
  const int Index = static_cast<int>(FPopupMenu->GetTag());
  TVeltColumn* Column = FGrid->Columns(Index);
  if (!Column) return;
  int Kind = static_cast<int>(Item->GetTag());
  if (Kind < ftAll || Kind > ftNonBlanks) return;
  // The column's filter as it was, for a filter OnBeforeFilter refuses.
  const TFilterType Old = Column->FilterType;
  const TCustomFilter OldCustom = Column->CustomFilter;
  const TTop10Filter OldTop10 = Column->Top10Filter;
  const std::uint32_t Id = Column->Identity();
  // The dialog's loop and the filter's handlers may free the grid (and
  // this panel) or its columns.
  const TEventToken Token = FGrid->EventToken();
  if (Kind == ftTop10 || Kind == ftCustom) {
    if (!GetCustomFilter(Column, Kind) || !Token.GridAlive()) return;
    if (!(Column = FGrid->Columns(Index))) return;
  }
  // The button switches between its plain and filtered faces.
  auto Repaint = [this](TVeltColumn* C) {
    if (!HandleAllocated()) return;
    plat::TRect R = TopCellRect(C->GetIndex());
    R.Top = 0;
    R.Bottom = GetHeight();
    plat::InvalidateRect(GetHandle(), &R, plat::FALSE_);
  };
  Column->FilterType = static_cast<TFilterType>(Kind);
  if (Column->FilterType != Old) Repaint(Column);
  if (FGrid->DoFilter() || !Token.GridAlive()) return;
  // Refused (or a grouped grid): no row was filtered, and the column keeps
  // the filter it had.
  const int Now = FGrid->Queue().ColOfIdentity(Id);
  if (Now < 0 || !(Column = FGrid->Columns(Now))) return;
  const bool Changed = Column->FilterType != Old;
  Column->FilterType = Old;
  Column->CustomFilter = OldCustom;
  Column->Top10Filter = OldTop10;
  if (Changed) Repaint(Column);
}

namespace {
// Shows a filter dialog with one owner (the caller's pointer) and notes it
// in the panel while it shows; false when the grid went meanwhile.
bool ShowFilterDialog(TCustomVeltGrid& Grid, plat::TCustomForm*& Showing, plat::TCustomForm& Dialog) {
  const TEventToken Token = Grid.EventToken();
  Showing = &Dialog;
  const plat::TModalResult Result = Dialog.ShowModal();
  if (!Token.GridAlive()) return false;
  Showing = nullptr;
  return Result == plat::mrOk;
}
}  // namespace

bool TInnerPanel::GetCustomFilter(TVeltColumn* Column, int Kind) {
  if (!Column || (Kind != ftTop10 && Kind != ftCustom)) return false;
  TCustomVeltGrid& Grid = *FGrid;
  const int Index = Column->GetIndex();
  if (Kind == ftCustom) {
    auto Dialog = std::make_unique<TfrmCustomFilter>(nullptr);
    TCustomFilter& F = Column->CustomFilter;
    if (Column->FilterType == ftCustom) {
      Dialog->cbbOption1->SetItemIndex(F.Condition1);
      Dialog->edtValue1->SetText(F.Value1);
      Dialog->cbbOption2->SetItemIndex(F.Condition2);
      Dialog->edtValue2->SetText(F.Value2);
      Dialog->rdbAnd->SetChecked(F.And2);
      Dialog->rdbOR->SetChecked(!F.And2);
      Dialog->chbNumber->SetChecked(F.IsNumber);
    }
    if (!ShowFilterDialog(Grid, FFilterDialog, *Dialog)) return false;
    if (!(Column = Grid.Columns(Index))) return false;
    // An index the list does not have (none chosen) is no condition.
    auto Condition = [](plat::TComboBox* List) {
      int I = List->GetItemIndex();
      return static_cast<TFilterCondition>(I >= fcNone && I <= fcDoesNotContain ? I : fcNone);
    };
    TCustomFilter& G = Column->CustomFilter;
    G.Condition1 = Condition(Dialog->cbbOption1);
    G.Value1 = Dialog->edtValue1->GetText();
    G.Condition2 = Condition(Dialog->cbbOption2);
    G.Value2 = Dialog->edtValue2->GetText();
    G.And2 = Dialog->rdbAnd->GetChecked();
    G.IsNumber = Dialog->chbNumber->GetChecked();
    return true;
  }
  auto Dialog = std::make_unique<TfrmFilterTop10>(nullptr);
  // A count may name every row of the grid (a percentage at most 100).
  Dialog->udValue->SetMax(std::max(100, Grid.GetRows()));
  TTop10Filter& T = Column->Top10Filter;
  if (Column->FilterType == ftTop10) {
    Dialog->cbbOption->SetItemIndex(T.MaxTop ? 0 : 1);
    Dialog->udValue->SetPosition(T.Value);
    Dialog->cbbRange->SetItemIndex(T.Item ? 0 : 1);
  }
  if (!ShowFilterDialog(Grid, FFilterDialog, *Dialog)) return false;
  if (!(Column = Grid.Columns(Index))) return false;
  TTop10Filter& U = Column->Top10Filter;
  U.MaxTop = Dialog->cbbOption->GetItemIndex() == 0;
  U.Value = std::max(0, Dialog->udValue->GetPosition());
  U.Item = Dialog->cbbRange->GetItemIndex() == 0;
  return true;
}

}  // namespace velt
