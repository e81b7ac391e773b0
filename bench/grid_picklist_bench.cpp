// The grid's pick list with 10,000 items: filling it for a cell, dropping
// it (which measures every item's width) and closing it, and the type-ahead
// search that selects the first item beginning with the typed letters.

#include <benchmark/benchmark.h>

#include "GridBenchForm.h"

#include "grid/RivaZarov.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/PopupListbox.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace grid_picklist_bench {

using namespace velt;

namespace {

constexpr int kItems = 10000;

// The stage with a combo cell of kItems items at (2, 1).
struct TBenchForm : bench::TBenchForm {
  TBenchForm() : bench::TBenchForm(20, 5) {
    TCellInfo* Cell = Grid->Cells(2, 1);
    Cell->SetCellType(ctCombo);
    Cell->SetDirectInput(false);
    TVeltStrings* Items = Cell->GetItems();
    Items->BeginUpdate();
    for (int I = 0; I < kItems; ++I) Items->Add(u"Item " + plat::IntToStr(I));
    Items->EndUpdate();
  }
};

}  // namespace

// Copying the cell's 10,000 items into the grid's pick list.
static void BM_PickListFill(benchmark::State& State) {
  TBenchForm F;
  for (auto _ : State) F.Grid->InitPopupList(2, 1);
  State.SetItemsProcessed(State.iterations() * kItems);
}
BENCHMARK(BM_PickListFill)->Name("grid_picklist/BM_PickListFill")->Unit(benchmark::kMillisecond);

// Dropping the filled list under its cell and closing it again.
static void BM_PickListDropDown(benchmark::State& State) {
  TBenchForm F;
  F.Grid->InitPopupList(2, 1);
  for (auto _ : State) {
    F.Grid->DropDownPopupList();
    F.Grid->CloseUp(false);
  }
  State.SetItemsProcessed(State.iterations() * kItems);
}
BENCHMARK(BM_PickListDropDown)->Name("grid_picklist/BM_PickListDropDown")->Unit(benchmark::kMillisecond);

// Typing "Item 9999" into the dropped list: each character searches from
// the top, the last one finds the final item.
static void BM_PickListTypeAhead(benchmark::State& State) {
  TBenchForm F;
  F.Grid->InitPopupList(2, 1);
  F.Grid->DropDownPopupList();
  const plat::UnicodeString Typed = u"Item 9999";
  for (auto _ : State) {
    plat::HeadlessHost::AdvanceTime(2001);  // a new search each time
    for (char16_t Ch : Typed) plat::SendMessage(F.Grid->GetHandle(), plat::WM_CHAR, Ch, 0);
  }
  if (F.Grid->Popups().PickList()->GetItemIndex() != kItems - 1) State.SkipWithError("the search missed the item");
  State.SetItemsProcessed(State.iterations() * static_cast<long long>(Typed.size()));
}
BENCHMARK(BM_PickListTypeAhead)->Name("grid_picklist/BM_PickListTypeAhead")->Unit(benchmark::kMicrosecond);

}  // namespace grid_picklist_bench
