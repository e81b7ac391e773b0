#pragma once
// The object inspector: a two-column property list drawn by hand on a
// custom control. The name column is on the left, a splitter at
// SplitterPos, the value column on the right. Each row is a TProp: its
// value as text, a set of data kinds that decides how the text is parsed,
// shown and edited, an optional list of enumeration names with the values
// they stand for, an optional editor event and a default value (a value
// that differs from it is drawn in bold).
//
// The selected row gets an in-place edit box over its value cell and,
// depending on its kinds, a drop-down button (boolean, colour and
// enumeration rows; the list is a TPopupListBox) and an ellipsis button
// (rows with an editor event). Set rows (dtSets) show an expand glyph; the
// control only reports a click on it (OnClickSetsPropEvent) and the owner
// inserts or removes the member rows.
//
// The control knows nothing of grids. Its owner fills it with AddProperty
// (inside BeginUpdate/EndUpdate for many rows), reads values with
// GetPropValue, writes them with SetPropValue (which raises no event), and
// hears of each edit the user commits through OnModify(row index).
//
// Re-entrancy: OnModify, the editor events and OnClickSetsPropEvent may
// rebuild the whole row list (and may free the inspector). The control
// keeps no row object across them: it re-reads rows by index afterwards
// and re-selects the row named LastProp; nothing runs after a handler that
// freed the control.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/system/Variant.h"
#include "platform/windows/Buttons.h"
#include "platform/windows/ExtCtrls.h"

namespace velt {

class TPopupListBox;
class TInspector;

// The kinds a row carries (bit n of the 16-bit set for ordinal n).
enum TDataType {
  dtString,     // free text; an emptied editor is accepted
  dtInteger,    // a 32-bit integer
  dtFloat,      // a floating-point number, shown with two decimals
  dtBoolean,    // "True" or "False"; drop-down list; double-click toggles
  dtColor,      // a colour; drop-down of colour names; double-click opens a colour dialog; swatch
  dtEnum,       // one of the row's names; drop-down list; double-click steps to the next name
  dtHasEditor,  // an ellipsis editor; Enter and double-click run it
  dtSize,       // carried for the owner only
  dtOneObject,  // carried for the owner only
  dtSets        // a set: expand glyph, read-only grey editor, glyph clicks reported to the owner
};
using TDataTypes = plat::Set<TDataType>;

// Whether a set row's member rows are shown.
enum TSetsState { ssOpen, ssClose };

// The values that the names of an enumeration row stand for, in the order
// of its names; no array (nullopt) for an enumeration without values.
using TEnumValues = std::optional<std::vector<plat::Variant>>;

// One row. Owned by the inspector that holds it.
class TProp : public plat::TObject {
 public:
  // Stores the kinds, editor, list and state, copies EnumValues, then sets
  // Value through SetValue (normalising the text; raises as SetValue does)
  // and copies DefaultVal. Enum is not owned: it must outlive the row.
  TProp(const plat::Variant& Value, TDataTypes DataType, plat::TStrings* Enum, const TEnumValues& EnumValues,
        plat::TNotifyEvent Editor, const plat::Variant& DefaultVal, TSetsState State);
  TProp(const TProp&) = default;
  TProp& operator=(const TProp&) = default;
  ~TProp() override;

  plat::UnicodeString Text;   // the value as shown and edited
  TDataTypes DataType;
  plat::TNotifyEvent Editor;  // always called with a nil sender
  plat::TStrings* Enum = nullptr;
  TEnumValues EnumValues;
  TSetsState State = ssOpen;
  plat::Variant DefaultVal;

  // An enumeration without values.
  bool IsEnumNull() const { return !EnumValues.has_value(); }

