// Data-aware mode: the binding's sources and links, the band of body rows
// that follows the body data set's records, and the predicates that tell
// bound positions (the flags and the handler rule: GridDataBinding.h).

#include "grid/data/GridDataBinding.h"

#include <algorithm>
#include <memory>

#include "controls/ViewBlobForm.h"
#include "foundation/Veltconsts.h"
#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/OperationQueue.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDataLink.h"
#include "grid/edit/EditSession.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/Fields.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

namespace {

bool DataSetEditing(const plat::TDataSet* DS) {
  return DS && (DS->GetState() == plat::dsEdit || DS->GetState() == plat::dsInsert);
}

// The data sets that read their records on demand and are fetched in full
// when shown (the grid needs the exact count).
bool FetchedInFull(const plat::TDataSet* DS) { return dynamic_cast<const plat::TSQLiteDataSet*>(DS) != nullptr; }

}  // namespace

// ---- The binding and its links ---------------------------------------------------

TGridDataBinding::TGridDataBinding(TCustomVeltGrid& Grid) : FGrid(Grid) {}

TGridDataBinding::~TGridDataBinding() { Detach(); }

void TGridDataBinding::Detach() {
  if (FRefreshHooked && FDataSource && FDataSource->GetDataSet() == FRefreshHooked)
    FRefreshHooked->AfterRefresh = FOldAfterRefreshEvent;
  FRefreshHooked = nullptr;
  FDataLink.reset();
  FMasterDataLink.reset();
}

void TGridDataBinding::SourceGone(plat::TComponent* AComponent) {
  if (AComponent == FDataSource) SetDataSource(nullptr);
  if (AComponent == FMasterDataSource) FMasterDataSource = nullptr;
}

plat::TDataSource* TGridDataBinding::SwapDataSourceField(plat::TDataSource* Value) {
  plat::TDataSource* Old = FDataSource;
  FDataSource = Value;
  return Old;
}

void TGridDataBinding::FocusField(TVeltGridDataLink* Link, plat::TField** Field) {
  if (!IsBodyLink(Link) || !Field || !*Field) return;
  SetSelectedField(*Field);
  *Field = nullptr;
  FGrid.ShowEditor();
}

void TGridDataBinding::EditingChanged(TVeltGridDataLink* Link) {
  TCustomVeltGrid& G = FGrid;
  if (G.EditSession().EditChanging()) return;
  const TEventToken Token = G.EventToken();
  datalink::WithFlag(G.EditSession().EditChangingFlag(), Token, [&] {
    const bool Master = G.IsMasterDBCell(G.ViewState().Row(), G.ViewState().Col());
    const bool Body = IsBodyLink(Link) && IsBodyDBCell(G.ViewState().Row(), G.ViewState().Col());
    if (!Master && !Body) return;
    plat::TDataSet* DS = Link->GetDataSet();
    if (DS && DS->GetState() == plat::dsEdit) {
      if (!Master) {
        const int Row = GetRowByActiveRecord(Link->GetActiveRecord());
        if (Row != G.ViewState().Row()) G.SetRow(Row);
        if (!Token.GridAlive()) return;
      }
      G.ShowCell(G.ViewState().Row(), G.ViewState().Col());
      G.Edit();
    } else {
      G.HideEditor();
    }
  });
}

void TGridDataBinding::UpdateData(TVeltGridDataLink* Link) {
  TCustomVeltGrid& G = FGrid;
  if (!G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) {
    plat::TField* F = BoundField(G.ViewState().Row(), G.ViewState().Col());
    if (F && !FRecordsReadOnly && DataSetEditing(F->GetDataSet())) SetFieldText(F, G.EditSession().EditText());
  }
  Link->SetModified(false);
}

// ---- Binding ---------------------------------------------------------------------

plat::TDataSet* TGridDataBinding::BodyDataSet() const {
  plat::TDataSet* DS = FDataSource ? FDataSource->GetDataSet() : nullptr;
  return DS && DS->GetActive() ? DS : nullptr;
}

void TGridDataBinding::SyncBufferCount() {
  if (!FDataLink) return;
  const int Body = std::max(1, FGrid.GetRows() - FGrid.GetTitleRows() - FGrid.GetFooterRows());
  if (Body == FDataLink->GetBufferCount()) return;
  WithBufferCountChange(FDataLink->GetDataSet(), [&] { FDataLink->SetBufferCount(Body); });
}

