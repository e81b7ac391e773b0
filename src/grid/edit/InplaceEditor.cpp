#include "grid/edit/InplaceEditor.h"

#include <optional>

#include "foundation/GridRoutines.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "platform/windows/Clipbrd.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Ime.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TRect;
using plat::UnicodeString;

TInplaceEditor::TInplaceEditor(plat::TComponent* AOwner) : plat::TCustomMaskEdit(AOwner) {
  SetHideSelection(false);
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
  SetBorderStyle(plat::bsNone);
  SetDoubleBuffered(false);
}

void TInplaceEditor::CreateParams(plat::TCreateParams& Params) {
  plat::TCustomMaskEdit::CreateParams(Params);
  Params.Style |= plat::WS_CLIPCHILDREN;
  if (FWordWrap) Params.Style &= ~plat::ES_AUTOHSCROLL;
  // Left-to-right reading only here: taLeftJustify, taRightJustify, taCenter.
  static const plat::DWORD Alignments[] = {plat::ES_LEFT, plat::ES_RIGHT, plat::ES_CENTER};
  Params.Style &= ~(plat::ES_RIGHT | plat::ES_CENTER);
  Params.Style |= Alignments[FAlignment];
}

void TInplaceEditor::SetAlignment(plat::TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TInplaceEditor::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  if (HandleAllocated()) RecreateWnd();
}

TCellInfo* TInplaceEditor::BoundCell() {
  if (!FGrid || FGrid->ErrorRowCol(FRow, FCol)) return nullptr;
  return FGrid->Cells(FRow, FCol);
}

bool TInplaceEditor::EditCanModify() {
  if (FGrid && !FGrid->ErrorRowCol(FRow, FCol)) {
    // OnGetReadOnly runs in a scope: a structure edit it asks for waits
    // until the answer is in, and the editor follows its row through it.
    TCustomVeltGrid* Grid = FGrid;
    bool ReadOnly = false;
    {
      TOperationScope Scope(*Grid);
      TCellInfo* Cell = Grid->PeekCell(FRow, FCol);
      ReadOnly = Cell && Grid->CellReadOnly(Cell);
      if (!Scope.GridAlive()) return false;
    }
    if (ReadOnly) return false;
  }
  return GetMaxLength() >= 0;
}

void TInplaceEditor::Deselect() {
  plat::SendMessage(GetHandle(), plat::EM_SETSEL, 0x7FFFFFFF, static_cast<plat::LPARAM>(-1));
}

bool TInplaceEditor::Visible() { return HandleAllocated() && plat::IsWindowVisible(GetHandle()); }

void TInplaceEditor::SetFocus() {
  if (CanFocus() && HandleAllocated() && plat::IsWindowEnabled(GetHandle()) && plat::IsWindowVisible(GetHandle()))
    plat::SetFocus(GetHandle());
}

bool TInplaceEditor::PosEqual(const TRect& Rect) {
  if (!HandleAllocated() || !FGrid) return false;
  TRect R;
  plat::GetWindowRect(GetHandle(), &R);
  plat::TPoint P[2] = {R.TopLeft(), R.BottomRight()};
  plat::MapWindowPoints(nullptr, FGrid->GetHandle(), P, 2);
  return TRect(P[0].X, P[0].Y, P[1].X, P[1].Y) == Rect;
}

void TInplaceEditor::Invalidate() {
  if (!HandleAllocated()) return;
  plat::ValidateRect(GetHandle(), nullptr);
  plat::InvalidateRect(GetHandle(), nullptr, plat::TRUE_);
  if (!FDrawCell || !FGrid || FGrid->ErrorRowCol(FGrid->ViewState().Row(), FGrid->ViewState().Col())) return;
  try {
    // A paint: structure edits of the cell's handlers wait for its end.
    TPaintScope Scope(*FGrid);
    TCellInfo* Cell = FGrid->Cells(FGrid->ViewState().Row(), FGrid->ViewState().Col());
    if (Cell && FGrid->HandleAllocated()) FGrid->DrawCell(FGrid->GetCanvas(), Cell, 0, 0, false, false);
  } catch (...) {
    // A failed repaint of the cell must not stop the editor.
  }
}

