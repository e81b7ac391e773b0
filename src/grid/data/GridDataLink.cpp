// The grid's data links: each passes its data source's notifications on to
// the grid's data binding, unless the grid is going.

#include "grid/data/GridDataLink.h"
#include "grid/GridAxis.h"

#include "foundation/Veltconsts.h"
#include "grid/GridInternals.h"
#include "grid/data/GridDataBinding.h"
#include "platform/db/Fields.h"
#include "platform/system/SysUtils.h"

namespace velt {

// Turns data source notifications into calls on the binding, which is fetched once, at
// construction, and must exist by then. Handlers ask GridGone first, so a link without a grid, or
// one whose grid is being destroyed, ignores them. The modified flag is kept by the binding, not
// here.
TVeltGridDataLink::TVeltGridDataLink(TCustomVeltGrid* Grid)
    : FGrid(Grid), FBinding(Grid ? &Grid->DataBinding() : nullptr) {
  SetVisualControl(true);
}

TVeltGridDataLink::~TVeltGridDataLink() = default;

bool TVeltGridDataLink::GridGone() const { return !FGrid || !FBinding || FGrid->GetDestroying(); }

// Returns a reference into the binding, chosen by whether this is the body link, so SetModified
// writes straight through it.
bool& TVeltGridDataLink::ModifiedFlag() const {
  return FBinding->LinkModified(FBinding->IsBodyLink(this));
}

bool TVeltGridDataLink::GetModified() const { return ModifiedFlag(); }
void TVeltGridDataLink::SetModified(bool Value) { ModifiedFlag() = Value; }

void TVeltGridDataLink::ActiveChanged() {
  if (GridGone()) return;
  // Raised before LinkActive, so the grid is not laid out over such a data set; closing one
  // passes.
  if (GetActive() && GetDataSet() && GetDataSet()->IsUnidirectional())
    throw plat::EDatabaseError(SDataSetUnidirectional());
  // Through the grid's virtual hook, which forwards to the binding.
  FGrid->LinkActive(this, GetActive());
}

void TVeltGridDataLink::DataSetChanged() {
  if (!GridGone()) FBinding->DataChanged(this);
}

void TVeltGridDataLink::DataSetScrolled(int) {
  if (!GridGone()) FBinding->DataScroll(this);
}

void TVeltGridDataLink::LayoutChanged() {
  if (!GridGone()) FBinding->LayoutChanged(this);
}

void TVeltGridDataLink::FocusControl(plat::TField** Field) {
  if (!GridGone()) FBinding->FocusField(this, Field);
}

void TVeltGridDataLink::EditingChanged() {
  if (!GridGone()) FBinding->EditingChanged(this);
}

void TVeltGridDataLink::UpdateData() {
  // GridGone comes first because GetModified dereferences FBinding. Without modified text nothing
  // is written.
  if (!GridGone() && GetModified()) FBinding->UpdateData(this);
}

}  // namespace velt