void TGridDataBinding::SetDataSource(plat::TDataSource* Value) {
  if (Value == FDataSource) return;
  if (Value && Value->GetDataSet() && Value->GetDataSet()->IsUnidirectional())
    throw plat::EDatabaseError(SDataSetUnidirectional());
  // A source on its way out (its free notice) is asked nothing more.
  const bool OldGoing = FDataSource && FDataSource->GetComponentState().Contains(plat::csDestroying);
  if (FDataSource) FDataSource->RemoveFreeNotification(&FGrid);
  if (!FDataLink) FDataLink = std::make_unique<TVeltGridDataLink>(&FGrid);
  // The old data set's refresh handler goes back to it; where it cannot be
  // reached, the grid's handler only chains to it from now on.
  if (FRefreshHooked && FDataSource && !OldGoing && FDataSource->GetDataSet() == FRefreshHooked)
    FRefreshHooked->AfterRefresh = FOldAfterRefreshEvent;
  FRefreshHooked = nullptr;
  FOldAfterRefreshEvent = nullptr;
  const TEventToken Token = FGrid.EventToken();
  FGrid.RaiseUpdateCount();
  try {
    WithBufferCountChange(OldGoing ? nullptr : FDataLink->GetDataSet(), [&] { FDataLink->SetBufferCount(1); });
  } catch (...) {
    if (Token.GridAlive() && FGrid.GetUpdateCount() > 0) FGrid.LowerUpdateCount();
    throw;
  }
  if (!Token.GridAlive()) return;
  if (FGrid.GetUpdateCount() > 0) FGrid.LowerUpdateCount();
  FDataSource = Value;
  if (Value) Value->FreeNotification(&FGrid);
  if (plat::TDataSet* DS = Value ? Value->GetDataSet() : nullptr; DS && FetchedInFull(DS)) {
    FOldAfterRefreshEvent = DS->AfterRefresh;
    FRefreshHooked = DS;
    // The grid may go before the data set: its handler then only chains.
    auto Alive = TGridInternals::AliveFlag(FGrid);
    auto Old = FOldAfterRefreshEvent;
    DS->AfterRefresh = [this, Alive, Old](plat::TDataSet* D) {
      if (*Alive && FRefreshHooked == D)
        DBAfterRefresh(D);
      else if (Old)
        Old(D);
    };
  }
  FDataLink->SetDataSource(Value);
  if (!Token.GridAlive()) return;
  UpdateFields();
  if (FGrid.GetUpdateCount() == 0 && FGrid.HandleAllocated()) FGrid.Invalidate();
}

void TGridDataBinding::SetMasterDataSource(plat::TDataSource* Value) {
  if (Value == FMasterDataSource) return;
  if (Value && Value->GetDataSet() && Value->GetDataSet()->IsUnidirectional())
    throw plat::EDatabaseError(SDataSetUnidirectional());
  if (FMasterDataSource) FMasterDataSource->RemoveFreeNotification(&FGrid);
  if (!FMasterDataLink) FMasterDataLink = std::make_unique<TVeltGridDataLink>(&FGrid);
  FMasterDataSource = Value;
  if (Value) Value->FreeNotification(&FGrid);
  const TEventToken Token = FGrid.EventToken();
  FMasterDataLink->SetDataSource(Value);
  if (Token.GridAlive() && FGrid.GetUpdateCount() == 0 && FGrid.HandleAllocated()) FGrid.Invalidate();
}

void TGridDataBinding::UpdateFields() {
  plat::TDataSet* DS = FDataSource ? FDataSource->GetDataSet() : nullptr;
  for (int C = 0; C < FGrid.GetCols(); ++C) {
    TVeltColumn* Column = FGrid.Columns(C);
    TGridInternals::ColumnField(Column) = DS && !Column->GetFieldName().empty() ? DS->FindField(Column->GetFieldName()) : nullptr;
    if (TGridInternals::ColumnField(Column)) TGridInternals::ColumnField(Column)->FreeNotification(&FGrid);
  }
  if (FGrid.GetUpdateCount() == 0 && FGrid.HandleAllocated()) FGrid.Invalidate();
}

void TGridDataBinding::BindColumnsToFields(plat::TDataSet* DataSet) {
  if (FGrid.GetColumnUserDefined() || FGrid.GetTitleRows() >= 1 || FGrid.GetFooterRows() >= 1) {
    const bool UserDefined = FGrid.GetColumnUserDefined();
    for (int C = 0; C < FGrid.GetCols(); ++C) FGrid.Columns(C)->SetFieldName(FGrid.Columns(C)->GetFieldName());
    TGridInternals::ColumnUserDefined(FGrid) = UserDefined;
    return;
  }
  std::vector<plat::TField*> Visible;
  for (plat::TField* F : DataSet->GetFields())
    if (F->GetVisible()) Visible.push_back(F);
  // The grid's own answer to the data set's opening: it runs at once, also
  // inside an operation.
  if (!FGrid.Queue().RunOwnEdit([&] { FGrid.SetCols(static_cast<int>(Visible.size())); })) return;
  for (std::size_t I = 0; I < Visible.size() && static_cast<int>(I) < FGrid.GetCols(); ++I) {
    TVeltColumn* Column = FGrid.Columns(static_cast<int>(I));
    Column->SetFieldName(Visible[I]->GetFieldName());
    Column->GetTitle()->SetCaption(Visible[I]->GetDisplayLabel());
  }
  TGridInternals::ColumnUserDefined(FGrid) = false;
}