void TInplaceEditor::Hide() {
  if (!HandleAllocated() || !FGrid) return;
  bool HadFocus = plat::GetFocus() == GetHandle();
  FDrawCell = false;
  Invalidate();
  plat::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                     plat::SWP_HIDEWINDOW | plat::SWP_NOZORDER | plat::SWP_NOREDRAW | plat::SWP_NOMOVE |
                         plat::SWP_NOSIZE);
  FDrawCell = true;
  Invalidate();
  if (HadFocus && CanFocus() && FGrid->HandleAllocated() && plat::IsWindowEnabled(FGrid->GetHandle()) &&
      plat::IsWindowVisible(FGrid->GetHandle()))
    plat::SetFocus(FGrid->GetHandle());
}

void TInplaceEditor::InternalMove(const TRect& Loc, bool Redraw) {
  if (Loc.IsEmpty()) {
    Hide();
    return;
  }
  if (GetPasswordChar() && HandleAllocated()) {
    // The password character shows only in a window made with it.
    UnicodeString Text = GetEditText();
    int Start = GetSelStart(), Length = GetSelLength();
    RecreateWnd();
    HandleNeeded();
    SetEditText(Text);
    SetSelStart(Start);
    SetSelLength(Length);
  }
  plat::HWND H = GetHandle();
  Redraw = Redraw || !plat::IsWindowVisible(H);
  FDrawCell = false;
  Invalidate();
  plat::SetWindowPos(H, plat::HWND_TOP, Loc.Left, Loc.Top, Loc.Width(), Loc.Height(),
                     plat::SWP_SHOWWINDOW | plat::SWP_NOREDRAW);
  BoundsChanged();
  FDrawCell = true;
  if (Redraw) Invalidate();
  if (FGrid && FGrid->HandleAllocated() && plat::GetFocus() == FGrid->GetHandle()) plat::SetFocus(H);
}

void TInplaceEditor::UpdatePos(const TRect& Rect) {
  if (!HandleAllocated() || !FGrid || !FGrid->HandleAllocated()) return;
  TRect Now;
  plat::GetWindowRect(GetHandle(), &Now);
  plat::TPoint P[2] = {Rect.TopLeft(), Rect.BottomRight()};
  plat::MapWindowPoints(FGrid->GetHandle(), nullptr, P, 2);
  if (Now != TRect(P[0].X, P[0].Y, P[1].X, P[1].Y))
    plat::SetWindowPos(GetHandle(), plat::HWND_TOP, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(),
                       plat::SWP_SHOWWINDOW | plat::SWP_NOREDRAW);
}

void TInplaceEditor::BoundsChanged() {
  if (!HandleAllocated()) return;
  TRect R(2, 2, GetWidth() - 2, GetHeight());
  R.Left += FLeftMargin;
  R.Right -= FRightMargin;
  plat::SendMessage(GetHandle(), plat::EM_SETRECTNP, 0, reinterpret_cast<plat::LPARAM>(&R));
  plat::SendMessage(GetHandle(), plat::EM_SCROLLCARET, 0, 0);
}

void TInplaceEditor::UpdateContents() {
  TCellInfo* Cell = BoundCell();
  if (!Cell) return;
  // The text's handlers run while the cell is held; a grid they free takes
  // this editor with it.
  TCustomVeltGrid* Grid = FGrid;
  TOperationScope Scope(*Grid);
  Grid->EditSession().SetLoadText(true);
  try {
    SetEditText(UnicodeString());
    SetEditMask(Cell->GetMask());
    const UnicodeString Text = Grid->GetEditText(Cell, Cell->GetText());
    if (!Scope.GridAlive()) return;
    SetText(Text);
    SetMaxLength(Cell->GetMaxLength());
  } catch (...) {
    if (Scope.GridAlive()) Grid->EditSession().SetLoadText(false);
    throw;
  }
  Grid->EditSession().SetLoadText(false);
}