  // The value the text stands for, by the first kind that applies:
  // dtString: the text; dtEnum without values: the text; dtInteger: the
  // text as an integer; dtFloat: as a number; dtBoolean: "True"/"False"
  // in any case, or a number (non-zero true), the empty text false;
  // dtColor: a colour name (any case) or an integer ("$" hexadecimal);
  // dtEnum with values: the value of the name, or the text as an integer;
  // other kinds: Null. A text that is none of these raises EConvertError.
  plat::Variant GetValue() const;
  // Stores the value's text and normalises a non-empty text: dtFloat two
  // decimals ("3.14"); dtBoolean "True"/"False" (from those words or a
  // number); dtColor the table's name for the value or "$" and six hex
  // digits; dtEnum with values the name of the value (the last name that
  // has it; unchanged when none). A text that does not convert raises
  // EConvertError and leaves Text as it was.
  void SetValue(const plat::Variant& Value);
};

using TModifyEvent = std::function<void(int Item)>;
using TGetObjectsEvent = std::function<void(plat::TStrings* List)>;
using TSelectionChangedEvent = std::function<void(const plat::UnicodeString& ObjName)>;
using TClickSetsPropEvent = std::function<void(plat::TObject* Sender, int Index, const plat::UnicodeString& Caption,
                                               TSetsState& CurrState)>;
using TDrawValueEvent = std::function<void(plat::TObject* Sender, plat::TCanvas* Canvas,
                                           const plat::UnicodeString& PropName, TProp* P, plat::TRect Rect,
                                           int& DrawWidth)>;
using TDrawEnumItemEvent =
    std::function<void(plat::TObject* Sender, plat::TCanvas* Canvas, const plat::UnicodeString& PropName, TProp* P,
                       int Index, bool Focused, plat::TRect Rect, int& DrawWidth)>;
using TGetItemHeightWidth = std::function<void(plat::TObject* Sender, const plat::UnicodeString& PropName,
                                               int& ItemHeight, int& ItemWidth)>;

// The in-place editor: a borderless edit that knows its inspector and the
// text its row had when the row was selected.
class TEditex : public plat::TEdit {
 public:
  explicit TEditex(plat::TComponent* AOwner);
  TInspector* FOwner = nullptr;
  plat::UnicodeString FOldText;
  void Dispatch(plat::TMessage& Message) override;
};

// A bare custom control whose Paint calls OnPaint (sender first) when one
// is assigned.
class TPaintBox : public plat::TCustomControl {
 public:
  explicit TPaintBox(plat::TComponent* AOwner) : plat::TCustomControl(AOwner) {}
  plat::TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

class TInspector : public plat::TCustomControl {
 public:
  // 200 x 300, double-buffered, rows 16 pixels high, splitter at 80, no
  // row selected. The editor, both button panels and the popup list start
  // hidden.
  explicit TInspector(plat::TComponent* AOwner);
  ~TInspector() override;

  // ---- Rows ----
  // Appends a row (committing an open edit first). An empty Caption shows
  // Name. The selection does not change. Outside an update block the
  // scroll range is recomputed and the control repainted. Raises what
  // TProp's SetValue raises for a Value the kinds cannot take (nothing is
  // added then).
  void AddProperty(const plat::UnicodeString& Name, const plat::Variant& Value, TDataTypes DataType,
                   plat::TStrings* Enum, const TEnumValues& EnumValues, plat::TNotifyEvent Editor,
                   const plat::Variant& DefaultVal, TSetsState State, const plat::UnicodeString& Caption);
  // As AddProperty, before row Index (past the end: appended); a negative
  // Index does nothing. A selection at or after Index stays on its row.
  void InsertProperty(int Index, const plat::UnicodeString& Name, const plat::Variant& Value, TDataTypes DataType,
                      plat::TStrings* Enum, const TEnumValues& EnumValues, plat::TNotifyEvent Editor,
                      const plat::Variant& DefaultVal, TSetsState State, const plat::UnicodeString& Caption);
  // Removes row Index (nothing for an index outside the rows); a
  // selection after it stays on its row, a removed selected row gives way
  // to the row now at its index (the last row when it was the last).
  void RemoveItem(int Index);
  // Frees every row, hides the editor, the buttons and the list.
  void ClearProperties();
  int GetCount() const { return FItems->GetCount(); }
  // The row names with their rows as objects (rows owned by the
  // inspector); row index = list index.
  plat::TStrings* GetItems() const { return FItems.get(); }
  // Replaces the rows by copies of the given list's: each entry's name,
  // shown as its caption, and a copy of its TProp (an entry without one
  // becomes an empty text row). The selection goes to row 0.
  void SetItems(plat::TStrings* Value);
  // The captions shown, parallel to GetItems.
  plat::TStrings* GetDisplayItems() const { return FDisplayItems.get(); }
  // The row object, nil for an index outside the rows.
  TProp* GetProp(int Index) const;
  // The selected row, nil when none.
  TProp* CurItem() const;

