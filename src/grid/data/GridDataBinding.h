#pragma once
// TGridDataBinding: the grid's data-aware mode in one place. It holds the
// body and master data sources with their links, the band of body rows
// that follows the body data set's records, and the flags that keep the
// notifications the grid causes itself out of its own handling; it reads
// and writes field values, posts, and shows blobs. The links talk to it;
// the grid owns it and forwards its data-aware members here.
//
// Notifications the grid causes itself are kept out by three flags, each
// set for one operation and restored on every path (FInSetRow: the grid
// moves the data set; FGettingCount: it fetches every record;
// FUpdateBufferCount: it changes the link's buffer count). A data set's
// handler may free the grid, and this binding with it: every step after
// one re-reads the grid's alive token first and touches nothing of either
// when it is gone.

#include <functional>
#include <memory>

#include "grid/VeltGrid.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"

namespace velt {

class TVeltGridDataLink;

class TGridDataBinding {
 public:
  explicit TGridDataBinding(TCustomVeltGrid& Grid);
  // Gives the body data set back its refresh handler and frees the links.
  ~TGridDataBinding();
  TGridDataBinding(const TGridDataBinding&) = delete;
  TGridDataBinding& operator=(const TGridDataBinding&) = delete;

  TCustomVeltGrid& Grid() const { return FGrid; }

  // ---- Sources and links ----
  // The body data source shows one record per row between the title and
  // footer rows, columns bound to fields by their FieldName; the master
  // data source binds single cells by their own FieldName. A unidirectional
  // data set is refused (EDatabaseError "不可以在单向数据集上操作").
  plat::TDataSource* GetDataSource() const { return FDataSource; }
  void SetDataSource(plat::TDataSource* Value);
  plat::TDataSource* GetMasterDataSource() const { return FMasterDataSource; }
  void SetMasterDataSource(plat::TDataSource* Value);
  TVeltGridDataLink* GetDataLink() const { return FDataLink.get(); }
  TVeltGridDataLink* GetMasterDataLink() const { return FMasterDataLink.get(); }
  // Gives the body data set back its refresh handler and frees the links:
  // no notice reaches a grid being destroyed.
  void Detach();
  // A component the grid was told of is going: a source of ours is dropped.
  void SourceGone(plat::TComponent* AComponent);
  // The body data source field alone, no link change (the designer's round
  // trip sets it aside); returns the old one.
  plat::TDataSource* SwapDataSourceField(plat::TDataSource* Value);
  // Whether the link is the body link.
  bool IsBodyLink(const TVeltGridDataLink* Link) const { return Link && Link == FDataLink.get(); }

  // ---- Notifications of the links ----
  // A link opened or closed: binds the columns, sizes the band, follows the
  // current record.
  void LinkActive(TVeltGridDataLink* Link, bool Active);
  void DataChanged(TVeltGridDataLink* Link);
  // Follows a change of the data set's content with the band laid out for
  // the given title and footer row counts (the old ones when those change).
  void InternalDataChanged(TVeltGridDataLink* Link, int OldTitleRows, int OldFooterRows);
  // The grid's window was made: a band laid out without it (for four
  // records) takes every record now.
  void WindowCreated();
  void DataScroll(TVeltGridDataLink* Link);
  void LayoutChanged(TVeltGridDataLink* Link);
  // The link's EditingChanged and UpdateData: the grid's editor follows the
  // data set's edit state; the typed text goes into the bound field.
  void EditingChanged(TVeltGridDataLink* Link);
  void UpdateData(TVeltGridDataLink* Link);
  // The link's FocusControl: the field's column becomes current, editing.
  void FocusField(TVeltGridDataLink* Link, plat::TField** Field);

  // ---- The band and its records ----
  // Resizes the band to the record count (4 rows without an active body
  // data set or before the grid has a window); the title and footer cells
  // keep their contents, the formulas follow the band. False when nothing
  // had to change.
  bool UpdateRows(int OldRows, int OldTitleRows, int OldFooterRows);
  // The 1-based record of a body row; the body row of the link's active
  // record (a row outside the grid when no row shows it).
  int GetActiveRow(int ARow) const;
  int GetRowByActiveRecord(int ActiveRecord) const;
  // The 0-based record shown at the position, -1 for none.
  int GetDBNo(int ARow, int ACol) const;
  // Moves the body data set to the 1-based record RecNo without the grid
  // following its own move.
  void SetActiveRecNo(int RecNo);
  bool InDBBody(int ARow) const;
  bool IsBodyDBCell(int ARow, int ACol) const { return GetDBNo(ARow, ACol) >= 0; }
  // The master data set's field named by the cell's FieldName; nil when the
  // master data set is not active, the position is outside the grid or has
  // no cell object, the name is empty or the data set has no such field.
  plat::TField* MasterDBField(int ARow, int ACol);
  bool MasterDataSetActive() const;
  // True while inserting, else when the data set holds records.
  static bool DataSetRecordCount(plat::TDataSet* DataSet);
  plat::TField* FindField(const plat::UnicodeString& Name) const;
  plat::TField* GetSelectedField() const;
  void SetSelectedField(plat::TField* Field);
  // The rows, or the rows showing records when grouped.
  int RealRows() const;
  // Re-binds every column's field from the body data set.
  void UpdateFields();
  // The body data set when it is assigned and open, else nil.
  plat::TDataSet* BodyDataSet() const;

