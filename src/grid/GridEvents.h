#pragma once
// The grid's rule for users' event handlers.
//
// A handler the grid raises may delete rows and columns, clear the grid,
// release the form, delete the grid itself (whose destructor then runs
// under the operation), move the current cell, change a cell's type, pump
// messages, open another editor or start another operation. So:
//
//  1. Before raising an event, take a TEventToken. After the handler
//     returns, and after every message pump, go on only when the token says
//     the grid stands, and only from what is re-read by position (row,
//     column) through the grid: never from a cell, column or editor pointer
//     held across the call (TOperationQueue::CellAfterEvent does the
//     re-reading). `delete Grid` in a handler is as safe as releasing its
//     form: the operation ends without touching the grid. The same holds
//     for every control and for the preview: their own handlers are raised
//     under their own alive token.
//  2. An editor is never deleted while one of its own members may be on the
//     stack: TOperationQueue::RetireEditor hides it, and it is freed only
//     from the grid's deferred-work message when no editor call is running
//     (TInplaceEditor's busy count); a nested message loop inside one of its
//     calls leaves it for a later message.
//  3. An operation's data stays put while it runs: every operation that
//     raises handlers while it holds cells, columns, row records, indexes or
//     a position runs inside a TOperationScope (the list is in
//     TOperationScope's comment). Structure edits that handlers ask for
//     inside a scope (rows, columns, merges, Clear, SetRows/SetCols, sort,
//     group, moving rows and columns) wait in the grid's queue and run in
//     order when the outermost scope ends
//     (TOperationQueue::Defer).
//  4. Queued edits name rows and columns by identity, not position
//     (TRowAxis::Identity, TVeltColumn::Identity): when the operation or an
//     edit queued before moved the rows, a queued deletion, insertion, move
//     of rows or columns (before or after the one named), merge or a slot's
//     deletion (DeleteItem) still acts at the rows and columns the handler
//     named, and a named row or column that has gone makes it do nothing (as
//     does a moved block whose rows no longer stand together).
//  5. After-events run after the scope has closed: events that report a
//     finished operation (OnAfterEdit, OnSorted, OnFiltered,
//     OnAfterEnterCell) go through TOperationQueue::RaiseAfter, which raises
//     them at once outside an operation and otherwise once the outermost
//     scope ended and its queued edits ran. A structure edit of theirs
//     applies at once, and what they read (GetRows(), Cells()) is the
//     truth.
//  6. No operation answers for work it only queued: an operation that rebuilds the grid, asked for
//     inside another, either runs whole once the outer scope ends (Clear, SetRows/SetCols,
//     LoadFromStream and LoadFromFile, CancelGroup: they answer nothing; a queued job never runs
//     the queue itself, so the edits asked for after it run after it, in order, and those asked
//     for after a queued load or Clear name the positions of the rebuilt grid, as the same calls
//     made outside any handler would: TOperationQueue::DeferRebuild) or is refused at once
//     with EGridBusy and the grid unchanged (TOperationQueue::RefuseInOperation): ImportFromExcel,
//     which answers whether it imported, and DesignCells, which answers whether the design was
//     written back and would run the designer's modal loop under the operation. A report
//     printed from a handler reads the grid as it stands and changes
//     nothing: it runs at once, and what the handlers of its pages ask for
//     waits for the end of the print (each page is painted in a
//     TPaintScope), so the printed rows are the grid's as printing began.
//  7. A typed key that opens the editor reaches it after the structure
//     edits its opening's handlers asked for (OnGetReadOnly, OnShowEditor,
//     a bound field's BeforeEdit and AfterEdit): the key's scope ends once
//     the editor stands, the editor follows its row through the edits (a
//     grouping takes it into its group, which opens to show it), and the
//     key goes into it wherever it now is, or nowhere when its row or
//     column went or its cell became read-only (a group column). A key
//     whose cell answered read-only still takes the current cell with its
//     row through what the handlers asked for. Keys typed while the editor opens (a handler pumped
//     messages) follow that key, in order. An opening refused by a raising
//     handler opens no editor, and its key reaches no cell. The typed text
//     lands whole in one editor, never a part in the cell and the rest
//     elsewhere. A modal window a handler of the opening shows takes the
//     focus without closing the editor being opened (TEditSession::
//     Opening); the key goes into it once the window closed. The structure
//     edits asked for while a typed key is stored live (OnGetReadOnly,
//     OnChange) wait for the end of that store, so a queued sort's commit
//     of the editor stores the whole text as a commit, and the editor that
//     follows its row opens again on that text.
//  8. Keys wait for the step that handles a key. A key's whole handling at
//     the grid or one of its editors (its handlers: OnKeyDown, OnKeyPress,
//     OnGetReadOnly, OnShowEditor, OnChange, OnEditText, a data set's; the
//     editor's opening, posted or not; the character's insertion; what it
//     sets off, a paste or a move) is one step (TKeyStep). Keys for the
//     grid and its editors that a handler's pump brings in while a step
//     runs are not handled inside it: they wait, and once the outermost
//     step has ended they are handled one by one, each a step of its own,
//     in the order typed, by the window that has the focus then (as keys
//     typed ahead are). So a handler that lets messages run keeps every
//     key and its order: the opening key's select-all never wipes what was
//     typed after it, a paste never runs inside another. Keys for other
//     windows (a dialog a handler opens, whose modal loop needs them) reach
//     those windows at once. Within the open editor's key, the structure
//     edits OnKeyDown and OnKeyPress ask for (a sort, a move) wait until
//     the key is in the editor; the editor follows its row through them
//     (rule 7), and the next key goes on where this one stopped. An editor
//     that follows its row does not raise OnEditText again, as it does not
//     raise OnGetReadOnly and OnShowEditor.
//
// Where each operation's after-events fire (rule 5, TCustomVeltGrid::
// RaiseAfter): OnAfterEdit after the commit's scope (edit/EditSession.cpp,
// the plain and the rich-text store); OnSorted after the sort's and the
// grouping's scope (data/RowSort.cpp, data/RowGrouping.cpp); OnFiltered
// after the filter's (panels/AutoFilter.cpp); OnAfterEnterCell after the
// move of the current cell by key, click or a structure edit that moved it
// (input/Navigation.cpp, input/MouseCells.cpp, StructureEdits.cpp). A data
// set's After events are the data set's own: raised under a grid
// operation (the commit's post, the editor's opening), they run inside its
// scope, so their structure edits wait and their whole operations are
// queued or refused as in rule 6.

