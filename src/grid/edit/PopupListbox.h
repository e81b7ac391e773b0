#pragma once
// The drop-down pick list of combo cells: it serves the button and
// pick-list editor, or the grid itself for its in-cell drop-down buttons.
//
// The list is a bordered top-most tool window re-parented to the desktop;
// the keyboard focus stays with the editor or the grid, which send it the
// keys they do not keep. Typing searches: characters typed within 2 s of
// each other build a search text (at most 32 characters) and the first
// item that begins with it, ignoring case, is selected.

#include "grid/GridTypes.h"
#include "platform/stdctrls/StdCtrls.h"

namespace velt {

class TCustomVeltGrid;
class TInplaceEditor;

class TPopupEditListbox : public plat::TCustomListBox {
 public:
  explicit TPopupEditListbox(plat::TComponent* AOwner);
  // A hidden list owned by and placed in Owner (the editor, or the grid for
  // its own list), bound to the cell, with integral height and 11-pixel
  // items; its releases go to OnRelease.
  static TPopupEditListbox* Make(plat::TWinControl* Owner, TCustomVeltGrid* Grid, TInplaceEditor* Editor, int ARow,
                                 int ACol, plat::TMouseEvent OnRelease);

  // What the list serves: the grid, the editor (nil for the grid's own
  // list) and the cell.
  void Bind(TCustomVeltGrid* Grid, TInplaceEditor* Editor, int ARow, int ACol) {
    FGrid = Grid;
    FEditor = Editor;
    FRow = ARow;
    FCol = ACol;
  }
  TCustomVeltGrid* GetGrid() const { return FGrid; }
  TInplaceEditor* GetEditor() const { return FEditor; }
  int GetRow() const { return FRow; }
  int GetCol() const { return FCol; }
  const plat::UnicodeString& GetSearchText() const { return FSearchText; }

  // The type-ahead search (public: the editor and the grid hand it the
  // characters typed while the list is dropped).
  void KeyPress(plat::WideChar& Key) override;
  // A press neither activates the popup nor takes the focus from the
  // editor or the grid: it selects the item under it and captures the mouse
  // until the release.
  void Dispatch(plat::TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
  void CreateWnd() override;
  void MouseMove(plat::TShiftState Shift, int X, int Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;

 private:
  plat::UnicodeString FSearchText;
  plat::DWORD FSearchTickCount = 0;
  TCustomVeltGrid* FGrid = nullptr;
  TInplaceEditor* FEditor = nullptr;
  int FRow = -1;
  int FCol = -1;
};

// The window styles both popups share: a border, a top-most tool window
// (with the control's right-to-left styles) and saved bits under it.
void PopupCreateParams(plat::TCreateParams& Params);
// After the window is made: re-parented to the desktop.
void PopupAfterCreate(plat::TWinControl* Control);
// True (with the answer set) for the messages both popups answer
// themselves: a press never activates them.
bool PopupMessage(plat::TMessage& Message);

}  // namespace velt
