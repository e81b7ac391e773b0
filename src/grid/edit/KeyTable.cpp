// The grid's key table: moving, extending the selection, Tab targets,
// Enter, Escape, inserting and deleting rows or records, and the clipboard,
// find and select-all shortcuts.

#include "grid/edit/KeyTable.h"

#include "foundation/Veltconsts.h"
#include "grid/GridInternals.h"
#include "grid/edit/EditSession.h"
#include "grid/InnerPanel.h"
#include "grid/input/GridNavigation.h"
#include "grid/input/GridPointer.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TShiftState;
using plat::WORD;

namespace {
// Shift states are compared as whole sets, so an extra modifier breaks a match: Ctrl+Shift+C is
// not taken as Ctrl+C.
const TShiftState kNone{};
const TShiftState kShift{plat::ssShift};
const TShiftState kCtrl{plat::ssCtrl};

// Runs F with Flag set, clearing it again even when an exception passes;
// a grid a handler freed meanwhile is not touched.
template <typename F>
void WithFlag(const velt::TEventToken& Token, bool& Flag, F&& Body) {
  Flag = true;
  try {
    Body();
  } catch (...) {
    if (Token.GridAlive()) Flag = false;
    throw;
  }
  if (Token.GridAlive()) Flag = false;
}
}  // namespace

void TKeyTable::CharKey(plat::WideChar& Key) {
  TCustomVeltGrid& G = FGrid;
  WithFlag(G.EventToken(), G.EditSession().KeyFiredFlag(), [&] {
    // Characters other than 13 just raise and drop the flag.
    if (Key == 13) EnterKey(Key);
  });
}

// Tries the cell's Tab target first. Without one, a move direction of mdNone makes Enter open or
// close the editor and toggle a check box; with any other direction an open editor is closed and
// the key is replayed as the matching arrow.
void TKeyTable::EnterKey(plat::WideChar& Key) {
  TCustomVeltGrid& G = FGrid;
  if (UseTabTarget()) return;
  // The cell is looked up only at a valid position, so Cell may be null here and in the tests
  // below.
  TCellInfo* Cell = G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col()) ? nullptr : G.PeekCell(G.ViewState().Row(), G.ViewState().Col());
  TCellType Type = G.GetCellType(G.ViewState().Row(), G.ViewState().Col());
  bool TextEditor = Type == ctRichEdit || Type == ctMemo;
  if (G.GetMoveDirEnter() == mdNone) {
    if (!G.GetEditorMode()) {
      if (!(Cell && Cell->GetFixCell())) G.Edit();
    } else if (!TextEditor) {
      G.HideEditor();
    }
    // A check box toggles only when it may be changed, as with the mouse.
    if (Cell && Cell->GetCellType() == ctCheckBox && !G.CellReadOnly(Cell)) Cell->SetChecked(!Cell->GetChecked());
    Key = 0;
    return;
  }
  if (G.GetEditorMode() && TextEditor) return;  // the editor takes the line break
  if (G.GetEditorMode()) {
    const TEventToken Token = G.EventToken();
    G.HideEditor();  // the commit's handlers may free the grid
    if (!Token.GridAlive()) return;
  }
  // Indexed by the move direction, so the order must match that enum's values. The leading 0 is a
  // filler for mdNone, which has already returned above.
  static const WORD Arrows[] = {0, plat::VK_LEFT, plat::VK_UP, plat::VK_RIGHT, plat::VK_DOWN};
  WORD Arrow = Arrows[G.GetMoveDirEnter()];
  if (G.GetMoveDirEnter() == mdLeft && G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) return;
  // Passing FromEnter makes the arrow a plain move: MoveByKey then neither steps a radio cell's
  // item nor appends a row at the end.
  WithFlag(G.EventToken(), G.Navigation().ChangingCell(), [&] { DoKeyDown(Arrow, kNone, true); });
}

