/*
 * Wraps the system EDIT window as a single-line edit and a multi-line memo, and presents the
 * memo's lines as a string list. Settings live in fields that CreateParams turns into window
 * styles; a setter either rebuilds the window or sends a message to the live one, and CreateWnd
 * passes on what styles can't carry. The window owns selection and undo, so those calls are
 * messages to it. Its change notices return through Dispatch to Change and OnChange. The list
 * keeps no text: it turns line indexes into character positions, then selects and replaces ranges.
 */
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/Menus.h"

namespace plat {

// The classes are registered before the name goes into Params, since a window can only be created
// from a class that exists by then.
void CreateSubClass(TCreateParams& Params, const UnicodeString& ClassName) {
  RegisterStandardClasses();
  Params.WinClassName = ClassName;
}

// ============================================================================
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
  if (!NewStyleControls) FControlStyle.Include(csFramed);
  FWidth = 121;
  FHeight = 25;
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  // Replaces the height of 25 with one fitted to the font, so FFont must already exist when this
  // runs.
  AdjustHeight();
}

TCustomEdit::~TCustomEdit() { Destroying(); }

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"EDIT");
  // Both tables are indexed by the property's value, so their order must match the enum's:
  // alignment value 1 picks ES_RIGHT, value 2 ES_CENTER.
  static const DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
  static const DWORD charCases[] = {0, ES_UPPERCASE, ES_LOWERCASE};
  Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | alignments[FAlignment] | charCases[FCharCase];
  if (FBorderStyle == bsSingle) {
    if (NewStyleControls && FCtl3D)
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
  if (FPasswordChar) Params.Style |= ES_PASSWORD;
  if (FReadOnly) Params.Style |= ES_READONLY;
  if (!FHideSelection) Params.Style |= ES_NOHIDESEL;
  if (FOEMConvert) Params.Style |= ES_OEMCONVERT;
}

// FCreating is on while the window is made, so CNCommand ignores change notices raised by its
// initial text. The flag is cleared on an exception too; left on, it would silence OnChange from
// then on.
void TCustomEdit::CreateWnd() {
  FCreating = true;
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    FCreating = false;
    throw;
  }
  FCreating = false;
  // These settings are window state rather than styles, so each new window must be told them
  // again. A limit of 0 means the control's own maximum.
  SendMessage(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
  SendMessage(FHandle, EM_SETPASSWORDCHAR, FPasswordChar, 0);
  // Puts back the flag DestroyWnd saved, so a setter that rebuilds the window doesn't make edited
  // text look unmodified.
  if (FModified) SendMessage(FHandle, EM_SETMODIFY, 1, 0);
}

void TCustomEdit::DestroyWnd() {
  // Must come before the base call: GetModified asks the live window, and once that is gone the
  // answer is lost.
  FModified = GetModified();
  TWinControl::DestroyWnd();
}

void TCustomEdit::DoEnter() {
  // A negative key state means the button is down. Entering by a click then keeps the caret where
  // the mouse puts it, instead of selecting everything.
  if (FAutoSelect && !(GetKeyState(VK_LBUTTON) < 0) && !(GetWindowLong(FHandle, GWL_STYLE) & ES_MULTILINE))
    SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// Measures the font on a screen DC, so no window of the control's own is needed. The old font is
// selected back before the DC is released.
void TCustomEdit::AdjustHeight() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FFont->GetHandle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Room for border and margins: a font 16 high gives 24 with the 3D edge and 22 without.
  int extra = NewStyleControls ? (FCtl3D ? 8 : 6) : 6;
  SetHeight(tm.tmHeight + extra);
}

// csFixedHeight records whether the height follows the font; CMFontChanged looks at that flag
// alone, so it must be kept in step here.
void TCustomEdit::UpdateHeight() {
  if (FAutoSize && FBorderStyle == bsSingle) {
    FControlStyle.Include(csFixedHeight);
    AdjustHeight();
  } else {
    FControlStyle.Exclude(csFixedHeight);
  }
}

