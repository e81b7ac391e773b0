// Data-aware mode: the grid's data links, the band of body rows that
// follows the body data set's records, and the predicates that tell bound
// positions.
//
// Notifications the grid causes itself are kept out by three flags, each
// set for one operation and restored on every path (FInSetRow: the grid
// moves the data set; FGettingCount: it fetches every record;
// FUpdateBufferCount: it changes the link's buffer count). A data set's
// handler may free the grid: every step after one re-reads the grid's alive
// token first.

#include "grid/data/GridDataLink.h"
#include "grid/GridAxis.h"

#include <algorithm>
#include <memory>

#include "controls/ViewBlobForm.h"
#include "foundation/Veltconsts.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/SQLiteDataSet.h"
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

// ---- TVeltGridDataLink -----------------------------------------------------------

TVeltGridDataLink::TVeltGridDataLink(TCustomVeltGrid* Grid) : FGrid(Grid) { SetVisualControl(true); }

TVeltGridDataLink::~TVeltGridDataLink() = default;

bool TVeltGridDataLink::GridGone() const { return !FGrid || FGrid->FDestroying; }

bool& TVeltGridDataLink::ModifiedFlag() const {
  return this == FGrid->FDataLink.get() ? FGrid->FBodyLinkModified : FGrid->FMasterLinkModified;
}

bool TVeltGridDataLink::GetModified() const { return ModifiedFlag(); }
void TVeltGridDataLink::SetModified(bool Value) { ModifiedFlag() = Value; }

void TVeltGridDataLink::ActiveChanged() {
  if (GridGone()) return;
  if (GetActive() && GetDataSet() && GetDataSet()->IsUnidirectional())
    throw plat::EDatabaseError(SDataSetUnidirectional());
  FGrid->LinkActive(this, GetActive());
}

void TVeltGridDataLink::DataSetChanged() {
  if (!GridGone()) FGrid->DataChanged(this);
}

void TVeltGridDataLink::DataSetScrolled(int) {
  if (!GridGone()) FGrid->DataScroll(this);
}

void TVeltGridDataLink::LayoutChanged() {
  if (!GridGone()) FGrid->LayoutChanged(this);
}

void TVeltGridDataLink::FocusControl(plat::TField** Field) {
  if (GridGone() || this != FGrid->FDataLink.get() || !Field || !*Field) return;
  FGrid->SetSelectedField(*Field);
  *Field = nullptr;
  FGrid->ShowEditor();
}

void TVeltGridDataLink::EditingChanged() {
  if (GridGone() || FGrid->FEditChanging) return;
  TCustomVeltGrid& G = *FGrid;
  const TEventToken Token = G.EventToken();
  datalink::WithFlag(G.FEditChanging, Token, [&] {
    const bool Master = G.IsMasterDBCell(G.FRow, G.FCol);
    const bool Body = this == G.FDataLink.get() && G.IsBodyDBCell(G.FRow, G.FCol);
    if (!Master && !Body) return;
    plat::TDataSet* DS = GetDataSet();
    if (DS && DS->GetState() == plat::dsEdit) {
      if (!Master) {
        const int Row = G.GetRowByActiveRecord(GetActiveRecord());
        if (Row != G.FRow) G.SetRow(Row);
        if (!Token.GridAlive()) return;
      }
      G.ShowCell(G.FRow, G.FCol);
      G.Edit();
    } else {
      G.HideEditor();
    }
  });
}

void TVeltGridDataLink::UpdateData() {
  if (GridGone() || !GetModified()) return;
  TCustomVeltGrid& G = *FGrid;
  if (!G.ErrorRowCol(G.FRow, G.FCol)) {
    plat::TField* F = G.MasterDBField(G.FRow, G.FCol);
    if (!F && G.IsBodyDBCell(G.FRow, G.FCol)) F = G.Columns(G.FCol)->GetField();
    if (F && DataSetEditing(F->GetDataSet())) G.SetFieldText(F, G.FEditText);
  }
  SetModified(false);
}

// ---- Binding ---------------------------------------------------------------------

plat::TDataSet* TCustomVeltGrid::BodyDataSet() const {
  plat::TDataSet* DS = FDataSource ? FDataSource->GetDataSet() : nullptr;
  return DS && DS->GetActive() ? DS : nullptr;
}

