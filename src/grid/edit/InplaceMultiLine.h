#pragma once
// What the grid's two multi-line in-place editors share: the rich-text
// editor over a rich edit and the memo editor over a plain multi-line edit
// behave alike in moving, hiding, repainting their cell, focus and keys.
//
// Up, Down, Page Up and Page Down always stay in the text and Enter is a
// line break; Tab and Esc go to the grid; there is no value-type filter;
// typing, cut, paste and clear need the cell's direct-input flag, and every
// change is refused while the cell is read-only. A bound editor (FRow and
// FCol set by the grid) lies over its cell; unbound, both are -1.

#include <optional>

#include "grid/GridEvents.h"
#include "grid/GridTypes.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/windows/Controls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TCustomVeltGrid;
class TCellInfo;

// The grid-side calls the editors make, kept out of the template so that
// the grid's header need not be seen here.
namespace inplace {
TCellInfo* BoundCell(TCustomVeltGrid* Grid, int ARow, int ACol);
bool CellReadOnly(TCustomVeltGrid* Grid, TCellInfo* Cell);
bool AlwaysShowEditor(TCustomVeltGrid* Grid);
bool DirectInputEdit(TCustomVeltGrid* Grid);
void SetDirectInputEdit(TCustomVeltGrid* Grid, bool Value);
plat::TWinControl* AsControl(TCustomVeltGrid* Grid);
void GridKeyDown(TCustomVeltGrid* Grid, plat::WORD& Key, plat::TShiftState Shift);
void GridKeyUp(TCustomVeltGrid* Grid, plat::WORD& Key, plat::TShiftState Shift);
void GridKeyPress(TCustomVeltGrid* Grid, plat::WideChar& Key);
void GridOnKeyDown(TCustomVeltGrid* Grid, plat::WORD& Key, plat::TShiftState Shift);
void GridDblClick(TCustomVeltGrid* Grid);
bool GridMouseWheel(TCustomVeltGrid* Grid, plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos);
// Paints the grid's current cell now (an error there is dropped).
void PaintCurrentCell(TCustomVeltGrid* Grid);
// True when the grid has the focus or Always; then, when it can take the
// focus and its window is enabled and visible, Target takes it.
void FocusIfGridCan(TCustomVeltGrid* Grid, plat::TWinControl* Target, bool Always);
// The window rectangle of Control in the grid's client coordinates.
plat::TRect RectInGrid(TCustomVeltGrid* Grid, plat::TWinControl* Control);
// The caret side tests of the key table (the caret is the selection's
// end): the selection at 0..0 or 0..length; or from 0 or empty, ending at
// the length.
bool AtLeftSide(plat::HWND Wnd, int TextLength);
bool AtRightSide(plat::HWND Wnd, int TextLength);
}  // namespace inplace

template <class Base>
class TInplaceMultiLine : public Base {
 public:
  explicit TInplaceMultiLine(plat::TComponent* AOwner) : Base(AOwner) {
    this->FSelfCreate = this->FInUsing = this->FNew = false;
    FDrawCell = true;
    this->SetParentCtl3D(false);
    this->SetCtl3D(false);
    this->SetTabStop(false);
    this->SetBorderStyle(plat::bsNone);
    this->SetDoubleBuffered(false);
    FRow = FCol = -1;
    FDirectInput = true;
  }

  int GetRow() const { return FRow; }
  int GetCol() const { return FCol; }
  bool GetDirectInput() const { return FDirectInput; }
  void SetDirectInput(bool Value) { FDirectInput = Value; }
  plat::DWORD FClickTime = 0;