void TInplaceEditor::SetIme() {
  // The input method follows the caret on its own here (the X11 host puts
  // its composition point at the system caret); a layout is chosen only on
  // a Far-East code page.
  if (plat::GetSystemCodePage() != 936) return;
  if (!plat::ActivateKeyboardLayout(GetImeName())) plat::ActivateKeyboardLayout(plat::DefaultIme());
  plat::SetImeMode(GetHandle(), static_cast<plat::TImeMode>(GetImeMode()));
}

// ---- Window procedure and messages ----

namespace {
// A character the editor takes as text (Tab, Enter and Esc are the grid's).
bool IsTypedCharacter(const plat::TMessage& Message) {
  return Message.Msg == plat::WM_CHAR && Message.WParam != 9 && Message.WParam != 13 && Message.WParam != 27;
}
}  // namespace

void TInplaceEditor::WndProc(plat::TMessage& Message) {
  // A key typed ahead while another key's step runs waits for its end
  // (rule 8); a key is a step of its own.
  const bool KeyStep = TKeyStep::IsStep(Message.Msg);
  if (KeyStep && TKeyStep::Waits(FGrid, Message)) return;
  // Retired by a handler of this message, the editor stays until it returns
  // (the keys that waited for this step included).
  const TEditorCall Call(FGrid);
  const TKeyStep Step(KeyStep ? FGrid : nullptr);
  // The structure edits OnKeyPress asks for (a sort) wait until the typed
  // character is in the editor: the editor then follows its row through
  // them, and the next key goes on where this one stopped.
  std::optional<TOperationScope> Scope;
  if (FGrid && IsTypedCharacter(Message)) Scope.emplace(*FGrid);
  switch (Message.Msg) {
    case plat::WM_SETFOCUS: {
      plat::TCustomForm* Form = plat::GetParentForm(this);
      if (Form && FGrid && !Form->SetFocusedControl(FGrid)) return;
      Dispatch(Message);
      SetIme();
      return;
    }
    case plat::WM_LBUTTONDOWN:
      if (FClickTime != 0 && static_cast<plat::DWORD>(plat::GetMessageTime() - FClickTime) < plat::GetDoubleClickTime())
        Message.Msg = plat::WM_LBUTTONDBLCLK;
      FClickTime = 0;
      break;
    default:
      break;
  }
  plat::TCustomMaskEdit::WndProc(Message);
}

void TInplaceEditor::Dispatch(plat::TMessage& Message) {
  switch (Message.Msg) {
    case plat::CM_SHOWINGCHANGED:
      return;  // shown and hidden by window positioning only
    case plat::WM_GETDLGCODE:
      WMGetDlgCode(Message);
      return;
    case plat::WM_PASTE:
      WMPaste(Message);
      return;
    case plat::WM_CUT:
    case plat::WM_CLEAR:
      if (EditCanModify() && FDirectInput) plat::TCustomMaskEdit::Dispatch(Message);
      return;
    default:
      plat::TCustomMaskEdit::Dispatch(Message);
  }
}

void TInplaceEditor::WMGetDlgCode(plat::TMessage& Message) {
  plat::TCustomMaskEdit::Dispatch(Message);
  bool TabDown = plat::GetKeyState(plat::VK_TAB) < 0;
  // On the grid's last Tab stop Tab is left to the form.
  if (!(TabDown && FGrid && FGrid->IsLastTabCell(FRow, FCol))) Message.Result |= plat::DLGC_WANTTAB;
}