  // ---- Field values, blobs and posting ----
  // The text shown for a field, and a text written into it (string-like
  // fields through OnSetText or their value, scalars through their edit
  // text when it differs, blobs left alone).
  static plat::UnicodeString GetFieldText(plat::TField* Field);
  // Whether Field is still one of DS's fields, DS open and still the data
  // set of Link: what a handler that closed, freed or rebound the data set
  // (a close frees its data fields) leaves false. Nothing is read of Field.
  static bool FieldStands(const plat::TDataLink* Link, const plat::TDataSet* DS, const plat::TField* Field);
  static void SetFieldText(plat::TField* Field, const plat::UnicodeString& Text);
  plat::UnicodeString GetCellText(int ARow, int ACol);
  void SetCellText(int ARow, int ACol, const plat::UnicodeString& Text);
  bool GetCellChecked(int ARow, int ACol);
  // Posts the body data set's pending edit, keeping the link's window.
  void PostDataSet();
  // Shows the current cell's blob field in the blob viewer when
  // AutoShowBlobField is on.
  void ShowBlob();
  // A blob field's bytes as a picture (JPEG, GIF, EMF or WMF, BMP or the
  // database graphic); the caller owns Graphic.
  static bool IsGraphiField(plat::TField* Field, plat::TGraphic*& Graphic);
  // The picture of a bound blob cell (AutoShowBlobField on), owned by the
  // caller; nil for none.
  plat::TGraphic* GetDBCellGraphic(int ARow, int ACol);
  // Reads a field of record RecIndex of the body link's window: the link's
  // active record is switched for the call and back on every path.
  template <class F>
  auto WithRecord(int RecIndex, F&& Read) const -> decltype(Read());

  // ---- Keys over the data and rows added or deleted over it ----
  // Down on a body cell of the last body row: an untouched record being
  // inserted stays as it is, else, where the grid may append, the pending
  // edit is posted and a record appended (Ended: the key ends there). False
  // for any other position.
  bool AppendRecordAtEnd(bool& Ended);
  // Before the record follows an Up or Down move: a record being inserted
  // that nothing was typed into is cancelled (Up only when it was
  // appended). ARow is the target, re-read when the band shrank under it;
  // false when the move cannot go on.
  bool CancelUntouchedInsert(plat::WORD Key, int& ARow, int ACol);
  // The rule of DeleteRows in data-aware mode for one row: a data row
  // showing a record stays (false); a title or footer row takes its band's
  // count down by one.
  bool DeletableInData(int ARow);
  // Before rows are added over a data set: each row of the band keeps the
  // record it shows (the rows carry record numbers from then on).
  void NumberRecordRows();
  // Writes a field of body record Rec through Write: the data set in edit
  // state (its editing notice held back); a record other than the current
  // one is posted and the data set returns to the current record, the
  // grid not following.
  void WriteBodyField(int Rec, plat::TField* Field, const std::function<void()>& Write);
  // The one row the band shows over an empty body data set, at a bound
  // column: it shows no record. Typing there appends the first record
  // where the grid may append (TakeFirstRecord, as the editor opens; false
  // when a handler freed the grid), else the row is read-only.
  bool EmptyBandRow(int ARow, int ACol) const;
  // The bookmark of the body record a position shows (empty for none):
  // it names the record whatever rows come and go before it is written.
  plat::TBookmark RecordMark(int ARow, int ACol) const;
  // The text of a field of the record a bookmark names; false when the
  // record or the field is gone.
  bool RecordFieldText(const plat::TBookmark& Mark, const plat::UnicodeString& FieldName, plat::UnicodeString& Text);
  // Writes Text into a field of the record a bookmark names and posts it
  // (a pending edit of the current record is posted first); the data set
  // comes back to its current record, the grid not following the moves.
  // EDatabaseError when the record or the field is gone; a refused post
  // is cancelled and raised.
  void WriteRecordField(const plat::TBookmark& Mark, const plat::UnicodeString& FieldName,
                        const plat::UnicodeString& Text);
  bool CanTakeFirstRecord() const;
  // The records shown read-only: no typing, pasting, check or text set on
  // a record or master-bound cell reaches a data set, and no data set goes
  // into edit or insert state or loses a record through the grid (the
  // Cell Designer's grid, which shows the caller's records, writes nothing
  // to them before its OK).
  bool RecordsReadOnly() const { return FRecordsReadOnly; }
  void SetRecordsReadOnly(bool Value) { FRecordsReadOnly = Value; }
  bool TakeFirstRecord(int ARow, int ACol);