void TCustomEdit::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  RecreateWnd();
}

void TCustomEdit::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  UpdateHeight();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The height is settled first, so that the window is built again with it.
  UpdateHeight();
  RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool Value) {
  if (FHideSelection == Value) return;
  FHideSelection = Value;
  RecreateWnd();
}

void TCustomEdit::SetMaxLength(int Value) {
  // Clamped before the comparison, so a negative value on an unlimited edit counts as no change.
  Value = std::max(Value, 0);
  if (FMaxLength == Value) return;
  FMaxLength = Value;
  if (FHandle) SendMessage(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(Value), 0);
}

void TCustomEdit::SetOEMConvert(bool Value) {
  if (FOEMConvert == Value) return;
  FOEMConvert = Value;
  RecreateWnd();
}

void TCustomEdit::SetPasswordChar(WideChar Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  // Without a window the field is enough, as CreateWnd sends it later. With one, the text already
  // on screen must be repainted in its new form.
  if (FHandle) {
    SendMessage(FHandle, EM_SETPASSWORDCHAR, Value, 0);
    Invalidate();
  }
}

void TCustomEdit::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  if (FHandle) SendMessage(FHandle, EM_SETREADONLY, Value ? 1 : 0, 0);
}

void TCustomEdit::Clear() { SetText(u""); }
void TCustomEdit::ClearSelection() { SendMessage(GetHandle(), WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { SendMessage(GetHandle(), WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { SendMessage(GetHandle(), WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { SendMessage(GetHandle(), WM_PASTE, 0, 0); }
void TCustomEdit::Undo() { SendMessage(GetHandle(), WM_UNDO, 0, 0); }
void TCustomEdit::ClearUndo() { SendMessage(GetHandle(), EM_EMPTYUNDOBUFFER, 0, 0); }
void TCustomEdit::SelectAll() { SendMessage(GetHandle(), EM_SETSEL, 0, -1); }
bool TCustomEdit::GetCanUndo() { return FHandle && SendMessage(FHandle, EM_CANUNDO, 0, 0) != 0; }

// While a window exists it holds the true flag; FModified only carries the value across the time
// without one.
bool TCustomEdit::GetModified() {
  if (!FHandle) return FModified;
  return SendMessage(FHandle, EM_GETMODIFY, 0, 0) != 0;
}

void TCustomEdit::SetModified(bool Value) {
  if (FHandle)
    SendMessage(FHandle, EM_SETMODIFY, Value ? 1 : 0, 0);
  else
    FModified = Value;
}

int TCustomEdit::GetSelStart() {
  DWORD a = 0, b = 0;
  // The pointers receive full 32-bit positions; the message's return value has only 16 bits for
  // each.
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int>(a);
}

void TCustomEdit::SetSelStart(int Value) { SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(Value), Value); }

int TCustomEdit::GetSelLength() {
  DWORD a = 0, b = 0;
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int>(b - a);
}

// Keeps the start and moves the end: start 5 with a length of 3 selects 5 to 8.
void TCustomEdit::SetSelLength(int Value) {
  DWORD a = 0, b = 0;
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  SendMessage(FHandle, EM_SETSEL, a, static_cast<LPARAM>(a) + Value);
  SendMessage(FHandle, EM_SCROLLCARET, 0, 0);
}

UnicodeString TCustomEdit::GetSelText() {
  DWORD a = 0, b = 0;
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  UnicodeString t = GetText();
  // Both ends are held inside the fetched text, so substr never gets a start past its end and the
  // unsigned b - a can't wrap. With 4 characters and a selection of 3 to 9, the result is the one
  // at 3.
  a = std::min<DWORD>(a, static_cast<DWORD>(t.size()));
  b = std::clamp<DWORD>(b, a, static_cast<DWORD>(t.size()));
  return t.substr(a, b - a);
}

void TCustomEdit::SetSelText(const UnicodeString& Value) {
  // The 1 lets the user undo the replacement. With nothing selected, the text is inserted at the
  // caret.
  SendMessage(GetHandle(), EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(Value.c_str()));
}

int TCustomEdit::GetSelTextBuf(char16_t* Buffer, int BufSize) {
  if (!Buffer || BufSize <= 0) return 0;
  UnicodeString s = GetSelText();
  // BufSize includes the terminator: a size of 4 takes at most 3 characters, and 3 is returned.
  int n = std::min(static_cast<int>(s.size()), BufSize - 1);
  std::copy(s.begin(), s.begin() + n, Buffer);
  Buffer[n] = 0;
  return n;
}

void TCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case WM_CONTEXTMENU: WMContextMenu(Message); break;
    case CM_TEXTCHANGED: CMTextChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case CM_CTL3DCHANGED: CMCtl3DChanged(Message); break;
    default: TWinControl::Dispatch(Message); break;
  }
}

void TCustomEdit::WMContextMenu(TMessage& Message) {
  // A popup menu assigned to the control takes precedence over the built-in one.
  if (GetPopupMenu() || !FHandle) {
    TWinControl::Dispatch(Message);
    return;
  }
  // The menu is built on first use and kept; later calls only refresh which items are enabled.
  // That code finds items by position, separators at 1 and 6 included, so entries can't be
  // reordered here alone.
  if (!FEditMenu) {
    FEditMenu = std::make_unique<TPopupMenu>(nullptr);
    struct Entry {
      const char16_t* Caption;
      UINT Msg;
    } static const Entries[] = {{u"撤消(&U)", WM_UNDO}, {u"-", 0},         {u"剪切(&T)", WM_CUT},
                                {u"复制(&C)", WM_COPY}, {u"粘贴(&P)", WM_PASTE}, {u"删除(&D)", WM_CLEAR},
                                {u"-", 0},              {u"全选(&A)", EM_SETSEL}};
    for (const Entry& E : Entries) {
      auto* Item = new TMenuItem(FEditMenu.get());
      Item->SetCaption(E.Caption);
      UINT Msg = E.Msg;
      // Select all needs its own handler: EM_SETSEL sent with two zeros, as the other entries are,
      // would only put the caret at the start.
      if (Msg == EM_SETSEL)
        Item->OnClick = [this](TObject*) { SelectAll(); };
      else if (Msg)
        Item->OnClick = [this, Msg](TObject*) { Perform(Msg, 0, 0); };
      FEditMenu->GetItems()->Add(Item);
    }
  }
  // Read from the live window's style, which EM_SETREADONLY keeps current.
  bool Writable = !(GetWindowLong(FHandle, GWL_STYLE) & ES_READONLY);
  bool Selected = GetSelLength() > 0;
  int Len = GetWindowTextLengthW(FHandle);
  TMenuItem* Items = FEditMenu->GetItems();
  Items->GetItem(0)->SetEnabled(Writable && GetCanUndo());
  // Cut and copy are off while a password character is set, so the menu doesn't put hidden text on
  // the clipboard.
  Items->GetItem(2)->SetEnabled(Writable && Selected && !FPasswordChar);
  Items->GetItem(3)->SetEnabled(Selected && !FPasswordChar);
  Items->GetItem(4)->SetEnabled(Writable && Clipboard()->HasFormat(CF_UNICODETEXT));
  Items->GetItem(5)->SetEnabled(Writable && Selected);
  // Off when there is no text or when the selection already covers it, such as start 0 and length
  // 10 of 10.
  Items->GetItem(7)->SetEnabled(Len > 0 && !(GetSelStart() == 0 && GetSelLength() == Len));
  // The words are signed: on a screen left of the main one, 0xFFF6 means -10, not 65526.
  TPoint P(static_cast<SHORT>(LOWORD(static_cast<DWORD>(Message.LParam))),
           static_cast<SHORT>(HIWORD(static_cast<DWORD>(Message.LParam))));
  if (Message.LParam == -1) {  // from the keyboard: at the control's top-left
    P = TPoint(0, 0);
    plat::ClientToScreen(FHandle, &P);
  }
  FEditMenu->Popup(P.X, P.Y);
  Message.Result = 0;
}

void TCustomEdit::CNCommand(TMessage& Message) {
  if (HIWORD(Message.WParam) == EN_CHANGE && !FCreating) Change();
}

// A single-line edit with a window reports the change by EN_CHANGE, which reaches Change through
// CNCommand; calling it here as well would fire OnChange twice.
void TCustomEdit::CMTextChanged(TMessage& Message) {
  TWinControl::Dispatch(Message);
  // A multi-line edit reports no change of its whole text itself.
  if (!FHandle || (GetWindowLong(FHandle, GWL_STYLE) & ES_MULTILINE)) Change();
}

void TCustomEdit::CMFontChanged(TMessage& Message) {
  TWinControl::Dispatch(Message);
  // While a form is being loaded in the designer the height is left as it is, not refitted.
  if (FControlStyle.Contains(csFixedHeight) &&
      !(GetComponentState().Contains(csDesigning) && GetComponentState().Contains(csLoading)))
    AdjustHeight();
}

// The 3D setting affects both the extra height and the edge style chosen at creation, and only for
// a single border.
void TCustomEdit::CMCtl3DChanged(TMessage& Message) {
  if (NewStyleControls && FBorderStyle == bsSingle) {
    UpdateHeight();
    RecreateWnd();
  }
  TWinControl::Dispatch(Message);
}

// ============================================================================
// TCustomMemo and its lines

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
  // The base constructor has already fitted the height to one line, so the memo's size is set
  // after it, and automatic height is turned off.
  FWidth = 185;
  FHeight = 89;
  FAutoSize = false;
  FControlStyle.Exclude(csFixedHeight);
}

TCustomMemo::~TCustomMemo() { Destroying(); }

void TCustomMemo::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  static const DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
  static const DWORD bars[] = {0, WS_HSCROLL, WS_VSCROLL, WS_HSCROLL | WS_VSCROLL};
  Params.Style &= ~(ES_RIGHT | ES_CENTER);
  // A multi-line edit that scrolls sideways doesn't wrap, so the bit set by the base must go.
  if (FWordWrap) Params.Style &= ~ES_AUTOHSCROLL;
  Params.Style |= ES_MULTILINE | alignments[FAlignment] | bars[FScrollBars];
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  RecreateWnd();
}

TPoint TCustomMemo::GetCaretPos() {
  DWORD a = 0, b = 0;
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  int line = static_cast<int>(SendMessage(FHandle, EM_LINEFROMCHAR, b, 0));
  int start = static_cast<int>(SendMessage(FHandle, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
  return TPoint(static_cast<int>(b) - start, line);
}

void TCustomMemo::SetCaretPos(const TPoint& Value) {
  int start = static_cast<int>(SendMessage(GetHandle(), EM_LINEINDEX, static_cast<WPARAM>(Value.Y), 0));
  // A line past the end gives -1, and the caret then stays where it is.
  if (start < 0) return;
  int pos = start + std::max(0, Value.X);
  SendMessage(FHandle, EM_SETSEL, static_cast<WPARAM>(pos), pos);
}

void TCustomMemo::KeyPress(WideChar& Key) {
  // The base sees the key first; a zeroed Key then discards Enter when the memo doesn't take
  // returns.
  TCustomEdit::KeyPress(Key);
  if (Key == u'\r' && !FWantReturns) Key = 0;
}

void TCustomMemo::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    WMGetDlgCode(Message);
    return;
  }
  TCustomEdit::Dispatch(Message);
}

// The base answers first, then the bits are adjusted. Without DLGC_WANTALLKEYS, Enter is left to
// the dialog's own key handling.
void TCustomMemo::WMGetDlgCode(TMessage& Message) {
  TCustomEdit::Dispatch(Message);
  if (FWantTabs)
    Message.Result |= DLGC_WANTTAB;
  else
    Message.Result &= ~DLGC_WANTTAB;
  if (!FWantReturns) Message.Result &= ~DLGC_WANTALLKEYS;
}

int TMemoStrings::GetCount() const {
  HWND h = FMemo->GetHandle();
  int n = static_cast<int>(SendMessage(h, EM_GETLINECOUNT, 0, 0));
  // The empty line after a final break is no line of the list.
  int last = static_cast<int>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(n - 1), 0));
  // The window reports at least one line even when empty, so an empty memo gives 1 - 1 = 0. Text
  // of "a", a break, "b" and a break has 3 lines and counts as 2.
  if (n > 0 && SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(last), 0) == 0) --n;
  return n;
}

