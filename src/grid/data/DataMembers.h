// The members of TCustomVeltGrid for data-aware mode: the data links, the
// band of body rows that follows the body data set, field values, blobs and
// posting.
// This file is included inside the class body of grid/VeltGrid.h and
// nowhere else.

 public:
  // ---- Data links (data/GridDataLink.cpp) ----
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
  // A link opened or closed: binds the columns, sizes the band, follows the
  // current record.
  virtual void LinkActive(TVeltGridDataLink* Link, bool Active);
  void DataChanged(TVeltGridDataLink* Link);
  // Follows a change of the data set's content with the band laid out for
  // the given title and footer row counts (the old ones when those change).
  void InternalDataChanged(TVeltGridDataLink* Link, int OldTitleRows, int OldFooterRows);
  void DataScroll(TVeltGridDataLink* Link);
  void LayoutChanged(TVeltGridDataLink* Link);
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
  bool IsBodyDBCell(int ARow, int ACol) const;
  bool IsDBCell(int ARow, int ACol) { return IsMasterDBCell(ARow, ACol) || IsBodyDBCell(ARow, ACol); }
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
  void UpdateDBColumnAutoHeight() {}
  // The body data set when it is assigned and open, else nil.
  plat::TDataSet* BodyDataSet() const;

  // ---- Field values, blobs and posting (data/FieldValues.cpp) ----
  // The text shown for a field, and a text written into it (string-like
  // fields through OnSetText or their value, scalars through their edit
  // text when it differs, blobs left alone).
  plat::UnicodeString GetFieldText(plat::TField* Field) const;
  void SetFieldText(plat::TField* Field, const plat::UnicodeString& Text);
  plat::UnicodeString GetCellText(int ARow, int ACol);
  void SetCellText(int ARow, int ACol, const plat::UnicodeString& Text);
  bool GetCellChecked(int ARow, int ACol);
  // Posts the body data set's pending edit, keeping the link's window.
  void PostDataSet();
  // Shows the current cell's blob field in the blob viewer when
  // AutoShowBlobField is on.
  void ShowBlob();
  bool GetAutoShowBlobField() const;
  void SetAutoShowBlobField(bool Value);
  // A blob field's bytes as a picture (JPEG, GIF, EMF or WMF, BMP or the
  // database graphic); the caller owns Graphic.
  bool IsGraphiField(plat::TField* Field, plat::TGraphic*& Graphic);
  // The picture of a bound blob cell (AutoShowBlobField on), owned by the
  // caller; nil for none.
  plat::TGraphic* GetDBCellGraphic(int ARow, int ACol);
  // Reads a field of record RecIndex of the body link's window: the link's
  // active record is switched for the call and back on every path.
  template <class F>
  auto WithRecord(int RecIndex, F&& Read) const -> decltype(Read());

 private:
  // ---- Keys over the data (data/GridDataLink.cpp) ----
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

  // Whether the link is the body link.
  bool IsBodyLink(const TVeltGridDataLink* Link) const { return Link && Link == FDataLink.get(); }
  // Sets the body link's buffer count to the body row count, notifications
  // of the data set suppressed (restored on every path).
  void SyncBufferCount();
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
  // Writes a field of body record Rec through Write: the data set in edit
  // state (its editing notice held back); a record other than the current
  // one is posted and the data set returns to the current record, the
  // grid not following.
  void WriteBodyField(int Rec, plat::TField* Field, const std::function<void()>& Write);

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
