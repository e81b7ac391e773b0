// OLE objects and charts in cells: the grid's OLE container and the
// operations that create, find, place, fix, activate and delete OLE objects
// and charts.

#include <memory>
#include <vector>

#include "controls/VeltChart.h"
#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "grid/objects/AnchoredObjects.h"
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
  // The container starts out movable: Dispatch applies the border test until this flag is set.
  FFixPosSize = false;
  FAllowInPlace = false;
  FAllowActiveDoc = false;
}

TVeltOleContainer::~TVeltOleContainer() {
  // Keeps position messages sent during teardown from re-anchoring the container. The adapter is
  // then detached while the container's members still exist.
  FUpdating = true;
  SetOleAdapter(IOleAdapterRef());
}

void TVeltOleContainer::SetPosition() {
  // Without a grid there is no cell to follow; InsertOleObject sets FGrid before the first
  // placing.
  if (FGrid) anchor::Place(FGrid, this, FRow, FCol, X, Y, FUpdating);
}

void TVeltOleContainer::SetOleAdapter(IOleAdapterRef Adapter) {
  // The old adapter lets go of the container before its reference is replaced. An empty adapter
  // only detaches, which is how the destructor uses this.
  if (FOleAdaper) FOleAdaper->Detach();
  FOleAdaper = std::move(Adapter);
  if (FOleAdaper) FOleAdaper->Attach(this);
}

void TVeltOleContainer::DblClick() {
  // An empty container has no object to act on, so the double click offers to insert one instead.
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
  // The state is read after the base handling, so a press that has just activated the object in
  // place counts as active and leaves the current cell alone.
  TObjectState State = GetState();
  if (FGrid && State != osInPlaceActive && State != osUIActive) FGrid->AnchoredObjects().ObjectPressed();
}

// Makes much the same additions as TInnerControl::Msg, but by overriding, so a container needs no
// hooked window procedure. The base class handles each message first, which lets the hit test
// replace its result.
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
      // Placing by the grid sets FUpdating and stops here. A drag by the user goes on: dropped at
      // (260, 75) over a cell whose corner is (240, 60), the container stores X = 20 and Y = 15.
      if (FUpdating || !FGrid || GetComponentState().Contains(plat::csDestroying)) return;
      anchor::Reanchor(FGrid, this, FRow, FCol, X, Y);
      FGrid->ControlChange();
      return;
    default:
      TCustomOleContainer::Dispatch(Message);
  }
}

// ---- OLE objects ----

bool TAnchoredObjects::DuplicateObjectName(const UnicodeString& Name) {
  // Unnamed objects may exist side by side, so an empty name is not a duplicate.
  if (Name.empty()) return false;
  // Chart controls have no owner, so the grid's charts are asked as well.
  if (!ValidateName(&FGrid, Name) && FindChart(Name) < 0) return false;
  FGrid.MessageBox(plat::Format(SDuplicateOleName(), {Name}), SErrorCaption(), plat::MB_ICONINFORMATION);
  return true;
}

TVeltOleContainer* TAnchoredObjects::InsertOleObject(int ARow, int ACol, int X, int Y, const UnicodeString& Name,
                                                     bool ShowDialog) {
  if (DuplicateObjectName(Name)) return nullptr;
  // Freed on every failure, so that neither the object nor its name stays.
  std::unique_ptr<TVeltOleContainer> Ole(new TVeltOleContainer(&FGrid));
  if (!Name.empty()) Ole->SetName(Name);
  // The grid, cell and offset must be in place before SetPosition, which reads them.
  Ole->FGrid = &FGrid;
  Ole->FRow = ARow;
  Ole->FCol = ACol;
  Ole->X = X;
  Ole->Y = Y;
  // Hidden until it has been placed and the dialog, if requested, has been accepted.
  Ole->SetVisible(false);
  {
    // IsOwnPart does not count an OLE container among the grid's parts, so without the hold
    // parenting would give it a TInnerControl besides the anchor it carries itself.
    THoldAnchoring Hold(*this);
    Ole->SetParent(&FGrid);
  }
  Ole->SetCtl3D(false);
  Ole->SetPosition();
  // On a cancel the unique_ptr frees the container, which has not entered the list yet.
  if (ShowDialog && !Ole->InsertObjectDialog()) return nullptr;
  Ole->SetVisible(true);
  FOleObjects->Add(Ole.get());
  return Ole.release();
}

TVeltOleContainer* TAnchoredObjects::InsertOleObjectByPos(int X, int Y, const UnicodeString& Name, bool ShowDialog) {
  int R = -1, C = -1;
  FGrid.HintCellFromPoint(TPoint(X, Y), R, C);
  if (R < 0 || C < 0) return InsertOleObject(-1, -1, 0, 0, Name, ShowDialog);
  TRect Cell = FGrid.CellRect(R, C);
  // The point becomes an offset from the cell's corner: (130, 45) over a cell at (100, 40) passes
  // X = 30 and Y = 5.
  return InsertOleObject(R, C, X - Cell.Left, Y - Cell.Top, Name, ShowDialog);
}