void TGridDataBinding::FetchAll(plat::TDataSet* DataSet) {
  if (!FetchedInFull(DataSet) || !DataSet->GetActive()) return;
  const TEventToken Token = FGrid.EventToken();
  datalink::WithFlag(FGettingCount, Token, [&] {
    datalink::TControlsDisabled Disabled(DataSet);
    plat::TBookmark Mark = DataSet->GetBookmark();
    DataSet->Last();
    if (!Mark.empty() && DataSet->BookmarkValid(Mark)) DataSet->GotoBookmark(Mark);
  });
}

// ---- Notifications ---------------------------------------------------------------

void TGridDataBinding::LinkActive(TVeltGridDataLink* Link, bool Active) {
  if (!IsBodyLink(Link)) {
    if (FGrid.GetUpdateCount() == 0) FGrid.Invalidate();
    return;
  }
  const TEventToken Token = FGrid.EventToken();
  plat::TDataSet* DS = Link->GetDataSet();
  if (frmViewBlob) {
    frmViewBlob->DBMemo1->SetDataSource(nullptr);
    frmViewBlob->DBImage1->SetDataSource(nullptr);
  }
  if (Active && DS) {
    FGrid.RaiseUpdateCount();
    try {
      BindColumnsToFields(DS);
    } catch (...) {
      if (Token.GridAlive() && FGrid.GetUpdateCount() > 0) FGrid.LowerUpdateCount();
      throw;
    }
    if (!Token.GridAlive()) return;
    if (FGrid.GetUpdateCount() > 0) FGrid.LowerUpdateCount();
    FetchAll(DS);
    if (!Token.GridAlive()) return;
  }
  UpdateRows(FGrid.GetRows(), FGrid.GetTitleRows(), FGrid.GetFooterRows());
  if (Active && DS) {
    SyncBufferCount();
    if (DS->GetActive() && !DataSetEditing(DS) && (FGrid.ViewState().Row() < 0 || FGrid.ViewState().Col() < 0) && FGrid.GetRows() > 0 && FGrid.GetCols() > 0) {
      TGridInternals::View(FGrid).MoveToCol(0);
      TGridInternals::View(FGrid).MoveToRow(std::clamp(FGrid.GetTitleRows() + DS->GetRecNo() - 1, 0, FGrid.GetRows() - 1));
      TGridInternals::View(FGrid).FocusCurrent(FGrid.GetCols());
    }
  } else {
    WithBufferCountChange(DS, [&] { Link->SetBufferCount(1); });
  }
  if (Token.GridAlive()) FGrid.UpdateFormula(false);
}

void TGridDataBinding::DataChanged(TVeltGridDataLink* Link) { InternalDataChanged(Link, FGrid.GetTitleRows(), FGrid.GetFooterRows()); }

void TGridDataBinding::InternalDataChanged(TVeltGridDataLink* Link, int OldTitleRows, int OldFooterRows) {
  if (!Link || !FGrid.HandleAllocated() || FUpdateBufferCount || FGrid.GetDestroying()) return;
  if (!IsBodyLink(Link)) {
    FGrid.Invalidate();
    return;
  }
  if (FGettingCount) return;
  if (FInSetRow) {
    FInSetRow = false;
    FGrid.Invalidate();
    return;
  }
  const TEventToken Token = FGrid.EventToken();
  UpdateRows(RealRows(), OldTitleRows, OldFooterRows);
  SyncBufferCount();
  DataScroll(Link);
  if (!Token.GridAlive() || FGrid.GetUpdateCount() > 0) return;
  FGrid.UpdateFormula(false);
  if (Token.GridAlive()) FGrid.Invalidate();
}

void TGridDataBinding::WindowCreated() {
  if (FDataLink && FDataLink->GetActive() && FDataLink->GetDataSet())
    InternalDataChanged(FDataLink.get(), FGrid.GetTitleRows(), FGrid.GetFooterRows());
}

void TGridDataBinding::DataScroll(TVeltGridDataLink* Link) {
  if (!IsBodyLink(Link)) {
    if (FGrid.GetUpdateCount() == 0) FGrid.Invalidate();
    return;
  }
  if (FInSetRow) {
    FInSetRow = false;
    return;
  }
  plat::TDataSet* DS = Link->GetDataSet();
  if (!DS || !DS->GetActive() || FGrid.GetCols() < 1) return;
  const TEventToken Token = FGrid.EventToken();
  const int Row = GetRowByActiveRecord(Link->GetActiveRecord());
  if (Row < 0 || Row >= FGrid.GetRows()) return;
  if (DS->GetState() == plat::dsInsert) {
    // The new record's row becomes current at once, without cell events.
    TGridInternals::View(FGrid).MoveToRow(Row);
    if (FGrid.ViewState().Col() < 0) TGridInternals::View(FGrid).MoveToCol(0);
    TGridInternals::View(FGrid).FocusCurrent(FGrid.GetCols());
  } else {
    FGrid.SetRow(Row);
    if (!Token.GridAlive()) return;
  }
  if (!FGrid.ErrorRowCol(FGrid.ViewState().Row(), FGrid.ViewState().Col())) FGrid.ShowCell(FGrid.ViewState().Row(), FGrid.ViewState().Col());
  if (!Token.GridAlive() || !DataSetEditing(DS)) return;
  if (FGrid.GetOptions().Contains(vgoRowSelect) && DS->GetState() == plat::dsInsert) FGrid.SelectRow();
  FGrid.Edit();
}