void TCustomVeltGrid::SyncBufferCount() {
  if (!FDataLink) return;
  const int Body = std::max(1, FRows - FTitleRows - FFooterRows);
  if (Body == FDataLink->GetBufferCount()) return;
  WithBufferCountChange(FDataLink->GetDataSet(), [&] { FDataLink->SetBufferCount(Body); });
}

void TCustomVeltGrid::SetDataSource(plat::TDataSource* Value) {
  if (Value == FDataSource) return;
  if (Value && Value->GetDataSet() && Value->GetDataSet()->IsUnidirectional())
    throw plat::EDatabaseError(SDataSetUnidirectional());
  // A source on its way out (its free notice) is asked nothing more.
  const bool OldGoing = FDataSource && FDataSource->GetComponentState().Contains(plat::csDestroying);
  if (FDataSource) FDataSource->RemoveFreeNotification(this);
  if (!FDataLink) FDataLink = std::make_unique<TVeltGridDataLink>(this);
  // The old data set's refresh handler goes back to it; where it cannot be
  // reached, the grid's handler only chains to it from now on.
  if (FRefreshHooked && FDataSource && !OldGoing && FDataSource->GetDataSet() == FRefreshHooked)
    FRefreshHooked->AfterRefresh = FOldAfterRefreshEvent;
  FRefreshHooked = nullptr;
  FOldAfterRefreshEvent = nullptr;
  const TEventToken Token = EventToken();
  ++FUpdateCount;
  try {
    WithBufferCountChange(OldGoing ? nullptr : FDataLink->GetDataSet(), [&] { FDataLink->SetBufferCount(1); });
  } catch (...) {
    if (Token.GridAlive() && FUpdateCount > 0) --FUpdateCount;
    throw;
  }
  if (!Token.GridAlive()) return;
  if (FUpdateCount > 0) --FUpdateCount;
  FDataSource = Value;
  if (Value) Value->FreeNotification(this);
  if (plat::TDataSet* DS = Value ? Value->GetDataSet() : nullptr; DS && FetchedInFull(DS)) {
    FOldAfterRefreshEvent = DS->AfterRefresh;
    FRefreshHooked = DS;
    // The grid may go before the data set: its handler then only chains.
    auto Alive = FAliveFlag.Alive;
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
  if (FUpdateCount == 0 && HandleAllocated()) Invalidate();
}

void TCustomVeltGrid::SetMasterDataSource(plat::TDataSource* Value) {
  if (Value == FMasterDataSource) return;
  if (Value && Value->GetDataSet() && Value->GetDataSet()->IsUnidirectional())
    throw plat::EDatabaseError(SDataSetUnidirectional());
  if (FMasterDataSource) FMasterDataSource->RemoveFreeNotification(this);
  if (!FMasterDataLink) FMasterDataLink = std::make_unique<TVeltGridDataLink>(this);
  FMasterDataSource = Value;
  if (Value) Value->FreeNotification(this);
  const TEventToken Token = EventToken();
  FMasterDataLink->SetDataSource(Value);
  if (Token.GridAlive() && FUpdateCount == 0 && HandleAllocated()) Invalidate();
}

void TCustomVeltGrid::UpdateFields() {
  plat::TDataSet* DS = FDataSource ? FDataSource->GetDataSet() : nullptr;
  for (int C = 0; C < FCols; ++C) {
    TVeltColumn* Column = Columns(C);
    Column->FField = DS && !Column->GetFieldName().empty() ? DS->FindField(Column->GetFieldName()) : nullptr;
    if (Column->FField) Column->FField->FreeNotification(this);
  }
  if (FUpdateCount == 0 && HandleAllocated()) Invalidate();
}

void TCustomVeltGrid::BindColumnsToFields(plat::TDataSet* DataSet) {
  if (FColumnUserDefined || FTitleRows >= 1 || FFooterRows >= 1) {
    const bool UserDefined = FColumnUserDefined;
    for (int C = 0; C < FCols; ++C) Columns(C)->SetFieldName(Columns(C)->GetFieldName());
    FColumnUserDefined = UserDefined;
    return;
  }
  std::vector<plat::TField*> Visible;
  for (plat::TField* F : DataSet->GetFields())
    if (F->GetVisible()) Visible.push_back(F);
  // The grid's own answer to the data set's opening: it runs at once, also
  // inside an operation.
  if (!RunOwnEdit([&] { SetCols(static_cast<int>(Visible.size())); })) return;
  for (std::size_t I = 0; I < Visible.size() && static_cast<int>(I) < FCols; ++I) {
    TVeltColumn* Column = Columns(static_cast<int>(I));
    Column->SetFieldName(Visible[I]->GetFieldName());
    Column->GetTitle()->SetCaption(Visible[I]->GetDisplayLabel());
  }
  FColumnUserDefined = false;
}

void TCustomVeltGrid::FetchAll(plat::TDataSet* DataSet) {
  if (!FetchedInFull(DataSet) || !DataSet->GetActive()) return;
  const TEventToken Token = EventToken();
  datalink::WithFlag(FGettingCount, Token, [&] {
    datalink::TControlsDisabled Disabled(DataSet);
    plat::TBookmark Mark = DataSet->GetBookmark();
    DataSet->Last();
    if (!Mark.empty() && DataSet->BookmarkValid(Mark)) DataSet->GotoBookmark(Mark);
  });
}

// ---- Notifications ---------------------------------------------------------------

void TCustomVeltGrid::LinkActive(TVeltGridDataLink* Link, bool Active) {
  if (!IsBodyLink(Link)) {
    if (FUpdateCount == 0) Invalidate();
    return;
  }
  const TEventToken Token = EventToken();
  plat::TDataSet* DS = Link->GetDataSet();
  if (frmViewBlob) {
    frmViewBlob->DBMemo1->SetDataSource(nullptr);
    frmViewBlob->DBImage1->SetDataSource(nullptr);
  }
  if (Active && DS) {
    ++FUpdateCount;
    try {
      BindColumnsToFields(DS);
    } catch (...) {
      if (Token.GridAlive() && FUpdateCount > 0) --FUpdateCount;
      throw;
    }
    if (!Token.GridAlive()) return;
    if (FUpdateCount > 0) --FUpdateCount;
    FetchAll(DS);
    if (!Token.GridAlive()) return;
  }
  UpdateRows(FRows, FTitleRows, FFooterRows);
  if (Active && DS) {
    SyncBufferCount();
    if (DS->GetActive() && !DataSetEditing(DS) && (FRow < 0 || FCol < 0) && FRows > 0 && FCols > 0) {
      FCol = 0;
      FRow = std::clamp(FTitleRows + DS->GetRecNo() - 1, 0, FRows - 1);
      FFocusIndex = FRow * FCols + FCol;
    }
  } else {
    WithBufferCountChange(DS, [&] { Link->SetBufferCount(1); });
  }
  if (Token.GridAlive()) UpdateFormula(false);
}

void TCustomVeltGrid::DataChanged(TVeltGridDataLink* Link) { InternalDataChanged(Link, FTitleRows, FFooterRows); }

void TCustomVeltGrid::InternalDataChanged(TVeltGridDataLink* Link, int OldTitleRows, int OldFooterRows) {
  if (!Link || !HandleAllocated() || FUpdateBufferCount || FDestroying) return;
  if (!IsBodyLink(Link)) {
    Invalidate();
    return;
  }
  if (FGettingCount) return;
  if (FInSetRow) {
    FInSetRow = false;
    Invalidate();
    return;
  }
  const TEventToken Token = EventToken();
  UpdateRows(RealRows(), OldTitleRows, OldFooterRows);
  SyncBufferCount();
  DataScroll(Link);
  if (!Token.GridAlive() || FUpdateCount > 0) return;
  UpdateFormula(false);
  if (Token.GridAlive()) Invalidate();
}

void TCustomVeltGrid::DataScroll(TVeltGridDataLink* Link) {
  if (!IsBodyLink(Link)) {
    if (FUpdateCount == 0) Invalidate();
    return;
  }
  if (FInSetRow) {
    FInSetRow = false;
    return;
  }
  plat::TDataSet* DS = Link->GetDataSet();
  if (!DS || !DS->GetActive() || FCols < 1) return;
  const TEventToken Token = EventToken();
  const int Row = GetRowByActiveRecord(Link->GetActiveRecord());
  if (Row < 0 || Row >= FRows) return;
  if (DS->GetState() == plat::dsInsert) {
    // The new record's row becomes current at once, without cell events.
    FRow = Row;
    if (FCol < 0) FCol = 0;
    FFocusIndex = FRow * FCols + FCol;
  } else {
    SetRow(Row);
    if (!Token.GridAlive()) return;
  }
  if (!ErrorRowCol(FRow, FCol)) ShowCell(FRow, FCol);
  if (!Token.GridAlive() || !DataSetEditing(DS)) return;
  if (FOptions.Contains(vgoRowSelect) && DS->GetState() == plat::dsInsert) SelectRow();
  Edit();
}

void TCustomVeltGrid::LayoutChanged(TVeltGridDataLink* Link) {
  plat::TDataSet* DS = Link ? Link->GetDataSet() : nullptr;
  if (!DS || FColumnUserDefined) return;
  plat::TDataSet* Body = FDataSource ? FDataSource->GetDataSet() : nullptr;
  if (!Body) return;
  for (int C = 0; C < FCols; ++C) {
    TVeltColumn* Column = Columns(C);
    if (!Column->GetFieldName().empty())
      Column->GetTitle()->SetCaption(Body->FieldByName(Column->GetFieldName())->GetDisplayLabel());
  }
}

void TCustomVeltGrid::DBAfterRefresh(plat::TDataSet* DataSet) {
  // The chained handler is taken first: fetching may run handlers that
  // rebind the grid.
  plat::TDataSetNotifyEvent Old = FOldAfterRefreshEvent;
  if (DataSet && DataSet->GetActive()) FetchAll(DataSet);
  if (Old) Old(DataSet);
}

// ---- The band --------------------------------------------------------------------

bool TCustomVeltGrid::UpdateRows(int OldRows, int OldTitleRows, int OldFooterRows) {
  const TEventToken Token = EventToken();
  plat::TDataSet* DS = BodyDataSet();
  // Whatever the handlers below do with the data set, its current record
  // comes back, on every path.
  const plat::TBookmark Mark = DS ? DS->GetBookmark() : plat::TBookmark();
  auto Wanted = [this] {
    plat::TDataSet* D = BodyDataSet();
    int N = 4;
    if (D && HandleAllocated()) N = std::max(1, D->GetRecordCount() + (D->GetState() == plat::dsInsert ? 1 : 0));
    return FTitleRows + N + FFooterRows;
  };
  if (Wanted() == OldRows) return false;
  if (FEditorMode) {
    // The open editor's text lands in its cell before the cells are saved;
    // its handlers may have laid out the band already, or freed the grid.
    const int Rows = FRows;
    try {
      HideEditor();
    } catch (...) {
      if (Token.GridAlive()) GoBackToBookmark(Mark);
      throw;
    }
    if (!Token.GridAlive()) return true;
    if (FRows != Rows) {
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
  if (OldTitleRows >= 1) SaveCellsToStream(0, 0, OldTitleRows, FCols, &Titles);
  if (OldFooterRows >= 1) SaveCellsToStream(OldRows - OldFooterRows, 0, OldFooterRows, FCols, &Footers);
  const int OldBodyEnd = OldRows - OldFooterRows;
  // The current cell stays, its row limited to the new last row.
  const int KeepRow = FRow, KeepCol = FCol;
  ++FUpdateCount;
  try {
    InterSetRows(NewRows);
    FSorted = false;
    if (OldTitleRows >= 1) {
      Titles.SetPosition(0);
      LoadCellsFromStream(&Titles, 0, 0, true, false);
    }
    if (OldTitleRows >= 1 && FOptions.Contains(vgoAutoMerge)) {
      for (int C = 0; C < FCols; ++C) {
        TCellInfo* Top = PeekCell(FTitleRows - 1, C);
        if (!Top || Top->GetCols() <= 1) continue;
        for (int R = FTitleRows; R < FRows - FFooterRows; ++R) Cells(R, C)->SetCols(Top->GetCols());
      }
    }
    if (OldFooterRows >= 1) {
      Footers.SetPosition(0);
      LoadCellsFromStream(&Footers, FRows - OldFooterRows, 0, false, false);
    }
    if (KeepRow >= 0 && KeepCol >= 0 && KeepCol < FCols && FRows > 0) {
      FRow = std::min(KeepRow, FRows - 1);
      FCol = KeepCol;
      FFocusIndex = FRow * FCols + FCol;
    }
    GoBackToBookmark(Mark);
    if (!Token.GridAlive()) return true;
    // References follow the band: the old last body row to the new one,
    // the footer rows with the footer.
    ResetFormula(OldBodyEnd, FRows - FFooterRows - OldBodyEnd, 0, true, false);
  } catch (...) {
    if (Token.GridAlive()) {
      try {
        GoBackToBookmark(Mark);
      } catch (...) {  // the first failure is the one reported
      }
    }
    if (Token.GridAlive()) InternalEndUpdate();
    throw;
  }
  InternalEndUpdate();
  return true;
}

void TCustomVeltGrid::GoBackToBookmark(const plat::TBookmark& Mark) {
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || Mark.empty() || DS->GetState() != plat::dsBrowse || !DS->BookmarkValid(Mark) ||
      DS->GetBookmark() == Mark)
    return;
  // The grid lays out the band itself: the move's notices are not followed.
  const TEventToken Token = EventToken();
  datalink::WithFlag(FGettingCount, Token, [&] {
    datalink::TControlsDisabled Disabled(DS);
    DS->GotoBookmark(Mark);
  });
}

int TCustomVeltGrid::RealRows() const {
  if (!FGrouped) return FRows;
  int N = 0;
  for (int R = 0; R < FRows; ++R)
    if (FRowAxis->DBRecNo(R) > 0) ++N;
  return N;
}

// ---- Rows and records ------------------------------------------------------------

bool TCustomVeltGrid::DataSetRecordCount(plat::TDataSet* DataSet) {
  return DataSet && (DataSet->GetState() == plat::dsInsert || DataSet->GetRecordCount() > 0);
}

int TCustomVeltGrid::GetActiveRow(int ARow) const {
  if (FSorted) return ARow >= 0 && ARow < FRows ? FRowAxis->DBRecNo(ARow) : 0;
  return ARow - FTitleRows + 1;
}

int TCustomVeltGrid::GetRowByActiveRecord(int ActiveRecord) const {
  if (!FSorted) return FTitleRows + ActiveRecord;
  for (int R = FTitleRows; R < FRows - FFooterRows; ++R)
    if (FRowAxis->DBRecNo(R) - 1 == ActiveRecord) return R;
  return FRows;  // no row shows it: a row the row setters ignore
}

bool TCustomVeltGrid::InDBBody(int ARow) const {
  if (ARow < 0 || ARow >= FRows) return false;
  if (FSorted) return FRowAxis->DBRecNo(ARow) >= 1;
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || ARow < FTitleRows || ARow >= FRows - FFooterRows) return false;
  return ARow - FTitleRows <= DS->GetRecordCount() + (DS->GetState() == plat::dsInsert ? 1 : 0) - 1;
}

int TCustomVeltGrid::GetDBNo(int ARow, int ACol) const {
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || !DataSetRecordCount(DS) || ARow < 0 || ARow >= FRows || ACol < 0 || ACol >= FCols) return -1;
  int Rec = -1;
  if (FSorted) {
    Rec = FRowAxis->DBRecNo(ARow) - 1;
  } else if (ARow >= FTitleRows && ARow < FRows - FFooterRows) {
    Rec = ARow - FTitleRows;
    if (Rec > DS->GetRecordCount() + (DS->GetState() == plat::dsInsert ? 1 : 0) - 1) return -1;
  }
  if (Rec < 0) return -1;
  TVeltColumn* Column = Columns(ACol);
  if (!Column || Column->GetFieldName().empty() || !Column->GetField()) return -1;
  return Rec;
}

