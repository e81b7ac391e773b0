/*
 * Implements a tabbed container that draws its own tabs and shows one sheet at a time. Sheets join
 * and leave through SetPageControl, which keeps the page list, the sheet's back pointer and its
 * parent in step. User input goes through ChangeTo, which asks OnChanging and reports OnChange,
 * while SetActivePage switches without either event. Tab positions are measured from the captions
 * whenever they are needed, so painting and hit testing follow caption and font changes.
 */
#include <algorithm>
#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/windows/ExtCtrls.h"

namespace plat {

namespace {

constexpr int kTabPadding = 12;  // room beside a tab's caption
constexpr int kFrame = 4;        // the frame between the control's edge and its page
constexpr int kTabIndent = 2;    // the first tab's distance from the left edge

// A canvas to measure captions on while the control has no window.
TCanvas* MeasureCanvas(TFont* Font) {
  // One bitmap is shared by all callers and made on first use. Each call replaces the canvas font,
  // so a caller must not rely on it after a call with another font.
  static std::unique_ptr<TBitmap> Bitmap;
  if (!Bitmap) {
    Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(1, 1);
  }
  Bitmap->GetCanvas()->SetFont(Font);
  return Bitmap->GetCanvas();
}

}  // namespace

// ============================================================================
// TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks};
  FColor = clBtnFace;
  FParentColor = true;
  // A sheet starts hidden; SetActivePage shows it when its turn comes.
  FVisible = false;
}

TTabSheet::~TTabSheet() {
  Destroying();
  // A sheet freed on its own leaves the list here. When the page control goes first, it has
  // already cleared FPageControl and this is skipped.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  if (FPageControl == Value) return;
  // The old control lets go before the new parent is set; InsertPage comes last and sets
  // FPageControl. Passing null leaves the sheet with neither page control nor parent.
  if (FPageControl) FPageControl->RemovePage(this);
  SetParent(Value);
  if (Value) Value->InsertPage(this);
}

int TTabSheet::GetPageIndex() const {
  if (!FPageControl) return -1;
  auto& pages = FPageControl->FPages;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::Dispatch(TMessage& Message) {
  // A new caption is a new tab width.
  if (Message.Msg == WM_SETTEXT || Message.Msg == CM_TEXTCHANGED) {
    // The base class goes first so that the new caption is in place when the tabs are measured
    // again.
    TCustomControl::Dispatch(Message);
    if (FPageControl) FPageControl->Invalidate();
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TTabSheet::Paint() {
  TCanvas* c = GetCanvas();
  c->GetBrush()->SetColor(GetColor());
  c->GetBrush()->SetStyle(bsSolid);
  c->FillRect(GetClientRect());
}

// ============================================================================
// TPageControl

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks};
  FColor = clBtnFace;
  FParentColor = false;
  FWidth = 289;
  FHeight = 193;
  SetTabStop(true);
}

TPageControl::~TPageControl() {
  Destroying();
  // The sheets (children) go with the control; they no longer report back.
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

TTabSheet* TPageControl::GetPage(int Index) const {
  if (Index < 0 || Index >= GetPageCount()) return nullptr;
  return FPages[static_cast<std::size_t>(Index)];
}

int TPageControl::GetActivePageIndex() const { return FActivePage ? FActivePage->GetPageIndex() : -1; }

void TPageControl::InsertPage(TTabSheet* Page) {
  FPages.push_back(Page);
  // Must precede SetActivePage, which refuses a page whose FPageControl is not this control.
  Page->FPageControl = this;
  if (!FActivePage)
    SetActivePage(Page);
  else
    Page->SetVisible(false);
  Realign();
  Invalidate();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  const int index = static_cast<int>(it - FPages.begin());
  FPages.erase(it);
  Page->FPageControl = nullptr;
  if (FActivePage == Page) {
    // Cleared first, so SetActivePage does not hide the page that has just left.
    FActivePage = nullptr;
    // The page that moved into the gap takes over, or the new last one: removing index 1 of three
    // activates the former third, removing index 2 activates index 1.
    if (!FPages.empty()) SetActivePage(FPages[static_cast<std::size_t>(std::min(index, GetPageCount() - 1))]);
  }
  if (!GetComponentState().Contains(csDestroying)) Invalidate();
}

// Null is accepted and hides the current page; a sheet of another control is ignored.
void TPageControl::SetActivePage(TTabSheet* Page) {
  if (Page && Page->FPageControl != this) return;
  if (Page == FActivePage) return;
  TTabSheet* old = FActivePage;
  FActivePage = Page;
  if (Page) {
    // The new page is sized and shown before the old one is hidden, so the page area is not left
    // bare between the two.
    TRect r = GetDisplayRect();
    Page->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    Page->SetVisible(true);
    Page->BringToFront();
  }
  if (old) old->SetVisible(false);
  Invalidate();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* Current, bool GoForward) {
  if (FPages.empty()) return nullptr;
  const int n = GetPageCount();
  int i = Current ? Current->GetPageIndex() : -1;
  // Without a current page, going forward starts at the first and going back at the last.
  if (i < 0) return GoForward ? FPages.front() : FPages.back();
  // Wraps at both ends; adding n keeps the remainder from going negative: from page 0 of 3
  // backwards, (0 + 3 - 1) % 3 is 2.
  i = GoForward ? (i + 1) % n : (i + n - 1) % n;
  return FPages[static_cast<std::size_t>(i)];
}

void TPageControl::SelectNextPage(bool GoForward) { ChangeTo(FindNextPage(FActivePage, GoForward)); }

int TPageControl::TabHeight() { return MeasureCanvas(GetFont())->TextHeight(u"Ag") + 6; }

TRect TPageControl::TabRect(int Index) {
  if (Index < 0 || Index >= GetPageCount()) return TRect();
  TCanvas* c = MeasureCanvas(GetFont());
  const int h = TabHeight();
  int x = kTabIndent;
  // Each tab starts where the previous one ends: captions 30 and 40 wide give 2 to 44 and 44 to
  // 96. TabHeight uses the same shared canvas with the same font, so c stays valid for measuring.
  for (int i = 0; i < Index; ++i) x += c->TextWidth(FPages[static_cast<std::size_t>(i)]->GetText()) + kTabPadding;
  const int w = c->TextWidth(FPages[static_cast<std::size_t>(Index)]->GetText()) + kTabPadding;
  return TRect(x, 2, x + w, h);
}

int TPageControl::IndexOfTabAt(int X, int Y) {
  for (int i = 0; i < GetPageCount(); ++i) {
    TRect r = TabRect(i);
    // The active tab is hit in the enlarged shape Paint gives it; where it overlaps a neighbour,
    // the lower index wins.
    if (i == GetActivePageIndex()) r = TRect(r.Left - 2, 0, r.Right + 2, r.Bottom);
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return i;
  }
  return -1;
}

TRect TPageControl::GetDisplayRect() {
  TRect c = GetClientRect();
  TRect r(kFrame, TabHeight() + kFrame, c.Right - kFrame, c.Bottom - kFrame);
  // A control too small for its frame gets an empty page area, not an inverted one.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect) {
  // Only the active page follows a resize; the others get their bounds in SetActivePage.
  if (FActivePage) {
    TRect r = GetDisplayRect();
    FActivePage->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  }
  TCustomControl::AlignControls(AControl, Rect);
}

void TPageControl::ChangeTo(TTabSheet* Page) {
  if (!Page || Page == FActivePage) return;
  auto alive = AliveToken();
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  // The OnChanging handler may have freed this control, refused the change or moved the page
  // elsewhere, so all three are checked before going on.
  if (!*alive || !allow || Page->FPageControl != this) return;
  SetActivePage(Page);
  // Last on purpose: the handler may free the control, and no member is used afterwards.
  if (OnChange) OnChange(this);
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto alive = AliveToken();
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (!*alive || Button != mbLeft) return;
  const int i = IndexOfTabAt(X, Y);
  if (i < 0) return;
  if (CanFocus()) SetFocus();
  // Taking the focus can run handlers that free the control, hence the second check.
  if (*alive) ChangeTo(GetPage(i));
}

void TPageControl::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == VK_LEFT || Key == VK_RIGHT) {
    SelectNextPage(Key == VK_RIGHT);
    // Marks the key as handled for the caller.
    Key = 0;
  }
}

void TPageControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Asks for the arrow keys, which a dialog would otherwise use to move the focus.
    Message.Result = DLGC_WANTARROWS;
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TPageControl::Paint() {
  TCanvas* c = GetCanvas();
  const TRect client = GetClientRect();
  c->GetBrush()->SetStyle(bsSolid);
  c->GetBrush()->SetColor(GetColor());
  c->FillRect(client);
  const int h = TabHeight();
  TRect frame(0, h, client.Right, client.Bottom);
  // Frame3D shrinks the rectangle it is given, so the second call draws inside the first.
  Frame3D(c, frame, clBtnHighlight, cl3DDkShadow, 1);
  Frame3D(c, frame, clBtnFace, clBtnShadow, 1);
  c->SetFont(GetFont());
  c->GetBrush()->SetStyle(bsClear);
  const int active = GetActivePageIndex();
  for (int i = 0; i < GetPageCount(); ++i) {
    TRect r = TabRect(i);
    // The extra row at the bottom covers the frame's top line, joining the active tab to its page.
    if (i == active) r = TRect(r.Left - 2, 0, r.Right + 2, r.Bottom + 1);
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(r);
    TPen* pen = c->GetPen();
    pen->SetStyle(psSolid);
    pen->SetColor(clBtnHighlight);
    c->MoveTo(r.Left, r.Bottom - 1);
    c->LineTo(r.Left, r.Top + 2);
    c->LineTo(r.Left + 2, r.Top);
    c->LineTo(r.Right - 2, r.Top);
    pen->SetColor(cl3DDkShadow);
    c->MoveTo(r.Right - 1, r.Top + 1);
    c->LineTo(r.Right - 1, r.Bottom);
    pen->SetColor(clBtnShadow);
    c->MoveTo(r.Right - 2, r.Top + 1);
    c->LineTo(r.Right - 2, r.Bottom);
    const UnicodeString text = FPages[static_cast<std::size_t>(i)]->GetText();
    c->GetBrush()->SetStyle(bsClear);
    c->GetFont()->SetColor(clBtnText);
    c->TextOut(r.Left + (r.Width() - c->TextWidth(text)) / 2, r.Top + (r.Height() - c->TextHeight(text)) / 2, text);
  }
}

}  // namespace plat
