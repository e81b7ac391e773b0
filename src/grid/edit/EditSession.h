#pragma once
// TEditSession: the grid's in-place editing in one place. It holds the three
// editors (plain or spin, rich text, memo), which of them is in use, the
// text and rich-text content the open editor started from and the text last
// stored, and runs the editor's life: opening on the current cell, setting
// up and placing the editor, hiding it, and the commit path that stores the
// typed text in its cell, writes a bound field through the data binding and
// sets off the formulas and the grid's events. The grid owns it and
// forwards its editing members here.
//
// The commit path runs users' handlers (OnGetReadOnly, OnSetText, OnChange,
// OnUpdateData, OnAfterEdit, OnEvaluate, a data set's events). Each may free
// the grid, and this session with it, or edit the structure: each step
// after one checks the grid's alive token first, re-reads the cell by its
// position, and the structure edits a handler asks for wait in the grid's
// operation scope until the text is in the cell it was typed in.

#include <cstdint>
#include <memory>
#include <string>

#include "grid/GridTypes.h"
#include "platform/windows/Controls.h"

namespace plat {
class TMemoryStream;
class TStream;
}  // namespace plat

namespace velt {

class TCustomVeltGrid;
class TCellInfo;

class TInplaceEditor;
class TInplaceRichEdit;
class TInplaceMemo;

class TEditSession {
 public:
  explicit TEditSession(TCustomVeltGrid& Grid);
  ~TEditSession();
  TEditSession(const TEditSession&) = delete;
  TEditSession& operator=(const TEditSession&) = delete;

  // ---- The editors (owned as components by the grid) ----
  // The single-line (or spin) editor, the rich-text and the memo editor,
  // each nil before it is first opened.
  TInplaceEditor* Editor() const { return FEdit; }
  TInplaceRichEdit* RichEditor() const { return FRichEdit; }
  TInplaceMemo* MemoEditor() const { return FMemoEdit; }
  TEditControlType EditType() const { return FEditType; }
  // The editor of the kind in use, nil before it exists.
  plat::TWinControl* Active() const;
  // The text the open editor started from; a program's write to the cell
  // under the editor becomes the new starting text, so the commit keeps it.
  const plat::UnicodeString& BeforeText() const { return FBeforeText; }
  void SetBeforeText(const plat::UnicodeString& Text) { FBeforeText = Text; }
  // The rich-text editor's content becomes the content it started from.
  void KeepRichContent();
  // The text last stored from the editor (or read from the bound field
  // when the editor opened): what the data link writes on UpdateData.
  const plat::UnicodeString& EditText() const { return FEditText; }

  // ---- Opening and closing ----
  // Opens the editor on the current cell: the starting text and content
  // are kept, a bound field's data set goes into edit state, the editor of
  // the cell's kind is set up and placed, OnShowEditor follows.
  // Resuming: the editor opens again on the cell it was just typing into
  // (it followed its row through a structure edit). The same edit goes on:
  // the handlers of its opening (OnGetReadOnly, OnShowEditor) had their say
  // when it first opened and are not asked again, so one that sorts or moves
  // rows on every call cannot close each editor that follows its row.
  void Open(bool Resuming = false);
  // True while an editor that follows its row opens again: the grid does
  // not raise OnGetReadOnly meanwhile.
  bool Resuming() const { return FResuming; }
  // True while Open sets the editor up: the grid's loss of focus then
  // leaves it open (a modal window of a handler takes the focus meanwhile
  // and gives it back).
  bool Opening() const { return FOpening > 0; }
  // After Open: true when the grid (or its editor) had the focus as the
  // opening began and a handler of the opening gave it to another control
  // or form for good (not a modal window that gave it back): the open
  // editor is then to be committed.
  bool FocusStaysAway();
  // The grid or one of its editors has the focus.
  bool FocusInGrid() const;
  // Commits the open editor and leaves editor mode, then repaints the
  // objects over the cell, the selection or the focus rectangle.
  void Close();
  // Chooses, creates, sets up and places the editor of the current cell.
  void UpdateEdit();
  // Commits the active editor's text and hides its window; the editor lets
  // go of its cell also when the commit raises.
  void HideEdit();
  // Hands the active editor's text to the store routine of its kind.
  void UpdateText();
  // Restores the text the editor opened with, then closes it.
  void Cancel();

