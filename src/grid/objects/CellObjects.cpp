// OLE objects and charts in cells: the grid's OLE container and the grid's
// operations that create, find, place, fix, activate and delete OLE objects
// and charts.

#include <memory>
#include <vector>

#include "controls/VeltChart.h"
#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "grid/objects/InnerControl.h"
#include "grid/objects/VeltOleContainer.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;

// ---- TVeltOleContainer ----

TVeltOleContainer::TVeltOleContainer(plat::TComponent* AOwner) : TCustomOleContainer(AOwner) {
  FFixPosSize = false;
  FAllowInPlace = false;
  FAllowActiveDoc = false;
}

TVeltOleContainer::~TVeltOleContainer() {
  FUpdating = true;
  SetOleAdapter(IOleAdapterRef());
}

void TVeltOleContainer::SetPosition() {
  if (FGrid) anchor::Place(FGrid, this, FRow, FCol, X, Y, FUpdating);
}

void TVeltOleContainer::SetOleAdapter(IOleAdapterRef Adapter) {
  if (FOleAdaper) FOleAdaper->Detach();
  FOleAdaper = std::move(Adapter);
  if (FOleAdaper) FOleAdaper->Attach(this);
}

void TVeltOleContainer::DblClick() {
  if (GetState() != osEmpty)
    TCustomOleContainer::DblClick();
  else
    InsertObjectDialog();
}

void TVeltOleContainer::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int AX, int AY) {
  // OnMouseDown may free the object, or the grid with it.
  const std::shared_ptr<const bool> Alive = AliveToken();
  TCustomOleContainer::MouseDown(Button, Shift, AX, AY);
  if (!*Alive) return;
  TObjectState State = GetState();
  if (FGrid && State != osInPlaceActive && State != osUIActive) FGrid->ObjectPressed();
}

void TVeltOleContainer::Dispatch(plat::TMessage& Message) {
  switch (Message.Msg) {
    case plat::WM_KILLFOCUS:
      TCustomOleContainer::Dispatch(Message);
      Refresh();
      return;
    case plat::WM_NCHITTEST:
      TCustomOleContainer::Dispatch(Message);
      if (!FFixPosSize) Message.Result = anchor::HitTest(this, Message);
      return;
    case plat::WM_WINDOWPOSCHANGED:
      TCustomOleContainer::Dispatch(Message);
      if (FUpdating || !FGrid || GetComponentState().Contains(plat::csDestroying)) return;
      anchor::Reanchor(FGrid, this, FRow, FCol, X, Y);
      FGrid->ControlChange();
      return;
    default:
      TCustomOleContainer::Dispatch(Message);
  }
}

// ---- The grid's OLE objects ----

bool TCustomVeltGrid::DuplicateObjectName(const UnicodeString& Name) {
  if (Name.empty()) return false;
  // Chart controls have no owner, so the grid's charts are asked as well.
  if (!ValidateName(this, Name) && FindChart(Name) < 0) return false;
  MessageBox(plat::Format(SDuplicateOleName(), {Name}), SErrorCaption(), plat::MB_ICONINFORMATION);
  return true;
}

TVeltOleContainer* TCustomVeltGrid::NewOleObject(int ARow, int ACol, int X, int Y, const UnicodeString& Name,
                                                 bool ShowDialog) {
  if (DuplicateObjectName(Name)) return nullptr;
  // Freed on every failure, so that neither the object nor its name stays.
  std::unique_ptr<TVeltOleContainer> Ole(new TVeltOleContainer(this));
  if (!Name.empty()) Ole->SetName(Name);
  Ole->FGrid = this;
  Ole->FRow = ARow;
  Ole->FCol = ACol;
  Ole->X = X;
  Ole->Y = Y;
  Ole->SetVisible(false);
  FInserting = true;
  try {
    Ole->SetParent(this);
  } catch (...) {
    FInserting = false;
    throw;
  }
  FInserting = false;
  Ole->SetCtl3D(false);
  Ole->SetPosition();
  if (ShowDialog && !Ole->InsertObjectDialog()) return nullptr;
  Ole->SetVisible(true);
  FOleObjectList->Add(Ole.get());
  return Ole.release();
}

TVeltOleContainer* TCustomVeltGrid::InsertOleObject(int ARow, int ACol, const UnicodeString& Name, bool ShowDialog) {
  return NewOleObject(ARow, ACol, 0, 0, Name, ShowDialog);
}

TVeltOleContainer* TCustomVeltGrid::InsertOleObjectByPos(int X, int Y, const UnicodeString& Name, bool ShowDialog) {
  int R = -1, C = -1;
  AnchorCellFromPoint(TPoint(X, Y), R, C);
  if (R < 0 || C < 0) return NewOleObject(-1, -1, 0, 0, Name, ShowDialog);
  TRect Cell = CellRect(R, C);
  return NewOleObject(R, C, X - Cell.Left, Y - Cell.Top, Name, ShowDialog);
}