UnicodeString TMemoStrings::Get(int Index) const {
  HWND h = FMemo->GetHandle();
  int start = static_cast<int>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index), 0));
  if (start < 0) return UnicodeString();
  int len = static_cast<int>(SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
  // EM_GETLINE reads the buffer's capacity from its first unit, so there must be one even for an
  // empty line. That capacity is 16 bits wide, hence the cap at 0xFFFF.
  UnicodeString s(static_cast<std::size_t>(std::max(len, 1)), u'\0');
  s[0] = static_cast<char16_t>(std::min(len, 0xFFFF));
  int got = len > 0 ? static_cast<int>(SendMessage(h, EM_GETLINE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()))) : 0;
  s.resize(static_cast<std::size_t>(std::max(got, 0)));
  // A line that came back short, as one beyond that cap does, is cut from the whole text instead.
  if (got < len) s = GetText().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(len));
  return s;
}

void TMemoStrings::Put(int Index, const UnicodeString& S) {
  HWND h = FMemo->GetHandle();
  int start = static_cast<int>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index), 0));
  // A negative index needs its own test, because EM_LINEINDEX takes -1 as the line holding the
  // caret.
  if (start < 0 || Index < 0) return;
  int len = static_cast<int>(SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
  // The selection stops before the line's break, so the following line stays separate.
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), start + len);
  SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(S.c_str()));
}

