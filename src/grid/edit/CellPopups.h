#pragma once
#include <vector>
// TCellPopups: the grid's in-cell buttons and the popups they open. It
// paints the drop-down, ellipsis and spin buttons that vgoAlwaysShowButton
// shows in combo, date, button and spin cells and tests points against
// them, steps spin values, holds the pressed button (a held spin button
// steps every 100 ms on its timer), and owns the grid's own pick list,
// lookup list (for a lookup field's cell) and calendar: filling, dropping,
// the keys while dropped, closing with or without the chosen value. The
// grid owns it and forwards its button and popup members here; it reaches
// the grid through the grid's public members.
//
// Choosing a value runs users' handlers (OnChange, OnUpdateData,
// OnGetCellData, OnDrawCellColor, OnEvaluate): each step after one checks
// the grid's alive token and re-reads the cell by its position; a held
// spin button that finds another cell at its position stops.

#include "grid/GridTypes.h"
#include "platform/windows/Controls.h"

namespace plat {
class TTimer;
class TDataSource;
}  // namespace plat

namespace velt {

class TCustomVeltGrid;
class TCellInfo;

class TPopupMonthCalendar;
class TPopupEditListbox;
class TPopupDataList;
class TInplaceEditorList;

class TCellPopups {
 public:
  // Makes the spin timer (owned as a component by the grid).
  explicit TCellPopups(TCustomVeltGrid& Grid);
  TCellPopups(const TCellPopups&) = delete;
  TCellPopups& operator=(const TCellPopups&) = delete;

  // ---- Painting and hit tests ----
  // The drop-down (esPickList) or ellipsis (esEllipsis) button at the right
  // edge of the cell rectangle Rect, raised or pressed; nothing for
  // esSimple. The two spin buttons stacked there, each pressed or not.
  void PaintButton(plat::TCanvas* Canvas, const plat::TRect& Rect, TEditStyle EditStyle, bool Pressed);
  void PaintSpinButton(plat::TCanvas* Canvas, const plat::TRect& Rect, bool UpPressed, bool DownPressed);
  // The buttons of a cell of Type in its rectangle R as they stand: only
  // the held cell's spin button is drawn pressed.
  void PaintCellButtons(plat::TCanvas* Canvas, const plat::TRect& R, TCellType Type);
  // The button rectangles inside a cell rectangle, as painted.
  plat::TRect CellButtonRect(const plat::TRect& Rect) const;
  plat::TRect CellSpinButtonRect(const plat::TRect& Rect) const;
  // Whether Point lies on the cell's button; which spin button it is over
  // (Up in the upper half, its middle row included).
  bool OverCellButton(const plat::TRect& Rect, const plat::TPoint& Point) const;
  bool OverCellSpinButton(const plat::TRect& Rect, const plat::TPoint& Point, bool& Up, bool& Down) const;
  // The width of a cell's button (the system's scroll-bar width).
  int ButtonWidth() const { return FButtonWidth; }

  // ---- Spin values ----
  // A cell's text as a number by its value type (whole 64-bit integers for
  // vtWord, vtInteger and vtNegInt; 0 for a text that is no number), and
  // back (integers rounded half to even, others in the shortest general
  // form), stored with the cell's own SetText.
  static long double GetCellValue(TCellInfo* Cell);
  static void SetCellValue(TCellInfo* Cell, long double Value);
  // The value plus or minus the cell's Increment (the cells that depend on
  // it are evaluated again, as for every text the cell takes).
  static void IncCellText(TCellInfo* Cell);
  static void DecCellText(TCellInfo* Cell);

  // ---- The pressed button ----
  // Starts a held spin button on a cell: one step at once, then one every
  // 100 ms until the left button is up (EndPress, cancel mode or a tick
  // that finds the button released).
  void BeginSpinPress(int ARow, int ACol, bool Up);
  // Stops the timer and repaints the released button.
  void EndPress();
  // A drop-down or ellipsis button (or a spin button of a cell that may not
  // change) held at (ARow, ACol); and the spin halves painted pressed.
  void HoldButton(int ARow, int ACol);
  void SetPressedHalves(bool Up, bool Down);
  // Forgets the press without a repaint.
  void ForgetPress();
  bool Pressed() const { return FCellButtonPress; }
  int PressRow() const { return FCellPressRow; }
  int PressCol() const { return FCellPressCol; }