void TGridDataBinding::LayoutChanged(TVeltGridDataLink* Link) {
  plat::TDataSet* DS = Link ? Link->GetDataSet() : nullptr;
  if (!DS || FGrid.GetColumnUserDefined()) return;
  plat::TDataSet* Body = FDataSource ? FDataSource->GetDataSet() : nullptr;
  if (!Body) return;
  for (int C = 0; C < FGrid.GetCols(); ++C) {
    TVeltColumn* Column = FGrid.Columns(C);
    if (!Column->GetFieldName().empty())
      Column->GetTitle()->SetCaption(Body->FieldByName(Column->GetFieldName())->GetDisplayLabel());
  }
}

void TGridDataBinding::DBAfterRefresh(plat::TDataSet* DataSet) {
  // The chained handler is taken first: fetching may run handlers that
  // rebind the grid.
  plat::TDataSetNotifyEvent Old = FOldAfterRefreshEvent;
  if (DataSet && DataSet->GetActive()) FetchAll(DataSet);
  if (Old) Old(DataSet);
}

// ---- The band --------------------------------------------------------------------

bool TGridDataBinding::UpdateRows(int OldRows, int OldTitleRows, int OldFooterRows) {
  const TEventToken Token = FGrid.EventToken();
  plat::TDataSet* DS = BodyDataSet();
  // Whatever the handlers below do with the data set, its current record
  // comes back, on every path.
  const plat::TBookmark Mark = DS ? DS->GetBookmark() : plat::TBookmark();
  auto Wanted = [this] {
    plat::TDataSet* D = BodyDataSet();
    int N = 4;
    if (D && FGrid.HandleAllocated()) N = std::max(1, D->GetRecordCount() + (D->GetState() == plat::dsInsert ? 1 : 0));
    return FGrid.GetTitleRows() + N + FGrid.GetFooterRows();
  };
  if (Wanted() == OldRows) return false;
  if (FGrid.GetEditorMode()) {
    // The open editor's text lands in its cell before the cells are saved;
    // its handlers may have laid out the band already, or freed the grid.
    const int Rows = FGrid.GetRows();
    try {
      FGrid.HideEditor();
    } catch (...) {
      if (Token.GridAlive()) GoBackToBookmark(Mark);
      throw;
    }
    if (!Token.GridAlive()) return true;
    if (FGrid.GetRows() != Rows) {
      GoBackToBookmark(Mark);
      return true;
    }
  }
  const int NewRows = Wanted();
  if (NewRows == OldRows) return false;
  OldTitleRows = std::clamp(OldTitleRows, 0, OldRows);
  OldFooterRows = std::clamp(OldFooterRows, 0, OldRows - OldTitleRows);
  // The title and footer cells travel as cell blocks across the new count.
  plat::TMemoryStream Titles, Footers;
  if (OldTitleRows >= 1) FGrid.SaveCellsToStream(0, 0, OldTitleRows, FGrid.GetCols(), &Titles);
  if (OldFooterRows >= 1) FGrid.SaveCellsToStream(OldRows - OldFooterRows, 0, OldFooterRows, FGrid.GetCols(), &Footers);
  const int OldBodyEnd = OldRows - OldFooterRows;
  // The current cell stays, its row limited to the new last row.
  const int KeepRow = FGrid.ViewState().Row(), KeepCol = FGrid.ViewState().Col();
  FGrid.RaiseUpdateCount();
  try {
    FGrid.InterSetRows(NewRows);
    TGridInternals::SetSorted(FGrid, false);
    if (OldTitleRows >= 1) {
      Titles.SetPosition(0);
      FGrid.LoadCellsFromStream(&Titles, 0, 0, true, false);
    }
    if (OldTitleRows >= 1 && FGrid.GetOptions().Contains(vgoAutoMerge)) {
      for (int C = 0; C < FGrid.GetCols(); ++C) {
        TCellInfo* Top = FGrid.PeekCell(FGrid.GetTitleRows() - 1, C);
        if (!Top || Top->GetCols() <= 1) continue;
        for (int R = FGrid.GetTitleRows(); R < FGrid.GetRows() - FGrid.GetFooterRows(); ++R) FGrid.Cells(R, C)->SetCols(Top->GetCols());
      }
    }
    if (OldFooterRows >= 1) {
      Footers.SetPosition(0);
      FGrid.LoadCellsFromStream(&Footers, FGrid.GetRows() - OldFooterRows, 0, false, false);
    }
    if (KeepRow >= 0 && KeepCol >= 0 && KeepCol < FGrid.GetCols() && FGrid.GetRows() > 0) {
      TGridInternals::View(FGrid).MoveTo(std::min(KeepRow, FGrid.GetRows() - 1), KeepCol);
      TGridInternals::View(FGrid).FocusCurrent(FGrid.GetCols());
    }
    GoBackToBookmark(Mark);
    if (!Token.GridAlive()) return true;
    // References follow the band: the old last body row to the new one,
    // the footer rows with the footer.
    FGrid.ResetFormula(OldBodyEnd, FGrid.GetRows() - FGrid.GetFooterRows() - OldBodyEnd, 0, true, false);
  } catch (...) {
    if (Token.GridAlive()) {
      try {
        GoBackToBookmark(Mark);
      } catch (...) {  // the first failure is the one reported
      }
    }
    if (Token.GridAlive()) FGrid.InternalEndUpdate();
    throw;
  }
  FGrid.InternalEndUpdate();
  return true;
}