bool TCustomVeltGrid::IsBodyDBCell(int ARow, int ACol) const { return GetDBNo(ARow, ACol) >= 0; }

void TCustomVeltGrid::SetActiveRecNo(int RecNo) {
  // The data link's move: the data set's handlers (BeforeScroll, AfterPost)
  // run while the grid holds the row it moves to; their structure edits
  // wait for the move's end.
  TOperationScope Scope(*this);
  const TEventToken Token = EventToken();
  HideEditor();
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
  if (!BodyDataSet() || !UpdateRows(RealRows(), FTitleRows, FFooterRows) || !Token.GridAlive()) return;
  SyncBufferCount();
}

// ---- Keys over the data -----------------------------------------------------------

bool TCustomVeltGrid::AppendRecordAtEnd(bool& Ended) {
  Ended = false;
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || !FDataLink || ErrorRowCol(FRow, FCol) || FRow != FRows - FFooterRows - 1) return false;
  if (IsMasterDBCell(FRow, FCol) || !IsBodyDBCell(FRow, FCol)) return false;
  if (DS->GetState() == plat::dsInsert && !DS->GetModified() && !FDataLink->GetModified()) {
    // Nothing typed into the new record yet: no second one.
    Ended = true;
    if (!FDataLink->GetEOF()) Cancel();
    return true;
  }
  if (!FOptions.Contains(vgoCanAppend) || !FOptions.Contains(vgoEditing) || !DS->CanModify()) return true;
  Ended = true;
  const TEventToken Token = EventToken();
  HideEditor();
  if (!Token.GridAlive() || !BodyDataSet()) return true;
  PostDataSet();
  if (!Token.GridAlive() || !(DS = BodyDataSet())) return true;
  DS->Append();
  return true;
}

