// The rich edit window's view: formatting rectangle, layout, scrolling and
// painting of text, selection, caret and background.

#include <algorithm>
#include <cmath>

#include "platform/gdi/Gdi.h"
#include "platform/richedit/RichEditControl.h"

namespace plat {

TRect RichEditControl::FormatRect() {
  // A rectangle set by the user replaces the margins and the selection bar altogether.
  if (HaveUserRect) return UserRect;
  TRect c;
  GetClientRect(H, &c);
  return {c.Left + LeftMargin + SelectionBarWidth(), c.Top + 1, std::max(c.Left + LeftMargin + SelectionBarWidth() + 1,
                                                                          c.Right - RightMargin),
          c.Bottom};
}

RichLine RichEditControl::CaretRow() {
  double h = 0;
  TPoint p = Layout.PosFromChar(Caret, &h);
  RichLine l = Layout.LineAt(p.Y + h / 2);
  // At a wrap one position is both the end of a row and the start of the next. EolCaret says that
  // the caret is shown on the upper one, found just above this row's top.
  if (EolCaret == Caret && l.Start == Caret && l.Top > 0) l = Layout.LineAt(l.Top - 0.5);
  return l;
}

void RichEditControl::Relayout() {
  // A new width moves the wraps, so the note that the caret stands at a row's end no longer holds.
  EolCaret = -1;
  TRect f = FormatRect();
  // A horizontal scroll bar turns wrapping off; ES_AUTOHSCROLL does so only together with
  // ES_MULTILINE.
  bool wrap = !NoWrapTarget && !(Style() & WS_HSCROLL) && (!(Style() & ES_AUTOHSCROLL) || !(Style() & ES_MULTILINE));
  Layout.SetAutoTextColor(GetSysColor(COLOR_WINDOWTEXT));
  Layout.SetWidth(std::max(1, f.Width()), wrap);
  UpdateScrollBars();
}

// Layout coordinates start at the top left of the text; adding the formatting rectangle's corner
// and taking off the scroll offset gives client ones. CharAt goes the opposite way.
TPoint RichEditControl::ClientPosOf(int cp, int* height) {
  double h = 0;
  TPoint p = Layout.PosFromChar(cp, &h);
  TRect f = FormatRect();
  if (height) *height = int(std::lround(h));
  return {f.Left + p.X - ScrollX, f.Top + p.Y - ScrollY};
}

int RichEditControl::CharAt(TPoint client) {
  TRect f = FormatRect();
  return Layout.CharFromPos(client.X - f.Left + ScrollX, client.Y - f.Top + ScrollY);
}

bool RichEditControl::LinkAt(TPoint client, CHARRANGE& range) {
  TRect f = FormatRect();
  if (client.X < f.Left || client.Y < f.Top) return false;
  double y = client.Y - f.Top + ScrollY;
  if (y >= Layout.EstimatedHeight()) return false;
  RichLine l = Layout.LineAt(y);
  double x = client.X - f.Left + ScrollX;
  // Past either end of the row there is no link, although CharFromPos would still return the
  // nearest character.
  if (x < l.Left || x >= l.Right) return false;
  int cp = Layout.CharFromPos(x, y);
  // The character under the pointer: the one whose cell holds x.
  if (cp > l.Start && Layout.PosFromChar(cp).X > x) --cp;
  if (cp >= Len() || !(Doc.CharFormatAt(cp).Effects & CFE_LINK)) return false;
  int a = cp, b = cp;
  const RichCharFormat& f0 = Doc.CharFormatAt(cp);
  // The link reaches over neighbouring runs with the same target, so a link partly in bold is
  // reported whole; a paragraph mark ends it.
  while (a > 0 && (Doc.CharFormatAt(a - 1).Effects & CFE_LINK) && Doc.CharFormatAt(a - 1).LinkTarget == f0.LinkTarget &&
         Doc.CharAt(a - 1) != u'\r')
    --a;
  while (b < Len() && (Doc.CharFormatAt(b).Effects & CFE_LINK) && Doc.CharFormatAt(b).LinkTarget == f0.LinkTarget &&
         Doc.CharAt(b) != u'\r')
    ++b;
  range = {a, b};
  return true;
}

void RichEditControl::UpdateScrollBars() {
  DWORD st = Style();
  TRect f = FormatRect();
  int contentH = int(std::ceil(Layout.EstimatedHeight()));
  int maxY = std::max(0, contentH - f.Height());
  // Clamped here, so callers may set any offset first and call this afterwards.
  ScrollY = std::clamp(ScrollY, 0, maxY);
  int contentW = Layout.GetWrap() ? f.Width() : int(std::ceil(Layout.MaxLineWidth())) + 2;
  int maxX = std::max(0, contentW - f.Width());
  ScrollX = std::clamp(ScrollX, 0, maxX);
  UINT extra = (st & ES_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  if (st & WS_VSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | extra;
    si.nMin = 0;
    // The range is inclusive and the last position is nMax - nPage + 1: a content of 500 with a
    // page of 200 gives 499 - 200 + 1 = 300, which equals maxY.
    si.nMax = std::max(0, contentH - 1);
    si.nPage = UINT(std::max(0, f.Height()));
    si.nPos = ScrollY;
    SetScrollInfo(H, SB_VERT, &si, TRUE_);
  }
  if (st & WS_HSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | extra;
    si.nMin = 0;
    si.nMax = std::max(0, contentW - 1);
    si.nPage = UINT(std::max(0, f.Width()));
    si.nPos = ScrollX;
    SetScrollInfo(H, SB_HORZ, &si, TRUE_);
  }
}

void RichEditControl::ScrollTo(int x, int y) {
  int ox = ScrollX, oy = ScrollY;
  ScrollX = x;
  ScrollY = y;
  UpdateScrollBars();
  // Compared after UpdateScrollBars has clamped the wish, so scrolling on at the end causes
  // neither a repaint nor a notification.
  if (ox != ScrollX || oy != ScrollY) {
    Invalidate();
    if (EventMask & ENM_SCROLL) Command(oy != ScrollY ? EN_VSCROLL : EN_HSCROLL);
  }
}

// Vertically the view moves just far enough. Sideways it jumps by a third of its width, so that
// typing does not scroll at each character: with a width of 300 and the caret at 400, x becomes
// 200.
void RichEditControl::ScrollCaret() {
  TRect f = FormatRect();
  double h = 0;
  TPoint p = Layout.PosFromChar(Caret, &h);
  int x = ScrollX, y = ScrollY;
  if (p.Y < y) y = p.Y;
  else if (p.Y + int(std::ceil(h)) > y + f.Height()) y = p.Y + int(std::ceil(h)) - f.Height();
  if (p.X < x) x = std::max(0, p.X - f.Width() / 3);
  else if (p.X >= x + f.Width()) x = p.X - f.Width() * 2 / 3;
  ScrollTo(x, y);
}

void RichEditControl::Paint(HDC dc) {
  int saved = SaveDC(dc);
  TRect client;
  GetClientRect(H, &client);
  COLORREF back = BackSystem ? GetSysColor(COLOR_WINDOW) : Back;
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  TRect f = FormatRect();
  IntersectClipRect(dc, f.Left, f.Top, f.Right, f.Bottom);
  RichPaintOptions o;
  o.AutoText = GetSysColor(COLOR_WINDOWTEXT);
  o.Highlight = GetSysColor(COLOR_HIGHLIGHT);
  o.HighlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  o.SelStart = SelMin();
  o.SelEnd = SelMax();
  o.ShowSelection = Focused || !HideSel;
  // Taken before painting, because Layout.Paint may replace estimated paragraph heights by real
  // ones.
  int estimated = int(std::ceil(Layout.EstimatedHeight()));
  Layout.Paint(dc, f.Left - ScrollX, f.Top - ScrollY, ScrollY, ScrollY + f.Height(), o);
  // The paragraphs laid out for painting refine the scroll range.
  if (int(std::ceil(Layout.EstimatedHeight())) != estimated) {
    int y = ScrollY;
    UpdateScrollBars();
    // The text was drawn for the old offset, so it is drawn again only if clamping moved that
    // offset.
    if (ScrollY != y) Invalidate();
  }
  if (Focused && Anchor == Caret && IsWindowEnabled(H)) {
    int h = 0;
    TPoint c = ClientPosOf(Caret, &h);
    // ClientPosOf gives the start of the next row at a wrap; the caret is moved to the right edge
    // of the row it is shown on.
    if (EolCaret == Caret) {
      RichLine l = CaretRow();
      if (l.Start != Caret) {
        TRect f = FormatRect();
        c = {f.Left + int(std::lround(l.Right)) - ScrollX, f.Top + int(std::lround(l.Top)) - ScrollY};
        h = int(std::lround(l.Height));
      }
    }
    TRect cr(c.X, c.Y, c.X + 1, c.Y + std::max(h, 1));
    HBRUSH cb = CreateSolidBrush(o.AutoText);
    FillRect(dc, &cr, cb);
    DeleteObject(cb);
  }
  RestoreDC(dc, saved);
}

}  // namespace plat