TValueType TInplaceEditor::FilterValueType(TCellInfo* Cell) {
  plat::TField* Field = FGrid->MasterDBField(FRow, FCol);
  if (!Field && FGrid->IsBodyDBCell(FRow, FCol)) {
    TVeltColumn* Column = FGrid->Columns(FCol);
    Field = Column ? Column->GetField() : nullptr;
  }
  if (!Field) return Cell->GetValueType();
  switch (Field->GetDataType()) {
    case plat::ftSmallint:
    case plat::ftInteger: return vtInteger;
    case plat::ftWord: return vtWord;
    case plat::ftFloat: return vtFloat;
    case plat::ftCurrency: return vtCurrency;
    default: return vtString;
  }
}

void TInplaceEditor::FilterKey(TCellInfo* Cell, const UnicodeString& Text, int SelStart, int SelLength, bool IsPaste,
                               plat::WideChar& Key) {
  MxFormatKeyPress(Text, SelStart, SelLength, Key, FilterValueType(Cell), Cell->GetDigits(), IsPaste);
}

void TInplaceEditor::WMPaste(plat::TMessage& Message) {
  if (!EditCanModify() || !FDirectInput) return;
  TCellInfo* Cell = BoundCell();
  if (!Cell || FGrid->CellReadOnly(Cell)) return;
  // The text is filtered as it would read after each pasted character.
  const UnicodeString Paste = plat::Clipboard()->GetAsText();
  if (!MxFilterPaste(GetText(), GetSelStart(), GetSelLength(), Paste, FilterValueType(Cell), Cell->GetDigits()))
    return;
  plat::TCustomMaskEdit::Dispatch(Message);
}

// ---- Input ----

void TInplaceEditor::DblClick() {
  if (FGrid) FGrid->DblClick();
}

bool TInplaceEditor::DoMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos) {
  return FGrid ? FGrid->DoMouseWheel(Shift, WheelDelta, MousePos) : false;
}

void TInplaceEditor::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  if (FGrid) FGrid->EditSession().SetDirectInputEdit(false);
  plat::TCustomMaskEdit::MouseDown(Button, Shift, X, Y);
}

int TInplaceEditor::CaretCharPos() {
  // Without a selection the caret is where it starts. With one, the caret
  // stands at one of its ends; the index under it comes in 16 bits only,
  // so it tells which end, not where past 65,535 characters.
  const int Start = GetSelStart(), End = Start + GetSelLength();
  if (Start == End) return Start;
  plat::TPoint P;
  plat::GetCaretPos(&P);
  plat::LRESULT R = plat::SendMessage(GetHandle(), plat::EM_CHARFROMPOS, 0, plat::MAKELPARAM(P.X, P.Y));
  const int Low = plat::LOWORD(static_cast<plat::DWORD>(R));
  if ((Start & 0xFFFF) == Low) return Start;
  if ((End & 0xFFFF) == Low) return End;
  return Low;
}