void TGridDataBinding::GoBackToBookmark(const plat::TBookmark& Mark) {
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || Mark.empty() || DS->GetState() != plat::dsBrowse || !DS->BookmarkValid(Mark) ||
      DS->GetBookmark() == Mark)
    return;
  // The grid lays out the band itself: the move's notices are not followed.
  const TEventToken Token = FGrid.EventToken();
  datalink::WithFlag(FGettingCount, Token, [&] {
    datalink::TControlsDisabled Disabled(DS);
    DS->GotoBookmark(Mark);
  });
}

int TGridDataBinding::RealRows() const {
  if (!FGrid.GetGrouped()) return FGrid.GetRows();
  // The rows the band would have without its grouping rows: the title and
  // footer rows and one row per record.
  int N = std::max(FGrid.GetTitleRows(), 0) + std::max(FGrid.GetFooterRows(), 0);
  for (int R = 0; R < FGrid.GetRows(); ++R)
    if (FGrid.RowAxis().DBRecNo(R) > 0) ++N;
  return N;
}

// ---- Rows and records ------------------------------------------------------------

bool TGridDataBinding::DataSetRecordCount(plat::TDataSet* DataSet) {
  return DataSet && (DataSet->GetState() == plat::dsInsert || DataSet->GetRecordCount() > 0);
}

int TGridDataBinding::GetActiveRow(int ARow) const {
  if (FGrid.GetSorted()) return ARow >= 0 && ARow < FGrid.GetRows() ? FGrid.RowAxis().DBRecNo(ARow) : 0;
  return ARow - FGrid.GetTitleRows() + 1;
}

int TGridDataBinding::GetRowByActiveRecord(int ActiveRecord) const {
  if (!FGrid.GetSorted()) return FGrid.GetTitleRows() + ActiveRecord;
  for (int R = FGrid.GetTitleRows(); R < FGrid.GetRows() - FGrid.GetFooterRows(); ++R)
    if (FGrid.RowAxis().DBRecNo(R) - 1 == ActiveRecord) return R;
  return FGrid.GetRows();  // no row shows it: a row the row setters ignore
}

bool TGridDataBinding::InDBBody(int ARow) const {
  if (ARow < 0 || ARow >= FGrid.GetRows()) return false;
  if (FGrid.GetSorted()) return FGrid.RowAxis().DBRecNo(ARow) >= 1;
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || ARow < FGrid.GetTitleRows() || ARow >= FGrid.GetRows() - FGrid.GetFooterRows()) return false;
  return ARow - FGrid.GetTitleRows() <= DS->GetRecordCount() + (DS->GetState() == plat::dsInsert ? 1 : 0) - 1;
}

int TGridDataBinding::GetDBNo(int ARow, int ACol) const {
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || !DataSetRecordCount(DS) || ARow < 0 || ARow >= FGrid.GetRows() || ACol < 0 || ACol >= FGrid.GetCols()) return -1;
  int Rec = -1;
  if (FGrid.GetSorted()) {
    Rec = FGrid.RowAxis().DBRecNo(ARow) - 1;
  } else if (ARow >= FGrid.GetTitleRows() && ARow < FGrid.GetRows() - FGrid.GetFooterRows()) {
    Rec = ARow - FGrid.GetTitleRows();
    if (Rec > DS->GetRecordCount() + (DS->GetState() == plat::dsInsert ? 1 : 0) - 1) return -1;
  }
  if (Rec < 0) return -1;
  TVeltColumn* Column = FGrid.Columns(ACol);
  if (!Column || Column->GetFieldName().empty() || !Column->GetField()) return -1;
  return Rec;
}