void TKeyTable::DoKeyDown(WORD& Key, TShiftState Shift, bool FromEnter) {
  TCustomVeltGrid& G = FGrid;
  using namespace plat;
  // Shift+Tab becomes a plain Left before Extend is worked out; with Shift still set it could grow
  // the selection instead of moving. Key is a reference, so the caller sees the change too.
  if (Key == VK_TAB && Shift == kShift) {
    Key = VK_LEFT;
    Shift = kNone;
  }
  bool Valid = !G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col());
  // An arrow extends the selection with exactly Shift held and multi-selection on. A grid that
  // always shows its editor moves instead.
  bool Extend =
      Shift == kShift && G.GetOptions().Contains(vgoMultiSelect) && !G.GetOptions().Contains(vgoAlwaysShowEditor);
  bool Editing = G.GetOptions().Contains(vgoEditing);
  switch (Key) {
    case VK_TAB:
      // Without a usable Tab target, Tab goes on to the next cell just as a plain Right does.
      if (!UseTabTarget()) G.SelectNext();
      break;
    case VK_ESCAPE: EscapeKey(); break;
    case VK_PRIOR: G.Perform(WM_VSCROLL, SB_PAGEUP, 0); break;
    case VK_NEXT: G.Perform(WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case VK_END: G.Perform(WM_VSCROLL, SB_BOTTOM, 0); break;
    case VK_HOME: G.Perform(WM_VSCROLL, SB_TOP, 0); break;
    case VK_LEFT:
    case VK_UP:
    case VK_DOWN:
      if (Extend)
        ExtendSelection(Key);
      else
        MoveByKey(Key, FromEnter);
      break;
    case VK_RIGHT:
      if (Extend)
        ExtendSelection(Key);
      else
        G.SelectNext();
      break;
    case VK_INSERT:
      // Either option lets the key through; InsertKey then decides between inserting and
      // appending.
      if ((G.GetOptions().Contains(vgoCanInsert) || G.GetOptions().Contains(vgoCanAppend)) && Valid && Editing)
        InsertKey();
      break;
    case VK_DELETE:
      // Ctrl+Delete removes the row and needs the delete and editing options, while plain Delete
      // goes to DeleteSelection with no option tested here. Shift+Delete does nothing.
      if (Shift == kCtrl) {
        if (G.GetOptions().Contains(vgoCanDelete) && Editing && Valid) DeleteRowKey();
      } else if (Shift == kNone) {
        G.DeleteSelection();
      }
      break;
    case 'A':
      // Every cell, from the top-left corner to the bottom-right one.
      if (Shift == kCtrl && G.GetOptions().Contains(vgoCanSelectAll) && G.GetRows() > 0 && G.GetCols() > 0)
        G.SelectCells(0, 0, G.GetRows() - 1, G.GetCols() - 1);
      break;
    case 'C':
      if (Shift == kCtrl && G.GetOptions().Contains(vgoCanCopy)) G.CopyToClipBoard();
      break;
    case 'F':
      if (Shift == kCtrl && Valid) G.ShowFindDialog();
      break;
    case 'V':
      if (Shift == kCtrl && G.GetOptions().Contains(vgoCanPaste) && Editing) PasteKey();
      break;
    case 'X':
      if (Shift == kCtrl && G.GetOptions().Contains(vgoCanCut)) G.CutToClipBoard();
      break;
    case VK_F2:
      if (Valid && !G.GetEditorMode()) G.Edit();
      break;
    default: break;
  }
}

// Returns true once focus has been sent to the cell's own Tab target. False means that nothing was
// moved, and the caller falls back to its usual step.
bool TKeyTable::UseTabTarget() {
  TCustomVeltGrid& G = FGrid;
  if (G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) return false;
  TCellInfo* Cell = G.PeekCell(G.ViewState().Row(), G.ViewState().Col());
  if (!Cell || Cell->GetTabNextRow() == -1 || Cell->GetTabNextCol() == -1) return false;
  int R = Cell->GetTabNextRow(), C = Cell->GetTabNextCol();
  if (G.ErrorRowCol(R, C)) return false;
  TCellInfo* Target = G.PeekCell(R, C);
  if (Target && Target->GetFixCell()) return false;
  // Cells are numbered row by row: with 5 columns, row 2, column 3 gives 13.
  int Index = R * G.GetCols() + C;
  // A target inside the current cell's own rectangle, as in a merged block, would not move
  // anything and is refused.
  if (G.EqualCellRect(G.ViewState().Row() * G.GetCols() + G.ViewState().Col(), Index) || !G.CellCanSetFocus(Index, true)) return false;
  G.SetFocusCell(R, C);
  return true;
}