  // The caret after the text, nothing selected.
  void Deselect() { plat::SendMessage(this->GetHandle(), plat::EM_SETSEL, 0x7FFFFFFF, -1); }
  bool Visible() { return this->HandleAllocated() && plat::IsWindowVisible(this->GetHandle()); }
  void SetFocus() override {
    if (this->CanFocus() && this->HandleAllocated() && plat::IsWindowEnabled(this->GetHandle()) &&
        plat::IsWindowVisible(this->GetHandle()))
      plat::SetFocus(this->GetHandle());
  }
  bool PosEqual(const plat::TRect& Rect) { return inplace::RectInGrid(this->FGrid, this) == Rect; }
  void Move(const plat::TRect& Rect) { InternalMove(Rect, true); }
  void UpdateLoc(const plat::TRect& Rect) { InternalMove(Rect, false); }
  // Places the window at Rect (grid client coordinates) when it is
  // elsewhere, and shows it.
  void UpdatePos(const plat::TRect& Rect) {
    if (!this->HandleAllocated() || inplace::RectInGrid(this->FGrid, this) == Rect) return;
    plat::SetWindowPos(this->GetHandle(), nullptr, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(),
                       plat::SWP_SHOWWINDOW | plat::SWP_NOZORDER);
  }
  // The whole window is repainted; while FDrawCell is set the grid's
  // current cell too.
  void Invalidate() override {
    if (this->HandleAllocated()) {
      plat::ValidateRect(this->GetHandle(), nullptr);
      plat::InvalidateRect(this->GetHandle(), nullptr, plat::TRUE_);
    }
    if (FDrawCell && this->FGrid) inplace::PaintCurrentCell(this->FGrid);
  }
  // Hides the window and repaints the cell under it; the grid takes back
  // the focus the editor had.
  void Hide() {
    if (!this->HandleAllocated() || !plat::IsWindowVisible(this->GetHandle())) return;
    bool Had = this->Focused();
    FDrawCell = false;
    Invalidate();
    plat::SetWindowPos(this->GetHandle(), nullptr, 0, 0, 0, 0,
                       plat::SWP_HIDEWINDOW | plat::SWP_NOZORDER | plat::SWP_NOREDRAW | plat::SWP_NOMOVE |
                           plat::SWP_NOSIZE);
    FDrawCell = true;
    Invalidate();
    if (Had && this->FGrid) inplace::FocusIfGridCan(this->FGrid, inplace::AsControl(this->FGrid), true);
  }
  void InternalMove(const plat::TRect& Rect, bool Redraw) {
    if (Rect.IsEmpty()) {
      Hide();
      return;
    }
    this->HandleNeeded();
    if (!plat::IsWindowVisible(this->GetHandle())) Redraw = true;
    if (!FDrawCell) Invalidate();
    plat::SetWindowPos(this->GetHandle(), nullptr, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(),
                       plat::SWP_SHOWWINDOW | plat::SWP_NOZORDER);
    BoundsChanged();
    AfterMove();
    FDrawCell = true;
    if (Redraw) Invalidate();
    if (this->FGrid) inplace::FocusIfGridCan(this->FGrid, this, false);
  }
  virtual void BoundsChanged() {}
  virtual void UpdateContents() = 0;

  void Dispatch(plat::TMessage& Message) override {
    switch (Message.Msg) {
      case plat::CM_SHOWINGCHANGED: return;  // placing the window shows and hides it
      case plat::WM_GETDLGCODE:
        Base::Dispatch(Message);
        Message.Result |= plat::DLGC_WANTTAB;
        return;
      case plat::WM_PASTE:
      case plat::WM_CUT:
      case plat::WM_CLEAR:
        if (FDirectInput && EditCanModify()) Base::Dispatch(Message);
        return;
      default: Base::Dispatch(Message);
    }
  }

 protected:
  // Work after placing (the rich editor applies the grid's line spacing).
  virtual void AfterMove() {}
  // False for a read-only bound cell and a negative length limit.
  virtual bool EditCanModify() {
    TCellInfo* Cell = FRow >= 0 && FCol >= 0 ? inplace::BoundCell(this->FGrid, FRow, FCol) : nullptr;
    if (Cell && inplace::CellReadOnly(this->FGrid, Cell)) return false;
    return this->GetMaxLength() >= 0;
  }

  void WndProc(plat::TMessage& Message) override {
    if (Message.Msg == plat::WM_SETFOCUS) {
      plat::TCustomForm* Form = plat::GetParentForm(this);
      if (Form && this->FGrid && !Form->SetFocusedControl(inplace::AsControl(this->FGrid))) return;
      this->Dispatch(Message);
      return;
    }
    // A key typed ahead while another key's step runs waits for its end
    // (rule 8); a key is a step of its own.
    const bool KeyStep = TKeyStep::IsStep(Message.Msg);
    if (KeyStep && TKeyStep::Waits(this->FGrid, Message)) return;
    // Retired meanwhile, the editor stays until the step has ended.
    const TEditorCall Call(KeyStep ? this->FGrid : nullptr);
    const TKeyStep Step(KeyStep ? this->FGrid : nullptr);
    // The structure edits OnKeyPress asks for wait until the typed character
    // is in the editor, which then follows its row through them (Tab and Esc
    // are the grid's).
    std::optional<TOperationScope> Scope;
    if (this->FGrid && Message.Msg == plat::WM_CHAR && Message.WParam != 9 && Message.WParam != 27)
      Scope.emplace(*this->FGrid);
    if (Message.Msg == plat::WM_LBUTTONDOWN) {
      // 0: no press on the grid since the last one here.
      if (FClickTime != 0 && plat::GetMessageTime() - FClickTime < plat::GetDoubleClickTime())
        Message.Msg = plat::WM_LBUTTONDBLCLK;
      FClickTime = 0;
    }
    Base::WndProc(Message);
  }

