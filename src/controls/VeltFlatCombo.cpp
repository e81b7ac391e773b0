/*
 * Paints a combo box with a flat frame and a narrow button over the system's combo window, and
 * builds on it a list of the installed screen fonts. WMPaint draws the whole control, while the
 * focus, mouse and close-up handlers call the same paint helpers at once on a window DC, so every
 * path must agree on button state 0 (flat), 1 (raised) and 2 (pressed). The drop-down list is a
 * separate window whose procedure is replaced by ListWndProc; a set FDefListProc marks it as
 * subclassed. The font list is refilled each time the window is created.
 */
#include "controls/VeltFlatCombo.h"
#include "controls/VeltControlsPublished.h"

#include <algorithm>
#include <set>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/graphics/Resources.h"
#include "platform/system/SysMath.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

namespace {

// Measures on the screen DC, so it works before the control has a window. The old font is selected
// back before the DC is released.
int FontTextHeight(TFont* font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font->GetHandle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

// LineTo leaves out the end point, so a line from x 10 to 15 covers five pixels. The pen must be
// deselected before DeleteObject can free it.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

// ============================================================================
// TVeltFlatCustomComboBox

TVeltFlatCustomComboBox::TVeltFlatCustomComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  RegisterVeltControlClasses();
  // The list's window procedure captures this, so it must not outlive the component. Exceptions
  // are reported here because they must not travel back through the system code that called the
  // procedure.
  FListInstance = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    TMessage msg(m, w, l);
    try {
      ListWndProc(msg);
    } catch (...) {
      Application->HandleException(this);
    }
    (void)h;
    return msg.Result;
  };
  FButtonWidth = 11;
  SetItemHeight(FontTextHeight(GetFont()));
  SetWidth(100);
  FEditOffset = 0;
}

TVeltFlatCustomComboBox::~TVeltFlatCustomComboBox() {
  Destroying();
  // The list gets its own procedure back before FListInstance and the object it captures go away.
  if (FListHandle && FDefListProc && IsWindow(FListHandle)) SetWindowProc(FListHandle, FDefListProc);
  if (HandleAllocated()) DestroyHandle();
}

void TVeltFlatCustomComboBox::CreateParams(TCreateParams& Params) {
  TCustomComboBox::CreateParams(Params);
  // CBS_DROPDOWNLIST is 3, which covers both type bits, so clearing it removes whatever type the
  // base class chose. CBS_DROPDOWN (2) then gives a combo with an edit, on which read-only and the
  // edit placement depend.
  Params.Style &= ~(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
  Params.Style |= CBS_DROPDOWN | CBS_OWNERDRAWFIXED;
}

void TVeltFlatCustomComboBox::CreateWnd() {
  TCustomComboBox::CreateWnd();
  // A new edit starts out writable, so the stored flag is sent again for each window made.
  if (FEditHandle) SendMessage(FEditHandle, EM_SETREADONLY, FReadOnly ? 1 : 0, 0);
  if (FChildHandle && FChildHandle != FEditHandle) {
    FListHandle = FChildHandle;
    SubclassList();
  }
}

void TVeltFlatCustomComboBox::SubclassList() {
  // Hooking twice would store our own procedure as the default, and ListWndProc would then call
  // itself without end.
  if (!FListHandle || FDefListProc || !IsWindow(FListHandle)) return;
  FDefListProc = GetWindowProc(FListHandle);
  SetWindowProc(FListHandle, FListInstance);
  SetWindowLong(FListHandle, GWL_EXSTYLE, GetWindowLong(FListHandle, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_CLIENTEDGE));
  SetWindowLong(FListHandle, GWL_STYLE, GetWindowLong(FListHandle, GWL_STYLE) & ~static_cast<LONG>(WS_BORDER));
}

void TVeltFlatCustomComboBox::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  // Without a window only the flag is kept; CreateWnd applies it later.
  if (HandleAllocated() && FEditHandle) SendMessage(FEditHandle, EM_SETREADONLY, Value ? 1 : 0, 0);
}

