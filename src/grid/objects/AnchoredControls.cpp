// Controls anchored to cells: the anchor record with its window procedure,
// the placing rules shared with OLE containers, the operations on user
// controls, automatic anchoring and the removal bookkeeping.

#include <algorithm>
#include <memory>
#include <vector>

#include "controls/VeltChart.h"
#include "controls/ViewBlobForm.h"
#include "foundation/GridRoutines.h"
#include "grid/InnerPanel.h"
#include "grid/VeltGrid.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "grid/edit/PopupListbox.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "grid/objects/AnchoredObjects.h"
#include "grid/objects/InnerControl.h"
#include "grid/objects/VeltOleContainer.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/Fields.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;

// ---- Placing rules ----

namespace anchor {

// Reads the control's current left and top instead of taking a target point, so a caller that
// moves the control must do so first. All four outputs are replaced together: a control at (130,
// 45) over a cell whose corner is (100, 40) gets X = 30 and Y = 5.
void Reanchor(TCustomVeltGrid* Grid, plat::TWinControl* Control, int& Row, int& Col, int& X, int& Y) {
  TPoint P(Control->GetLeft(), Control->GetTop());
  // Starting at -1 makes a lookup that leaves both untouched count as a miss.
  int R = -1, C = -1;
  // Unlike the mouse's hit test, a point beyond the cells finds no cell.
  Grid->HintCellFromPoint(P, R, C);
  if (R < 0 || C < 0) {
    Row = Col = -1;
    X = Y = 0;
    return;
  }
  TRect Cell = Grid->CellRect(R, C);
  Row = R;
  Col = C;
  X = P.X - Cell.Left;
  Y = P.Y - Cell.Top;
}

// The anchor fields and the update flag come in by reference, so this can renew the anchor and
// silence the owner's move handling. Updating is false on exit whatever it was on entry, except
// after the early return, which leaves it alone.
void Place(TCustomVeltGrid* Grid, plat::TWinControl* Control, int& Row, int& Col, int& X, int& Y, bool& Updating) {
  // Without cells there is no rectangle to place over; the stored anchor is kept for a later call.
  if (Grid->GetCellList()->GetCount() == 0) return;
  TPoint Target(Control->GetLeft(), Control->GetTop());
  // An anchor outside the grid is renewed from where the control stands. Target keeps the current
  // position in that case, so the control does not move.
  if (Grid->ErrorRowCol(Row, Col)) {
    Reanchor(Grid, Control, Row, Col, X, Y);
  } else {
    TRect Cell = Grid->CellRect(Row, Col);
    Target = TPoint(Cell.Left + X, Cell.Top + Y);
  }
  bool Moves = Target != TPoint(Control->GetLeft(), Control->GetTop());
  // SWP_NOREDRAW below suppresses painting, so the area being left is invalidated here and the
  // area taken up is invalidated after the move.
  if (Moves) Control->Invalidate();
  // SetWindowPos sends WM_WINDOWPOSCHANGED before it returns. The set flag makes the handlers skip
  // it; otherwise they would take the grid's own placing for a move by the user and re-anchor.
  Updating = true;
  try {
    if (Control->HandleAllocated()) {
      // The call is made even for an unchanged position, because it also applies the visibility
      // and puts the control at the bottom of the z-order.
      plat::UINT Flags = plat::SWP_NOSIZE | plat::SWP_NOREDRAW | plat::SWP_NOACTIVATE |
                         (Control->GetVisible() ? plat::SWP_SHOWWINDOW : plat::SWP_HIDEWINDOW);
      plat::SetWindowPos(Control->GetHandle(), plat::HWND_BOTTOM, Target.X, Target.Y, 0, 0, Flags);
    } else if (Moves) {
      // Without a window there is nothing to show or reorder, so only the stored bounds change.
      Control->SetBounds(Target.X, Target.Y, Control->GetWidth(), Control->GetHeight());
    }
  } catch (...) {
    // A flag left set would keep later moves by the user from being re-anchored.
    Updating = false;
    throw;
  }
  Updating = false;
  if (Moves) Control->Invalidate();
}

plat::LRESULT HitTest(plat::TWinControl* Control, const plat::TMessage& Message) {
  // Screen coordinates arrive as two 16-bit halves and are negative on a monitor left of or above
  // the primary one. The cast to short keeps the sign: 0xFFF6 becomes -10, not 65526.
  int SX = static_cast<short>(Message.LParamLo()), SY = static_cast<short>(Message.LParamHi());
  return BorderHitTest(Control, SX, SY, 5);
}

}  // namespace anchor

// ---- TInnerControl ----