bool TCustomVeltGrid::CancelUntouchedInsert(plat::WORD Key, int& ARow, int ACol) {
  if (Key != plat::VK_DOWN && Key != plat::VK_UP) return true;
  plat::TDataSet* DS = BodyDataSet();
  if (!DS || !FDataLink || DS->GetState() != plat::dsInsert || DS->GetModified()) return true;
  // Text typed into the editor is the record's too: it is posted when the
  // record follows the row, never dropped.
  if (FDataLink->GetModified()) return true;
  if (Key == plat::VK_UP && !FDataLink->GetEOF()) return true;
  if (IsMasterDBCell(ARow, ACol) || !InDBBody(ARow)) return true;
  const TEventToken Token = EventToken();
  const int Rows = FRows;
  const int Inserted = GetRowByActiveRecord(FDataLink->GetActiveRecord());
  DS->Cancel();
  if (!Token.GridAlive()) return false;
  // The new record's row left the band: the rows below it moved up one.
  if (FRows == Rows - 1 && ARow > Inserted) --ARow;
  return !ErrorRowCol(ARow, ACol);
}

bool TCustomVeltGrid::DeletableInData(int ARow) {
  if (!BodyDataSet()) return true;
  if (ARow < FTitleRows) {
    --FTitleRows;
    return true;
  }
  if (ARow >= FRows - FFooterRows) {
    --FFooterRows;
    return true;
  }
  // A row the application added to the band shows no record and may go.
  return FSorted && FRowAxis->DBRecNo(ARow) <= 0;
}

