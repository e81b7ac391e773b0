// The members of TCustomVeltGrid for the in-place editing flow, keyboard handling and the single-line editor.
// This file is included inside the class body of grid/VeltGrid.h and
// nowhere else.

 public:
  // ---- Opening and closing the editor (edit/EditingFlow.cpp) ----
  // Opens the editor on the current cell when it may be edited (a position
  // without a cell object is tested before the object is created).
  void Edit();
  // Opens the editor now, or, inside the grid's own key handling, posts
  // message 1135 so that it opens once the key is done.
  void ShowEditor();
  // The opening itself (also the handler of message 1135).
  void InternalShowEditor();
  // Opens the editor and hands it a typed character: the plain editor's
  // text becomes that character, the rich-text and memo editors append it.
  void ShowEditorChar(plat::WideChar Ch);
  // Commits the active editor's text and hides its window; FEditorMode is
  // left as it is.
  void HideEdit();
  // Chooses, creates, sets up and places the editor of the current cell.
  void UpdateEdit();
  // Hands the active editor's text to the store routine of its kind.
  void UpdateText();
  // Store a text in the cell at (ACol, ARow): live while FChanging is set
  // (OnChange), else as a commit (OnSetText, sort mark, bound field,
  // formulas, OnUpdateData and OnAfterEdit). Force writes a bound field
  // even during a live store.
  void SetEditText(int ACol, int ARow, const plat::UnicodeString& Value, bool Force);
  void SetMemoText(int ACol, int ARow, const plat::UnicodeString& Value, bool Force);
  // Stores the rich-text editor's content in the cell.
  void SetRichEditText(int ACol, int ARow);
  // The text an editor shows for Cell: Text through OnGetText, without
  // thousands separators, then through OnEditText.
  plat::UnicodeString GetEditText(TCellInfo* Cell, plat::UnicodeString Text);
  // Restores the text the editor opened with, then commits it.
  void Cancel();
  // The editor may be visible: open, not designing, the window exists, and
  // vgoAlwaysShowEditor is set or the grid is its form's active control.
  bool CanEditShow();
  // Create the single-line and the spin editor, owned by the grid.
  TInplaceEditor* CreateEditor();
  TInplaceEditor* CreateSpinEditor();
  // Repaints a cell and the neighbours across its frame lines of 2 pixels
  // or more (diagonal ones too).
  void UpdateRoundCell(plat::TCanvas* Canvas, int ARow, int ACol);
  // Read-only tests: of a cell object; of a position where a position
  // without a cell object takes its column's ReadOnly (pasting, cell-block
  // loading); of a position for navigation and structure changes (true for
  // a bad position, the column not consulted). OnGetReadOnly has the last
  // word in each.
  bool CellReadOnly(TCellInfo* Cell);
  bool InternalCellReadOnly(int ARow, int ACol);
  bool GetCellReadOnly(int ARow, int ACol);
  // The button kind of a cell's editor; GetEditStyle sets the editor's
  // FUseDataList, GetSelfEditStyle the grid's.
  TEditStyle GetEditStyle(int ACol, int ARow);
  TEditStyle GetSelfEditStyle(int ACol, int ARow);
  void RichEditSelectionChange(plat::TObject* Sender);
  // The single-line (or spin) editor; the open rich-text editor (nil unless
  // it is open and visible); the memo editor.
  TInplaceEditor* GetEditor() const { return FEdit; }
  TInplaceMemo* GetMemoEdit() const { return FMemoEdit; }
  TEditControlType GetEditType() const { return FEditType; }
  // The editor of the kind in use (FEditType), nil before it exists.
  plat::TWinControl* ActiveEditor() const;
  // The open editor follows its cell to where sizes, merges or the end of an
  // update block have moved it (the grid runs it after each paint).
  void FollowEditorCell();
  bool GetDirectInputEdit() const { return FDirectInputEdit; }
  bool GetLoadText() const { return FLoadText; }
  void SetColumnTitleFont(plat::TFont* Value);
  void ColumnTitleFontChange(plat::TObject*) {}

  // ---- A program's writes reaching the open editor (edit/EditorWrites.cpp) ----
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

  // ---- Keys (edit/Keyboard.cpp) ----
  // The key table: moving, extending the selection, scrolling, cancelling,
  // clipboard and find shortcuts, inserting and deleting rows. FromEnter is
  // set when Enter runs it with the arrow of the Enter direction.
  void DoKeyDown(plat::WORD& Key, plat::TShiftState Shift, bool FromEnter);
  TMoveDirectory GetMoveDirEnter() const { return FMoveDirEnter; }
  void SetMoveDirEnter(TMoveDirectory Value) { FMoveDirEnter = Value; }
  bool GetKeyFired() const { return FKeyFired; }

  // ---- Data services of editing (GridServices.cpp) ----
  // The field bound to the position cannot be written from the cell: a
  // field that cannot be modified, or a blob other than a memo; never a
  // lookup field.
  bool DataCellReadOnly(int ARow, int ACol);
  // Outline rows (group header, footer and summary) are read-only.
  bool CellIsReadOnly(int ARow, int ACol) const;
  // The cell type of a position as the grid shows it: the cell's own, else
  // its column's default with the data-aware rules.
  TCellType GetCellType(int ARow, int ACol);
  // The clipboard keys (GridClipboard.cpp): the selection, or the current
  // cell, as Unicode text with a tab between cells and a line break between
  // rows. Pasting writes from the selection's top-left (the current cell)
  // and leaves read-only and covered cells alone; cutting empties the cells
  // it copied that are not read-only.
  void CopyToClipBoard();
  void CutToClipBoard();
  void PasteFromClipBoard(bool Flag);
  TCellArea ClipboardArea();
  bool GetChangingCell() const { return FChangingCell; }

  // ---- Events of editing ----
  TGetReadOnlyEvent OnGetReadOnly;
  TGridCellEvent OnShowEditor;
  TSetTextEvent OnEditText;
  TGridCellEvent OnAfterEdit;
  plat::TNotifyEvent OnRichEditSelectionChange;

  // The editing flags the editors and navigation read and write.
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

 protected:
  void KeyDown(plat::WORD& Key, plat::TShiftState Shift) override;
  void KeyUp(plat::WORD& Key, plat::TShiftState Shift) override;
  void KeyPress(plat::WideChar& Key) override;
  // Commits the open editor when the focus leaves the grid and its editors,
  // unless vgoAlwaysShowEditor keeps it open.
  void DoExit() override;
  // The editing messages: WM_CHAR, WM_GETDLGCODE, WM_COMMAND (EN_CHANGE of
  // the editors), CM_CANCELMODE, WM_LBUTTONDOWN and 1134/1135. True when
  // the message was handled here (GridMessages.cpp).
  bool DispatchEditing(plat::TMessage& Message);
  void WMChar(plat::TMessage& Message);
  void WMGetDlgCode(plat::TMessage& Message);
  void WMCommand(plat::TMessage& Message);
  void CMCancelMode(plat::TMessage& Message);

 private:
  // Whether a position without a cell object may open an editor.
  bool EmptyPositionEditable(int ARow, int ACol);
  // The cell object at a position, created when absent, the merge owner
  // for a covered one; nil for a bad position.
  TCellInfo* EditCell(int ARow, int ACol);
  // False when a handler freed the grid meanwhile.
  bool SetUpEditor(TCellInfo* Cell);
  void UpdateRichEdit(TCellInfo* Cell, int ARow, int ACol);
  void UpdateMemoEdit(TCellInfo* Cell, int ARow, int ACol);
  // What the rich-text and memo editors take alike from the cell they open
  // on: the cell, read-only state, wrapping, direct input, the text, the
  // scroll bars and the colour.
  template <class TEditor>
  // False when a handler freed the grid meanwhile.
  bool SetUpMultiLine(TEditor* E, TCellInfo* Cell, int ARow, int ACol);
  // The plain text of a rich-text stream (through a pooled rich edit).
  plat::UnicodeString RichPlainText(plat::TStream* Stream);
  void PlaceCaretUnderMouse(plat::TWinControl* Editor);
  // The colour an editor gets: the cell's, then OnDrawCellColor and (with
  // UseCellData) the OnGetCellData override.
  TColor EditorColor(TCellInfo* Cell, bool UseCellData);
  void OpenBoundField(int ARow, int ACol);
  // The field bound to a position and its data link's modified flag.
  plat::TField* BoundField(int ARow, int ACol);
  void StoreText(int ACol, int ARow, plat::UnicodeString Value, bool Force, int EventRow, int EventCol);
  void CommitFormula(TCellInfo* Cell, const plat::UnicodeString& Value);
  // Key table helpers (Keyboard.cpp).
  bool UseTabTarget();
  void ExtendSelection(plat::WORD Key);
  bool StepCorner(TRowCol& Corner, plat::WORD Key);
  void MoveByKey(plat::WORD Key, bool FromEnter);
  bool FindKeyTarget(plat::WORD Key, int& ARow, int& ACol);
  // Step 6 of the arrow keys: the events, the move, scrolling and arrival.
  void FocusByKey(plat::WORD Key, int ARow, int ACol, bool Found);
  bool AppendAtEnd();
  void EscapeKey();
  void InsertKey();
  void DeleteRowKey();
  void PasteKey();
  void EnterKey(plat::WideChar& Key);
  bool BodyDataSetActive(plat::TDataSet*& DataSet);

  TInplaceEditor* FEdit = nullptr;         // owned as a component
  TInplaceRichEdit* FRichEdit = nullptr;   // owned as a component
  TInplaceMemo* FMemoEdit = nullptr;       // owned as a component
  plat::UnicodeString FEditText;
  // The selection's second corner, where Shift+arrows go on from: set by
  // the keys, a drag and SelectCells (a Shift+click).
  TRowCol FKeySelCorner{-1, -1};
  bool FInLButtonDown = false;
  // The modified flags of the two data links (kept here until the data
  // links exist).
  bool FMasterLinkModified = false;
  bool FBodyLinkModified = false;
  friend class TInplaceEditor;