void TGridDataBinding::SetActiveRecNo(int RecNo) {
  // The data link's move: the data set's handlers (BeforeScroll, AfterPost)
  // run while the grid holds the row it moves to; their structure edits
  // wait for the move's end.
  TOperationScope Scope(FGrid);
  const TEventToken Token = FGrid.EventToken();
  FGrid.HideEditor();
  if (!Token.GridAlive()) return;
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || RecNo < 1 || !FDataLink) return;
  if (DS->GetState() == plat::dsInsert) {
    if (DS->GetModified())
      DS->Post();
    else
      DS->Cancel();
    if (!Token.GridAlive() || !(DS = BodyDataSet())) return;
  }
  // Every flag and the controls come back on every path; a failure leaves
  // the grid following its data set.
  try {
    datalink::WithFlag(FInSetRow, Token, [&] {
      WithBufferCountChange(DS, [&] {
        PostDataSet();
        if (!Token.GridAlive() || !BodyDataSet()) return;
        const int Distance = RecNo - (FDataLink->GetActiveRecord() + 1);
        const int Moved = DS->MoveBy(Distance);
        if (Token.GridAlive() && BodyDataSet() && Moved != Distance)
          DS->MoveBy(RecNo - (FDataLink->GetActiveRecord() + 1));
      });
    });
  } catch (const plat::EAbort&) {
    throw;
  } catch (const plat::Exception& E) {
    throw plat::Exception(E.Message());
  }
  // The move's own notice was held back with the controls: nothing is left
  // for the grid to ignore.
  if (!Token.GridAlive()) return;
  FInSetRow = false;
  // A handler of the post or the move (a refresh, a delete) may have
  // changed the records while their notices were held back: the band
  // follows their count.
  if (!BodyDataSet() || !UpdateRows(RealRows(), FGrid.GetTitleRows(), FGrid.GetFooterRows()) || !Token.GridAlive()) return;
  SyncBufferCount();
}

// ---- Keys over the data -----------------------------------------------------------

bool TGridDataBinding::AppendRecordAtEnd(bool& Ended) {
  Ended = false;
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || !FDataLink || FGrid.ErrorRowCol(FGrid.ViewState().Row(), FGrid.ViewState().Col()) || FGrid.ViewState().Row() != FGrid.GetRows() - FGrid.GetFooterRows() - 1) return false;
  if (FGrid.IsMasterDBCell(FGrid.ViewState().Row(), FGrid.ViewState().Col()) || !IsBodyDBCell(FGrid.ViewState().Row(), FGrid.ViewState().Col())) return false;
  if (DS->GetState() == plat::dsInsert && !DS->GetModified() && !FDataLink->GetModified()) {
    // Nothing typed into the new record yet: no second one.
    Ended = true;
    if (!FDataLink->GetEOF()) FGrid.Cancel();
    return true;
  }
  if (!FGrid.GetOptions().Contains(vgoCanAppend) || !FGrid.GetOptions().Contains(vgoEditing) || !DS->CanModify() ||
      FRecordsReadOnly)
    return true;
  Ended = true;
  const TEventToken Token = FGrid.EventToken();
  FGrid.HideEditor();
  if (!Token.GridAlive() || !BodyDataSet()) return true;
  PostDataSet();
  if (!Token.GridAlive() || !(DS = BodyDataSet())) return true;
  // The data set's handlers of the append (BeforeInsert, OnNewRecord) run
  // before the grid shows the new record: a sort or move they ask for waits
  // until its row stands, so what is typed next goes into the new record.
  TOperationScope Scope(FGrid);
  DS->Append();
  return true;
}

bool TGridDataBinding::CancelUntouchedInsert(plat::WORD Key, int& ARow, int ACol) {
  if (Key != plat::VK_DOWN && Key != plat::VK_UP) return true;
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || !FDataLink || DS->GetState() != plat::dsInsert || DS->GetModified()) return true;
  // Text typed into the editor is the record's too: it is posted when the
  // record follows the row, never dropped.
  if (FDataLink->GetModified()) return true;
  if (Key == plat::VK_UP && !FDataLink->GetEOF()) return true;
  if (FGrid.IsMasterDBCell(ARow, ACol) || !InDBBody(ARow)) return true;
  const TEventToken Token = FGrid.EventToken();
  const int Rows = FGrid.GetRows();
  const int Inserted = GetRowByActiveRecord(FDataLink->GetActiveRecord());
  DS->Cancel();
  if (!Token.GridAlive()) return false;
  // The new record's row left the band: the rows below it moved up one.
  if (FGrid.GetRows() == Rows - 1 && ARow > Inserted) --ARow;
  return !FGrid.ErrorRowCol(ARow, ACol);
}

bool TGridDataBinding::DeletableInData(int ARow) {
  if (!BodyDataSet()) return true;
  if (ARow < FGrid.GetTitleRows()) {
    --TGridInternals::TitleRows(FGrid);
    return true;
  }
  if (ARow >= FGrid.GetRows() - FGrid.GetFooterRows()) {
    --TGridInternals::FooterRows(FGrid);
    return true;
  }
  // A row the application added to the band shows no record and may go.
  return FGrid.GetSorted() && FGrid.RowAxis().DBRecNo(ARow) <= 0;
}

bool TGridDataBinding::EmptyBandRow(int ARow, int ACol) const {
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || DS->GetState() != plat::dsBrowse || DS->GetRecordCount() != 0 || FGrid.GetSorted()) return false;
  if (ARow != FGrid.GetTitleRows() || ARow >= FGrid.GetRows() - FGrid.GetFooterRows()) return false;
  if (ACol < 0 || ACol >= FGrid.GetCols()) return false;
  TVeltColumn* Column = FGrid.Columns(ACol);
  return Column && !Column->GetFieldName().empty() && Column->GetField();
}