// ---- Moving ----

bool TKeyTable::FindKeyTarget(WORD Key, int& ARow, int& ACol) {
  TCustomVeltGrid& G = FGrid;
  switch (Key) {
    case plat::VK_LEFT: return G.FindLeftEnterCell(ARow, ACol);
    case plat::VK_UP: return G.FindTopEnterCell(ARow, ACol);
    case plat::VK_DOWN: return G.FindBottomEnterCell(ARow, ACol);
    // Any key other than Left, Up or Down searches to the right.
    default: return G.FindRightEnterCell(ARow, ACol);
  }
}

// Asks first and moves afterwards: leaving the old cell, entering the new one, following the
// record and hiding the editor can each refuse, and a refusal returns before the selection is
// cleared or the position changes.
void TKeyTable::FocusByKey(WORD Key, int ARow, int ACol, bool Found) {
  TCustomVeltGrid& G = FGrid;
  int OldR = G.ViewState().Row(), OldC = G.ViewState().Col();
  // Leaving a record posts it, and a data set's handlers (BeforePost,
  // AfterScroll) may free the grid.
  const TEventToken Token = G.EventToken();
  if (Found) {
    if (!G.Navigation().LeaveCell(OldR, OldC) || !G.Navigation().AskEnterCell(ARow, ACol)) return;
    // A move within the same row skips the record steps.
    if (ARow != OldR) {
      if (!TGridInternals::CancelUntouchedInsert(G, Key, ARow, ACol) || !Token.GridAlive()) return;
      G.Navigation().FollowRecord(ARow, ACol);
      if (!Token.GridAlive()) return;
    }
    if ((ARow != OldR || ACol != OldC) && !G.Navigation().HideEditorStaying(ARow, ACol)) return;
    G.InternalClearSelection();
    TGridInternals::View(G).MoveTo(ARow, ACol);
    TGridInternals::View(G).SetFocusIndex(ARow * G.GetCols() + ACol);
  }
  // This also runs when no target was found, since it may settle on another selectable cell. If
  // the position is still the old one, the key ends here.
  G.GetNearSelectCell(false);
  G.SelectRow();
  if (G.ViewState().Row() == OldR && G.ViewState().Col() == OldC) return;
  // Forgets the old selection corner, so the next Shift+arrow starts from the new current cell.
  TGridInternals::View(G).SetKeyCorner(TRowCol{-1, -1});
  G.ShowCell(G.ViewState().Row(), G.ViewState().Col());
  G.InternalSetRow(true);
  if (!Token.GridAlive()) return;
  if (G.HandleAllocated()) {
    G.Navigation().DrawFocusAfterMove();
    // Paints the grid and its two panels at once instead of waiting for the message queue, so that
    // they stay in step.
    G.Update();
    if (G.GetLeftPanel() && G.GetLeftPanel()->HandleAllocated()) G.GetLeftPanel()->Update();
    if (G.GetTopPanel() && G.GetTopPanel()->HandleAllocated()) G.GetTopPanel()->Update();
    // One more line when the cell is still behind an edge.
    plat::TRect R = G.CellRect(G.ViewState().Row(), G.ViewState().Col());
    if (Key == plat::VK_DOWN && R.Bottom >= G.GetClientHeight())
      plat::SendMessage(G.GetHandle(), plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
    else if (Key == plat::VK_UP && R.Bottom <= G.GetTopFixSpace())
      plat::SendMessage(G.GetHandle(), plat::WM_VSCROLL, plat::SB_LINEUP, 0);
    else if (Key == plat::VK_LEFT && R.Right <= G.GetLeftFixSpace() && G.GetFixColCount() <= G.ViewState().Col())
      plat::SendMessage(G.GetHandle(), plat::WM_HSCROLL, plat::SB_LINELEFT, 0);
  }
  G.UpdateBoldText();
  // The position is tested again because the steps above may have left it outside the grid.
  if (!Found || G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) return;
  G.Navigation().EnteredCell();
}

// Handles the key in a fixed order: an active combo, a radio cell's items, appending at the end,
// and last the move itself. The first that takes the key ends it.
void TKeyTable::MoveByKey(WORD Key, bool FromEnter) {
  TCustomVeltGrid& G = FGrid;
  if (G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) return;
  bool Vertical = Key == plat::VK_UP || Key == plat::VK_DOWN;
  // While the combo flag is set, Up or Down just clears it; the next press moves.
  if (Vertical && G.EditSession().InCombo()) {
    G.EditSession().SetInCombo(false);
    return;
  }
  if (Vertical && !FromEnter) {
    // A radio cell steps its item instead, when it may be changed.
    TCellInfo* Cell = G.PeekCell(G.ViewState().Row(), G.ViewState().Col());
    TVeltStrings* Items = Cell && Cell->GetCellType() == ctRadioButton ? Cell->GetItems() : nullptr;
    if (Items && Items->GetCount() > 0) {
      if (!G.CellReadOnly(Cell)) {
        int I = Cell->GetItemIndex();
        // The index stops at both ends: with 3 items, Down at 2 stays at 2, and Up at 0 or -1
        // gives 0. The key is used up either way, also in a read-only cell, so focus does not
        // leave the cell.
        if (Key == plat::VK_DOWN && I < Items->GetCount() - 1) Cell->SetItemIndex(I + 1);
        if (Key == plat::VK_UP) Cell->SetItemIndex(I < 1 ? 0 : I - 1);
      }
      return;
    }
  }
  if (Key == plat::VK_DOWN && !FromEnter && AppendAtEnd()) return;
  int R = G.ViewState().Row(), C = G.ViewState().Col();
  bool Found = FindKeyTarget(Key, R, C);
  if (!Found) {
    // A failed search may have changed R and C, so the current position is put back before it is
    // passed on.
    R = G.ViewState().Row();
    C = G.ViewState().Col();
  }
  FocusByKey(Key, R, C, Found);
}

// Returns true when the key has been dealt with, so that no move follows.
bool TKeyTable::AppendAtEnd() {
  TCustomVeltGrid& G = FGrid;
  // When the call reports that it handled the case, Ended is the answer and the grid's own rows
  // are left alone.
  if (bool Ended; TGridInternals::AppendRecordAtEnd(G, Ended)) return Ended;
  // With 10 rows this goes on only from row 9, and needs both the append and the editing option.
  if (G.ViewState().Row() != G.GetRows() - 1 || !G.GetOptions().Contains(vgoCanAppend) || !G.GetOptions().Contains(vgoEditing))
    return false;
  // The append commits the open editor first: its handlers (OnAfterEdit)
  // may free the grid, and the key ends there.
  const TEventToken Token = G.EventToken();
  G.AppendRow();
  if (Token.GridAlive()) G.SetRow(G.GetRows() - 1);
  return true;
}

// ---- Extending the selection ----

bool TKeyTable::StepCorner(TRowCol& K, WORD Key) {
  // Moves K one cell in the key's direction, jumping over a merged block. Returns false at the
  // grid's edge, where K may already have been shifted within the block.
  TCustomVeltGrid& G = FGrid;
  TCellInfo* Cell = G.PeekCell(K.Row, K.Col);
  switch (Key) {
    case plat::VK_DOWN:
      // A block starting at row 2 and 3 rows high first takes K to row 4, then the step leads to
      // 5.
      if (Cell && Cell->GetNeedDraw()) K.Row += Cell->GetRows() - 1;
      if (K.Row >= G.GetRows() - 1) return false;
      ++K.Row;
      return true;
    case plat::VK_RIGHT:
      if (Cell && Cell->GetNeedDraw()) K.Col += Cell->GetCols() - 1;
      if (K.Col >= G.GetCols() - 1) return false;
      ++K.Col;
      return true;
    case plat::VK_UP:
      // From a covered cell K goes back to the block's first row: at row 4 with merge row 2 it
      // becomes 2, then 1.
      if (Cell && !Cell->GetNeedDraw()) K.Row = Cell->GetMergeRow();
      if (K.Row <= 0) return false;
      --K.Row;
      return true;
    default:
      if (Cell && !Cell->GetNeedDraw()) K.Col = Cell->GetMergeCol();
      if (K.Col <= 0) return false;
      --K.Col;
      return true;
  }
}

// The area's far corner (the one the keys, the mouse or SelectCells set
// last) moves; the current cell stays its anchor.
void TKeyTable::ExtendSelection(WORD Key) {
  TCustomVeltGrid& G = FGrid;
  if (G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) return;
  TRowCol K = G.ViewState().KeyCorner();
  // Row and column fall back to the current cell separately when there is no selection, no stored
  // corner, or a corner that no longer lies in the grid.
  if (G.ViewState().SelBegin().Row == -1 || K.Row == -1 || G.ErrorRow(K.Row)) K.Row = G.ViewState().Row();
  if (G.ViewState().SelBegin().Col == -1 || K.Col == -1 || G.ErrorCol(K.Col)) K.Col = G.ViewState().Col();
  if (!StepCorner(K, Key)) return;
  // Step on while the area stays the same (merged blocks) or the corner
  // stands on a hidden row or column: one press crosses a hidden run.
  const bool Vertical = Key == plat::VK_UP || Key == plat::VK_DOWN;
  auto OnHidden = [&](const TRowCol& P) { return Vertical ? !G.GetRowVisible(P.Row) : !G.GetColVisible(P.Col); };
  // With rows 3 and 4 hidden, Down from corner row 2 tries 3, then 4, and stops at 5. Each try
  // works on the copy Next, because a failing StepCorner may have altered it.
  for (;;) {
    TCellArea A = G.InternalGetSelection(G.ViewState().Row(), G.ViewState().Col(), K.Row, K.Col);
    bool Same = G.ViewState().SelBegin().Row == A.Row1 && G.ViewState().SelBegin().Col == A.Col1 && G.ViewState().SelEnd().Row == A.Row2 &&
                G.ViewState().SelEnd().Col == A.Col2;
    TRowCol Next = K;
    if ((!Same && !OnHidden(K)) || !StepCorner(Next, Key)) break;
    K = Next;
  }
  // A hidden run up to the grid's edge: nothing visible lies beyond it.
  if (OnHidden(K)) return;
  G.ClearSelection();
  G.SelectCells(G.ViewState().Row(), G.ViewState().Col(), K.Row, K.Col);
  // Stored last, so the next press goes on from K whatever the two calls above left as the corner.
  TGridInternals::View(G).SetKeyCorner(K);
}

// ---- Escape, insert, delete, paste ----

void TKeyTable::EscapeKey() {
  TCustomVeltGrid& G = FGrid;
  // A cancel runs handlers that may change the grid or free it: what
  // follows each one goes on from the position read again.
  const TEventToken Token = G.EventToken();
  if (G.GetEditorMode()) {
    int R = G.ViewState().Row(), C = G.ViewState().Col();
    // The position is resolved before the cancel, so the field looked up afterwards belongs to the
    // cell that was being edited.
    G.GetRealRowCol(R, C);
    G.Cancel();
    if (!Token.GridAlive()) return;
    if (plat::TField* F = TGridInternals::BoundField(G, R, C))
      if (F->GetDataSet()) F->GetDataSet()->Cancel();
  } else if (!G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) {
    if (plat::TField* F = TGridInternals::BoundField(G, G.ViewState().Row(), G.ViewState().Col())) {
      if (F->GetDataSet()) F->GetDataSet()->Cancel();
    } else if (G.GetDataSource() && G.GetDataSource()->GetDataSet()) {
      plat::TDataSet* DS = G.GetDataSource()->GetDataSet();
      // A cell without a bound field cancels the grid's data set just when a record is being
      // edited or inserted.
      if (DS->GetState() == plat::dsEdit || DS->GetState() == plat::dsInsert) DS->Cancel();
    }
  }
  if (!Token.GridAlive()) return;
  // A row or column being resized is given up; otherwise the current cell is scrolled into view.
  if (G.Pointer().State == gsRowSizing || G.Pointer().State == gsColSizing)
    G.CancelMode();
  else if (!G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col()))
    G.ShowCell(G.ViewState().Row(), G.ViewState().Col());
}