TVeltOleContainer* TCustomVeltGrid::GetOleObject(int Index) const {
  if (!FOleObjectList || Index < 0 || Index >= FOleObjectList->GetCount()) return nullptr;
  return static_cast<TVeltOleContainer*>(FOleObjectList->Get(Index));
}

TVeltOleContainer* TCustomVeltGrid::GetOleObject(const UnicodeString& Name) const {
  for (int I = GetOleObjectCount() - 1; I >= 0; --I)
    if (plat::SameText(GetOleObject(I)->GetName(), Name)) return GetOleObject(I);
  return nullptr;
}

int TCustomVeltGrid::GetOleObjectCount() const { return FOleObjectList ? FOleObjectList->GetCount() : 0; }

void TCustomVeltGrid::DeleteOleObject(int Index) {
  std::unique_ptr<TVeltOleContainer> Ole(GetOleObject(Index));
  if (!Ole) return;
  FOleObjectList->Delete(Index);
  TakeFocusFrom(Ole.get());
}

void TCustomVeltGrid::DeleteOleObject(const UnicodeString& Name) { DeleteOleObject(FindOleObject(GetOleObject(Name))); }

int TCustomVeltGrid::FindOleObject(plat::TWinControl* Control) const {
  if (!Control) return -1;
  for (int I = GetOleObjectCount() - 1; I >= 0; --I)
    if (static_cast<plat::TWinControl*>(GetOleObject(I)) == Control) return I;
  return -1;
}

void TCustomVeltGrid::ClearOleObject() {
  if (!FOleObjectList) return;
  std::vector<TVeltOleContainer*> Items;
  for (int I = 0; I < FOleObjectList->GetCount(); ++I) Items.push_back(GetOleObject(I));
  FOleObjectList->Clear();
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) delete *It;
}

TVeltOleContainer* TCustomVeltGrid::ActivedOleObject() const { return GetOleObject(ActivedOleObject2()); }

int TCustomVeltGrid::ActivedOleObject2() const {
  for (int I = 0; I < GetOleObjectCount(); ++I)
    if (GetOleObject(I)->Focused()) return I;
  return -1;
}

void TCustomVeltGrid::UpdateOle() {
  int R = GetRealRow(), C = GetRealCol();
  if (ErrorRowCol(R, C)) return;
  TRect Cell = CellRect(R, C);
  for (int I = 0; I < GetOleObjectCount(); ++I) {
    TRect B = GetOleObject(I)->GetBoundsRect();
    if (B.Left < Cell.Right && Cell.Left < B.Right && B.Top < Cell.Bottom && Cell.Top < B.Bottom)
      GetOleObject(I)->Refresh();
  }
}

void TCustomVeltGrid::EndUpdateOle() {
  for (int I = 0; I < GetOleObjectCount(); ++I) {
    TVeltOleContainer* Ole = GetOleObject(I);
    if (Ole->HandleAllocated()) plat::SendMessage(Ole->GetHandle(), plat::WM_SETREDRAW, 1, 0);
    Ole->Invalidate();
  }
}

// ---- The grid's charts ----

namespace {

TVeltChart* ChartOf(TInnerControl* A) { return A ? static_cast<TNewChart*>(A->FControl)->VeltChart : nullptr; }

}  // namespace

TVeltChart* TCustomVeltGrid::NewChart(const UnicodeString& Name, const TPoint* P, int ARow, int ACol,
                                      bool FixPosSize) {
  if (DuplicateObjectName(Name)) return nullptr;
  auto Chart = std::make_unique<TVeltChart>();
  Chart->GetChart()->VeltChart = Chart.get();
  if (!Name.empty()) Chart->GetChart()->SetName(Name);
  std::unique_ptr<TInnerControl> A(P ? new TInnerControl(this, Chart->GetChart(), *P)
                                     : new TInnerControl(this, Chart->GetChart(), ARow, ACol));
  A->FFixPosSize = FixPosSize;
  FChartList->Add(A.get());
  A.release();
  return Chart.release();
}

TVeltChart* TCustomVeltGrid::InsertChart(const UnicodeString& Name, int ARow, int ACol, bool FixPosSize) {
  return NewChart(Name, nullptr, ARow, ACol, FixPosSize);
}

TVeltChart* TCustomVeltGrid::InsertChartByPos(const UnicodeString& Name, int X, int Y, bool FixPosSize) {
  TPoint P(X, Y);
  return NewChart(Name, &P, -1, -1, FixPosSize);
}

TInnerControl* TCustomVeltGrid::GetChartAnchor(int Index) const {
  if (!FChartList || Index < 0 || Index >= FChartList->GetCount()) return nullptr;
  return static_cast<TInnerControl*>(FChartList->Get(Index));
}