bool TVeltFlatCustomComboBox::GetSolidBorder() {
  return GetComponentState().Contains(csDesigning) || GetDroppedDown() ||
         (FEditHandle && GetFocus() == FEditHandle) || msMouseInControl;
}

// Sizes the list to the rows it shows plus 4 pixels for its edges. With 16-pixel items and a
// drop-down count of 8, 3 items give 52, 20 items give 132, and an empty list gives one blank row,
// 20.
int TVeltFlatCustomComboBox::GetListHeight() {
  int count = GetItems()->GetCount();
  if (GetDropDownCount() > 0 && count > 0) return GetItemHeight() * std::min(GetDropDownCount(), count) + 4;
  return GetItemHeight() + 4;
}

void TVeltFlatCustomComboBox::DrawImage(HDC DC, int, TRect R) {
  if (FEditOffset > 0) FillRect(DC, &R, GetSysColorBrush(COLOR_WINDOW));
}

void TVeltFlatCustomComboBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETTEXT:
      // The image beside the edit can depend on the text, so new text repaints the control.
      Invalidate();
      break;
    case WM_WINDOWPOSCHANGING:
      if (FEditHandle) {
        // The edit fills the room left of the button; a resize takes the new size.
        int w = FWidth, h = FHeight;
        // FWidth and FHeight still hold the old size here, since the change has not happened yet.
        // With SWP_NOSIZE the record's cx and cy do not count.
        if (auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam); wp && !(wp->flags & SWP_NOSIZE)) {
          w = wp->cx;
          h = wp->cy;
        }
        // At width 100, button 11 and offset 0 the edit starts at 3 and is 82 wide, ending at 85,
        // just short of the button at 87.
        MoveWindow(FEditHandle, FEditOffset + 3, 3, w - FButtonWidth - 7 - FEditOffset, h - 6, TRUE_);
        InvalidateRect(FEditHandle, nullptr, TRUE_);
      }
      break;
    case WM_PARENTNOTIFY:
      if (LOWORD(Message.WParam) == WM_CREATE) {
        HWND child = reinterpret_cast<HWND>(Message.LParam);
        // A child created while a list is subclassed begins a new set of children. The old list is
        // unhooked and FDefListProc cleared, or SubclassList would refuse the new list.
        if (FDefListProc) {
          if (IsWindow(FListHandle)) SetWindowProc(FListHandle, FDefListProc);
          FDefListProc = nullptr;
          FListHandle = nullptr;
          FChildHandle = child;
        } else if (!FChildHandle) {
          FChildHandle = child;
        } else if (child != FChildHandle) {
          FListHandle = child;
          // The list is made at the first drop-down: subclass it as it comes.
          if (HandleAllocated()) SubclassList();
        }
      }
      break;
    case WM_CTLCOLORSTATIC:
      // The disabled edit shows the disabled look's colour.
      if (!GetEnabled() && FEditHandle && reinterpret_cast<HWND>(Message.LParam) == FEditHandle) {
        SetBkColor(reinterpret_cast<HDC>(Message.WParam), GetSysColor(COLOR_BTNFACE));
        Message.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        return;
      }
      break;
    default:
      break;
  }
  TCustomComboBox::WndProc(Message);
}

void TVeltFlatCustomComboBox::ComboWndProc(TMessage& Message, HWND ComboWnd, const WNDPROC& ComboProc) {
  // A key's pick raises OnClick, whose handler may free the combo box.
  const std::shared_ptr<const bool> Alive = AliveToken();
  TCustomComboBox::ComboWndProc(Message, ComboWnd, ComboProc);
  // After a free only the token may be touched, so it is tested before any member.
  if (!*Alive || !HandleAllocated()) return;
  if (Message.Msg == WM_SETFOCUS) {
    HDC dc = GetDC(GetHandle());
    PaintBorder(dc, true);
    PaintButtonOn(dc, 1);
    ReleaseDC(GetHandle(), dc);
  } else if (Message.Msg == WM_KILLFOCUS) {
    HDC dc = GetDC(GetHandle());
    PaintBorder(dc, false);
    PaintButtonOn(dc, 0);
    ReleaseDC(GetHandle(), dc);
  }
}