TInnerControl::TInnerControl(TCustomVeltGrid* Grid, plat::TWinControl* Control, int ARow, int ACol)
    : FRow(ARow), FCol(ACol), FGrid(Grid), FControl(Control) {
  Attach(true);
}

TInnerControl::TInnerControl(TCustomVeltGrid* Grid, plat::TWinControl* Control, const TPoint& P)
    : FGrid(Grid), FControl(Control) {
  Grid->HintCellFromPoint(P, FRow, FCol);
  if (FRow >= 0 && FCol >= 0) {
    TRect Cell = Grid->CellRect(FRow, FCol);
    X = P.X - Cell.Left;
    Y = P.Y - Cell.Top;
  }
  // A control already on the grid, such as one ControlChanged is just anchoring, is not parented a
  // second time.
  Attach(Control->GetParent() != Grid);
}

// Parents, places, focuses and hooks the control, in that order. With the hook last, messages
// caused by the earlier steps reach only the control's own procedure, and an exception in those
// steps leaves the control unhooked.
void TInnerControl::Attach(bool Parent) {
  FUpdating = true;
  try {
    // Without the hold, parenting would bring ControlChanged to create a second anchor for the
    // same control.
    TAnchoredObjects::THoldAnchoring Hold(FGrid->AnchoredObjects());
    if (Parent) FControl->SetParent(FGrid);
    SetPosition();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
  if (ControlCanFocus(FControl)) FControl->SetFocus();
  FWinMethod = FControl->WindowProc;
  // The closure keeps its own share of the flag, so a copy of it that runs after the anchor is
  // freed reads false and does not touch this.
  std::shared_ptr<bool> Alive = FAlive;
  FControl->WindowProc = [this, Alive](plat::TMessage& M) {
    if (*Alive) Msg(M);
  };
}

TInnerControl::~TInnerControl() {
  *FAlive = false;
  // This writes to the control, so an anchor has to be freed while its control still exists.
  if (FControl && FWinMethod) FControl->WindowProc = FWinMethod;
}

void TInnerControl::SetPosition() { anchor::Place(FGrid, FControl, FRow, FCol, X, Y, FUpdating); }

// The control's own procedure runs first and the anchor's additions follow, so they can replace
// its result. A double click on an empty OLE container is the exception: it opens the insert
// dialog and goes no further.
void TInnerControl::Msg(plat::TMessage& Message) {
  // Held as locals because the members cannot be read once a handler has freed the anchor.
  std::shared_ptr<bool> Alive = FAlive;
  plat::TWinControl* Control = FControl;
  if (Message.Msg == plat::WM_LBUTTONDBLCLK) {
    auto* Ole = dynamic_cast<TCustomOleContainer*>(Control);
    if (Ole && Ole->GetState() == osEmpty) {
      Ole->InsertObjectDialog();
      return;
    }
  }
  // A handler may free the anchor: the procedure is called from a copy, and
  // nothing of the anchor is touched once it is gone.
  std::function<void(plat::TMessage&)> Proc = FWinMethod;
  if (Proc)
    Proc(Message);
  else
    Control->WndProc(Message);
  if (!*Alive) return;
  switch (Message.Msg) {
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN:
      if (ControlCanFocus(Control)) FGrid->AnchoredObjects().ObjectPressed();
      break;
    case plat::WM_KILLFOCUS:
      Control->Refresh();
      break;
    case plat::WM_NCHITTEST:
      // The border test replaces the control's own answer, which lets the user move and size it
      // with the mouse; a fixed control keeps its own answer.
      if (!FFixPosSize) Message.Result = anchor::HitTest(Control, Message);
      break;
    case plat::WM_WINDOWPOSCHANGED:
      // Place, SetUserControlPos and SetChartPos set FUpdating and see to the anchor themselves.
      // The moves left over come from the user or the host, and those decide the new cell and
      // offset.
      if (Control->GetComponentState().Contains(plat::csDestroying) || FUpdating) break;
      anchor::Reanchor(FGrid, Control, FRow, FCol, X, Y);
      Control->SetWidth(Control->GetWidth());
      FGrid->ControlChange();
      break;
    default:
      break;
  }
}

// ---- User controls ----

namespace {

// The cast is unchecked, so only the user control and chart lists may be passed; the OLE list
// holds containers, not anchors.
TInnerControl* AnchorAt(TObjList* List, int Index) {
  if (!List || Index < 0 || Index >= List->GetCount()) return nullptr;
  return static_cast<TInnerControl*>(List->Get(Index));
}

int FindAnchor(TObjList* List, const plat::TControl* Control) {
  if (!List || !Control) return -1;
  for (int I = List->GetCount() - 1; I >= 0; --I)
    if (static_cast<TInnerControl*>(List->Get(I))->FControl == Control) return I;
  return -1;
}

// Takes every entry out of the list first, so that what freeing one entry
// triggers (removal messages, notifications) finds the list empty.
template <typename T>
std::vector<T*> TakeAll(TObjList* List) {
  std::vector<T*> Items;
  if (!List) return Items;
  for (int I = 0; I < List->GetCount(); ++I) Items.push_back(static_cast<T*>(List->Get(I)));
  // This may only drop the pointers, since the callers delete the items themselves afterwards.
  List->Clear();
  return Items;
}

}  // namespace

TAnchoredObjects::TAnchoredObjects(TCustomVeltGrid& Grid)
    : FGrid(Grid),
      FOleObjects(std::make_unique<TObjList>()),
      FControls(std::make_unique<TObjList>()),
      FCharts(std::make_unique<TObjList>()) {}

// Runs while the lists and the grid reference are still usable, because freeing the objects can
// call back into this class.
TAnchoredObjects::~TAnchoredObjects() { Clear(); }

void TAnchoredObjects::Clear() {
  ClearUserControl();
  ClearChart();
  ClearOleObject();
}

bool TAnchoredObjects::Any() const {
  return FOleObjects->GetCount() > 0 || FControls->GetCount() > 0 || FCharts->GetCount() > 0;
}

void TAnchoredObjects::InsertUserControl(plat::TWinControl* Control, int ARow, int ACol, bool FixPosSize) {
  if (!Control) return;
  // A second anchor would stack another window procedure on the first, so the existing one is
  // updated and moved.
  if (TInnerControl* A = AnchorAt(FControls.get(), FindUserControl(Control))) {
    A->FFixPosSize = FixPosSize;
    TPoint P = FGrid.ErrorRowCol(ARow, ACol) ? TPoint(0, 0) : FGrid.CellRect(ARow, ACol).TopLeft();
    SetUserControlPos(Control, P.X, P.Y);
    return;
  }
  // The unique_ptr owns the anchor until Add has returned; if Add throws, the destructor gives the
  // control its procedure back.
  auto A = std::make_unique<TInnerControl>(&FGrid, Control, ARow, ACol);
  A->FFixPosSize = FixPosSize;
  FControls->Add(A.get());
  A.release();
}

void TAnchoredObjects::InsertUserControlByPos(plat::TWinControl* Control, int X, int Y, bool FixPosSize) {
  if (!Control) return;
  if (TInnerControl* A = AnchorAt(FControls.get(), FindUserControl(Control))) {
    A->FFixPosSize = FixPosSize;
    SetUserControlPos(Control, X, Y);
    return;
  }
  // The constructor turns the point into cell and offset, and its placing step then moves the
  // control to that point.
  auto A = std::make_unique<TInnerControl>(&FGrid, Control, TPoint(X, Y));
  A->FFixPosSize = FixPosSize;
  FControls->Add(A.get());
  A.release();
}

void TAnchoredObjects::SetUserControlPos(plat::TWinControl* Control, int X, int Y) {
  TInnerControl* A = AnchorAt(FControls.get(), FindUserControl(Control));
  if (!A) return;
  const TEventToken Token = FGrid.EventToken();
  FGrid.RestoreFocus();  // the old cell's repaint may free the grid
  if (!Token.GridAlive()) return;
  // The flag stops Msg from re-anchoring and reporting a change during SetBounds. The anchor is
  // then renewed once, after the move, because Reanchor reads the control's position.
  A->FUpdating = true;
  try {
    Control->SetBounds(X, Y, Control->GetWidth(), Control->GetHeight());
    anchor::Reanchor(&FGrid, Control, A->FRow, A->FCol, A->X, A->Y);
  } catch (...) {
    A->FUpdating = false;
    throw;
  }
  A->FUpdating = false;
}

void TAnchoredObjects::RemoveUserControl(plat::TWinControl* Control) {
  int I = FindUserControl(Control);
  if (I < 0) return;
  // The anchor lives until the method ends, so the WM_KILLFOCUS caused by handing over the focus
  // still passes through Msg, although the list no longer holds the entry.
  std::unique_ptr<TInnerControl> A(AnchorAt(FControls.get(), I));
  FControls->Delete(I);
  TakeFocusFrom(Control);
}

int TAnchoredObjects::FindUserControl(plat::TWinControl* Control) const { return FindAnchor(FControls.get(), Control); }

plat::TWinControl* TAnchoredObjects::GetUserControl(int Index) const {
  TInnerControl* A = AnchorAt(FControls.get(), Index);
  return A ? A->FControl : nullptr;
}

int TAnchoredObjects::GetUserControlCount() const { return FControls->GetCount(); }

TInnerControl* TAnchoredObjects::GetUserControlAnchor(int Index) const { return AnchorAt(FControls.get(), Index); }

void TAnchoredObjects::FixUserControl(int Index, bool Fix) {
  // In Msg the flag only switches the border test; a fixed control still follows its cell through
  // UpdateControlPos.
  if (TInnerControl* A = AnchorAt(FControls.get(), Index)) A->FFixPosSize = Fix;
}

void TAnchoredObjects::ClearUserControl() {
  std::vector<TInnerControl*> Items = TakeAll<TInnerControl>(FControls.get());
  // Only the anchors are deleted here; the controls stay children of the grid.
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) delete *It;
}