bool TGridDataBinding::CanTakeFirstRecord() const {
  plat::TDataSet* DS = BodyDataSet();
  return DS && FDataLink && !FRecordsReadOnly && DS->CanModify() && FGrid.GetOptions().Contains(vgoCanAppend) &&
         FGrid.GetOptions().Contains(vgoEditing);
}

bool TGridDataBinding::TakeFirstRecord(int ARow, int ACol) {
  if (!EmptyBandRow(ARow, ACol) || !CanTakeFirstRecord()) return true;
  plat::TDataSet* DS = BodyDataSet();
  // The editor is opening on this row: the data set's notices of the new
  // record do not open it again. Its handlers may free the grid.
  const TEventToken Token = FGrid.EventToken();
  datalink::WithFlag(FGrid.EditSession().EditChangingFlag(), Token, [&] { DS->Append(); });
  return Token.GridAlive();
}

plat::TBookmark TGridDataBinding::RecordMark(int ARow, int ACol) const {
  plat::TDataSet* DS = BodyDataSet();
  const int Rec = GetDBNo(ARow, ACol);
  if (!DS || Rec < 0 || !FDataLink) return {};
  return WithRecord(Rec, [&] { return DS->GetActiveBookmark(); });
}

bool TGridDataBinding::RecordFieldText(const plat::TBookmark& Mark, const UnicodeString& FieldName, UnicodeString& Text) {
  plat::TDataSet* DS = BodyDataSet();
  plat::TField* F = DS ? DS->FindField(FieldName) : nullptr;
  if (!F || Mark.empty() || !DS->BookmarkValid(Mark)) return false;
  if (DS->GetBookmark() == Mark) {
    Text = GetFieldText(F);
    return true;
  }
  const TEventToken Token = FGrid.EventToken();
  const plat::TBookmark Current = DS->GetBookmark();
  datalink::WithFlag(FGettingCount, Token, [&] {
    datalink::TControlsDisabled Disabled(DS);
    DS->GotoBookmark(Mark);
    if (!Token.GridAlive()) return;  // AfterScroll freed the grid
    Text = GetFieldText(DS->FindField(FieldName));
    if (!Current.empty() && DS->BookmarkValid(Current)) DS->GotoBookmark(Current);
  });
  return Token.GridAlive();
}

void TGridDataBinding::WriteRecordField(const plat::TBookmark& Mark, const UnicodeString& FieldName,
                                        const UnicodeString& Text) {
  if (FRecordsReadOnly) throw plat::EDatabaseError(u"The records are shown read-only here: nothing is written");
  const TEventToken Token = FGrid.EventToken();
  PostDataSet();
  if (!Token.GridAlive()) return;
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || !FDataLink) throw plat::EDatabaseError(u"The data set was closed: nothing more is written");
  if (!DS->FindField(FieldName)) throw plat::EDatabaseError(u"Field '" + FieldName + u"' not found: nothing more is written");
  if (Mark.empty() || !DS->BookmarkValid(Mark))
    throw plat::EDatabaseError(u"A record to write into was deleted by another user: nothing more is written");
  const plat::TBookmark Current = DS->GetBookmark();
  auto Back = [&] {
    if (!Token.GridAlive() || BodyDataSet() != DS) return;
    if (DataSetEditing(DS)) DS->Cancel();
    if (!Current.empty() && DS->BookmarkValid(Current) && DS->GetBookmark() != Current) DS->GotoBookmark(Current);
  };
  FInSetRow = true;
  try {
    WithBufferCountChange(DS, [&] {
      try {
        if (DS->GetBookmark() != Mark) DS->GotoBookmark(Mark);
        // AfterScroll may free the grid.
        if (!Token.GridAlive()) return;
        datalink::WithFlag(FGrid.EditSession().EditChangingFlag(), Token, [&] { DS->Edit(); });
        if (!Token.GridAlive() || BodyDataSet() != DS) return;
        plat::TField* F = DS->FindField(FieldName);
        if (!F) throw plat::EDatabaseError(u"Field '" + FieldName + u"' not found: nothing more is written");
        SetFieldText(F, Text);
        if (Token.GridAlive() && BodyDataSet() == DS && DataSetEditing(DS)) DS->Post();
      } catch (...) {
        Back();
        throw;
      }
      Back();
    });
  } catch (...) {
    if (Token.GridAlive()) FInSetRow = false;
    throw;
  }
  if (!Token.GridAlive()) return;
  FInSetRow = false;
  // A handler of the post (a refresh) may have changed the records while
  // their notices were held back: the band follows their count.
  if (BodyDataSet() && UpdateRows(RealRows(), FGrid.GetTitleRows(), FGrid.GetFooterRows()) && Token.GridAlive())
    SyncBufferCount();
  if (Token.GridAlive() && FGrid.HandleAllocated()) FGrid.Invalidate();
}