bool TKeyTable::BodyDataSetActive(plat::TDataSet*& DataSet) {
  TCustomVeltGrid& G = FGrid;
  // DataSet is filled in even when the result is false, and may then be null or closed.
  DataSet = G.GetDataSource() ? G.GetDataSource()->GetDataSet() : nullptr;
  return DataSet && DataSet->GetActive();
}

namespace {
// Whether the keys may insert, delete or paste over the body records.
bool RecordsWritable(TCustomVeltGrid& G, plat::TDataSet* DS) {
  return DS->CanModify() && !TGridInternals::RecordsReadOnly(G);
}
}  // namespace

void TKeyTable::InsertKey() {
  TCustomVeltGrid& G = FGrid;
  plat::TDataSet* DS = nullptr;
  if (BodyDataSetActive(DS)) {
    // Records lie between the title and footer rows: with 20 rows, 1 title and 2 footers, rows 1
    // to 17. Elsewhere an active data set still uses up the key, so no bare grid row is inserted.
    if (G.ViewState().Row() >= G.GetTitleRows() && G.ViewState().Row() < G.GetRows() - G.GetFooterRows() && RecordsWritable(G, DS)) {
      // Inserting wins when both options are set; appending is left for a grid that may only
      // append.
      if (G.GetOptions().Contains(vgoCanInsert))
        DS->Insert();
      else
        DS->Append();
    }
    return;
  }
  if (G.GetOptions().Contains(vgoCanInsert)) {
    G.InsertRow(G.ViewState().Row(), 1, true);
  } else {
    G.AppendRow();
    G.SetRow(G.GetRows() - 1);
  }
}