int TAnchoredObjects::ActivedUserControl() const {
  for (int I = 0; I < GetUserControlCount(); ++I)
    if (GetUserControl(I)->Focused()) return I;
  return -1;
}

void TAnchoredObjects::UpdateUserControl() {
  int R = FGrid.GetRealRow(), C = FGrid.GetRealCol();
  if (FGrid.ErrorRowCol(R, C)) return;
  TRect Cell = FGrid.CellRect(R, C);
  auto Refresh = [&Cell](plat::TWinControl* Control) {
    TRect B = Control->GetBoundsRect();
    // Strict comparisons make touching edges no overlap: a control spanning 180 to 220 is not
    // repainted for a cell spanning 100 to 180.
    if (B.Left < Cell.Right && Cell.Left < B.Right && B.Top < Cell.Bottom && Cell.Top < B.Bottom) Control->Refresh();
  };
  for (int I = 0; I < GetUserControlCount(); ++I) Refresh(GetUserControl(I));
  for (int I = 0; I < GetVeltChartCount(); ++I) Refresh(GetChartAnchor(I)->FControl);
}

void TAnchoredObjects::EndUpdateUserControl() {
  for (int I = 0; I < GetUserControlCount(); ++I) {
    plat::TWinControl* Control = GetUserControl(I);
    // WM_SETREDRAW only switches drawing back on and paints nothing by itself, hence the
    // Invalidate that follows. A control without a window has no such state to restore.
    if (Control->HandleAllocated()) plat::SendMessage(Control->GetHandle(), plat::WM_SETREDRAW, 1, 0);
    Control->Invalidate();
  }
}