#include <memory>

#include "platform/system/Exceptions.h"
#include "platform/windows/Messages.h"

namespace velt {

// The grid's own messages: 1134 is never posted; 1135, posted, opens the
// editor once the key that asked for it is done.
inline constexpr plat::UINT WM_RELEASEMOUSE = plat::WM_USER + 110;  // 1134
inline constexpr plat::UINT WM_SHOWEDITOR = plat::WM_USER + 111;    // 1135
// Posted to the grid: frees the editors RetireEditor set aside and runs
// the structure edits that waited for the end of a paint or of an
// operation left by an exception.
inline constexpr plat::UINT WM_GRIDDEFERRED = plat::WM_USER + 112;  // 1136

// The grid is inside an operation and refuses one that would rebuild it
// (rule 6): nothing of the grid changed.
class EGridBusy : public plat::EInvalidOperation {
 public:
  using plat::EInvalidOperation::EInvalidOperation;
};

// The grid's alive token, held across a user's handler.
class TEventToken {
 public:
  explicit TEventToken(std::shared_ptr<bool> Alive) : FAlive(std::move(Alive)) {}
  // False once the grid is being destroyed or has gone.
  bool GridAlive() const { return FAlive && *FAlive; }

 private:
  std::shared_ptr<bool> FAlive;
};

// The flag behind a grid's alive tokens: the grid holds one and it is
// cleared when the grid is freed, so that a press or an operation returns at
// once from an event handler that freed it.
struct TAliveFlag {
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
  TAliveFlag() = default;
  TAliveFlag(const TAliveFlag&) = delete;
  TAliveFlag& operator=(const TAliveFlag&) = delete;
  ~TAliveFlag() { *Alive = false; }
};

class TCustomVeltGrid;

// One operation of the grid that raises users' handlers while it holds
// cells, columns, row records, indexes or a position. Operations that run
// inside one: painting (the paint message, a cell repainted at once, the
// in-place editor's repaint of its cell), auto height (of the grid, a
// column's rows, one row, and its measurement of a position), auto width,
// a column's width change with its measurement and recalculation, the
// display text of a position, opening the editor with its colour, text and
// data set edit, the editor's text, the drop-down of a list editor and of
// the grid's pick list, a list editor's pick, the commit (HideEditor,
// StoreText, the rich-text editor's store), setting a cell's text with its
// data set write and recalculation, copying to the clipboard, pasting
// (text, a cell block, a cut with its source cleared, the open editor's
// commit first), placing and copying cell blocks, the find dialog's search,
// sorting, grouping, filtering, spreadsheet export, saving a document, a
// program's MoveRow/MoveCol, and hiding or showing a column or row while an
// editor is open. Printing opens one per page and per pagination.
//
// The grid's own answer to an outside change (the data link binding the
// columns of a data set that opened under it) is no handler's request: it
// runs at once (TOperationQueue::RunOwnEdit).
//
// Structure edits a handler asks for while a scope is open are queued
// (TOperationQueue::Defer) and run in the order asked when the
// outermost scope ends; an edit that itself opens a scope and raises
// handlers queues theirs the same way, and they run after it. A paint's
// scope (RunAfterMessage, TPaintScope) leaves its queue to the end of the
// current message. Exceptions:
//  - a scope left by an exception runs nothing: the queue waits for the end
//    of the current message (the grid posts itself WM_GRIDDEFERRED; a grid
//    without a window runs it at the end of its next operation);
//  - a queued edit that raises stops the run there and its exception leaves
//    the scope's end; the edits after it wait for the end of the message;
//  - a grid freed inside the scope is not touched again: its queue goes
//    with it.
class TOperationScope {
 public:
  enum TQueueEnd { RunAtEnd, RunAfterMessage };
  explicit TOperationScope(TCustomVeltGrid& Grid, TQueueEnd End = RunAtEnd);
  ~TOperationScope() noexcept(false);
  TOperationScope(const TOperationScope&) = delete;
  TOperationScope& operator=(const TOperationScope&) = delete;
  // False once the grid is being destroyed or has gone.
  bool GridAlive() const { return FToken.GridAlive(); }

