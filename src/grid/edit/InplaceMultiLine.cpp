// The grid-side calls of the multi-line in-place editors.
#include "grid/edit/InplaceMultiLine.h"

#include "grid/CellInfo.h"
#include "grid/GridInternals.h"
#include "grid/edit/EditSession.h"
#include "grid/VeltGrid.h"
#include "platform/stdctrls/ControlMessages.h"

namespace velt {

namespace inplace {

// Null without a grid or when ErrorRowCol rejects the position, so Cells is asked only for
// positions the grid accepts.
TCellInfo* BoundCell(TCustomVeltGrid* Grid, int ARow, int ACol) {
  return Grid && !Grid->ErrorRowCol(ARow, ACol) ? Grid->Cells(ARow, ACol) : nullptr;
}

bool CellReadOnly(TCustomVeltGrid* Grid, TCellInfo* Cell) { return Grid->CellReadOnly(Cell); }

bool AlwaysShowEditor(TCustomVeltGrid* Grid) { return Grid->GetOptions().Contains(vgoAlwaysShowEditor); }

bool DirectInputEdit(TCustomVeltGrid* Grid) { return Grid->EditSession().DirectInputEdit(); }
void SetDirectInputEdit(TCustomVeltGrid* Grid, bool Value) { Grid->EditSession().SetDirectInputEdit(Value); }

// The upcast needs the grid's full class, which the template sees only as a forward declaration.
plat::TWinControl* AsControl(TCustomVeltGrid* Grid) { return Grid; }

void GridKeyDown(TCustomVeltGrid* Grid, plat::WORD& Key, plat::TShiftState Shift) {
  TGridInternals::KeyDown(*Grid, Key, Shift);
}
void GridKeyUp(TCustomVeltGrid* Grid, plat::WORD& Key, plat::TShiftState Shift) {
  TGridInternals::KeyUp(*Grid, Key, Shift);
}
void GridKeyPress(TCustomVeltGrid* Grid, plat::WideChar& Key) { TGridInternals::KeyPress(*Grid, Key); }
// Raises the event alone, without the grid's own key handling. Key is a reference, so a handler
// that zeroes it ends the editor's KeyDown.
void GridOnKeyDown(TCustomVeltGrid* Grid, plat::WORD& Key, plat::TShiftState Shift) {
  if (Grid->OnKeyDown) Grid->OnKeyDown(Grid, Key, Shift);
}
void GridDblClick(TCustomVeltGrid* Grid) { TGridInternals::DblClick(*Grid); }
bool GridMouseWheel(TCustomVeltGrid* Grid, plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos) {
  return TGridInternals::MouseWheel(*Grid, Shift, WheelDelta, MousePos);
}

void PaintCurrentCell(TCustomVeltGrid* Grid) {
  if (!Grid->HandleAllocated() || Grid->GetDestroying()) return;
  try {
    if (TCellInfo* Cell = Grid->GetSelCell()) Grid->UpdateCell(Grid->GetCanvas(), Cell, 0, 0, false, false);
  } catch (...) {  // a failing paint must not stop the editor
  }
}

// Always skips only the grid's focus test: Hide passes true because the editor held the focus,
// InternalMove false so that placing the editor takes no focus from another control.
void FocusIfGridCan(TCustomVeltGrid* Grid, plat::TWinControl* Target, bool Always) {
  if (!Always && !Grid->Focused()) return;
  if (Grid->CanFocus() && Grid->HandleAllocated() && plat::IsWindowEnabled(Grid->GetHandle()) &&
      plat::IsWindowVisible(Grid->GetHandle()) && Target->HandleAllocated())
    plat::SetFocus(Target->GetHandle());
}

// With the grid's client origin at screen (100, 200), a window at (150, 230)-(250, 250) gives (50,
// 30)-(150, 50). Without both handles the rectangle stays as constructed.
plat::TRect RectInGrid(TCustomVeltGrid* Grid, plat::TWinControl* Control) {
  plat::TRect R;
  if (!Control->HandleAllocated() || !Grid->HandleAllocated()) return R;
  plat::GetWindowRect(Control->GetHandle(), &R);
  plat::TPoint TL = Grid->ScreenToClient(R.TopLeft()), BR = Grid->ScreenToClient(R.BottomRight());
  return plat::TRect(TL.X, TL.Y, BR.X, BR.Y);
}

namespace {
// The positions come back through the pointers because the message's packed result has only 16
// bits for each.
void Selection(plat::HWND Wnd, int& Start, int& End) {
  plat::DWORD A = 0, B = 0;
  plat::SendMessage(Wnd, plat::EM_GETSEL, reinterpret_cast<plat::WPARAM>(&A), reinterpret_cast<plat::LPARAM>(&B));
  Start = static_cast<int>(A);
  End = static_cast<int>(B);
}
}  // namespace

// For length 5, selections 0..0 and 0..5 pass, while 2..2 and 0..3 keep the key in the text.
bool AtLeftSide(plat::HWND Wnd, int TextLength) {
  int Start = 0, End = 0;
  Selection(Wnd, Start, End);
  return Start == 0 && (End == 0 || End == TextLength);
}

// For length 5, 5..5 and 0..5 pass but 2..5 does not. In an empty text 0..0 passes both side
// tests.
bool AtRightSide(plat::HWND Wnd, int TextLength) {
  int Start = 0, End = 0;
  Selection(Wnd, Start, End);
  return (Start == 0 || End == Start) && End == TextLength;
}

}  // namespace inplace
}  // namespace velt