void TAnchoredObjects::UpdateControlPos() {
  const plat::TComponentStates State = FGrid.GetComponentState();
  // During loading an anchor may name a cell that does not exist yet, and Place would then
  // overwrite it from the control's position.
  if (State.Contains(plat::csLoading) || State.Contains(plat::csReading)) return;
  for (int I = 0; I < GetOleObjectCount(); ++I) {
    TVeltOleContainer* Ole = GetOleObject(I);
    if (Ole->GetParent()) Ole->SetPosition();
  }
  for (TObjList* List : {FControls.get(), FCharts.get()})
    for (int I = 0; I < List->GetCount(); ++I) {
      TInnerControl* A = AnchorAt(List, I);
      if (A->FControl->GetParent()) A->SetPosition();
    }
}

bool TAnchoredObjects::IsOwnPart(plat::TControl* Control) const {
  if (Control == FGrid.GetLeftPanel() || Control == FGrid.GetTopPanel() || dynamic_cast<TNewChart*>(Control))
    return true;
  // Another control the grid owns is anchored like any other.
  if (Control->GetOwner() != &FGrid) return false;
  // Class and owner must both match: an in-place editor with another owner was turned away above,
  // and a grid-owned control of another class gets anchored.
  return dynamic_cast<TInplaceEditor*>(Control) || dynamic_cast<TInplaceRichEdit*>(Control) ||
         dynamic_cast<TInplaceMemo*>(Control) || dynamic_cast<TPopupEditListbox*>(Control) ||
         dynamic_cast<TPopupMonthCalendar*>(Control) || dynamic_cast<TInnerPanel*>(Control);
}

void TAnchoredObjects::ParentOwnPart(plat::TWinControl* Control) {
  // Parenting leads to ControlChanged, which sees the hold and creates no anchor.
  THoldAnchoring Hold(*this);
  Control->SetParent(&FGrid);
}

void TAnchoredObjects::AddControl(plat::TWinControl* Control) {
  if (!Control || dynamic_cast<TNewChart*>(Control)) return;
  // Passing the control's own position keeps it where it is, and false leaves it movable by the
  // user.
  InsertUserControlByPos(Control, Control->GetLeft(), Control->GetTop(), false);
}