void TInplaceEditor::KeyDown(plat::WORD& Key, plat::TShiftState Shift) {
  using namespace plat;
  if (!FGrid) {
    TCustomMaskEdit::KeyDown(Key, Shift);
    return;
  }
  // A handler of the key may free the grid, which then lets go of this
  // editor (FGrid is nil after it).
  auto ToGrid = [&] {
    FGrid->KeyDown(Key, Shift);
    Key = 0;
  };
  bool Forward = FGrid->FOptions.Contains(vgoAlwaysShowEditor);
  bool Ctrl = Shift.Contains(ssCtrl);
  int Len = static_cast<int>(GetEditText().size());
  int SelStart = GetSelStart(), SelEnd = SelStart + GetSelLength();
  int Caret = CaretCharPos();
  bool LeftSide = Caret == 0 && SelStart == 0 && (SelEnd == 0 || SelEnd == Len);
  bool RightSide = Caret == Len && (SelStart == 0 || SelStart == SelEnd) && SelEnd == Len;
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      TCellInfo* Cell = BoundCell();
      bool Lines = Cell && Cell->GetWordWrap() && GetEditText().find(u"\r\n") != UnicodeString::npos;
      if (Forward && !Lines) {
        ToGrid();
      } else if (FGrid->EditSession().DirectInputEdit()) {
        ToGrid();
      } else if (Key == VK_UP) {
        SendMessage(GetHandle(), EM_SETSEL, 0, 0);
      } else if (Key == VK_DOWN) {
        SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(Len), Len);
      }
      break;
    }
    case VK_LEFT:
    case VK_HOME:
      if ((Forward && (Ctrl || LeftSide)) || (Key == VK_LEFT && FGrid->EditSession().DirectInputEdit())) ToGrid();
      break;
    case VK_RIGHT:
    case VK_END:
      if ((Forward && (Ctrl || RightSide)) || (Key == VK_RIGHT && FGrid->EditSession().DirectInputEdit())) ToGrid();
      break;
    case VK_TAB:
      if (!Shift.Contains(ssAlt)) ToGrid();
      break;
    case VK_ESCAPE:
      ToGrid();
      break;
    case VK_INSERT:
      if (Shift.empty())
        ToGrid();
      else if (Shift == TShiftState{ssShift} && !EditCanModify())
        Key = 0;
      break;
    case VK_DELETE:
      if (Ctrl)
        ToGrid();
      else if (!EditCanModify())
        Key = 0;
      break;
    case VK_F2:
      if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
      if (!FGrid) return;
      if (Key == VK_F2) {
        Deselect();
        return;
      }
      break;
    default:
      break;
  }
  if (Key == 0 || !FGrid) return;
  // A key the editor keeps: the structure edits OnKeyDown asks for wait for
  // the end of its handling here; the editor follows its row through them
  // and takes the key's character (which comes next) where it now stands.
  TOperationScope Scope(*FGrid);
  if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
  if (!FGrid) return;
  TCustomMaskEdit::KeyDown(Key, Shift);
}

void TInplaceEditor::KeyPress(plat::WideChar& Key) {
  if (!FGrid || FGrid->ErrorRowCol(FRow, FCol)) return;
  // A character beyond the first plane comes as two halves, each through
  // the handlers and filters: when the first is refused (or turned into
  // something else), the second must not stand alone in the text.
  const plat::WideChar Typed = Key;
  const auto High = [](plat::WideChar C) { return C >= 0xD800 && C <= 0xDBFF; };
  const auto Low = [](plat::WideChar C) { return C >= 0xDC00 && C <= 0xDFFF; };
  const bool Orphan = Low(Typed) && FHalfRefused;
  FHalfRefused = false;
  if (Orphan) {
    Key = 0;
    return;
  }
  FGrid->KeyPress(Key);
  FHalfRefused = High(Typed) && !High(Key);
  // The key's handlers (a commit's) may have freed the grid, which then let
  // go of this editor, or the cell: it is read again.
  if (!FGrid) return;
  TCellInfo* Cell = BoundCell();
  int Len = static_cast<int>(GetEditText().size());
  switch (Key) {
    case 9:
    case 27:
      Key = 0;
      break;
    case 13:
      if (GetSelStart() == 0 && GetSelLength() == Len)
        Deselect();
      else
        SelectAll();
      Key = 0;
      break;
    default:
      // A read-only cell takes no printable character at all (full-width
      // forms from U+F8F6 up included), nor Backspace, Ctrl+V or Ctrl+X.
      if ((Key == 8 || Key == 22 || Key == 24 || Key >= 0x20) && !EditCanModify()) Key = 0;
      break;
  }
  if (Key != 0) {
    if (!FDirectInput || !Cell)
      Key = 0;
    else
      FilterKey(Cell, GetText(), GetSelStart(), GetSelLength(), false, Key);
  }
  FHalfRefused = High(Typed) && !High(Key);
  plat::TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEditor::KeyUp(plat::WORD& Key, plat::TShiftState Shift) {
  if (FGrid) FGrid->KeyUp(Key, Shift);
}

}  // namespace velt
