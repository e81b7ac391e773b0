// The grid's members for controls, OLE objects and charts anchored to its
// cells, handed to its TAnchoredObjects. Lookups answer "none" once the grid
// has freed its objects on the way out.

#include "grid/InnerPanel.h"
#include "grid/VeltGrid.h"
#include "grid/objects/AnchoredObjects.h"
#include "grid/objects/InnerControl.h"
#include "grid/objects/VeltOleContainer.h"

namespace velt {

using plat::UnicodeString;

// Inserting, moving, fixing, removing and the update calls go straight through FObjects, so they
// may run only while the grid still has its anchored objects. The queries, the Clear calls and
// UpdateControlPos test the pointer first and can also be called later.
void TCustomVeltGrid::InsertUserControl(plat::TWinControl* Control, int ARow, int ACol, bool FixPosSize) {
  FObjects->InsertUserControl(Control, ARow, ACol, FixPosSize);
}

void TCustomVeltGrid::InsertUserControlByPos(plat::TWinControl* Control, int X, int Y, bool FixPosSize) {
  FObjects->InsertUserControlByPos(Control, X, Y, FixPosSize);
}

void TCustomVeltGrid::SetUserControlPos(plat::TWinControl* Control, int X, int Y) {
  FObjects->SetUserControlPos(Control, X, Y);
}

void TCustomVeltGrid::RemoveUserControl(plat::TWinControl* Control) { FObjects->RemoveUserControl(Control); }

int TCustomVeltGrid::FindUserControl(plat::TWinControl* Control) const {
  return FObjects ? FObjects->FindUserControl(Control) : -1;
}

plat::TWinControl* TCustomVeltGrid::GetUserControl(int Index) const {
  return FObjects ? FObjects->GetUserControl(Index) : nullptr;
}

// A count of 0 without FObjects means a loop over 0 .. count - 1 does not run at all, in agreement
// with GetUserControl, which then answers nil for every index.
int TCustomVeltGrid::GetUserControlCount() const { return FObjects ? FObjects->GetUserControlCount() : 0; }

TInnerControl* TCustomVeltGrid::GetUserControlAnchor(int Index) const {
  return FObjects ? FObjects->GetUserControlAnchor(Index) : nullptr;
}

// The control is turned into its index first. One without an anchor gives -1, which lies outside
// the list and so changes nothing.
void TCustomVeltGrid::FixUserControl(plat::TWinControl* Control, bool Fix) {
  FObjects->FixUserControl(FObjects->FindUserControl(Control), Fix);
}

void TCustomVeltGrid::FixUserControl(int Index, bool Fix) { FObjects->FixUserControl(Index, Fix); }

void TCustomVeltGrid::ClearUserControl() {
  if (FObjects) FObjects->ClearUserControl();
}

// Works in two steps: the index of the focused control, then the control at that index. With no
// focused control, or without FObjects, the first step gives -1 and GetUserControl turns that into
// nil, so no test is needed here.
plat::TWinControl* TCustomVeltGrid::ActivedUserControl() const { return GetUserControl(ActivedUserControl2()); }

int TCustomVeltGrid::ActivedUserControl2() const { return FObjects ? FObjects->ActivedUserControl() : -1; }

void TCustomVeltGrid::UpdateUserControl() { FObjects->UpdateUserControl(); }

void TCustomVeltGrid::EndUpdateUserControl() { FObjects->EndUpdateUserControl(); }

void TCustomVeltGrid::UpdateControlPos() {
  if (FObjects) FObjects->UpdateControlPos();
}

// The order matters: the panel raised last ends in front, so the top panel covers the left one
// where they overlap. Either panel may be absent.
void TCustomVeltGrid::ControlChange() {
  if (FLeftPanel) FLeftPanel->BringToFront();
  if (FTopPanel) FTopPanel->BringToFront();
}

void TCustomVeltGrid::AddControl(plat::TWinControl* Control) { FObjects->AddControl(Control); }

// Static and independent of FObjects, so names can be checked without a grid and after its objects
// are freed.
bool TCustomVeltGrid::ValidateName(plat::TComponent* Component, const UnicodeString& Name) {
  return TAnchoredObjects::ValidateName(Component, Name);
}

void TCustomVeltGrid::CMControlChange(plat::TMessage& Message) {
  // The inherited handling runs first and in every case, even when the test below then skips the
  // anchoring.
  plat::TCustomControl::Dispatch(Message);
  // Controls placed in the form designer stay unanchored, and a grid being destroyed no longer
  // reacts to its children leaving.
  if (FDestroying || GetComponentState().Contains(plat::csDesigning) || !FObjects) return;
  // WParam carries the control itself; a nonzero LParam means it was inserted, zero that it was
  // removed.
  FObjects->ControlChanged(reinterpret_cast<plat::TControl*>(Message.WParam), Message.LParam != 0);
}

// ---- OLE objects ----

TVeltOleContainer* TCustomVeltGrid::InsertOleObject(int ARow, int ACol, const UnicodeString& Name, bool ShowDialog) {
  return FObjects->InsertOleObject(ARow, ACol, 0, 0, Name, ShowDialog);
}

TVeltOleContainer* TCustomVeltGrid::InsertOleObjectByPos(int X, int Y, const UnicodeString& Name, bool ShowDialog) {
  return FObjects->InsertOleObjectByPos(X, Y, Name, ShowDialog);
}

TVeltOleContainer* TCustomVeltGrid::GetOleObject(int Index) const {
  return FObjects ? FObjects->GetOleObject(Index) : nullptr;
}

TVeltOleContainer* TCustomVeltGrid::GetOleObject(const UnicodeString& Name) const {
  return FObjects ? FObjects->GetOleObject(Name) : nullptr;
}

int TCustomVeltGrid::GetOleObjectCount() const { return FObjects ? FObjects->GetOleObjectCount() : 0; }

void TCustomVeltGrid::DeleteOleObject(int Index) { FObjects->DeleteOleObject(Index); }

// The name leads to the container and the container to its index. Where names repeat, one call
// removes just the container the name lookup finds.
void TCustomVeltGrid::DeleteOleObject(const UnicodeString& Name) {
  FObjects->DeleteOleObject(FObjects->FindOleObject(FObjects->GetOleObject(Name)));
}

int TCustomVeltGrid::FindOleObject(plat::TWinControl* Control) const {
  return FObjects ? FObjects->FindOleObject(Control) : -1;
}

void TCustomVeltGrid::ClearOleObject() {
  if (FObjects) FObjects->ClearOleObject();
}

TVeltOleContainer* TCustomVeltGrid::ActivedOleObject() const { return GetOleObject(ActivedOleObject2()); }

int TCustomVeltGrid::ActivedOleObject2() const { return FObjects ? FObjects->ActivedOleObject() : -1; }

void TCustomVeltGrid::UpdateOle() { FObjects->UpdateOle(); }

void TCustomVeltGrid::EndUpdateOle() { FObjects->EndUpdateOle(); }

// ---- Charts ----

TVeltChart* TCustomVeltGrid::InsertChart(const UnicodeString& Name, int ARow, int ACol, bool FixPosSize) {
  return FObjects->InsertChart(Name, nullptr, ARow, ACol, FixPosSize);
}

// The reverse case: for X = 120, Y = 40 the point (120, 40) is passed with cell -1, -1, and the
// cell is found from the point. P lives only until this call returns, so its address must not be
// kept.
TVeltChart* TCustomVeltGrid::InsertChartByPos(const UnicodeString& Name, int X, int Y, bool FixPosSize) {
  const plat::TPoint P(X, Y);
  return FObjects->InsertChart(Name, &P, -1, -1, FixPosSize);
}

TVeltChart* TCustomVeltGrid::GetChart(int Index) const { return FObjects ? FObjects->GetChart(Index) : nullptr; }

// Goes through the index, so a name lookup and FindChart cannot disagree on which chart bears the
// name; -1 comes back as nil.
TVeltChart* TCustomVeltGrid::GetChart(const UnicodeString& Name) const { return GetChart(FindChart(Name)); }

int TCustomVeltGrid::GetVeltChartCount() const { return FObjects ? FObjects->GetVeltChartCount() : 0; }

TInnerControl* TCustomVeltGrid::GetChartAnchor(int Index) const {
  return FObjects ? FObjects->GetChartAnchor(Index) : nullptr;
}

int TCustomVeltGrid::FindChart(TVeltChart* Chart) const { return FObjects ? FObjects->FindChart(Chart) : -1; }

int TCustomVeltGrid::FindChart(const UnicodeString& Name) const { return FObjects ? FObjects->FindChart(Name) : -1; }

// Takes the chart's control, as found among the grid's child controls, whereas FindChart takes the
// chart object.
int TCustomVeltGrid::FindVeltChart(plat::TControl* Control) const {
  return FObjects ? FObjects->FindVeltChart(Control) : -1;
}

// The overloads by chart and by name reduce to an index, and an unknown chart becomes -1, which
// moves nothing. The test inside FindChart covers the lookup only; the move itself still needs
// FObjects.
void TCustomVeltGrid::SetChartPos(TVeltChart* Chart, int X, int Y) { FObjects->SetChartPos(FindChart(Chart), X, Y); }

void TCustomVeltGrid::SetChartPos(const UnicodeString& Name, int X, int Y) {
  FObjects->SetChartPos(FindChart(Name), X, Y);
}

void TCustomVeltGrid::SetChartPos(int Index, int X, int Y) { FObjects->SetChartPos(Index, X, Y); }

void TCustomVeltGrid::FixChart(TVeltChart* Chart, bool Fix) { FObjects->FixChart(FindChart(Chart), Fix); }

void TCustomVeltGrid::FixChart(const UnicodeString& Name, bool Fix) { FObjects->FixChart(FindChart(Name), Fix); }

void TCustomVeltGrid::FixChart(int Index, bool Fix) { FObjects->FixChart(Index, Fix); }

void TCustomVeltGrid::DeleteChart(TVeltChart* Chart) { FObjects->DeleteChart(FindChart(Chart)); }

void TCustomVeltGrid::DeleteChart(const UnicodeString& Name) { FObjects->DeleteChart(FindChart(Name)); }

// Removing an entry changes the list, so an index obtained earlier from FindChart must be looked
// up again afterwards.
void TCustomVeltGrid::DeleteChart(int Index) { FObjects->DeleteChart(Index); }

void TCustomVeltGrid::ClearChart() {
  if (FObjects) FObjects->ClearChart();
}

// Same two steps as ActivedUserControl: -1 for no focused chart becomes nil in GetChart.
TVeltChart* TCustomVeltGrid::ActivedChart() const { return GetChart(ActivedChart2()); }

int TCustomVeltGrid::ActivedChart2() const { return FObjects ? FObjects->ActivedChart() : -1; }

void TCustomVeltGrid::UpdateChart() { FObjects->UpdateChart(); }

void TCustomVeltGrid::EndUpdateChart() { FObjects->EndUpdateChart(); }

}  // namespace velt