// True means the name is taken, so callers treat it as a refusal. The search begins with what
// Component itself owns.
bool TAnchoredObjects::ValidateName(plat::TComponent* Component, const UnicodeString& Name) {
  for (plat::TComponent* C = Component; C; C = C->GetOwner())
    if (C->FindComponent(Name)) return true;
  return false;
}

void TAnchoredObjects::TakeFocusFrom(plat::TWinControl* Control) {
  if (Control && Control->Focused() && FGrid.CanFocus()) FGrid.SetFocus();
}

void TAnchoredObjects::ObjectPressed() {
  FGrid.RestoreFocus();
  FGrid.SetRow(-1);
  FGrid.ControlChange();
}

void TAnchoredObjects::EndUpdate(bool EndObjects) {
  // Placing comes first, so that the repaint requested below happens at the final positions.
  UpdateControlPos();
  if (!EndObjects) return;
  EndUpdateOle();
  EndUpdateUserControl();
  EndUpdateChart();
}

void TAnchoredObjects::ControlChanged(plat::TControl* Control, bool Inserted) {
  if (!Control) return;
  if (Inserted) {
    // FInserting marks parenting done by the grid itself. IsWindowed has to be checked before the
    // cast to TWinControl.
    if (!FInserting && Control->IsWindowed() && !IsOwnPart(Control))
      AddControl(static_cast<plat::TWinControl*>(Control));
    FGrid.ControlChange();
    return;
  }
  if (!Control->IsWindowed()) return;
  TakeFocusFrom(static_cast<plat::TWinControl*>(Control));
  // An anchor whose control leaves is freed at once, giving the control its
  // own window procedure back.
  for (TObjList* List : {FCharts.get(), FControls.get()}) {
    int I = FindAnchor(List, Control);
    if (I < 0) continue;
    // The anchor is freed at the end of this pass, after its entry has gone. For a chart only the
    // anchor goes here, not the chart object.
    std::unique_ptr<TInnerControl> A(AnchorAt(List, I));
    List->Delete(I);
  }
  int I = FindOleObject(static_cast<plat::TWinControl*>(Control));
  // An OLE container is its own anchor, so dropping the entry is enough and nothing is deleted.
  if (I >= 0) FOleObjects->Delete(I);
}

void TAnchoredObjects::ObjectRemoved(plat::TComponent* AComponent) {
  // A control still whole (not in its destructor, where its removal from the
  // grid has done this already).
  if (auto* Control = dynamic_cast<plat::TWinControl*>(AComponent)) {
    TakeFocusFrom(Control);
    // Kept so that the area the object covered can be repainted once its entry is gone.
    TRect Bounds = Control->GetBoundsRect();
    bool Found = false;
    int I = FindOleObject(Control);
    if (I >= 0) {
      FOleObjects->Delete(I);
      Found = true;
    }
    for (TObjList* List : {FControls.get(), FCharts.get()}) {
      if (Found) break;
      int J = FindAnchor(List, Control);
      if (J < 0) continue;
      std::unique_ptr<TInnerControl> A(AnchorAt(List, J));
      List->Delete(J);
      Found = true;
    }
    if (Found && FGrid.HandleAllocated()) FGrid.InvalidateRect(Bounds, false);
  }
  // The blob viewer forgets a data source or field that goes away.
  if (!frmViewBlob) return;
  plat::TDBMemo* Memo = frmViewBlob->DBMemo1;
  plat::TDBImage* Image = frmViewBlob->DBImage1;
  if (AComponent == FGrid.GetDataSource() || AComponent == FGrid.GetMasterDataSource()) {
    if (AComponent == FGrid.GetDataSource() && Memo && Memo->GetDataSource() == AComponent)
      Memo->SetDataSource(nullptr);
    else if (AComponent == FGrid.GetDataSource() && Image && Image->GetDataSource() == AComponent)
      Image->SetDataSource(nullptr);
  } else if (auto* Field = dynamic_cast<plat::TField*>(AComponent)) {
    // Fields are matched by name without regard to case, not by object, and an empty DataField
    // does not count as a match.
    if (Memo && !Memo->GetDataField().empty() && plat::SameText(Memo->GetDataField(), Field->GetFieldName()))
      Memo->SetDataField(u"");
    else if (Image && !Image->GetDataField().empty() && plat::SameText(Image->GetDataField(), Field->GetFieldName()))
      Image->SetDataField(u"");
  }
}

}  // namespace velt