void TGridDataBinding::NumberRecordRows() {
  if (FGrid.GetSorted() || !BodyDataSet()) return;
  for (int R = std::max(FGrid.GetTitleRows(), 0); R < FGrid.GetRows() - FGrid.GetFooterRows(); ++R)
    FGrid.RowAxis().SetDBRecNo(R, R - FGrid.GetTitleRows() + 1);
  TGridInternals::SetSorted(FGrid, true);
}

// ---- Fields ----------------------------------------------------------------------

bool TGridDataBinding::MasterDataSetActive() const {
  return FMasterDataSource && FMasterDataLink && FMasterDataSource->GetDataSet() &&
         FMasterDataSource->GetDataSet()->GetActive();
}

plat::TField* TGridDataBinding::MasterDBField(int ARow, int ACol) {
  if (!MasterDataSetActive() || FGrid.ErrorRowCol(ARow, ACol)) return nullptr;
  TCellInfo* Cell = FGrid.PeekCell(ARow, ACol);
  if (!Cell || Cell->GetFieldName().empty()) return nullptr;
  return FMasterDataSource->GetDataSet()->FindField(Cell->GetFieldName());
}

plat::TField* TGridDataBinding::FindField(const UnicodeString& Name) const {
  plat::TDataSet* DS = FDataSource ? FDataSource->GetDataSet() : nullptr;
  return DS ? DS->FindField(Name) : nullptr;
}

plat::TField* TGridDataBinding::GetSelectedField() const {
  TVeltColumn* Column = FGrid.ViewState().Col() >= 0 && FGrid.ViewState().Col() < FGrid.GetCols() ? FGrid.Columns(FGrid.ViewState().Col()) : nullptr;
  return Column ? FindField(Column->GetFieldName()) : nullptr;
}

void TGridDataBinding::SetSelectedField(plat::TField* Field) {
  if (!Field) {
    FGrid.SetCol(-1);
    return;
  }
  for (int C = 0; C < FGrid.GetCols(); ++C)
    if (FindField(FGrid.Columns(C)->GetFieldName()) == Field) {
      FGrid.SetCol(C);
      return;
    }
}

// ---- The picture of a cell --------------------------------------------------------

// The picture (check box, radio items, image or bound blob) the grid
// draws in a cell, copied into Bitmap sized to it; the ratios are its
// left and top offsets over the cell's width and height. False, Bitmap
// untouched, when the cell draws no picture.
bool TCustomVeltGrid::GetDrawBmpOfCell(int ARow, int ACol, plat::TBitmap* Bitmap, double& XRatio, double& YRatio) {
  if (!Bitmap || ErrorRowCol(ARow, ACol)) return false;
  // The cell's size: a cell object's own area, merged cells included.
  TCellInfo* Cell = PeekCell(ARow, ACol);
  int Row1 = ARow, Col1 = ACol, Row2 = ARow, Col2 = ACol;
  if (Cell) {
    Row1 = Cell->GetRow();
    Col1 = Cell->GetCol();
    Row2 = std::min(GetRows() - 1, Row1 + std::max(1, Cell->GetRows()) - 1);
    Col2 = std::min(GetCols() - 1, Col1 + std::max(1, Cell->GetCols()) - 1);
  }
  long long W = 0, H = 0;
  for (int C = Col1; C <= Col2; ++C) W += std::max(0, GetColWidth(C));
  for (int R = Row1; R <= Row2; ++R) H += std::max(0, GetRowHeight(R));
  // A picture wider or taller than any screen is not drawn into memory.
  if (W <= 0 || H <= 0 || W > 16384 || H > 16384) return false;
  plat::TBitmap Drawn;
  Drawn.SetSize(static_cast<int>(W), static_cast<int>(H));
  const plat::TRect Whole(0, 0, static_cast<int>(W), static_cast<int>(H));
  Drawn.GetCanvas()->GetBrush()->SetColor(GetColor());
  Drawn.GetCanvas()->FillRect(Whole);
  // What was drawn: left and top in the cell, then width and height.
  plat::TRect Out;
  const TEventToken Token = EventToken();
  if (Cell) {
    DrawGraphic(Drawn.GetCanvas(), Cell, Whole, Out, 0, 0);
  } else {
    bool FromData = false;
    DrawEmptyCellGraphic(Drawn.GetCanvas(), ARow, ACol, Whole, FromData, Out);
  }
  if (!Token.GridAlive()) return false;
  const int PW = std::min(Out.Right, static_cast<int>(W) - std::max(0, Out.Left));
  const int PH = std::min(Out.Bottom, static_cast<int>(H) - std::max(0, Out.Top));
  if (PW <= 0 || PH <= 0) return false;
  XRatio = static_cast<double>(Out.Left) / static_cast<double>(W);
  YRatio = static_cast<double>(Out.Top) / static_cast<double>(H);
  Bitmap->SetSize(PW, PH);
  Bitmap->GetCanvas()->CopyRect(plat::TRect(0, 0, PW, PH), Drawn.GetCanvas(),
                                plat::TRect(Out.Left, Out.Top, Out.Left + PW, Out.Top + PH));
  return true;
}

}  // namespace velt
