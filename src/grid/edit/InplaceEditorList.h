#pragma once
#include <vector>
// The in-place editor of combo, button and date cells and of lookup fields:
// the single-line editor with a button at the right edge of the cell (a
// drop-down arrow or an ellipsis) and three drop-down lists, the pick list
// of a combo cell, the month calendar of a date cell and the lookup list of
// a lookup field (the records of its lookup data set).
//
// The button kind comes from the grid (esSimple: none, esEllipsis: the
// grid's OnButtonClick, esPickList: a drop-down). A chosen item or day
// becomes the editor's text and is stored in the cell at once (OnSetText,
// then OnUpdateData). A record chosen in the lookup list shows its result
// text, and its key goes into the key field of the bound record
// (UpdateDataList).

#include "grid/edit/InplaceEditor.h"
#include "platform/classes/Events.h"

namespace plat {
class TDataSource;
}  // namespace plat

namespace velt {

class TPopupEditListbox;
class TPopupMonthCalendar;
class TPopupDataList;

using TOnGetPickListItems = std::function<void(int ACol, int ARow, plat::TStrings* Items)>;

class TInplaceEditorList : public TInplaceEditor {
 public:
  explicit TInplaceEditorList(plat::TComponent* AOwner);

  // The pick list, made on first use (with the calendar).
  TPopupEditListbox* GetPickList();
  TPopupMonthCalendar* GetMonthCalendar() const { return FMonthCalendar; }
  plat::TWinControl* GetActiveList() const { return FActiveList; }
  int GetButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value) { FButtonWidth = Value; }
  int GetDropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int Value) { FDropDownRows = Value; }
  TEditStyle GetEditStyle() const { return FEditStyle; }
  bool GetListVisible() const { return FListVisible; }
  bool GetPickListLoaded() const { return FPickListLoaded; }
  void SetPickListLoaded(bool Value) { FPickListLoaded = Value; }
  bool GetPressed() const { return FPressed; }

  // Loads the cell and chooses the button kind and the list that drops.
  void UpdateContents() override;
  // The text rectangle leaves room for the button; a dropped list follows.
  void BoundsChanged() override;
  // The button's rectangle: the right FButtonWidth columns (one pixel less).
  plat::TRect ButtonRect();
  bool OverButton(const plat::TPoint& P);
  // Drops the active list under (or above) the editor; closes it, with
  // Accept storing the chosen value (nothing chosen keeps the text).
  virtual void DropDown();
  virtual void CloseUp(bool Accept);
  // The lookup list (made on first need) and the data source it reads the
  // lookup data set through while dropped.
  TPopupDataList* GetDataList() const { return FDataList; }
  plat::TDataSource* GetLookupSource() const { return FLookupSource; }
  // The key Value was chosen in the lookup list: the editor shows the
  // lookup record's result text, the cell stores Value (OnSetText,
  // OnUpdateData), and the bound record's key field takes it where it can
  // be written (empty clears it). With several key fields Value holds the
  // key's values joined by ";", each key field taking its own.
  void UpdateDataList(const plat::UnicodeString& Value);
  // The same for the key chosen in the list, Keys its values (one per key
  // field) and Value their text.
  void UpdateDataList(const plat::UnicodeString& Value, const std::vector<plat::Variant>& Keys);
  // Loads the contents again and lets the grid commit the text.
  void RestoreContents();
  void StopTracking();
  void TrackButton(int X, int Y);
  // The mouse-up of the lists: a release inside the list takes its item.
  void ListMouseUp(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);

  TOnGetPickListItems OnGetPickListitems;
  plat::TNotifyEvent OnEditButtonClick;

  void Dispatch(plat::TMessage& Message) override;

 protected:
  void WndProc(plat::TMessage& Message) override;
  void PaintWindow(plat::HDC DC) override;
  virtual void DoDropDownKeys(plat::WORD& Key, plat::TShiftState Shift);
  // The grid's OnButtonClick with the bound cell.
  virtual void DoEditButtonClick();
  virtual void DoGetPickListItems() {}
  void KeyDown(plat::WORD& Key, plat::TShiftState Shift) override;
  void KeyPress(plat::WideChar& Key) override;
  void KeyUp(plat::WORD& Key, plat::TShiftState Shift) override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void MouseMove(plat::TShiftState Shift, int X, int Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void DblClick() override;

  // The value-choosing sequence: the text (set in the window with
  // SetWindowText), OnSetText, the store with the grid's change flag set,
  // OnUpdateData.
  void ChooseValue(plat::UnicodeString Value, bool SetWindowText);
  // The active list for the bound cell; whether it is a combo cell with
  // items.
  bool ComboWithItems(TCellInfo* Cell);
  void ChooseActiveList(TCellInfo* Cell);

  int FButtonWidth = 0;
  TPopupEditListbox* FPickList = nullptr;       // owned as a component
  TPopupMonthCalendar* FMonthCalendar = nullptr;  // owned as a component
  plat::TWinControl* FActiveList = nullptr;
  TEditStyle FEditStyle = esSimple;
  int FDropDownRows = 7;
  bool FListVisible = false;
  bool FTracking = false;
  bool FPressed = false;
  bool FPickListLoaded = false;
  bool FNextToItem = true;
  bool FUseDataList = false;
  TPopupDataList* FDataList = nullptr;         // owned as a component
  plat::TDataSource* FLookupSource = nullptr;  // owned as a component
  plat::UnicodeString FOldText;

  friend class TCustomVeltGrid;
  friend class TEditSession;
  friend class TCellPopups;
};

}  // namespace velt