TVeltChart* TCustomVeltGrid::GetChart(int Index) const { return ChartOf(GetChartAnchor(Index)); }

TVeltChart* TCustomVeltGrid::GetChart(const UnicodeString& Name) const { return GetChart(FindChart(Name)); }

int TCustomVeltGrid::GetVeltChartCount() const { return FChartList ? FChartList->GetCount() : 0; }

int TCustomVeltGrid::FindChart(TVeltChart* Chart) const {
  if (!Chart) return -1;
  for (int I = GetVeltChartCount() - 1; I >= 0; --I)
    if (GetChart(I) == Chart) return I;
  return -1;
}

int TCustomVeltGrid::FindChart(const UnicodeString& Name) const {
  for (int I = GetVeltChartCount() - 1; I >= 0; --I)
    if (plat::SameText(GetChartAnchor(I)->FControl->GetName(), Name)) return I;
  return -1;
}

int TCustomVeltGrid::FindVeltChart(plat::TControl* Control) const {
  if (!Control) return -1;
  for (int I = GetVeltChartCount() - 1; I >= 0; --I)
    if (GetChartAnchor(I)->FControl == Control) return I;
  return -1;
}

void TCustomVeltGrid::SetChartPos(TVeltChart* Chart, int X, int Y) { SetChartPos(FindChart(Chart), X, Y); }

void TCustomVeltGrid::SetChartPos(const UnicodeString& Name, int X, int Y) { SetChartPos(FindChart(Name), X, Y); }

void TCustomVeltGrid::SetChartPos(int Index, int X, int Y) {
  TInnerControl* A = GetChartAnchor(Index);
  if (!A) return;
  RestoreFocus();
  A->FUpdating = true;
  try {
    A->FControl->SetBounds(X, Y, A->FControl->GetWidth(), A->FControl->GetHeight());
    anchor::Reanchor(this, A->FControl, A->FRow, A->FCol, A->X, A->Y);
  } catch (...) {
    A->FUpdating = false;
    throw;
  }
  A->FUpdating = false;
}

void TCustomVeltGrid::FixChart(TVeltChart* Chart, bool Fix) { FixChart(FindChart(Chart), Fix); }

void TCustomVeltGrid::FixChart(const UnicodeString& Name, bool Fix) { FixChart(FindChart(Name), Fix); }

void TCustomVeltGrid::FixChart(int Index, bool Fix) {
  if (TInnerControl* A = GetChartAnchor(Index)) A->FFixPosSize = Fix;
}

void TCustomVeltGrid::DeleteChart(TVeltChart* Chart) { DeleteChart(FindChart(Chart)); }

void TCustomVeltGrid::DeleteChart(const UnicodeString& Name) { DeleteChart(FindChart(Name)); }

void TCustomVeltGrid::DeleteChart(int Index) {
  TInnerControl* A = GetChartAnchor(Index);
  if (!A) return;
  FChartList->Delete(Index);
  std::unique_ptr<TVeltChart> Chart(ChartOf(A));
  TakeFocusFrom(A->FControl);
  delete A;
}

void TCustomVeltGrid::ClearChart() {
  if (!FChartList) return;
  std::vector<TInnerControl*> Items;
  for (int I = 0; I < FChartList->GetCount(); ++I) Items.push_back(GetChartAnchor(I));
  FChartList->Clear();
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
    std::unique_ptr<TVeltChart> Chart(ChartOf(*It));
    delete *It;
  }
}

TVeltChart* TCustomVeltGrid::ActivedChart() const { return GetChart(ActivedChart2()); }

int TCustomVeltGrid::ActivedChart2() const {
  for (int I = 0; I < GetVeltChartCount(); ++I)
    if (GetChartAnchor(I)->FControl->Focused()) return I;
  return -1;
}

void TCustomVeltGrid::UpdateChart() {
  int R = GetRealRow(), C = GetRealCol();
  if (ErrorRowCol(R, C)) return;
  TRect Cell = CellRect(R, C);
  for (int I = 0; I < GetVeltChartCount(); ++I) {
    plat::TWinControl* Control = GetChartAnchor(I)->FControl;
    TRect B = Control->GetBoundsRect();
    if (B.Left < Cell.Right && Cell.Left < B.Right && B.Top < Cell.Bottom && Cell.Top < B.Bottom) Control->Refresh();
  }
}

void TCustomVeltGrid::EndUpdateChart() {
  for (int I = 0; I < GetVeltChartCount(); ++I) {
    plat::TWinControl* Control = GetChartAnchor(I)->FControl;
    if (Control->HandleAllocated()) plat::SendMessage(Control->GetHandle(), plat::WM_SETREDRAW, 1, 0);
    Control->Invalidate();
  }
}

}  // namespace velt
