// The grid-side calls of the multi-line in-place editors.
#include "grid/edit/InplaceMultiLine.h"

#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "platform/stdctrls/ControlMessages.h"

namespace velt {

// Reaches the grid's own key, mouse and focus handling for its editors.
class TInplaceAccess {
 public:
  static void KeyDown(TCustomVeltGrid* G, plat::WORD& Key, plat::TShiftState Shift) { G->KeyDown(Key, Shift); }
  static void KeyUp(TCustomVeltGrid* G, plat::WORD& Key, plat::TShiftState Shift) { G->KeyUp(Key, Shift); }
  static void KeyPress(TCustomVeltGrid* G, plat::WideChar& Key) { G->KeyPress(Key); }
  static void DblClick(TCustomVeltGrid* G) { G->DblClick(); }
  static bool MouseWheel(TCustomVeltGrid* G, plat::TShiftState Shift, int Delta, plat::TPoint Pos) {
    return G->DoMouseWheel(Shift, Delta, Pos);
  }
};

namespace inplace {

TCellInfo* BoundCell(TCustomVeltGrid* Grid, int ARow, int ACol) {
  return Grid && !Grid->ErrorRowCol(ARow, ACol) ? Grid->Cells(ARow, ACol) : nullptr;
}

bool CellReadOnly(TCustomVeltGrid* Grid, TCellInfo* Cell) {
  // TODO(editing flow): the grid's read-only test of a cell (data-bound and
  // grouped positions, OnGetReadOnly) once it is on the grid.
  return Cell->GetReadOnly() || !Grid->GetOptions().Contains(vgoEditing);
}

bool AlwaysShowEditor(TCustomVeltGrid* Grid) { return Grid->GetOptions().Contains(vgoAlwaysShowEditor); }

// TODO(editing flow): the grid's flag that the editor was opened by typing
// (the arrow keys then move between cells).
bool DirectInputEdit(TCustomVeltGrid*) { return false; }
void SetDirectInputEdit(TCustomVeltGrid*, bool) {}

plat::TWinControl* AsControl(TCustomVeltGrid* Grid) { return Grid; }

void GridKeyDown(TCustomVeltGrid* Grid, plat::WORD& Key, plat::TShiftState Shift) {
  TInplaceAccess::KeyDown(Grid, Key, Shift);
}
void GridKeyUp(TCustomVeltGrid* Grid, plat::WORD& Key, plat::TShiftState Shift) {
  TInplaceAccess::KeyUp(Grid, Key, Shift);
}
void GridKeyPress(TCustomVeltGrid* Grid, plat::WideChar& Key) { TInplaceAccess::KeyPress(Grid, Key); }
void GridOnKeyDown(TCustomVeltGrid* Grid, plat::WORD& Key, plat::TShiftState Shift) {
  if (Grid->OnKeyDown) Grid->OnKeyDown(Grid, Key, Shift);
}
void GridDblClick(TCustomVeltGrid* Grid) { TInplaceAccess::DblClick(Grid); }
bool GridMouseWheel(TCustomVeltGrid* Grid, plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos) {
  return TInplaceAccess::MouseWheel(Grid, Shift, WheelDelta, MousePos);
}

void PaintCurrentCell(TCustomVeltGrid* Grid) {
  if (!Grid->HandleAllocated() || Grid->GetDestroying()) return;
  try {
    if (TCellInfo* Cell = Grid->GetSelCell()) Grid->UpdateCell(Grid->GetCanvas(), Cell, 0, 0, false, false);
  } catch (...) {  // a failing paint must not stop the editor
  }
}

void FocusIfGridCan(TCustomVeltGrid* Grid, plat::TWinControl* Target, bool Always) {
  if (!Always && !Grid->Focused()) return;
  if (Grid->CanFocus() && Grid->HandleAllocated() && plat::IsWindowEnabled(Grid->GetHandle()) &&
      plat::IsWindowVisible(Grid->GetHandle()) && Target->HandleAllocated())
    plat::SetFocus(Target->GetHandle());
}

plat::TRect RectInGrid(TCustomVeltGrid* Grid, plat::TWinControl* Control) {
  plat::TRect R;
  if (!Control->HandleAllocated() || !Grid->HandleAllocated()) return R;
  plat::GetWindowRect(Control->GetHandle(), &R);
  plat::TPoint TL = Grid->ScreenToClient(R.TopLeft()), BR = Grid->ScreenToClient(R.BottomRight());
  return plat::TRect(TL.X, TL.Y, BR.X, BR.Y);
}

namespace {
void Selection(plat::HWND Wnd, int& Start, int& End) {
  plat::DWORD A = 0, B = 0;
  plat::SendMessage(Wnd, plat::EM_GETSEL, reinterpret_cast<plat::WPARAM>(&A), reinterpret_cast<plat::LPARAM>(&B));
  Start = static_cast<int>(A);
  End = static_cast<int>(B);
}
}  // namespace

bool AtLeftSide(plat::HWND Wnd, int TextLength) {
  int Start = 0, End = 0;
  Selection(Wnd, Start, End);
  return Start == 0 && (End == 0 || End == TextLength);
}

bool AtRightSide(plat::HWND Wnd, int TextLength) {
  int Start = 0, End = 0;
  Selection(Wnd, Start, End);
  return (Start == 0 || End == Start) && End == TextLength;
}

}  // namespace inplace
}  // namespace velt