void TCustomVeltGrid::NumberRecordRows() {
  if (FSorted || !BodyDataSet()) return;
  for (int R = std::max(FTitleRows, 0); R < FRows - FFooterRows; ++R)
    FRowAxis->SetDBRecNo(R, R - FTitleRows + 1);
  FSorted = true;
}

// ---- Fields ----------------------------------------------------------------------

bool TCustomVeltGrid::MasterDataSetActive() const {
  return FMasterDataSource && FMasterDataLink && FMasterDataSource->GetDataSet() &&
         FMasterDataSource->GetDataSet()->GetActive();
}

plat::TField* TCustomVeltGrid::MasterDBField(int ARow, int ACol) {
  if (!MasterDataSetActive() || ErrorRowCol(ARow, ACol)) return nullptr;
  TCellInfo* Cell = PeekCell(ARow, ACol);
  if (!Cell || Cell->GetFieldName().empty()) return nullptr;
  return FMasterDataSource->GetDataSet()->FindField(Cell->GetFieldName());
}

plat::TField* TCustomVeltGrid::FindField(const UnicodeString& Name) const {
  plat::TDataSet* DS = FDataSource ? FDataSource->GetDataSet() : nullptr;
  return DS ? DS->FindField(Name) : nullptr;
}

plat::TField* TCustomVeltGrid::GetSelectedField() const {
  TVeltColumn* Column = FCol >= 0 && FCol < FCols ? Columns(FCol) : nullptr;
  return Column ? FindField(Column->GetFieldName()) : nullptr;
}

void TCustomVeltGrid::SetSelectedField(plat::TField* Field) {
  if (!Field) {
    SetCol(-1);
    return;
  }
  for (int C = 0; C < FCols; ++C)
    if (FindField(Columns(C)->GetFieldName()) == Field) {
      SetCol(C);
      return;
    }
}

}  // namespace velt