TVeltOleContainer* TAnchoredObjects::GetOleObject(int Index) const {
  if (Index < 0 || Index >= FOleObjects->GetCount()) return nullptr;
  return static_cast<TVeltOleContainer*>(FOleObjects->Get(Index));
}

TVeltOleContainer* TAnchoredObjects::GetOleObject(const UnicodeString& Name) const {
  for (int I = GetOleObjectCount() - 1; I >= 0; --I)
    if (plat::SameText(GetOleObject(I)->GetName(), Name)) return GetOleObject(I);
  return nullptr;
}

int TAnchoredObjects::GetOleObjectCount() const { return FOleObjects->GetCount(); }

void TAnchoredObjects::DeleteOleObject(int Index) {
  // Owns the container until the method ends. The entry leaves the list first, then the focus
  // moves while the container still exists, and only then is it freed.
  std::unique_ptr<TVeltOleContainer> Ole(GetOleObject(Index));
  if (!Ole) return;
  FOleObjects->Delete(Index);
  TakeFocusFrom(Ole.get());
}

int TAnchoredObjects::FindOleObject(plat::TWinControl* Control) const {
  if (!Control) return -1;
  for (int I = GetOleObjectCount() - 1; I >= 0; --I)
    if (static_cast<plat::TWinControl*>(GetOleObject(I)) == Control) return I;
  return -1;
}

void TAnchoredObjects::ClearOleObject() {
  std::vector<TVeltOleContainer*> Items;
  // The pointers are copied out and the list emptied before the first delete, so the removal
  // messages find no entry to drop and cannot shift indexes under this loop.
  for (int I = 0; I < FOleObjects->GetCount(); ++I) Items.push_back(GetOleObject(I));
  FOleObjects->Clear();
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) delete *It;
}

int TAnchoredObjects::ActivedOleObject() const {
  for (int I = 0; I < GetOleObjectCount(); ++I)
    if (GetOleObject(I)->Focused()) return I;
  return -1;
}

void TAnchoredObjects::UpdateOle() {
  int R = FGrid.GetRealRow(), C = FGrid.GetRealCol();
  if (FGrid.ErrorRowCol(R, C)) return;
  TRect Cell = FGrid.CellRect(R, C);
  for (int I = 0; I < GetOleObjectCount(); ++I) {
    TRect B = GetOleObject(I)->GetBoundsRect();
    // The rectangles must really overlap; a container that only shares an edge with the cell is
    // not repainted.
    if (B.Left < Cell.Right && Cell.Left < B.Right && B.Top < Cell.Bottom && Cell.Top < B.Bottom)
      GetOleObject(I)->Refresh();
  }
}

void TAnchoredObjects::EndUpdateOle() {
  for (int I = 0; I < GetOleObjectCount(); ++I) {
    TVeltOleContainer* Ole = GetOleObject(I);
    // Switching drawing back on does not repaint, so the container is invalidated as well.
    if (Ole->HandleAllocated()) plat::SendMessage(Ole->GetHandle(), plat::WM_SETREDRAW, 1, 0);
    Ole->Invalidate();
  }
}

// ---- Charts ----

namespace {

// The unchecked cast holds because InsertChart puts only anchors of chart controls into the chart
// list. A null anchor, from an index outside the list, gives null.
TVeltChart* ChartOf(TInnerControl* A) { return A ? static_cast<TNewChart*>(A->FControl)->VeltChart : nullptr; }

}  // namespace

TVeltChart* TAnchoredObjects::InsertChart(const UnicodeString& Name, const TPoint* P, int ARow, int ACol,
                                          bool FixPosSize) {
  if (DuplicateObjectName(Name)) return nullptr;
  auto Chart = std::make_unique<TVeltChart>();
  // This back link is how ChartOf gets from an anchor's control to its chart; without it GetChart
  // and FindChart by pointer would not find the chart.
  Chart->GetChart()->VeltChart = Chart.get();
  if (!Name.empty()) Chart->GetChart()->SetName(Name);
  // Declared after Chart, so on an exception the anchor is destroyed first, while the control it
  // has to unhook still exists.
  std::unique_ptr<TInnerControl> A(P ? new TInnerControl(&FGrid, Chart->GetChart(), *P)
                                     : new TInnerControl(&FGrid, Chart->GetChart(), ARow, ACol));
  A->FFixPosSize = FixPosSize;
  FCharts->Add(A.get());
  // Both objects are released only after Add has returned; until then a failure frees them.
  A.release();
  return Chart.release();
}

