// The automatic-filter menu of the column heading panel and the exchange
// with the two filter dialogs.

#include <memory>

#include "foundation/Veltconsts.h"
#include "grid/InnerPanel.h"
#include "grid/VeltGrid.h"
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

void TInnerPanel::ClickMenu(plat::TObject* Sender) {
  auto* Item = dynamic_cast<plat::TMenuItem*>(Sender);
  if (!Item || !FPopupMenu) return;
  TVeltColumn* Column = FGrid->Columns(static_cast<int>(FPopupMenu->GetTag()));
  if (!Column) return;
  int Kind = static_cast<int>(Item->GetTag());
  if (Kind < ftAll || Kind > ftNonBlanks) return;
  TFilterType Old = Column->FilterType;
  if ((Kind == ftTop10 || Kind == ftCustom) && !GetCustomFilter(Column, Kind)) return;
  Column->FilterType = static_cast<TFilterType>(Kind);
  if (Column->FilterType != Old && HandleAllocated()) {
    // The button switches between its plain and filtered faces.
    plat::TRect R = TopCellRect(Column->GetIndex());
    R.Top = 0;
    R.Bottom = GetHeight();
    plat::InvalidateRect(GetHandle(), &R, plat::FALSE_);
  }
  FGrid->DoFilter();
}

bool TInnerPanel::GetCustomFilter(TVeltColumn* Column, int Kind) {
  if (!Column || (Kind != ftTop10 && Kind != ftCustom)) return false;
  if (Kind == ftCustom) {
    auto Dialog = std::make_unique<TfrmCustomFilter>(this);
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
    if (Dialog->ShowModal() != plat::mrOk) return false;
    // An index the list does not have (none chosen) is no condition.
    auto Condition = [](plat::TComboBox* List) {
      int I = List->GetItemIndex();
      return static_cast<TFilterCondition>(I >= fcNone && I <= fcDoesNotContain ? I : fcNone);
    };
    F.Condition1 = Condition(Dialog->cbbOption1);
    F.Value1 = Dialog->edtValue1->GetText();
    F.Condition2 = Condition(Dialog->cbbOption2);
    F.Value2 = Dialog->edtValue2->GetText();
    F.And2 = Dialog->rdbAnd->GetChecked();
    F.IsNumber = Dialog->chbNumber->GetChecked();
    return true;
  }
  auto Dialog = std::make_unique<TfrmFilterTop10>(this);
  TTop10Filter& T = Column->Top10Filter;
  if (Column->FilterType == ftTop10) {
    Dialog->cbbOption->SetItemIndex(T.MaxTop ? 0 : 1);
    Dialog->udValue->SetPosition(T.Value);
    Dialog->cbbRange->SetItemIndex(T.Item ? 0 : 1);
  }
  if (Dialog->ShowModal() != plat::mrOk) return false;
  T.MaxTop = Dialog->cbbOption->GetItemIndex() == 0;
  T.Value = std::max(0, Dialog->udValue->GetPosition());
  T.Item = Dialog->cbbRange->GetItemIndex() == 0;
  return true;
}

}  // namespace velt