  void KeyDown(plat::WORD& Key, plat::TShiftState Shift) override {
    if (!this->FGrid) {
      Base::KeyDown(Key, Shift);
      return;
    }
    const bool Forward = inplace::AlwaysShowEditor(this->FGrid);
    const bool Ctrl = Shift.Contains(plat::ssCtrl);
    const int Len = static_cast<int>(this->GetText().size());
    auto ToGrid = [&] {
      inplace::GridKeyDown(this->FGrid, Key, Shift);
      Key = 0;
    };
    switch (Key) {
      case plat::VK_LEFT:
        if ((Forward && (Ctrl || inplace::AtLeftSide(this->GetHandle(), Len))) || inplace::DirectInputEdit(this->FGrid))
          ToGrid();
        break;
      case plat::VK_RIGHT:
        if ((Forward && (Ctrl || inplace::AtRightSide(this->GetHandle(), Len))) || inplace::DirectInputEdit(this->FGrid))
          ToGrid();
        break;
      case plat::VK_HOME:
        if (Forward && (Ctrl || inplace::AtLeftSide(this->GetHandle(), Len))) ToGrid();
        break;
      case plat::VK_END:
        if (Forward && (Ctrl || inplace::AtRightSide(this->GetHandle(), Len))) ToGrid();
        break;
      case plat::VK_TAB:
        if (!Shift.Contains(plat::ssAlt)) ToGrid();
        break;
      case plat::VK_ESCAPE: ToGrid(); break;
      case plat::VK_INSERT:
        if (Shift.empty())
          ToGrid();
        else if (Shift == plat::TShiftState{plat::ssShift} && !EditCanModify())
          Key = 0;
        break;
      case plat::VK_DELETE:
        if (Ctrl)
          ToGrid();
        else if (!EditCanModify())
          Key = 0;
        break;
      case plat::VK_F2:
        inplace::GridOnKeyDown(this->FGrid, Key, Shift);
        if (Key == plat::VK_F2) {
          Deselect();
          return;
        }
        break;
      default: break;
    }
    if (Key == 0) return;
    inplace::GridOnKeyDown(this->FGrid, Key, Shift);
    if (Key != 0) Base::KeyDown(Key, Shift);
  }

  void KeyPress(plat::WideChar& Key) override {
    if (this->FGrid) inplace::GridKeyPress(this->FGrid, Key);
    if (Key == u'\t' || Key == 0x1B) Key = 0;
    const bool Editing = Key == 0x08 || Key == 0x16 || Key == 0x18 || Key >= 0x20;
    if (Editing && !EditCanModify()) Key = 0;
    if (!FDirectInput) Key = 0;
    if (Key != 0) Base::KeyPress(Key);
  }

  void KeyUp(plat::WORD& Key, plat::TShiftState Shift) override {
    Base::KeyUp(Key, Shift);
    if (this->FGrid) inplace::GridKeyUp(this->FGrid, Key, Shift);
  }
  void DblClick() override {
    Base::DblClick();
    if (this->FGrid) inplace::GridDblClick(this->FGrid);
  }
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override {
    if (this->FGrid) inplace::SetDirectInputEdit(this->FGrid, false);
    Base::MouseDown(Button, Shift, X, Y);
  }
  bool DoMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos) override {
    return this->FGrid ? inplace::GridMouseWheel(this->FGrid, Shift, WheelDelta, MousePos) : false;
  }

  int FRow = -1;
  int FCol = -1;
  bool FDrawCell = true;
  bool FDirectInput = true;

  friend class TCustomVeltGrid;
  friend class TEditSession;
};

}  // namespace velt