TInnerControl* TAnchoredObjects::GetChartAnchor(int Index) const {
  if (Index < 0 || Index >= FCharts->GetCount()) return nullptr;
  return static_cast<TInnerControl*>(FCharts->Get(Index));
}

TVeltChart* TAnchoredObjects::GetChart(int Index) const { return ChartOf(GetChartAnchor(Index)); }

int TAnchoredObjects::GetVeltChartCount() const { return FCharts->GetCount(); }

int TAnchoredObjects::FindChart(TVeltChart* Chart) const {
  if (!Chart) return -1;
  for (int I = GetVeltChartCount() - 1; I >= 0; --I)
    if (GetChart(I) == Chart) return I;
  return -1;
}

int TAnchoredObjects::FindChart(const UnicodeString& Name) const {
  // Names are compared on the chart control, since that is the object InsertChart names.
  for (int I = GetVeltChartCount() - 1; I >= 0; --I)
    if (plat::SameText(GetChartAnchor(I)->FControl->GetName(), Name)) return I;
  return -1;
}

int TAnchoredObjects::FindVeltChart(plat::TControl* Control) const {
  if (!Control) return -1;
  for (int I = GetVeltChartCount() - 1; I >= 0; --I)
    if (GetChartAnchor(I)->FControl == Control) return I;
  return -1;
}

void TAnchoredObjects::SetChartPos(int Index, int X, int Y) {
  TInnerControl* A = GetChartAnchor(Index);
  if (!A) return;
  FGrid.RestoreFocus();
  // Keeps the anchor's window procedure from re-anchoring and reporting a change during SetBounds;
  // Reanchor then reads the new position once.
  A->FUpdating = true;
  try {
    A->FControl->SetBounds(X, Y, A->FControl->GetWidth(), A->FControl->GetHeight());
    anchor::Reanchor(&FGrid, A->FControl, A->FRow, A->FCol, A->X, A->Y);
  } catch (...) {
    A->FUpdating = false;
    throw;
  }
  A->FUpdating = false;
}

void TAnchoredObjects::FixChart(int Index, bool Fix) {
  if (TInnerControl* A = GetChartAnchor(Index)) A->FFixPosSize = Fix;
}

void TAnchoredObjects::DeleteChart(int Index) {
  TInnerControl* A = GetChartAnchor(Index);
  if (!A) return;
  FCharts->Delete(Index);
  // The chart is fetched through the anchor while that still exists, and it is freed only when the
  // method ends. The anchor therefore goes first and can still restore the control's window
  // procedure.
  std::unique_ptr<TVeltChart> Chart(ChartOf(A));
  TakeFocusFrom(A->FControl);
  delete A;
}

void TAnchoredObjects::ClearChart() {
  std::vector<TInnerControl*> Items;
  for (int I = 0; I < FCharts->GetCount(); ++I) Items.push_back(GetChartAnchor(I));
  // Emptied before anything is freed, so ControlChanged finds no entry and does not free an anchor
  // a second time.
  FCharts->Clear();
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
    // Destroyed at the end of each pass, after the anchor, because the anchor's destructor still
    // writes to the chart's control.
    std::unique_ptr<TVeltChart> Chart(ChartOf(*It));
    delete *It;
  }
}

int TAnchoredObjects::ActivedChart() const {
  for (int I = 0; I < GetVeltChartCount(); ++I)
    if (GetChartAnchor(I)->FControl->Focused()) return I;
  return -1;
}

void TAnchoredObjects::UpdateChart() {
  int R = FGrid.GetRealRow(), C = FGrid.GetRealCol();
  if (FGrid.ErrorRowCol(R, C)) return;
  TRect Cell = FGrid.CellRect(R, C);
  for (int I = 0; I < GetVeltChartCount(); ++I) {
    plat::TWinControl* Control = GetChartAnchor(I)->FControl;
    TRect B = Control->GetBoundsRect();
    // Uses the same strict overlap test as UpdateOle, so charts merely touching the current cell
    // are skipped.
    if (B.Left < Cell.Right && Cell.Left < B.Right && B.Top < Cell.Bottom && Cell.Top < B.Bottom) Control->Refresh();
  }
}

void TAnchoredObjects::EndUpdateChart() {
  for (int I = 0; I < GetVeltChartCount(); ++I) {
    plat::TWinControl* Control = GetChartAnchor(I)->FControl;
    // Only a control with a window can take the message; Invalidate is called either way.
    if (Control->HandleAllocated()) plat::SendMessage(Control->GetHandle(), plat::WM_SETREDRAW, 1, 0);
    Control->Invalidate();
  }
}

}  // namespace velt