void TVeltFlatCustomComboBox::ListWndProc(TMessage& Message) {
  auto callDefault = [&] {
    Message.Result = CallWindowProc(FDefListProc, FListHandle, Message.Msg, Message.WParam, Message.LParam);
  };
  switch (Message.Msg) {
    case WM_WINDOWPOSCHANGING: {
      if (auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam)) {
        // Width and height are overwritten before the default procedure sees them. FUpDropdown is
        // worked out afresh each time: with the combo's bottom at 1000, a list of 132 and a screen
        // of 1080, 1132 is too low, so the list moves up 2 pixels.
        wp->cx = FWidth - 1;
        wp->cy = GetListHeight();
        FUpDropdown = false;
        TRect r;
        GetWindowRect(GetHandle(), &r);
        if (r.Bottom + wp->cy > Screen->GetHeight()) {
          wp->y -= 2;
          FUpDropdown = true;
        }
      }
      callDefault();
      break;
    }
    case WM_NCPAINT: {
      // The default frame comes first so that the raised edge ends up on top. A window DC has its
      // origin at the window's corner, so the rectangle starts at 0, 0.
      callDefault();
      HDC dc = GetWindowDC(FListHandle);
      TRect wr;
      GetWindowRect(FListHandle, &wr);
      TRect r(0, 0, wr.Width(), wr.Height());
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      ReleaseDC(FListHandle, dc);
      break;
    }
    case LB_SETTOPINDEX:
      // Only a selection that would not show in the first rows moves them.
      if (GetItemIndex() >= GetDropDownCount()) callDefault();
      break;
    default:
      callDefault();
      break;
  }
}

// Draws three nested one-pixel frames. At width 100 and button 11 the innermost one ends at x 86,
// leaving that column to the separator drawn by PaintButtonOn and the rest to the button, which
// starts at 87.
void TVeltFlatCustomComboBox::PaintBorder(HDC DC, bool Solid) {
  TRect r(0, 0, FWidth, FHeight);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
  TRect a(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  FrameRect(DC, &a, face);
  TRect b(a.Left + 1, a.Top + 1, a.Right - 1 - (FButtonWidth + 1), a.Bottom - 1);
  FrameRect(DC, &b, window);
  if (Solid)
    DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT);
  else
    FrameRect(DC, &r, face);
}

void TVeltFlatCustomComboBox::PaintGlyph(HDC DC, int X, int Y) {
  // Rows of 5, 3 and 1 pixels make a triangle pointing down, with X, Y at its top left.
  for (int i = 0; i < 3; ++i) Line(DC, X + i, Y + i, X + 5 - i, Y + i, RGB(0, 0, 0));
}

void TVeltFlatCustomComboBox::PaintButtonOn(HDC DC, int State) {
  TRect b(FWidth - FButtonWidth - 2, 2, FWidth - 2, FHeight - 2);
  FillRect(DC, &b, GetSysColorBrush(COLOR_BTNFACE));
  // At width 100 and button 11 this is 6 + 100 - 11 - 4 = 91. PaintDisabled uses the same sums, so
  // the glyph stays put when the control is disabled.
  int x = static_cast<int>(Round(FButtonWidth / 2.0)) + FWidth - FButtonWidth - 4;
  int y = static_cast<int>(Round((FHeight - 4) / 2.0)) + 1;
  COLORREF separator = GetSysColor(COLOR_BTNFACE);
  switch (State) {
    case 0:
      FrameRect(DC, &b, GetSysColorBrush(COLOR_WINDOW));
      separator = GetSysColor(COLOR_WINDOW);
      break;
    case 1:
      DrawEdge(DC, &b, BDR_RAISEDINNER, BF_RECT);
      break;
    default:
      DrawEdge(DC, &b, BDR_SUNKENOUTER, BF_RECT);
      // The glyph moves one pixel right and down with the pressed button.
      ++x;
      ++y;
      break;
  }
  PaintGlyph(DC, x, y);
  // The separator runs one pixel further at each end when the button is not flat. Only the right,
  // top and bottom of s are used.
  int dy = State == 0 ? 2 : 1;
  TRect s(3 + FButtonWidth, dy, FWidth - 3 - FButtonWidth, FHeight - dy);
  Line(DC, s.Right, s.Top, s.Right, s.Bottom, separator);
}

