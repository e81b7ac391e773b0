// The grid's keyboard: keys, typed characters and the dialog code. Keys
// typed into an open editor reach the editor first, which hands the
// navigation keys back here; what they do is the key table's
// (KeyTable.h).
#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"
#include "grid/input/GridNavigation.h"

#include <optional>

#include "grid/InnerPanel.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/KeyTable.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditor.h"
#include "platform/db/Fields.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TShiftState;
using plat::WORD;

namespace {

// The current cell's row held for a scope (TEditSession::HoldCurrentRow):
// a sort, move or grouping that runs meanwhile takes the current cell with
// its row. Let go of at the end unless the grid went.
class THeldCurrentRow {
 public:
  THeldCurrentRow(const TEventToken& Token, TEditSession& Editing)
      : FToken(Token), FEditing(Editing), FPlace(Editing.HoldCurrentRow()) {}
  ~THeldCurrentRow() {
    if (FToken.GridAlive()) FEditing.DropPlace(FPlace);
  }
  THeldCurrentRow(const THeldCurrentRow&) = delete;
  THeldCurrentRow& operator=(const THeldCurrentRow&) = delete;

 private:
  TEventToken FToken;
  TEditSession& FEditing;
  TEditSession::TPlace FPlace;
};

}  // namespace

void TCustomVeltGrid::KeyDown(WORD& Key, TShiftState Shift) {
  if (FPopups->ListVisible()) {  // the grid's own pick list takes the key
    FPopups->DoPopupListKeyDown(Key, Shift);
    return;
  }
  // The grid's own calendar takes its keys (Enter may free the grid).
  if (FPopups->CalendarVisible() && FPopups->CalendarKeyDown(Key, Shift)) return;
  // OnKeyDown and the data set's handlers (an edit or an append the key
  // opens) may free the grid: nothing of it is touched then.
  const TEventToken Token = EventToken();
  // A sort or a move OnKeyDown asks for takes the current cell with its
  // row: the key acts where it was typed, wherever that row now stands.
  const TEditSession::TPlace Held = FEditing->HoldCurrentRow();
  try {
    plat::TCustomControl::KeyDown(Key, Shift);
  } catch (...) {
    if (Token.GridAlive()) FEditing->DropPlace(Held);
    throw;
  }
  if (!Token.GridAlive()) return;
  FEditing->DropPlace(Held);
  if (Key == 0) return;
  FEditing->SetKeyFired(true);
  FNavigation->ChangingCell() = true;
  try {
    DoKeyDown(Key, Shift, false);
  } catch (...) {
    if (Token.GridAlive()) {
      FEditing->SetKeyFired(false);
      FNavigation->ChangingCell() = false;
    }
    throw;
  }
  if (Token.GridAlive()) {
    FEditing->SetKeyFired(false);
    FNavigation->ChangingCell() = false;
  }
}

void TCustomVeltGrid::KeyUp(WORD& Key, TShiftState Shift) {
  if (FPopups->ListVisible()) {
    DoPopupListKeyUp(Key, Shift);
    return;
  }
  plat::TCustomControl::KeyUp(Key, Shift);
}

void TCustomVeltGrid::KeyPress(plat::WideChar& Key) {
  if (FEditing->DoKeyExit()) {
    FEditing->SetDoKeyExit(false);
    return;
  }
  const TEventToken Token = EventToken();
  plat::TCustomControl::KeyPress(Key);  // OnKeyPress may free the grid
  if (!Token.GridAlive()) return;
  FKeys->CharKey(Key);
}

TMoveDirectory TCustomVeltGrid::GetMoveDirEnter() const { return FKeys->MoveDirEnter; }
void TCustomVeltGrid::SetMoveDirEnter(TMoveDirectory Value) { FKeys->MoveDirEnter = Value; }

void TCustomVeltGrid::DoKeyDown(WORD& Key, TShiftState Shift, bool FromEnter) {
  FKeys->DoKeyDown(Key, Shift, FromEnter);
}

// ---- Characters and the dialog code ----

void TCustomVeltGrid::WMChar(plat::TMessage& Message) {
  int R = GetRowByIndex(FView.FocusIndex()), C = GetColByIndex(FView.FocusIndex());
  auto Ch = static_cast<plat::WideChar>(Message.WParam);
  // A key typed while another opens the editor (its handlers pumped
  // messages) follows that one into the editor.
  if (FEditing->KeepKey(Ch)) return;
  // OnGetReadOnly runs while the key's cell is held: what its handler does
  // to the structure waits until the editor is open (the character then
  // goes with its row), and a handler that frees the grid ends it. When no
  // editor opens (the cell answered read-only), the current cell still
  // goes with its row through what the handler asked for.
  const TEventToken Token = EventToken();
  const THeldCurrentRow Held(Token, *FEditing);
  std::optional<TOperationScope> Scope(std::in_place, *this);
  TCellInfo* Cell = FView.FocusIndex() < 0 ? nullptr : FEditing->EditCell(R, C);
  bool Default = !Cell;
  int CellRow = -1, CellCol = -1;
  if (Cell) {
    CellRow = Cell->GetRow(), CellCol = Cell->GetCol();
    TCellType T = Cell->GetCellType();
    Default = T == ctCheckBox || T == ctRadioButton ||
              (Cell->GetFixCell() && !GetComponentState().Contains(plat::csDesigning)) || CellReadOnly(Cell) ||
              (Ch < 32 && Ch != 8);
    if (!Token.GridAlive()) return;
    if (!Queue().CellAfterEvent(Token, CellRow, CellCol)) Default = true;
  }
  if (Default) {
    plat::TCustomControl::Dispatch(Message);
    return;
  }
  if (FView.FocusIndex() >= 0) RestoreFocus();
  if (!Token.GridAlive()) return;
  ShowCell(CellRow, CellCol);
  if (!Token.GridAlive()) return;
  ShowEditorChar(Ch, [&Scope] { Scope.reset(); });
}

void TCustomVeltGrid::WMGetDlgCode(plat::TMessage& Message) {
  Message.Result = plat::DLGC_WANTARROWS | plat::DLGC_WANTCHARS;
  // Tab on the last Tab position leaves the grid for the form's next control.
  if (!(plat::GetKeyState(plat::VK_TAB) < 0 && IsLastTabCell(FView.Row(), FView.Col()))) Message.Result |= plat::DLGC_WANTTAB;
}

}  // namespace velt