  // ---- The editor through a structure edit (OperationQueue.cpp) ----
  // Where the open editor stands: its cell by the identities of its row and
  // column (the row axis holds its identities meanwhile), and its caret.
  // Row 0: no editor is open.
  struct TPlace {
    std::uint32_t Row = 0, Col = 0;
    int SelStart = 0, SelLength = 0;
    bool DirectInput = false;
  };
  TPlace HoldPlace();
  // Lets go of the place's row identity. When the editor was closed
  // meanwhile (a queued sort, move or insert commits it) and the current
  // cell is the editor's cell wherever that now stands, the editor opens
  // there again with its caret back: the next key goes on where the last
  // one stopped. False when a handler freed the grid.
  bool ReopenAt(const TPlace& Place);
  // Lets go of the place without opening anything (a run that raised).
  void DropPlace(const TPlace& Place);
  // Holds the current cell's row while a key's OnKeyDown runs with no editor
  // open: a sort or a move it asks for takes the current cell with its row,
  // so the key's character opens the editor in the row typed into. Answers
  // the place for DropPlace (row 0: nothing held).
  TPlace HoldCurrentRow();
  // Whether a sort or a move takes the current cell with its row: while the
  // editor is open, and while a run of queued edits holds the closed
  // editor's place and the current cell is still on its row.
  bool CurrentFollowsItsRow();

  // ---- A typed key that opens the editor (EditingFlow.cpp) ----
  // While a key opens the editor, its handlers (OnGetReadOnly, OnShowEditor,
  // a bound field's BeforeEdit and AfterEdit) may pump messages: the keys
  // typed after it then arrive before it reached the editor. They are kept
  // here, in order, and follow it into the editor (KeepKey answers true);
  // they go nowhere when it reaches none.
  void BeginKeyOpen() { ++FKeyOpens; }
  std::u16string EndKeyOpen() {
    if (--FKeyOpens > 0) return {};
    std::u16string Kept;
    Kept.swap(FKeptKeys);
    return Kept;
  }
  bool KeepKey(char16_t Ch) {
    if (FKeyOpens == 0 || (Ch < 32 && Ch != 8)) return false;
    FKeptKeys.push_back(Ch);
    return true;
  }

  // ---- The editing flags: the session's own state; the editors, the key
  // table, the pick lists and the data binding read them and set them
  // through the setters here ----
  // An editor is open on the current cell (the grid's EditorMode).
  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool Value) { FEditorMode = Value; }
  // The editor's text is being stored as it is typed (OnChange), not
  // committed; ChangingFlag for a scope that sets and restores it.
  bool Changing() const { return FChanging; }
  void SetChanging(bool Value) { FChanging = Value; }
  bool& ChangingFlag() { return FChanging; }
  // The editor is being hidden (its commit runs), or set up and shown.
  bool EditHiding() const { return FEditHiding; }
  void SetEditHiding(bool Value) { FEditHiding = Value; }
  bool ShowingEdit() const { return FShowingEdit; }
  void SetShowingEdit(bool Value) { FShowingEdit = Value; }
  // A key reaching the grid is being handled (the grid's KeyFired).
  bool KeyFired() const { return FKeyFired; }
  void SetKeyFired(bool Value) { FKeyFired = Value; }
  bool& KeyFiredFlag() { return FKeyFired; }
  // The editor was opened by typing: the arrows leave it for the cells.
  bool DirectInputEdit() const { return FDirectInputEdit; }
  void SetDirectInputEdit(bool Value) { FDirectInputEdit = Value; }
  // A text is being loaded into the editor: its change notice stores nothing.
  bool LoadText() const { return FLoadText; }
  void SetLoadText(bool Value) { FLoadText = Value; }
  // The grid itself puts a bound data set into edit or append state: the
  // data link's notices of it are not taken as the data set's own.
  bool EditChanging() const { return FEditChanging; }
  void SetEditChanging(bool Value) { FEditChanging = Value; }
  bool& EditChangingFlag() { return FEditChanging; }
  // The grid's pick list shows a data set's values.
  bool UseDataList() const { return FUseDataList; }
  void SetUseDataList(bool Value) { FUseDataList = Value; }
  // A pick list was just closed by the list editor's own keys: the next
  // vertical arrow moves between cells.
  bool InCombo() const { return FInCombo; }
  void SetInCombo(bool Value) { FInCombo = Value; }
  // The Enter that closed the grid's pick list: its character is not taken
  // again by the grid.
  bool DoKeyExit() const { return FDoKeyExit; }
  void SetDoKeyExit(bool Value) { FDoKeyExit = Value; }

  // ---- Storing ----
  // Store a text in the cell at (ACol, ARow): live while FChanging is set
  // (OnChange), else as a commit (OnSetText, sort mark, bound field,
  // formulas, OnUpdateData and OnAfterEdit). Force writes a bound field
  // even during a live store.
  void SetEditText(int ACol, int ARow, const plat::UnicodeString& Value, bool Force);
  void SetMemoText(int ACol, int ARow, const plat::UnicodeString& Value, bool Force);
  // Stores the rich-text editor's content in the cell.
  void SetRichEditText(int ACol, int ARow);
  // The store itself; the events report (EventRow, EventCol).
  void StoreText(int ARow, int ACol, const plat::UnicodeString& Value, bool Force, int EventRow, int EventCol);