  // ---- The in-place editor's bound field ----
  // The field bound to a position: the master data set's field named by
  // the cell, else the body column's field on a record row; nil for none.
  plat::TField* BoundField(int ARow, int ACol);
  // The editor opens on a position: the bound field's text (empty for
  // none), the link's modified flag cleared; then, where the field can be
  // written, its data set goes into edit state (its handlers may free the
  // grid: the caller checks its token).
  plat::UnicodeString FieldTextForEdit(int ARow, int ACol);
  void BeginFieldEdit(int ARow, int ACol);
  // The editor stored Value at a position: a text that differs from the
  // bound field marks the link modified; with Write, and the data set in
  // edit or insert state, a differing text goes into the field and the
  // flag is cleared.
  void StoreEditedText(int ARow, int ACol, const plat::UnicodeString& Value, bool Write);
  // The typed-text-differs flag of the body (Body) or master link.
  bool& LinkModified(bool Body) { return Body ? FBodyLinkModified : FMasterLinkModified; }

 private:
  // Sets the body link's buffer count to the body row count, notifications
  // of the data set suppressed (restored on every path).
  void SyncBufferCount();
  // Reads every record of a data set that reads on demand (the grid needs
  // the exact count), change notices ignored.
  void FetchAll(plat::TDataSet* DataSet);
  // Takes the body data set back to Mark (when it still names a record and
  // the data set browses) without the grid following the move.
  void GoBackToBookmark(const plat::TBookmark& Mark);
  void DBAfterRefresh(plat::TDataSet* DataSet);
  void BindColumnsToFields(plat::TDataSet* DataSet);
  // Runs Body with FUpdateBufferCount set and the data set's controls
  // disabled; both come back on every path.
  template <class F>
  void WithBufferCountChange(plat::TDataSet* DataSet, F&& Body);

  TCustomVeltGrid& FGrid;
  plat::TDataSource* FDataSource = nullptr;
  plat::TDataSource* FMasterDataSource = nullptr;
  std::unique_ptr<TVeltGridDataLink> FDataLink, FMasterDataLink;
  // The grid moves the data set itself: its next scroll or change is ignored.
  bool FInSetRow = false;
  // The grid fetches every record; change notices are ignored.
  bool FGettingCount = false;
  // The grid changes the link's buffer count; change notices are ignored.
  bool FUpdateBufferCount = false;
  // The body data set's after-refresh handler before the grid chained in.
  plat::TDataSetNotifyEvent FOldAfterRefreshEvent;
  plat::TDataSet* FRefreshHooked = nullptr;
  // The links' modified flags: the editor's text differs from the field.
  bool FMasterLinkModified = false;
  bool FBodyLinkModified = false;
  bool FRecordsReadOnly = false;
};

}  // namespace velt

#include "grid/data/GridDataLink.h"

namespace velt {

template <class F>
void TGridDataBinding::WithBufferCountChange(plat::TDataSet* DataSet, F&& Body) {
  const TEventToken Token = FGrid.EventToken();
  datalink::WithFlag(FUpdateBufferCount, Token, [&] {
    datalink::TControlsDisabled Disabled(DataSet);
    Body();
  });
}

template <class F>
auto TGridDataBinding::WithRecord(int RecIndex, F&& Read) const -> decltype(Read()) {
  TVeltGridDataLink* Link = FDataLink.get();
  const int Old = Link->GetActiveRecord();
  Link->SetActiveRecord(RecIndex);
  // A field's OnGetText may free the grid, and the link with it.
  struct TRestore {
    TVeltGridDataLink* L;
    int A;
    TEventToken Token;
    ~TRestore() {
      if (Token.GridAlive()) L->SetActiveRecord(A);
    }
  } Restore{Link, Old, FGrid.EventToken()};
  return Read();
}

}  // namespace velt