void TKeyTable::DeleteRowKey() {
  TCustomVeltGrid& G = FGrid;
  auto Confirmed = [&] {
    if (!G.GetOptions().Contains(vgoConfirmDelete)) return true;
    // Any answer but Cancel goes ahead.
    return G.MessageBox(SDeleteRecordQuestion(), SErrorCaption(), plat::MB_OKCANCEL | plat::MB_ICONINFORMATION) !=
           plat::IDCANCEL;
  };
  plat::TDataSet* DS = nullptr;
  // An active data set that counts no records does not stop here, and the grid's own row is
  // deleted below.
  if (BodyDataSetActive(DS) && G.DataSetRecordCount(DS)) {
    // Confirmed stands last so that the question appears only when the record can really be
    // deleted.
    if (G.ViewState().Row() >= G.GetTitleRows() && G.ViewState().Row() < G.GetRows() - G.GetFooterRows() && RecordsWritable(G, DS) && Confirmed())
      DS->Delete();
    return;
  }
  if (Confirmed()) G.DeleteRow(G.ViewState().Row());
}

void TKeyTable::PasteKey() {
  TCustomVeltGrid& G = FGrid;
  plat::TDataSet* DS = nullptr;
  // Pasting is refused when the current row is a record row and the records cannot be written. In
  // title or footer rows, or with no records, it goes on to the grid.
  if (BodyDataSetActive(DS) && DS->GetRecordCount() != 0 && G.ViewState().Row() >= G.GetTitleRows() &&
      G.ViewState().Row() < G.GetRows() - G.GetFooterRows() && !RecordsWritable(G, DS))
    return;
  G.PasteFromClipBoard(false);
}

}  // namespace velt