  // ---- The calendar ----
  // Creates the calendar on first call (owner and parent the grid, hidden).
  void CreatePopupCalendar();
  TPopupMonthCalendar* Calendar() const { return FPopupCalendar; }
  bool CalendarVisible() const { return FPopupCalendarVisible; }
  // Shows the calendar under (or above) the cell, on the cell's date or on
  // today when the text is no date.
  void DropDownPopupCalendar(int ARow, int ACol);
  // The calendar's day was clicked: the date goes into the cell.
  void CalendarSelected(TPopupMonthCalendar* Calendar);
  // Hides a shown calendar; with ReleaseCapture the window holding the
  // mouse is told to cancel first.
  void HideCalendar(bool ReleaseCapture);
  // A key typed while the calendar is dropped: the arrows move its day (a
  // day aside, a week up or down), Page Up and Page Down turn its page,
  // Enter takes the day into the cell and Esc closes it. Returns whether the
  // calendar took the key (Key is then 0); Enter may free the grid.
  bool CalendarKeyDown(plat::WORD& Key, plat::TShiftState Shift);

  // ---- The pick list ----
  // The pick list, created on first call, bound to the cell.
  TPopupEditListbox* GetPickList(int ARow, int ACol);
  TPopupEditListbox* PickList() const { return FPickList; }
  // Fills List with the cell's items (the column's when the cell has none)
  // and gives it the grid's owner-draw events.
  void FillPickList(TPopupEditListbox* List, TCellInfo* Cell);
  // The editor's button kind and pick list for a cell: its items (the
  // cell's own, else the column's), owner drawing through OnDrawComboItem
  // and OnMeasureComboItem, and the cell's item height.
  void SetUpPickList(TInplaceEditorList* Editor, TCellInfo* Cell);
  // Fills the pick list for a cell (merge owner, created when absent); a
  // lookup field's cell gets the lookup list instead.
  void InitPopupList(int ARow, int ACol);
  // Drops the active list under (or above) its cell.
  void DropDownPopupList();
  // Closes a dropped list; with Accept its selected item becomes the cell's
  // text (nothing selected keeps the text), or the lookup list's chosen key
  // goes to the key field (UpdateDataList).
  void CloseUp(bool Accept);
  // The key Value was chosen for the list's lookup cell: the cell shows the
  // lookup record's result text, and the key field of the bound record
  // takes Value where it can be written (empty clears it). With several
  // key fields Value holds the key's values joined by ";".
  void UpdateDataList(const plat::UnicodeString& Value);
  // The same for the key chosen in the list, Keys its values (one per key
  // field) and Value their text.
  void UpdateDataList(const plat::UnicodeString& Value, const std::vector<plat::Variant>& Keys);
  // The lookup list, made on first need; the data source it reads through.
  TPopupDataList* DataList() const { return FDataList; }
  plat::TDataSource* LookupSource() const { return FLookupSource; }
  // A left click released on the list closes it, accepting when inside.
  void ListMouseUp(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
  bool ListVisible() const { return FListVisible; }
  plat::TWinControl* ActiveList() const { return FActiveList; }
  // The button kind of the cell whose list was filled last.
  TEditStyle EditStyle() const { return FEditStyle; }
  // Keys while the pick list is dropped: Alt+Up/Down drop or close it,
  // Enter closes accepting, Escape closes; Up and Down step a combo cell's
  // value (DoPopupListKeyDown).
  void DoDropDownKeys(plat::WORD& Key, plat::TShiftState Shift);
  void DoPopupListKeyDown(plat::WORD& Key, plat::TShiftState Shift);

 private:
  // Places a popup's top-left at the cell's bottom-left in screen
  // coordinates, or above the cell when it would pass the screen's bottom.
  void PlacePopup(plat::TWinControl* Popup, const plat::TRect& CellRect);
  // One step of the held spin button; a tick that finds the left button
  // released ends the press (its release may have gone to another window).
  void OnSpinTimer(plat::TObject* Sender);

  TCustomVeltGrid& FGrid;
  int FButtonWidth = 0;
  plat::TTimer* FSpinTimer = nullptr;  // owned as a component by the grid
  bool FCellButtonPress = false;
  int FCellPressRow = -1;
  int FCellPressCol = -1;
  // The pressed halves of the in-cell spin buttons.
  bool FCellPressUp = false;
  bool FCellPressDown = false;
  // The cell object of the held spin button, only compared with the one at
  // the held position on each step, never reached through.
  TCellInfo* FCellPressCell = nullptr;
  TPopupMonthCalendar* FPopupCalendar = nullptr;  // owned as a component by the grid
  bool FPopupCalendarVisible = false;
  bool FListVisible = false;
  plat::TWinControl* FActiveList = nullptr;
  TPopupEditListbox* FPickList = nullptr;  // owned as a component by the grid
  TPopupDataList* FDataList = nullptr;      // owned as a component by the grid
  plat::TDataSource* FLookupSource = nullptr;  // owned as a component by the grid
  TEditStyle FEditStyle = esSimple;
};

}  // namespace velt