  // ---- A program's writes reaching the open editor (EditorWrites.cpp) ----
  // The plain, memo or rich-text editor bound to (ARow, ACol) in editor
  // mode; nil for none.
  TInplaceEditor* PlainEditorOn(int ARow, int ACol) const;
  TInplaceMemo* MemoEditorOn(int ARow, int ACol) const;
  TInplaceRichEdit* RichEditorOn(int ARow, int ACol) const;
  // The row whose editor a column's setter reaches: the current row while
  // the editor is open in column ACol, else -1.
  int EditorRowInColumn(int ACol);
  // A cell's new text goes to the plain (else the memo) editor on it, and
  // becomes the text it opened with, so that the commit keeps it.
  void EditorTakesText(int ARow, int ACol, const plat::UnicodeString& Text);
  // The rich-text editor on the cell takes its new text, which becomes the
  // content it opened with; false when none is open there.
  bool RichEditorTakesText(int ARow, int ACol, const plat::UnicodeString& Text);
  // Colour and length limit: the first of plain, memo and rich-text editor
  // on the cell; password character and mask: the plain editor alone (true
  // when it took the character); word wrap: the rich-text, else the memo
  // editor; font: the plain, else the memo editor.
  void EditorTakesColor(int ARow, int ACol, plat::TColor Color);
  void EditorTakesMaxLength(int ARow, int ACol, int Length);
  bool EditorTakesPasswordChar(int ARow, int ACol, char Ch);
  void EditorTakesWordWrap(int ARow, int ACol, bool Wrap);
  void EditorTakesMask(int ARow, int ACol, const plat::UnicodeString& Mask);
  void EditorTakesFont(int ARow, int ACol, plat::TFont* Font);
  // A cell's new items fill the pick list of the plain editor open on it.
  void EditorTakesItems(TCellInfo* Cell);
  // The open editor follows its cell to where sizes, merges or the end of an
  // update block have moved it (the grid runs it after each paint).
  void FollowEditorCell();
  // Whether a position without a cell object may open an editor
  // (edit/EditingFlow.cpp).
  bool EmptyPositionEditable(int ARow, int ACol);
  // The cell object at a position, created when absent, the merge owner
  // for a covered one; nil for a bad position.
  TCellInfo* EditCell(int ARow, int ACol);

 private:
  // False when a handler freed the grid meanwhile.
  bool SetUpEditor(TCellInfo* Cell);
  void UpdateRichEdit(TCellInfo* Cell, int ARow, int ACol);
  void UpdateMemoEdit(TCellInfo* Cell, int ARow, int ACol);
  // What the rich-text and memo editors take alike from the cell they open
  // on: the cell, read-only state, wrapping, direct input, the text, the
  // scroll bars and the colour. False when a handler freed the grid.
  template <class TEditor>
  bool SetUpMultiLine(TEditor* E, TCellInfo* Cell, int ARow, int ACol);
  // The colour an editor gets: the cell's, then OnDrawCellColor and (with
  // UseCellData) the OnGetCellData override.
  TColor EditorColor(TCellInfo* Cell, bool UseCellData);
  void PlaceCaretUnderMouse(plat::TWinControl* Editor);
  // The plain text of a rich-text stream (through a pooled rich edit).
  plat::UnicodeString RichPlainText(plat::TStream* Stream);
  // The formulas of a committed cell: the old text's references are
  // dropped, the new text's taken, the cell and its dependants evaluated.
  void CommitFormula(TCellInfo* Cell, const plat::UnicodeString& Value);

  TCustomVeltGrid& FGrid;
  TInplaceEditor* FEdit = nullptr;        // owned as a component by the grid
  TInplaceRichEdit* FRichEdit = nullptr;  // owned as a component by the grid
  TInplaceMemo* FMemoEdit = nullptr;      // owned as a component by the grid
  TEditControlType FEditType = ectEdit;
  plat::UnicodeString FEditText;
  plat::UnicodeString FBeforeText;
  std::unique_ptr<plat::TMemoryStream> FBeforeStream;
  // The row of the place HoldPlace holds (0 for none).
  std::uint32_t FHeldRow = 0;
  bool FResuming = false;
  int FOpening = 0;  // Open calls setting the editor up
  bool FHadFocus = false;  // the grid had the focus as the opening began
  // The keys that came while a typed key opened the editor (KeepKey).
  int FKeyOpens = 0;
  std::u16string FKeptKeys;
  // The editing flags (see their accessors).
  bool FEditorMode = false;
  bool FChanging = false;
  bool FEditHiding = false;
  bool FShowingEdit = false;
  bool FKeyFired = false;
  bool FDirectInputEdit = false;
  bool FLoadText = false;
  bool FEditChanging = false;
  bool FUseDataList = false;
  bool FInCombo = false;
  bool FDoKeyExit = false;
};

}  // namespace velt
