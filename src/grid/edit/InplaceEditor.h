#pragma once
// TInplaceEditor: the masked single-line edit window that the grid lays over
// the current cell while a cell of the plain kinds is edited, and the base
// of the grid's button and pick-list editor and of its spin editor.
//
// The grid creates it, binds it to one cell (FRow, FCol), moves it over the
// cell rectangle, shows and hides it. The editor keeps the keys that edit
// its text and hands the navigation keys back to the grid; it filters typed
// and pasted characters by the cell's value type and drops every change to a
// read-only cell; it repaints its cell when it moves or hides. Every change
// of its text reaches the grid as EN_CHANGE, and the grid stores it in the
// cell; the editor itself loads the cell only when asked (UpdateContents).

#include "grid/GridTypes.h"
#include "platform/stdctrls/MaskEdit.h"

namespace velt {

class TCustomVeltGrid;
class TCellInfo;

class TInplaceEditor : public plat::TCustomMaskEdit {
 public:
  // Unbound (row and column -1), no border, no tab stop, selection kept
  // visible, accepting direct input.
  explicit TInplaceEditor(plat::TComponent* AOwner);

  void SetGrid(TCustomVeltGrid* Grid) { FGrid = Grid; }
  TCustomVeltGrid* GetGrid() const { return FGrid; }
  // The bound cell; -1 and -1 while unbound.
  int GetRow() const { return FRow; }
  int GetCol() const { return FCol; }

  // The caret after the text, nothing selected.
  void Deselect();
  // Validates and invalidates the whole window; while FDrawCell is set the
  // grid's current cell is painted at once too (an error there is dropped).
  void Invalidate() override;
  // Hides the window without redrawing, repaints the cell under it, and
  // gives the grid back the focus the editor had.
  void Hide();
  // Whether the window, in grid client coordinates, is at Rect.
  bool PosEqual(const plat::TRect& Rect);
  // Places the window at Rect (grid client coordinates) and shows it; an
  // empty Rect hides it. Move redraws the editor with its cell; UpdateLoc
  // only when it was hidden.
  void Move(const plat::TRect& Rect) { InternalMove(Rect, true); }
  void UpdateLoc(const plat::TRect& Rect) { InternalMove(Rect, false); }
  void InternalMove(const plat::TRect& Rect, bool Redraw);
  // Places the window at Rect when it is elsewhere; the grid calls it when
  // the bound cell may have moved or changed size.
  void UpdatePos(const plat::TRect& Rect);
  bool Visible();
  // Takes the keyboard focus when it can and its window is enabled and
  // visible.
  void SetFocus() override;
  // On a Far-East locale: the keyboard layout named by ImeName (else the
  // default one) and the window's input-method mode ImeMode.
  void SetIme();

  bool GetDirectInput() const { return FDirectInput; }
  void SetDirectInput(bool Value) { FDirectInput = Value; }
  bool GetWordWrap() const { return FWordWrap; }
  // A changed value re-creates the window (the text survives).
  void SetWordWrap(bool Value);
  plat::TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(plat::TAlignment Value);
  int GetLeftMargin() const { return FLeftMargin; }
  int GetRightMargin() const { return FRightMargin; }

  // Sends the formatting rectangle (left 2, top 2, right Width - 2, bottom
  // Height, narrowed by the extra margins) after every size change.
  virtual void BoundsChanged();
  // Loads the bound cell (created when absent): mask, text through the
  // grid's GetEditText, length limit; the grid stores nothing meanwhile.
  virtual void UpdateContents();

  void Dispatch(plat::TMessage& Message) override;

 protected:
  void WndProc(plat::TMessage& Message) override;
  void CreateParams(plat::TCreateParams& Params) override;
  // False for a read-only bound cell and for a negative length limit.
  virtual bool EditCanModify();
  void DblClick() override;
  bool DoMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos) override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void KeyDown(plat::WORD& Key, plat::TShiftState Shift) override;
  void KeyPress(plat::WideChar& Key) override;
  void KeyUp(plat::WORD& Key, plat::TShiftState Shift) override;

  // The bound cell object, created when absent; nil for a bad position.
  TCellInfo* BoundCell();
  // The value type the key filter applies: a bound field's type decides,
  // else the cell's.
  TValueType FilterValueType(TCellInfo* Cell);
  // Runs a typed or pasted character through the value-type filter.
  void FilterKey(TCellInfo* Cell, const plat::UnicodeString& Text, int SelStart, int SelLength, bool IsPaste,
                 plat::WideChar& Key);
  // The character index of the caret: the selection's start or end.
  int CaretCharPos();
  // WM_PASTE: the clipboard's text, filtered character by character; the
  // first refused character cancels the whole paste.
  void WMPaste(plat::TMessage& Message);
  void WMGetDlgCode(plat::TMessage& Message);

  TCustomVeltGrid* FGrid = nullptr;
  plat::DWORD FClickTime = 0;
  int FRow = -1;
  int FCol = -1;
  bool FDirectInput = true;
  bool FDrawCell = true;
  int FLeftMargin = 0;
  int FRightMargin = 0;
  bool FWordWrap = false;
  // The first half of a character beyond the first plane was refused: its
  // second half goes with it.
  bool FHalfRefused = false;
  plat::TAlignment FAlignment = plat::taLeftJustify;

  friend class TCustomVeltGrid;
  friend class TEditSession;
};

}  // namespace velt