  // ---- Values ----
  // The row's Value (raises as TProp::GetValue; Null outside the rows).
  plat::Variant GetPropValue(int Index) const;
  // The Value of the first row whose trimmed name equals Name ignoring
  // case; Null when there is none.
  plat::Variant GetPropValueByName(const plat::UnicodeString& Name) const;
  // Sets the row's Value (normalised; raises as TProp::SetValue) and, when
  // the row is the selected one with its editor showing, the editor's
  // text. No event.
  void SetPropValue(int Index, const plat::Variant& Value);
  void SetPropValueByName(const plat::UnicodeString& Name, const plat::Variant& Value);
  // The row's text, empty outside the rows.
  plat::UnicodeString GetItemValue(int Index) const;
  // Commits Value as the selected row's text (not normalised) and raises
  // OnModify with the row's index. A handler that raises gets its
  // exception swallowed and the row's previous text back. Afterwards the
  // row named LastProp is selected again (the handler may have rebuilt the
  // rows). Does nothing while HideProperties is set or a commit runs.
  void SetItemValue(const plat::UnicodeString& Value);

  // ---- Selection ----
  int GetItemIndex() const { return FItemIndex; }
  // Selects a row (clamped to -1 .. Count - 1; -1 hides the editor),
  // committing a modified edit of the row left first, places the editor
  // and its buttons over the row and scrolls it into view.
  void SetItemIndex(int Index);
  // Clears the selection, recomputes the scroll range and selects the row
  // named LastProp (row 0 when none has that name).
  void ItemsChanged();
  const plat::UnicodeString& GetLastProp() const { return LastProp; }

  // ---- Update blocks ----
  // While a block is open, AddProperty and InsertProperty skip their
  // repaint and scroll range, and Deactivate does nothing. The outermost
  // EndUpdate recomputes the range, selects ItemIndex again and repaints.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  int GetUpdateCount() const { return FUpdateCount; }

  // Commits an open edit (also run when the editor loses the focus to
  // anything but the popup list, and by the tool window when it loses
  // activation).
  void Deactivate();
  // When the client height fell below 20: restores the height the control
  // was made with, reselects and raises OnHeightChanged.
  void Grow();

  // ---- Layout and view ----
  int GetSplitterPos() const { return w1; }
  // Moves the splitter and lays the editor out again.
  void SetSplitterPos(int Value);
  int GetRowHeight() const { return FRowHeight; }
  bool GetHideProperties() const { return HideProperties; }
  // Hidden properties: no rows drawn, the editor hidden, clicks, keys and
  // buttons do nothing.
  void SetHideProperties(bool Value);
  // The vertical scroll position in pixels and its range.
  int GetScrollPosition() const { return -FTopOff; }
  int GetScrollRange() const { return FScrollRange; }
  // Scrolls as a WM_VSCROLL with that code does (SB_LINEDOWN, SB_PAGEUP,
  // SB_TOP, SB_THUMBPOSITION with Pos, ...; 255 re-applies the current
  // position).
  void ScrollMessage(int Code, int Pos);
  // The rows a paint draws now: first and last index (-1, -2 when none).
  int FirstPaintedRow() const;
  int LastPaintedRow() const;
  // Rows drawn by all paints so far (a measure of painting work).
  long long GetRowsPainted() const { return FRowsPainted; }

  // ---- Parts (for the owner's tests and the tool window) ----
  TEditex* GetEditor() const { return Edit1; }
  plat::TPanel* GetEditPanel() const { return EditPanel; }
  plat::TPanel* GetComboPanel() const { return ComboPanel; }
  plat::TSpeedButton* GetEditButton() const { return EditBtn; }
  plat::TSpeedButton* GetComboButton() const { return ComboBtn; }
  TPopupListBox* GetPopupList() const { return LB1.get(); }
  // Opens the drop-down of the selected row, or closes it when open.
  void ComboBtnClick();

  // ---- Events ----
  TModifyEvent OnModify;
  plat::TNotifyEvent OnHeightChanged;
  TGetObjectsEvent OnGetObjects;                // stored for the owner; never raised
  TSelectionChangedEvent OnSelectionChanged;    // stored for the owner; never raised
  TClickSetsPropEvent OnClickSetsPropEvent;
  TDrawValueEvent OnDrawValue;
  TDrawEnumItemEvent OnDrawEnumItem;
  TGetItemHeightWidth OnEnumItemHeightWidth;