void TVeltFlatCustomComboBox::PaintButton(int State) {
  if (!HandleAllocated()) return;
  HDC dc = GetDC(GetHandle());
  PaintButtonOn(dc, State);
  ReleaseDC(GetHandle(), dc);
}

void TVeltFlatCustomComboBox::PaintDisabled(HDC DC) {
  TRect r = GetClientRect();
  FillRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  TRect f(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
  FrameRect(DC, &f, GetSysColorBrush(COLOR_WINDOW));
  int x = static_cast<int>(Round(FButtonWidth / 2.0)) + FWidth - FButtonWidth - 4;
  int y = static_cast<int>(Round((FHeight - 4) / 2.0)) + 1;
  PaintGlyph(DC, x, y);
}

// Handlers that want the inherited behaviour call TCustomComboBox::Dispatch by its qualified name;
// calling Dispatch plainly would come back here and recurse.
void TVeltFlatCustomComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: WMPaint(Message); break;
    case CN_COMMAND: CNCommand(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_MOUSEENTER: CMMouseEnter(Message); break;
    case CM_MOUSELEAVE: CMMouseLeave(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    default: TCustomComboBox::Dispatch(Message); break;
  }
}

void TVeltFlatCustomComboBox::WMPaint(TMessage& Message) {
  PAINTSTRUCT ps;
  // A DC passed in WParam belongs to the sender. Otherwise BeginPaint is needed, as it also
  // validates the window; without it WM_PAINT would keep coming.
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  bool own = !dc;
  if (own) dc = BeginPaint(GetHandle(), &ps);
  if (!dc) return;
  if (GetEnabled()) {
    DrawImage(dc, GetItemIndex(), TRect(3, 3, FEditOffset + 3, FHeight - 3));
    if (!GetSolidBorder()) {
      PaintBorder(dc, false);
      PaintButtonOn(dc, 0);
    } else {
      PaintBorder(dc, true);
      PaintButtonOn(dc, GetDroppedDown() ? 2 : 1);
    }
  } else {
    PaintDisabled(dc);
  }
  if (own) EndPaint(GetHandle(), &ps);
  Message.Result = 0;
}

void TVeltFlatCustomComboBox::CNCommand(TMessage& Message) {
  TCustomComboBox::Dispatch(Message);
  // The button was drawn pressed while the list was open; closing brings it back to raised.
  if (HIWORD(Message.WParam) == CBN_CLOSEUP) PaintButton(1);
}

void TVeltFlatCustomComboBox::CMEnabledChanged(TMessage& Message) {
  TCustomComboBox::Dispatch(Message);
  Invalidate();
}

void TVeltFlatCustomComboBox::CMMouseEnter(TMessage& Message) {
  TCustomComboBox::Dispatch(Message);
  msMouseInControl = true;
  // With the focus or an open list the border is already solid, so nothing is drawn. CMMouseLeave
  // makes the same test to keep it solid in those cases.
  if (GetEnabled() && !(FEditHandle && GetFocus() == FEditHandle) && !GetDroppedDown() && HandleAllocated()) {
    HDC dc = GetDC(GetHandle());
    PaintBorder(dc, true);
    PaintButtonOn(dc, 1);
    ReleaseDC(GetHandle(), dc);
  }
}

void TVeltFlatCustomComboBox::CMMouseLeave(TMessage& Message) {
  TCustomComboBox::Dispatch(Message);
  msMouseInControl = false;
  if (GetEnabled() && !(FEditHandle && GetFocus() == FEditHandle) && !GetDroppedDown() && HandleAllocated()) {
    HDC dc = GetDC(GetHandle());
    PaintBorder(dc, false);
    PaintButtonOn(dc, 0);
    ReleaseDC(GetHandle(), dc);
  }
}

void TVeltFlatCustomComboBox::CMFontChanged(TMessage& Message) {
  TCustomComboBox::Dispatch(Message);
  // The height is set before the window is made again, because an owner-drawn fixed combo asks for
  // its item height at creation.
  SetItemHeight(FontTextHeight(GetFont()));
  RecreateWnd();
}

// ============================================================================
// TVeltFlatFontComboBox

TVeltFlatFontComboBox::TVeltFlatFontComboBox(TComponent* AOwner) : TVeltFlatCustomComboBox(AOwner) {
  // The glyph is optional: when the resource is missing or empty the pointer stays null, and each
  // use tests for that.
  if (std::optional<TDibImage> glyph = FindBitmapResource(u"TRUETYPE")) {
    FTrueTypeBMP = std::make_unique<TBitmap>();
    FTrueTypeBMP->SetImage(std::move(*glyph));
    if (FTrueTypeBMP->GetEmpty()) FTrueTypeBMP.reset();
  }
  SetDropDownCount(12);
  SetWidth(150);
  FReadOnly = true;
  SetSorted(true);
}

TVeltFlatFontComboBox::~TVeltFlatFontComboBox() { Destroying(); }

std::uintptr_t TVeltFlatFontComboBox::ItemFlags(int Index) const {
  // The object slot holds flag bits, not a pointer, so it must never be dereferenced or freed.
  // Index must be a valid item.
  return reinterpret_cast<std::uintptr_t>(GetItems()->GetObject(Index));
}

void TVeltFlatFontComboBox::CreateWnd() {
  TVeltFlatCustomComboBox::CreateWnd();
  PopulateList();
}

void TVeltFlatFontComboBox::PopulateList() {
  if (!HandleAllocated()) return;
  TStrings* items = GetItems();
  items->BeginUpdate();
  try {
    items->Clear();
    std::set<UnicodeString> seen;
    LOGFONTW lf{};
    // This character set with an empty face name asks for every family in every character set.
    lf.lfCharSet = DEFAULT_CHARSET;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(
        dc, &lf,
        [&](const LOGFONTW* f, const TEXTMETRICW*, DWORD fontType, LPARAM) -> int {
          UnicodeString name(f->lfFaceName);
          // A family is reported once per character set, so only its first report is kept, along
          // with that report's flags. Returning 1 continues the enumeration; 0 would end it.
          if (name.empty() || !seen.insert(name).second) return 1;
          std::uintptr_t flags = fontType;
          if (f->lfCharSet != SYMBOL_CHARSET) flags |= kFontNotSymbol;
          items->AddObject(name, reinterpret_cast<TObject*>(flags));
          return 1;
        },
        0, 0);
    ReleaseDC(nullptr, dc);
    // No printer is installed here, so the screen's families are all there is.
  } catch (...) {
    items->EndUpdate();
    throw;
  }
  items->EndUpdate();
}

void TVeltFlatFontComboBox::Reset() {
  if (GetComponentState().Contains(csDesigning)) return;
  FUpdate = true;
  try {
    // The text is read before the list is cleared and then looked up again. A font that has gone
    // gives way to the first item, and an empty list gets no selection. FUpdate silences Click
    // meanwhile.
    UnicodeString text = GetText();
    PopulateList();
    int i = GetItems()->IndexOf(text);
    if (i >= 0) {
      SetItemIndex(i);
    } else if (GetItems()->GetCount() > 0) {
      SetItemIndex(0);
    }
  } catch (...) {
    FUpdate = false;
    throw;
  }
  FUpdate = false;
}

void TVeltFlatFontComboBox::Loaded() {
  TVeltFlatCustomComboBox::Loaded();
  Reset();
}

void TVeltFlatFontComboBox::Init() {
  int textHeight = FontTextHeight(GetFont());
  int glyph = FTrueTypeBMP ? FTrueTypeBMP->GetHeight() + 1 : 0;
  // Rows fit the taller of glyph and text: a 12-pixel glyph counts as 13, so 16-pixel text wins.
  // The new window then refills the list through CreateWnd.
  SetItemHeight(glyph >= textHeight ? glyph : textHeight);
  RecreateWnd();
}

void TVeltFlatFontComboBox::Click() {
  // The one OnClick, raised once per choice and never while the list is
  // read or rebuilt.
  if (GetComponentState().Contains(csReading) || FUpdate) return;
  TVeltFlatCustomComboBox::Click();
}

void TVeltFlatFontComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // CM_FONTCHANGED concerns the control's own font, CM_FONTCHANGE the set of fonts installed in
    // the system.
    case CM_FONTCHANGED:
      TVeltFlatCustomComboBox::Dispatch(Message);
      Init();
      break;
    case CM_FONTCHANGE:
      Reset();
      break;
    case CN_COMMAND:
      TVeltFlatCustomComboBox::Dispatch(Message);
      // Posted, so the list handles it after this notification has returned. An index of -1, no
      // selection, also passes the test.
      if (HIWORD(Message.WParam) == CBN_DROPDOWN && GetItemIndex() < 5 && FListHandle)
        PostMessage(FListHandle, LB_SETCURSEL, 0, 0);
      break;
    default:
      TVeltFlatCustomComboBox::Dispatch(Message);
      break;
  }
}

void TVeltFlatFontComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState) {
  TCanvas* c = GetCanvas();
  c->FillRect(Rect);
  int glyphWidth = 15;
  if (Index >= 0 && Index < GetItems()->GetCount() && (ItemFlags(Index) & TRUETYPE_FONTTYPE) && FTrueTypeBMP) {
    FTrueTypeBMP->SetTransparent(true);
    c->Draw(Rect.Left, Rect.Top, FTrueTypeBMP.get());
    glyphWidth = FTrueTypeBMP->GetWidth();
  }
  // An index outside the list gets only the background filled above.
  if (Index < 0 || Index >= GetItems()->GetCount()) return;
  UnicodeString name = GetItems()->Get(Index);
  TRect r(Rect.Left + glyphWidth + 2, Rect.Top, Rect.Right, Rect.Bottom);
  // A clear brush keeps the text from painting over the filled background. DT_NOPREFIX shows an
  // ampersand in a name as it is.
  c->GetBrush()->SetStyle(bsClear);
  DrawTextW(c->GetHandle(), name.c_str(), static_cast<int>(name.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void TVeltFlatFontComboBox::DrawImage(HDC DC, int Index, TRect R) {
  TVeltFlatCustomComboBox::DrawImage(DC, Index, R);
  if (!FTrueTypeBMP) return;
  // The glyph follows the text shown, not Index; text that matches no item gets none.
  int i = GetItems()->IndexOf(GetText());
  if (i < 0 || !(ItemFlags(i) & TRUETYPE_FONTTYPE)) return;
  TCanvas onDC;
  onDC.SetHandle(DC);
  FTrueTypeBMP->SetTransparent(true);
  onDC.Draw(R.Left, R.Top, FTrueTypeBMP.get());
  // The canvas only borrows DC, so it is detached before it is destroyed.
  onDC.SetHandle(nullptr);
}

}  // namespace velt