 private:
  TCustomVeltGrid& FGrid;
  TEventToken FToken;
  int FExceptions;
  TQueueEnd FEnd;
};

// One call into an in-place editor of Grid (a message, a timer's step):
// while one is under way, the editors the grid retired are not freed
// (rule 2). Nil Grid: nothing.
class TEditorCall {
 public:
  explicit TEditorCall(TCustomVeltGrid* Grid);
  ~TEditorCall();
  TEditorCall(const TEditorCall&) = delete;
  TEditorCall& operator=(const TEditorCall&) = delete;

 private:
  TCustomVeltGrid* FGrid;
  TEventToken FToken;
};

// One key's handling at the grid or one of its editors (rule 8): a
// keyboard message, or the posted opening of the editor a key asked for.
// Keyboard messages from the queue that arrive for the grid's windows while
// a step runs wait (Waits answers true for them); when the outermost step
// ends they are handled in order, each a step of its own. Nil Grid:
// nothing.
class TKeyStep {
 public:
  explicit TKeyStep(TCustomVeltGrid* Grid);
  ~TKeyStep() noexcept(false);
  TKeyStep(const TKeyStep&) = delete;
  TKeyStep& operator=(const TKeyStep&) = delete;
  // Msg is handled as a step: a keyboard message (WM_KEYDOWN to WM_SYSCHAR
  // and the framework's CN_ forms of them).
  static bool IsStep(plat::UINT Msg);
  // Message, reaching a window of Grid, is a key typed ahead that waits:
  // true, and the message is done with. The framework's CN_ form of a
  // queued key answers "not handled" and the queued message that follows
  // it (translated as usual) is kept.
  static bool Waits(TCustomVeltGrid* Grid, plat::TMessage& Message);

 private:
  TCustomVeltGrid* FGrid;
  TEventToken FToken;
  int FExceptions;
};

// A paint of the grid (the paint message, a cell repainted at once, a
// printed page): an operation scope whose queue, when it is the outermost,
// waits for the end of the current message, since the window (or the
// caller of a one-cell repaint) still holds what it paints.
class TPaintScope : public TOperationScope {
 public:
  explicit TPaintScope(TCustomVeltGrid& Grid) : TOperationScope(Grid, RunAfterMessage) {}
};

}  // namespace velt