void TMemoStrings::Clear() { FMemo->Clear(); }

void TMemoStrings::Delete(int Index) {
  HWND h = FMemo->GetHandle();
  int start = static_cast<int>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index), 0));
  if (start < 0 || Index < 0) return;
  int next = static_cast<int>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index + 1), 0));
  if (next < 0) next = start + static_cast<int>(SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), next);
  SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u""));
}

void TMemoStrings::Insert(int Index, const UnicodeString& S) {
  if (Index < 0) return;
  HWND h = FMemo->GetHandle();
  int start = static_cast<int>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index), 0));
  UnicodeString line;
  if (start >= 0) {
    // An existing line is pushed down: the new text and its break go in front of it.
    line = S + u"\r\n";
  } else {
    // After the last line, which has no break yet.
    start = static_cast<int>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(Index - 1), 0));
    // An index more than one past the window's last line inserts nothing.
    if (start < 0) return;
    int len = static_cast<int>(SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
    // The line before is the empty one GetCount leaves out, so this index lies past the end of the
    // list.
    if (len == 0) return;
    start += len;
    line = u"\r\n" + S;
  }
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), start);
  SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

UnicodeString TMemoStrings::GetText() const { return FMemo->GetText(); }

void TMemoStrings::SetText(const UnicodeString& Text) { FMemo->SetText(Text); }

void TMemoStrings::SetUpdateState(bool Updating) {
  // Checked first, so that an update bracket doesn't ask for a handle the memo doesn't have yet.
  if (!FMemo->HandleAllocated()) return;
  SendMessage(FMemo->GetHandle(), WM_SETREDRAW, Updating ? 0 : 1, 0);
  // Turning redraw back on paints nothing by itself, so the changes made meanwhile are shown here.
  if (!Updating) FMemo->Refresh();
}

}  // namespace plat
