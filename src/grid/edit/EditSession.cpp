// The grid's editing session: opening the editor on the current cell,
// choosing, setting up and placing the editor of the cell's kind, hiding
// it, and the commit path from the typed text to the cell, its bound field,
// its formulas and the grid's events.

#include "grid/edit/EditSession.h"

#include <algorithm>

#include "foundation/CellTextRoutines.h"
#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/GridSkins.h"
#include "grid/InnerPanel.h"
#include "grid/OperationQueue.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "grid/edit/InplaceSpinEditor.h"
#include "grid/input/GridNavigation.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/windows/WinApi.h"
#include "grid/GridRichPool.h"

namespace velt {

using plat::UnicodeString;

TEditSession::TEditSession(TCustomVeltGrid& Grid)
    : FGrid(Grid), FBeforeStream(std::make_unique<plat::TMemoryStream>()) {}

TEditSession::~TEditSession() = default;

plat::TWinControl* TEditSession::Active() const {
  switch (FEditType) {
    case ectRichEdit: return FRichEdit;
    case ectMemo: return FMemoEdit;
    default: return FEdit;
  }
}

void TEditSession::KeepRichContent() {
  if (!FRichEdit) return;
  FBeforeStream->Clear();
  FRichEdit->GetLines()->SaveToStream(FBeforeStream.get());
}

// ---- Opening ----

bool TEditSession::FocusInGrid() const {
  if (!FGrid.HandleAllocated()) return false;
  const plat::HWND Focus = plat::GetFocus();
  return Focus && (Focus == FGrid.GetHandle() || plat::IsChild(FGrid.GetHandle(), Focus));
}

void TEditSession::Open(bool Resuming) {
  TCustomVeltGrid& G = FGrid;
  // Handlers run below while the editor is set up for one cell
  // (OnGetReadOnly, the data set's BeforeEdit and AfterEdit,
  // OnDrawCellColor, OnGetCellData, OnGetText): what they change of the
  // structure waits for the editor to stand, so the cell stays.
  TOperationScope Scope(G);
  if (FOpening == 0) FHadFocus = FocusInGrid();
  int R = G.GetRealRow(), C = G.GetRealCol();
  if (G.ErrorRowCol(R, C)) return;
  G.GetRealRowCol(R, C);
  // Resuming: OnGetReadOnly is not asked while the editor is set up.
  struct TQuiet {
    bool& Flag;
    TEventToken Token;
    bool Was;
    ~TQuiet() {
      if (Token.GridAlive()) Flag = Was;
    }
  } Quiet{FResuming, G.EventToken(), FResuming};
  FResuming = FResuming || Resuming;
  if (!G.PeekCell(R, C) && !EmptyPositionEditable(R, C)) return;
  TCellInfo* Cell = G.Cells(R, C);
  if (!Cell || G.CellReadOnly(Cell) || !Scope.GridAlive()) return;
  TCellType T = Cell->GetCellType();
  if (T == ctCheckBox || T == ctRadioButton) return;
  FEditorMode = true;
  // Until the editor stands, a focus lost to a modal window that a handler
  // of the opening shows (BeforeEdit, AfterEdit, OnGetReadOnly) does not
  // close it: the focus comes back when that window closes, and the key
  // that opened the editor goes into it.
  struct TOpening {
    int& Count;
    TEventToken Token;
    ~TOpening() {
      if (Token.GridAlive()) --Count;
    }
  } Opening{++FOpening, G.EventToken()};
  FBeforeText = Cell->GetText();
  // A bound field's text is what the link writes back until the user types;
  // its data set goes into edit state, whose handlers may free the grid.
  FEditText = TGridInternals::FieldTextForEdit(G, R, C);
  try {
    TGridInternals::BeginFieldEdit(G, R, C);
  } catch (...) {
    // A handler refused the edit: no editor opens, and the key or click
    // that asked for it reaches no cell.
    if (Scope.GridAlive()) FEditorMode = false;
    throw;
  }
  if (!Scope.GridAlive()) return;
  FEditType = T == ctRichEdit ? ectRichEdit : T == ctMemo ? ectMemo : ectEdit;
  if (FEditType == ectRichEdit) {
    // A cell without rich text leaves the stream empty: its plain text is
    // as empty as an emptied editor's.
    FBeforeStream->Clear();
    if (Cell->GetRichStream()) Cell->SaveRichTextToStream(FBeforeStream.get());
  }
  FShowingEdit = true;
  try {
    UpdateEdit();
  } catch (...) {
    if (Scope.GridAlive()) FShowingEdit = false;
    throw;
  }
  if (!Scope.GridAlive()) return;
  FShowingEdit = false;
  FDirectInputEdit = false;
  if (G.OnShowEditor && !Resuming) G.OnShowEditor(&G, R, C);
}

bool TEditSession::FocusStaysAway() {
  if (FOpening > 0 || !FHadFocus) return false;
  FHadFocus = false;
  return FEditorMode && !FocusInGrid();
}

void TEditSession::UpdateEdit() {
  TCustomVeltGrid& G = FGrid;
  int R = G.ViewState().Row(), C = G.ViewState().Col();
  if (G.ErrorRowCol(R, C)) return;
  G.GetRealRowCol(R, C);
  if (!G.CanEditShow()) return;
  TCellInfo* Cell = G.Cells(R, C);
  if (FEditType == ectRichEdit) {
    UpdateRichEdit(Cell, R, C);
    return;
  }
  if (FEditType == ectMemo) {
    UpdateMemoEdit(Cell, R, C);
    return;
  }
  // A spin cell needs the spin editor and any other cell the other one; an
  // editor of the wrong class is committed before it is freed.
  const bool SpinCell = Cell->GetCellType() == ctSpinEdit;
  if (FEdit && (dynamic_cast<TInplaceSpinEditor*>(FEdit) != nullptr) != SpinCell) {
    // The old editor may be running its own key or step: it goes after
    // this message.
    TInplaceEditor* Old = FEdit;
    const TEventToken Token = G.EventToken();
    HideEdit();
    if (!Token.GridAlive()) return;
    if (FEdit == Old) FEdit = nullptr;
    G.Queue().RetireEditor(Old);
    Cell = G.Queue().CellAfterEvent(Token, R, C);
    if (!Cell || !FEditorMode) return;
  }
  bool SetUp = false;
  if (!FEdit) {
    FEdit = SpinCell ? G.CreateSpinEditor() : G.CreateEditor();
    FEdit->SetGrid(&G);
    FEdit->SetParent(&G);
    SetUp = true;
  } else if (FEdit->FRow != R || FEdit->FCol != C) {
    HideEdit();
    SetUp = G.CanEditShow();
  }
  bool UnderMouse = false;
  if (SetUp) {
    if (!SetUpEditor(Cell)) return;
    UnderMouse = !G.GetOptions().Contains(vgoSelAllOnEdit) && FEdit->GetEditMask().empty() &&
                 !Cell->GetWordWrap() && !Cell->GetVerticalText() && !Cell->GetAutoHeight();
  }
  if (auto* Spin = dynamic_cast<TInplaceSpinEditor*>(FEdit)) Spin->SetIncrement(Cell->GetIncrement());
  if (TScrollSkins* Skins = G.Skins()) Skins->SkinEditor(FEdit);  // set up (a new window, perhaps) and not yet skinned
  if (!G.CanEditShow()) return;
  FEdit->Move(G.CellEditRect(C, R));
  if (UnderMouse) PlaceCaretUnderMouse(FEdit);
}

template <class TEditor>
bool TEditSession::SetUpMultiLine(TEditor* E, TCellInfo* Cell, int R, int C) {
  const TEventToken Token = FGrid.EventToken();
  E->FRow = R;
  E->FCol = C;
  const bool ReadOnly = FGrid.CellReadOnly(Cell);
  if (!Token.GridAlive()) return false;
  E->SetReadOnly(ReadOnly);
  E->SetEnabled(!ReadOnly);
  E->SetWordWrap(Cell->GetWordWrap());
  E->SetDirectInput(Cell->GetDirectInput());
  E->UpdateContents();
  if (!Token.GridAlive()) return false;
  E->SetHideSelection(false);
  E->SetScrollBars(Cell->GetWordWrap() ? plat::ssVertical : plat::ssBoth);
  const TColor Color = EditorColor(Cell, false);
  if (!Token.GridAlive()) return false;
  E->SetColor(Color);
  return true;
}

void TEditSession::UpdateRichEdit(TCellInfo* Cell, int R, int C) {
  TCustomVeltGrid& G = FGrid;
  bool SetUp = false;
  if (!FRichEdit) {
    FRichEdit = new TInplaceRichEdit(&G);
    FRichEdit->SetGrid(&G);
    FRichEdit->SetParent(&G);
    FRichEdit->OnSelectionChange = [&G](plat::TObject* Sender) { G.RichEditSelectionChange(Sender); };
    SetUp = true;
  } else if (FRichEdit->FRow != R || FRichEdit->FCol != C) {
    HideEdit();
    SetUp = G.CanEditShow();
  }
  if (SetUp) {
    TInplaceRichEdit* E = FRichEdit;
    if (!SetUpMultiLine(E, Cell, R, C)) return;
    if (G.GetOptions().Contains(vgoSelAllOnEdit))
      E->SelectAll();
    else
      E->SetSelStart(static_cast<int>(E->GetText().size()));
  }
  if (TScrollSkins* Skins = G.Skins()) Skins->SkinEditor(FRichEdit);
  if (G.CanEditShow()) FRichEdit->Move(G.CellEditRect(C, R));
}

void TEditSession::UpdateMemoEdit(TCellInfo* Cell, int R, int C) {
  TCustomVeltGrid& G = FGrid;
  bool SetUp = false;
  if (!FMemoEdit) {
    FMemoEdit = new TInplaceMemo(&G);
    FMemoEdit->SetGrid(&G);
    FMemoEdit->SetParent(&G);
    SetUp = true;
  } else if (FMemoEdit->FRow != R || FMemoEdit->FCol != C) {
    HideEdit();
    SetUp = G.CanEditShow();
  }
  bool UnderMouse = false;
  if (SetUp) {
    TInplaceMemo* E = FMemoEdit;
    E->GetFont()->Assign(Cell->PeekFont() ? Cell->PeekFont() : G.GetFont());
    E->SetCharCase(static_cast<plat::TEditCharCase>(Cell->GetCharCase()));
    if (!SetUpMultiLine(E, Cell, R, C)) return;
    if (G.GetOptions().Contains(vgoSelAllOnEdit))
      E->SelectAll();
    else if (Cell->GetWordWrap() || Cell->GetVerticalText() || Cell->GetAutoHeight())
      E->SetSelStart(static_cast<int>(E->GetText().size()));
    else
      UnderMouse = true;
    E->SetAlignment(Cell->GetHorAlignment());
    plat::SendMessage(E->GetHandle(), plat::EM_SETMARGINS, plat::EC_LEFTMARGIN | plat::EC_RIGHTMARGIN,
                      plat::MAKELPARAM(Cell->GetTextLMargin() - 3, Cell->GetTextRMargin() - 4));
  }
  if (TScrollSkins* Skins = G.Skins()) Skins->SkinEditor(FMemoEdit);
  if (!G.CanEditShow()) return;
  FMemoEdit->Move(G.CellEditRect(C, R));
  if (UnderMouse) PlaceCaretUnderMouse(FMemoEdit);
}

TColor TEditSession::EditorColor(TCellInfo* Cell, bool UseCellData) {
  TCustomVeltGrid& G = FGrid;
  TColor Color = Cell->GetBackColor();
  int R = Cell->GetRow(), C = Cell->GetCol();
  const TEventToken Token = G.EventToken();  // a handler may free the grid
  if (R >= 0 && R < G.GetRows() && G.RowType(R) == 0 && G.OnDrawCellColor) G.OnDrawCellColor(&G, R, C, Color);
  if (!Token.GridAlive()) return Color;
  if (UseCellData && G.OnGetCellData) {
    TCellData* Data = G.GetCellDataGet();
    Data->Init();
    G.OnGetCellData(&G, R, C, Data);
    if (!Token.GridAlive()) return Color;
    Data = G.GetCellDataGet();
    if ((Data->GetData() || Data->GetData2()) && Data->TestSet(2)) Color = Data->GetBackColor();
  }
  return Color;
}

bool TEditSession::SetUpEditor(TCellInfo* Cell) {
  TCustomVeltGrid& G = FGrid;
  // Runs inside the editor's set-up scope: handlers may free the grid (and
  // the editor with it), not the cell.
  const TEventToken Token = G.EventToken();
  TInplaceEditor* E = FEdit;
  E->FRow = Cell->GetRow();
  E->FCol = Cell->GetCol();
  if (auto* L = dynamic_cast<TInplaceEditorList*>(E)) G.Popups().SetUpPickList(L, Cell);
  if (!Token.GridAlive()) return false;
  const TColor Color = EditorColor(Cell, true);
  if (!Token.GridAlive()) return false;
  E->SetColor(Color);
  E->SetMaxLength(Cell->GetMaxLength());
  E->SetEditMask(Cell->GetMask());
  FLoadText = true;
  try {
    E->SetPasswordChar(static_cast<plat::WideChar>(static_cast<unsigned char>(Cell->GetPasswordChar())));
  } catch (...) {
    FLoadText = false;
    throw;
  }
  FLoadText = false;
  E->SetCharCase(static_cast<plat::TEditCharCase>(Cell->GetCharCase()));
  E->SetWordWrap(Cell->GetWordWrap());
  E->SetAlignment(Cell->GetHorAlignment());
  E->SetDirectInput(Cell->GetDirectInput());
  bool ReadOnly = G.CellReadOnly(Cell);
  E->SetReadOnly(ReadOnly);
  E->SetEnabled(!ReadOnly);
  E->GetFont()->Assign(Cell->PeekFont() ? Cell->PeekFont() : G.GetFont());
  E->UpdateContents();
  if (!Token.GridAlive()) return false;
  if (G.GetOptions().Contains(vgoSelAllOnEdit))
    E->SelectAll();
  else if (!E->GetEditMask().empty())
    E->SetSelStart(0);
  else if (Cell->GetWordWrap() || Cell->GetVerticalText() || Cell->GetAutoHeight())
    E->SetSelStart(static_cast<int>(E->GetEditText().size()));
  E->FLeftMargin = Cell->GetTextLMargin() - 3;
  E->FRightMargin = Cell->GetTextRMargin() - 4;
  plat::SendMessage(E->GetHandle(), plat::EM_SETMARGINS, plat::EC_LEFTMARGIN | plat::EC_RIGHTMARGIN,
                    plat::MAKELPARAM(Cell->GetTextLMargin(), Cell->GetTextRMargin()));
  return true;
}

void TEditSession::PlaceCaretUnderMouse(plat::TWinControl* Editor) {
  if (!Editor || !Editor->HandleAllocated()) return;
  plat::TPoint P;
  plat::GetCursorPos(&P);
  plat::ScreenToClient(Editor->GetHandle(), &P);
  plat::LRESULT Pos = plat::SendMessage(Editor->GetHandle(), plat::EM_CHARFROMPOS, 0, plat::MAKELPARAM(P.X, P.Y));
  int Start = plat::LOWORD(static_cast<plat::DWORD>(Pos));
  plat::SendMessage(Editor->GetHandle(), plat::EM_SETSEL, static_cast<plat::WPARAM>(Start), Start);
}

// ---- Closing ----

void TEditSession::Close() {
  TCustomVeltGrid& G = FGrid;
  if (!FEditorMode) return;
  // The commit: what its handlers change of the structure waits until the
  // typed text is in the cell it was typed in and the editor is closed.
  TOperationScope Scope(G);
  FEditorMode = false;
  FEditHiding = true;
  try {
    HideEdit();
    if (Scope.GridAlive()) {
      // The objects lying over the edited cell are repainted over it.
      G.UpdateOle();
      G.UpdateChart();
      G.UpdateUserControl();
    }
  } catch (...) {
    if (Scope.GridAlive()) {
      FBeforeText = FEditText = UnicodeString();
      FEditHiding = false;
    }
    throw;
  }
  if (!Scope.GridAlive()) return;
  FBeforeText = FEditText = UnicodeString();
  FEditHiding = false;
  if (G.GetOptions().Contains(vgoRowSelect))
    G.SelectRow();
  else if (!G.Navigation().ChangingCell() && G.HandleAllocated())
    G.DrawFocusRect(G.GetCanvas());
  if (Scope.GridAlive() && G.HandleAllocated()) G.DrawPagesLine(G.GetCanvas());
}

void TEditSession::HideEdit() {
  auto Hide = [this](auto* E) {
    if (!E) return;
    // The editor lets go of its cell and hides also when the commit raises
    // (a formula the evaluator cannot read, stored as typed): what the user
    // types next reaches the cell clicked next.
    // A grid a handler freed took the editor with it.
    struct TLetGo {
      decltype(E) Editor;
      TEventToken Token;
      ~TLetGo() {
        if (!Token.GridAlive()) return;
        Editor->FRow = Editor->FCol = -1;
        if (Editor->HandleAllocated()) plat::ShowWindow(Editor->GetHandle(), plat::SW_HIDE);
      }
    } LetGo{E, FGrid.EventToken()};
    UpdateText();
  };
  switch (FEditType) {
    case ectEdit: Hide(FEdit); break;
    case ectRichEdit: Hide(FRichEdit); break;
    case ectMemo: Hide(FMemoEdit); break;
  }
}

void TEditSession::UpdateText() {
  switch (FEditType) {
    case ectEdit:
      if (FEdit && FEdit->FRow >= 0 && FEdit->FCol >= 0)
        SetEditText(FEdit->FCol, FEdit->FRow, FEdit->GetText(), false);
      break;
    case ectRichEdit:
      if (FRichEdit && FRichEdit->FRow >= 0 && FRichEdit->FCol >= 0) SetRichEditText(FRichEdit->FCol, FRichEdit->FRow);
      break;
    case ectMemo:
      if (FMemoEdit && FMemoEdit->FRow >= 0 && FMemoEdit->FCol >= 0)
        SetMemoText(FMemoEdit->FCol, FMemoEdit->FRow, FMemoEdit->GetText(), false);
      break;
  }
}

void TEditSession::Cancel() {
  if (!FEditorMode) return;
  // The opening text goes back into the editor without being stored.
  plat::TWinControl* Plain = FEditType == ectEdit ? static_cast<plat::TWinControl*>(FEdit)
                             : FEditType == ectMemo ? static_cast<plat::TWinControl*>(FMemoEdit)
                                                    : nullptr;
  if (Plain) {
    FLoadText = true;
    try {
      Plain->SetText(FBeforeText);
    } catch (...) {
      FLoadText = false;
      throw;
    }
    FLoadText = false;
  }
  if (FEditType == ectRichEdit && FRichEdit) {
    FBeforeStream->SetPosition(0);
    if (FBeforeStream->GetSize() == 0)
      FRichEdit->GetLines()->Clear();
    else
      FRichEdit->GetLines()->LoadFromStream(FBeforeStream.get());
  }
  Close();
}

// ---- The editor through a structure edit ----

namespace {

// The caret of an editor of any kind (each is an edit or a memo).
template <class F>
void WithCaretOf(plat::TWinControl* Editor, F&& Use) {
  if (auto* E = dynamic_cast<plat::TCustomEdit*>(Editor)) Use(*E);
}

}  // namespace

TEditSession::TPlace TEditSession::HoldPlace() {
  TCustomVeltGrid& G = FGrid;
  TPlace Place;
  plat::TWinControl* E = Active();
  if (!FEditorMode || !E || !E->HandleAllocated()) return Place;
  int R = -1, C = -1;
  switch (FEditType) {
    case ectRichEdit: R = FRichEdit->FRow, C = FRichEdit->FCol; break;
    case ectMemo: R = FMemoEdit->FRow, C = FMemoEdit->FCol; break;
    default: R = FEdit->FRow, C = FEdit->FCol; break;
  }
  if (G.ErrorRowCol(R, C)) return Place;
  TGridInternals::RowAxis(G).HoldIdentities();
  Place.Row = FHeldRow = G.Queue().RowIdentity(R);
  Place.Col = G.Queue().ColIdentity(C);
  WithCaretOf(E, [&](auto& Edit) {
    Place.SelStart = Edit.GetSelStart();
    Place.SelLength = Edit.GetSelLength();
  });
  Place.DirectInput = FDirectInputEdit;
  return Place;
}

TEditSession::TPlace TEditSession::HoldCurrentRow() {
  TCustomVeltGrid& G = FGrid;
  TPlace Place;
  const int R = G.ViewState().Row();
  if (FEditorMode || FHeldRow != 0 || R < 0 || R >= G.GetRows()) return Place;
  TGridInternals::RowAxis(G).HoldIdentities();
  Place.Row = FHeldRow = G.Queue().RowIdentity(R);
  return Place;
}

void TEditSession::DropPlace(const TPlace& Place) {
  if (Place.Row == 0) return;
  FHeldRow = 0;
  TGridInternals::RowAxis(FGrid).ReleaseIdentities();
}

bool TEditSession::CurrentFollowsItsRow() {
  TCustomVeltGrid& G = FGrid;
  if (FEditorMode) return true;
  const int R = G.ViewState().Row();
  if (FHeldRow == 0 || R < 0 || R >= G.GetRows()) return false;
  // The held row deleted meanwhile: the current cell stands on the row that
  // took its place (where the keys go on, as after a delete alone), and it
  // is that row the current cell now follows.
  if (G.Queue().RowOfIdentity(FHeldRow) < 0) FHeldRow = G.Queue().RowIdentity(R);
  return G.Queue().RowOfIdentity(FHeldRow) == R;
}

bool TEditSession::ReopenAt(const TPlace& Place) {
  TCustomVeltGrid& G = FGrid;
  if (Place.Row == 0) return true;
  const int R = G.Queue().RowOfIdentity(Place.Row), C = G.Queue().ColOfIdentity(Place.Col);
  DropPlace(Place);
  if (FEditorMode || R < 0 || C < 0 || G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) return true;
  int CurR = G.ViewState().Row(), CurC = G.ViewState().Col();
  G.GetRealRowCol(CurR, CurC);
  if (CurR != R || CurC != C || !G.GetOptions().Contains(vgoEditing)) return true;
  // Not in a grid on its way out, nor once a handler took the focus away.
  if (G.GetDestroying() || !(G.GetOptions().Contains(vgoAlwaysShowEditor) || G.IsActiveControl())) return true;
  const TEventToken Token = G.EventToken();
  Open(true);
  if (!Token.GridAlive()) return false;
  if (FocusStaysAway()) {
    G.HideEditor();
    return Token.GridAlive();
  }
  plat::TWinControl* E = Active();
  if (!FEditorMode || !E || !E->HandleAllocated()) return true;
  // Typing goes on as it was: keys typed into a cell (not opened by F2)
  // still leave it with the arrows.
  FDirectInputEdit = Place.DirectInput;
  WithCaretOf(E, [&](auto& Edit) {
    const int Length = static_cast<int>(Edit.GetText().size());
    Edit.SetSelStart(std::min(Place.SelStart, Length));
    Edit.SetSelLength(std::min(Place.SelLength, Length - std::min(Place.SelStart, Length)));
  });
  return Token.GridAlive();
}

// ---- Storing ----

void TEditSession::SetEditText(int ACol, int ARow, const UnicodeString& Value, bool Force) {
  int ER = FEdit ? FEdit->FRow : -1, EC = FEdit ? FEdit->FCol : -1;
  StoreText(ARow, ACol, Value, Force, ER, EC);
}

void TEditSession::SetMemoText(int ACol, int ARow, const UnicodeString& Value, bool Force) {
  int ER = FMemoEdit ? FMemoEdit->FRow : -1, EC = FMemoEdit ? FMemoEdit->FCol : -1;
  StoreText(ARow, ACol, Value, Force, ER, EC);
}

void TEditSession::StoreText(int ARow, int ACol, const UnicodeString& Text, bool Force, int EventRow,
                             int EventCol) {
  TCustomVeltGrid& G = FGrid;
  if (G.ErrorRowCol(ARow, ACol)) return;
  // Structure edits of the handlers below (OnSetText deleting the row,
  // inserting one above it, sorting) wait for the text to be stored: it
  // lands in the cell it was typed in and follows that row, or goes with it.
  TOperationScope Scope(G);
  TCellInfo* Cell = G.Cells(ARow, ACol);
  if (!Cell) return;
  UnicodeString Value = Text;  // OnSetText may change it
  const TEventToken Token = G.EventToken();
  bool ReadOnly = G.CellReadOnly(Cell);
  // Each handler may free the cell or change the grid: the cell is read
  // again by its position after each.
  if (!(Token.GridAlive() && (Cell = G.Queue().CellAfterEvent(Token, ARow, ACol)))) return;
  if (!ReadOnly) {
    if (!FChanging && G.OnSetText) {
      G.OnSetText(&G, ARow, ACol, Value);
      if (!(Token.GridAlive() && (Cell = G.Queue().CellAfterEvent(Token, ARow, ACol)))) return;
    }
    Cell->WriteText(Value, TCellInfo::twStore | TCellInfo::twMakeRecord | TCellInfo::twNotNumber);
    if (ACol == G.GetSortCol() && Value != FBeforeText) {
      G.SetSortCol(-1);
      if (G.GetTopPanel()) G.GetTopPanel()->Invalidate();
    }
  }
  if (!FChanging && G.HandleAllocated()) G.UpdateRoundCell(G.GetCanvas(), ARow, ACol);
  if (FChanging && G.OnChange) {
    G.OnChange(&G, EventRow, EventCol);
    if (!Token.GridAlive()) return;
  }
  FEditText = Value;
  // A read-only cell passes no text on to its bound field.
  if (!ReadOnly && !G.ErrorRowCol(ARow, ACol)) {
    TGridInternals::StoreEditedText(G, ARow, ACol, Value, !FChanging || Force);
    if (!Token.GridAlive()) return;
  }
  if (FChanging) return;
  if (Value == FBeforeText && !IsFormulaText(Value)) return;
  if (!(Token.GridAlive() && (Cell = G.Queue().CellAfterEvent(Token, ARow, ACol)))) return;
  CommitFormula(Cell, Value);
  if (!Token.GridAlive()) return;
  if (G.OnUpdateData) G.OnUpdateData(&G, EventRow, EventCol);
  // An after-event: raised once the store's scope (and any around it) has
  // closed and the structure edits queued meanwhile have run.
  if (Token.GridAlive() && G.OnAfterEdit) G.Queue().RaiseAfter([&G, EventRow, EventCol] {
    if (G.OnAfterEdit) G.OnAfterEdit(&G, EventRow, EventCol);
  });
}

void TEditSession::CommitFormula(TCellInfo* Cell, const UnicodeString& Value) {
  TCustomVeltGrid& G = FGrid;
  int R = Cell->GetRow(), C = Cell->GetCol();
  if (IsFormulaText(FBeforeText)) {
    G.DeleteFormulaCell(Cell);
    G.DeleteFormulaCellList(R, C, FBeforeText, false);
  }
  // The evaluations raise OnEvaluate, whose handler may free the grid.
  const TEventToken Token = G.EventToken();
  if (IsFormulaText(Value)) {
    G.AddFormulaCell(Cell);
    G.AddFormulaCellList(R, C, Value);
    Cell->EvaluateFormula();
    if (!Token.GridAlive()) return;
  }
  TGridInternals::FormulaUpdatedList(G)->Clear();
  G.UpdateFormulaFromCell(R, C);
  if (!Token.GridAlive()) return;
  TGridInternals::FormulaUpdatedList(G)->Clear();
}

UnicodeString TEditSession::RichPlainText(plat::TStream* Stream) {
  if (!Stream || Stream->GetSize() == 0) return UnicodeString();
  bool New = false;
  TVeltRichEdit* Edit = FGrid.GetRichEdt(FGrid.RichPools().TempList(), 3, New);
  UnicodeString Text;
  try {
    Stream->SetPosition(0);
    Edit->GetLines()->LoadFromStream(Stream);
    Text = Edit->GetText();
  } catch (const plat::Exception&) {
    Text = TCustomVeltGrid::GetRichString(Stream);  // unreadable rich text compares as it stands
  }
  FGrid.RichPools().Release(Edit, New);
  return Text;
}

void TEditSession::SetRichEditText(int ACol, int ARow) {
  TCustomVeltGrid& G = FGrid;
  if (G.ErrorRowCol(ARow, ACol) || FShowingEdit || !FRichEdit) return;
  // As StoreText: the handlers below (OnGetReadOnly, the repaint's, OnChange,
  // OnUpdateData, OnAfterEdit) run while the cell is held, so what they
  // change of the structure waits; one that frees the grid ends the store.
  TOperationScope Scope(G);
  TCellInfo* Cell = G.Cells(ARow, ACol);
  if (!Cell) return;
  int ER = FRichEdit->FRow, EC = FRichEdit->FCol;
  if (!FChanging) {
    const bool ReadOnly = G.CellReadOnly(Cell);
    if (!Scope.GridAlive()) return;
    if (!ReadOnly) Cell->AssignRich(FRichEdit);
    if (G.HandleAllocated()) G.UpdateRoundCell(G.GetCanvas(), ARow, ACol);
    if (!Scope.GridAlive()) return;
  }
  if (FChanging) {
    if (G.OnChange) G.OnChange(&G, ER, EC);
    return;
  }
  plat::TMemoryStream* Now = Cell->GetRichStream();
  if ((!Now || Now->GetSize() == 0) && FBeforeStream->GetSize() == 0) return;
  if (RichPlainText(Now) == RichPlainText(FBeforeStream.get())) return;
  if (G.OnUpdateData) G.OnUpdateData(&G, ER, EC);
  if (Scope.GridAlive() && G.OnAfterEdit) G.Queue().RaiseAfter([&G, ER, EC] {
    if (G.OnAfterEdit) G.OnAfterEdit(&G, ER, EC);
  });
}

}  // namespace velt