  void Dispatch(plat::TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
  void Paint() override;
  void Resize() override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void MouseMove(plat::TShiftState Shift, int X, int Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void DoEnter() override;

 private:
  friend class TEditex;
  // Rows
  TProp* MakeRow(const plat::Variant& Value, TDataTypes DataType, plat::TStrings* Enum,
                 const TEnumValues& EnumValues, plat::TNotifyEvent Editor, const plat::Variant& DefaultVal,
                 TSetsState State);
  void AfterRowsChanged();
  int IndexOfName(const plat::UnicodeString& Name) const;
  // A row known by its object and name across a call that runs the
  // owner's handler (which may remove rows or build them anew).
  struct TRowRef {
    const TProp* Row = nullptr;
    plat::UnicodeString Name;
  };
  TRowRef RefOf(int Index) const;
  // The row's index now: the same object under the same name, else the
  // first row of that name; -1 when there is none.
  int FindRow(const TRowRef& Ref) const;
  // Geometry
  int RowTop(int Index) const { return FTopOff + Index * FRowHeight; }
  plat::TRect GlyphRect(int Index) const;
  void InvalidateRow(int Index);
  // Places the buttons and the editor over the selected row; with
  // LoadText the editor also takes the row's text (a new selection), else
  // it keeps what is being typed (a scroll, a resize, the splitter).
  void PlaceEditor(bool LoadText = true);
  void UpdateLoc(plat::TWinControl* Control, int Left, int Top, int Width, int Height);
  // View
  void UpdateScrollRange();
  void CalViewRegion();
  void SetPosition(int Pos);
  void RebuildLineBitmap();
  void DrawOneLine(int Index, bool Selected);
  void DrawSelectedLine(int Index, int Y);
  void DrawValue(int Index, TProp* P, int Y);
  // Editing
  void EditKeyDown(plat::TObject* Sender, plat::WORD& Key, plat::TShiftState Shift);
  void EditKeyPress(plat::TObject* Sender, plat::WideChar& Key);
  void EditMouseDown(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
  void EditExit(plat::TObject* Sender);
  void EditDblClick(plat::TObject* Sender);
  void EditWheel(bool Down, bool& Handled);
  void EditBtnClick(plat::TObject* Sender);
  void ComboBtnMouseDown(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
  void ListClick(plat::TObject* Sender);
  void RunEditor();
  void ClickNote();
  // A committed value: the text into the editor and SetItemValue.
  void CommitText(const plat::UnicodeString& Text);
  void HidePopup();
  void CancelMode(plat::TControl* Sender);
  void WMVScroll(plat::TMessage& Message);
  void WMMouseWheel(plat::TMessage& Message);

  TEditex* Edit1 = nullptr;
  plat::TPanel* EditPanel = nullptr;
  plat::TSpeedButton* EditBtn = nullptr;
  plat::TPanel* ComboPanel = nullptr;
  plat::TSpeedButton* ComboBtn = nullptr;
  std::unique_ptr<plat::TStringList> FItems;
  std::unique_ptr<plat::TStringList> FDisplayItems;
  int FItemIndex = -1;
  int FRowHeight = 16;
  bool FShowCelling = false;
  bool FCreating = true;
  bool FShowH = false;
  bool FUpdateScroll = false;
  int w1 = 80;
  bool BusyFlag = false;
  bool BusyFlag1 = false;
  int DefHeight = 300;
  std::unique_ptr<TPopupListBox> LB1;
  plat::DWORD FTickCount = 0;
  bool FRowPressed = false;  // FTickCount belongs to a press on a row not yet followed by one on the editor
  bool FDown = false;
  plat::UnicodeString LastProp;
  plat::TObject* CurObject = nullptr;  // the editors' sender: never assigned
  std::unique_ptr<plat::TBitmap> bmpExpand;
  std::unique_ptr<plat::TBitmap> bmpClose;
  int FUpdateCount = 0;
  int FTopIndex = 0;
  int FBottomIndex = -1;
  int FTopOff = 0;
  std::unique_ptr<plat::TBitmap> FLineBmp;
  std::unique_ptr<plat::TBitmap> bmpLine;
  bool FUpdating = false;
  bool HideProperties = false;
  int FScrollRange = 0;
  int FBarPos = 0;  // the scroll bar's position (FTopOff follows it when applied)
  long long FRowsPainted = 0;
};

}  // namespace velt
