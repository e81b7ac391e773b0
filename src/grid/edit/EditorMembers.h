// The members of TCustomVeltGrid for pick lists, calendar, spin, rich-text and memo editors, in-cell buttons.
// This file is included inside the class body of grid/VeltGrid.h and
// nowhere else.

 public:
  // ---- In-cell buttons under vgoAlwaysShowButton (edit/CellButtons.cpp) ----
  // The drop-down (esPickList) or ellipsis (esEllipsis) button at the right
  // edge of the cell rectangle Rect, raised or pressed; nothing for
  // esSimple. The two spin buttons stacked there, each pressed or not.
  void PaintButton(plat::TCanvas* Canvas, const plat::TRect& Rect, TEditStyle EditStyle, bool Pressed);
  void PaintSpinButton(plat::TCanvas* Canvas, const plat::TRect& Rect, bool UpPressed, bool DownPressed);
  // The button rectangles inside a cell rectangle, as painted.
  plat::TRect CellButtonRect(const plat::TRect& Rect) const;
  plat::TRect CellSpinButtonRect(const plat::TRect& Rect) const;
  // Whether Point lies on the cell's button; which spin button it is over
  // (Up in the upper half, its middle row included).
  bool OverCellButton(const plat::TRect& Rect, const plat::TPoint& Point) const;
  bool OverCellSpinButton(const plat::TRect& Rect, const plat::TPoint& Point, bool& Up, bool& Down) const;
  // A cell's text as a number by its value type (whole 64-bit integers for
  // vtWord, vtInteger and vtNegInt; 0 for a text that is no number), and
  // back (integers rounded half to even, others in the shortest general
  // form), stored with the cell's own SetText.
  long double GetCellValue(TCellInfo* Cell);
  void SetCellValue(TCellInfo* Cell, long double Value);
  // The value plus or minus the cell's Increment (the cells that depend on
  // it are evaluated again, as for every text the cell takes).
  void IncCellText(TCellInfo* Cell);
  void DecCellText(TCellInfo* Cell);
  // Starts a held spin button on a cell: one step at once, then one every
  // 100 ms until the left button is up (EndCellButtonPress, cancel mode or
  // a tick that finds the button released).
  void BeginCellSpinPress(int ARow, int ACol, bool Up);
  void EndCellButtonPress();
  bool GetCellButtonPress() const { return FCellButtonPress; }
  int GetCellPressRow() const { return FCellPressRow; }
  int GetCellPressCol() const { return FCellPressCol; }
  // Whether the cell may be edited at all: a valid position that is not
  // read-only and whose type takes an editor (a position without a cell
  // object also needs vgoEditing; it is created when it passes).
  bool CellCanEdit(int ARow, int ACol);
  // ---- The grid's own pick list and calendar ----
  // Creates the calendar on first call (owner and parent the grid, hidden).
  void CreatePopupCalendar();
  class TPopupMonthCalendar* GetPopupCalendar() const { return FPopupCalendar; }
  bool GetPopupCalendarVisible() const { return FPopupCalendarVisible; }
  // Shows the calendar under (or above) the cell, on the cell's date or on
  // today when the text is no date.
  void DropDownPopupCalendar(int ARow, int ACol);
  // The calendar's day was clicked: the date goes into the cell.
  void CalendarSelected(class TPopupMonthCalendar* Calendar);
  // The pick list, created on first call, bound to the cell.
  class TPopupEditListbox* GetPickList(int ARow, int ACol);
  // Fills List with the cell's items (the column's when the cell has none)
  // and gives it the grid's owner-draw events.
  void FillPickList(class TPopupEditListbox* List, TCellInfo* Cell);
  class TPopupEditListbox* GetPopupList() const { return FPickList; }
  // Fills the pick list for a cell (merge owner, created when absent).
  void InitPopupList(int ARow, int ACol);
  // Drops the active list under (or above) its cell.
  void DropDownPopupList();
  // Closes a dropped list; with Accept its selected item becomes the cell's
  // text (nothing selected keeps the text).
  void CloseUp(bool Accept);
  void UpdateDataList(const plat::UnicodeString& Value);
  void ListMouseUp(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
  bool GetListVisible() const { return FListVisible; }
  plat::TWinControl* GetActiveList() const { return FActiveList; }
  // Keys while the pick list is dropped.
  void DoDropDownKeys(plat::WORD& Key, plat::TShiftState Shift);
  void DoPopupListKeyDown(plat::WORD& Key, plat::TShiftState Shift);
  void DoPopupListKeyUp(plat::WORD&, plat::TShiftState) {}
  int GetButtonWidth() const { return FButtonWidth; }
  // The editor's button kind and pick list for a cell: its items (the
  // cell's own, else the column's), owner drawing through OnDrawComboItem
  // and OnMeasureComboItem, and the cell's item height.
  void SetUpPickList(class TInplaceEditorList* Editor, TCellInfo* Cell);

  // The ellipsis button of a button cell (or the editor's) was clicked.
  TGridCellEvent OnButtonClick;
  // Owner-drawn pick lists: the item painter, and the item measure for
  // items of their own heights.
  plat::TDrawItemEvent OnDrawComboItem;
  plat::TMeasureItemEvent OnMeasureComboItem;

 protected:
  // Passes the keys to a dropped pick list (GridMessages.cpp).
  void WndProc(plat::TMessage& Message) override;
  // Places a popup's top-left at the cell's bottom-left in screen
  // coordinates, or above the cell when it would pass the screen's bottom.
  void PlacePopup(plat::TWinControl* Popup, const plat::TRect& CellRect);

  bool FCellButtonPress = false;
  int FCellPressRow = -1;
  int FCellPressCol = -1;
  // The cell object of the held spin button, only compared with the one at
  // the held position on each step, never reached through.
  TCellInfo* FCellPressCell = nullptr;
  class TPopupMonthCalendar* FPopupCalendar = nullptr;  // owned as a component
  bool FPopupCalendarVisible = false;
  bool FListVisible = false;
  plat::TWinControl* FActiveList = nullptr;
  class TPopupEditListbox* FPickList = nullptr;  // owned as a component
  TEditStyle FEditStyle = esSimple;
