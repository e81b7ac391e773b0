#pragma once
// The hostile actions of the event tables in one place: what a user's
// handler does to the grid, its form or the program while the grid raises
// an event. Each table picks the actions it meets its events with; the
// actions a table alone knows (re-entering its own operation, freeing its
// data set) it performs itself when Strike answers false.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {

enum class THostile {
  DeleteCurrentRow,  // the row the event named (else the current row)
  DeleteAllRows,
  ShrinkColumns,  // down to two
  ClearGrid,
  InsertRowAbove,  // above the event's row
  InsertColumn,    // before the first
  GrowAndMerge,    // two rows and a column more, the first row merged across
  MoveCurrent,     // the current cell to (4, 3)
  ChangeType,      // the event's cell becomes a spin editor (or back)
  OpenEditor,      // a spin editor opened at (4, 3)
  Sort,
  Group,
  DeleteGrid,    // delete Grid, inside its own handler
  ReleaseForm,   // the form frees itself (and the grid) after the message
  PostClose,     // WM_CLOSE posted to the form
  PumpMessages,  // Application->ProcessMessages inside the handler
  Raise,         // the handler throws
  // The table's own (Strike answers false):
  ReEnter,
  FreeDataSet,
  FreeDataSource,
  CloseOpen
};

inline const char* HostileName(THostile A) {
  switch (A) {
    case THostile::DeleteCurrentRow: return "DeleteCurrentRow";
    case THostile::DeleteAllRows: return "DeleteAllRows";
    case THostile::ShrinkColumns: return "ShrinkColumns";
    case THostile::ClearGrid: return "ClearGrid";
    case THostile::InsertRowAbove: return "InsertRowAbove";
    case THostile::InsertColumn: return "InsertColumn";
    case THostile::GrowAndMerge: return "GrowAndMerge";
    case THostile::MoveCurrent: return "MoveCurrent";
    case THostile::ChangeType: return "ChangeType";
    case THostile::OpenEditor: return "OpenEditor";
    case THostile::Sort: return "Sort";
    case THostile::Group: return "Group";
    case THostile::DeleteGrid: return "DeleteGrid";
    case THostile::ReleaseForm: return "ReleaseForm";
    case THostile::PostClose: return "PostClose";
    case THostile::PumpMessages: return "PumpMessages";
    case THostile::Raise: return "Raise";
    case THostile::ReEnter: return "ReEnter";
    case THostile::FreeDataSet: return "FreeDataSet";
    case THostile::FreeDataSource: return "FreeDataSource";
    case THostile::CloseOpen: return "CloseOpen";
  }
  return "?";
}

// A component of a form (or any owner) that notes its owner's end, however
// it goes: freed by a handler, released, closed.
struct TWatch : plat::TComponent {
  std::shared_ptr<bool> Gone;
  TWatch(plat::TComponent* Owner, std::shared_ptr<bool> G) : plat::TComponent(Owner), Gone(std::move(G)) {}
  ~TWatch() override { *Gone = true; }
};

// The end of a test whose handler may have deleted the grid outright or
// released its form. Where either went, it frees what is left and answers
// true: the fixture's own TearDown, which expects both, is then skipped.
template <class TFormT, class TGridT>
bool EndWhereGone(bool FormGone, TFormT*& Form, TGridT*& Grid) {
  if (!FormGone && Grid) return false;
  if (!FormGone) delete Form;
  Form = nullptr, Grid = nullptr;
  plat::HeadlessHost::RunUntilIdle();
  plat::ResetWindowSystem();
  return true;
}

// A handler deletes the grid outright; the fixture forgets it first.
template <class TGridT>
void DeleteOutright(TGridT*& Grid) {
  if (!Grid) return;
  TGridT* G = Grid;
  Grid = nullptr;
  delete G;
}

// When a table's handler strikes: on the first call only, or on every call
// (a handler that deletes each row a paste empties).
enum class TStrikeWhen { Once, EveryCall };

// The one hostile handler of a table's case: Due says whether this call
// strikes, and counts the calls.
class THostileHook {
 public:
  explicit THostileHook(TStrikeWhen When = TStrikeWhen::Once) : FWhen(When) {}
  bool Due() {
    ++FCalls;
    return FWhen == TStrikeWhen::EveryCall || FCalls == 1;
  }
  bool Struck() const { return FCalls > 0; }
  int Calls() const { return FCalls; }
  void Reset() { FCalls = 0; }

 private:
  TStrikeWhen FWhen;
  int FCalls = 0;
};

// Performs A on Grid (nil once deleted: a DeleteGrid sets it so) and its
// form; Row and Col are the position the event named (-1 for none: the
// current cell, else (FallbackRow, FallbackCol)). False for the table's own
// actions and when the grid has gone.
template <class TGrid>
bool StrikeHostile(THostile A, TGrid*& Grid, plat::TCustomForm* Form, int Row, int Col, int FallbackRow = 2,
                   int FallbackCol = 1) {
  switch (A) {
    case THostile::ReleaseForm: Form->Release(); return true;
    case THostile::PostClose: plat::PostMessage(Form->GetHandle(), plat::WM_CLOSE, 0, 0); return true;
    case THostile::PumpMessages: plat::Application->ProcessMessages(); return true;
    case THostile::Raise: throw plat::Exception(u"handler failed");
    case THostile::ReEnter:
    case THostile::FreeDataSet:
    case THostile::FreeDataSource:
    case THostile::CloseOpen: return false;
    default: break;
  }
  if (!Grid) return false;
  if (Row < 0 || Row >= Grid->GetRows()) Row = Grid->GetRow() >= 0 && Grid->GetRow() < Grid->GetRows() ? Grid->GetRow() : FallbackRow;
  if (Col < 0 || Col >= Grid->GetCols()) Col = FallbackCol;
  switch (A) {
    case THostile::DeleteCurrentRow: Grid->DeleteRow(Row); break;
    case THostile::DeleteAllRows: Grid->DeleteRows(0, Grid->GetRows()); break;
    case THostile::ShrinkColumns: Grid->SetCols(2); break;
    case THostile::ClearGrid: Grid->Clear(); break;
    case THostile::InsertRowAbove: Grid->InsertRow(Row, 1, false); break;
    case THostile::InsertColumn: Grid->InsertCol(0, 1); break;
    case THostile::GrowAndMerge:
      Grid->SetRows(Grid->GetRows() + 2);
      Grid->SetCols(Grid->GetCols() + 1);
      Grid->MergeCells(0, 0, 0, Grid->GetCols() - 1);
      break;
    case THostile::MoveCurrent:
      Grid->SetRow(std::min(4, Grid->GetRows() - 1));
      Grid->SetCol(std::min(3, Grid->GetCols() - 1));
      break;
    case THostile::ChangeType: {
      if (Row >= Grid->GetRows() || Col >= Grid->GetCols()) break;
      TCellInfo* Cell = Grid->Cells(Row, Col);
      Cell->SetCellType(Cell->GetCellType() == ctSpinEdit ? ctEdit : ctSpinEdit);
      break;
    }
    case THostile::OpenEditor:
      if (Grid->GetRows() < 5 || Grid->GetCols() < 4) break;
      Grid->Cells(4, 3)->SetCellType(ctSpinEdit);
      Grid->SetRow(4);
      Grid->SetCol(3);
      Grid->ShowEditor();
      break;
    case THostile::Sort: Grid->Sort(0, false); break;
    case THostile::Group: Grid->Group(u"0:ASC:False", -1, true); break;
    case THostile::DeleteGrid:
      delete Grid;
      Grid = nullptr;
      break;
    default: return false;
  }
  return true;
}

}  // namespace velt::testing
