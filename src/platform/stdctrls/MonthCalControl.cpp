// The "SysMonthCal32" window class: one month painted by us, with arrows
// to the neighbouring months, a selected day and today's date.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/ClassProcs.h"
#include "platform/stdctrls/MonthCalendar.h"
#include "platform/windows/WinClass.h"

namespace plat {

// The time fields keep their zero defaults. DayOfWeek counts from 1 for Sunday while wDayOfWeek
// counts from 0, hence the minus one; it stays 0 when the date decodes to no positive year.
SYSTEMTIME DateTimeToSystemTime(TDateTime Value) {
  SYSTEMTIME st;
  int y = 0, m = 0, d = 0;
  DecodeDate(Value, y, m, d);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  if (y > 0) st.wDayOfWeek = static_cast<WORD>(DayOfWeek(Value) - 1);
  return st;
}

// Reads only year, month and day; the weekday and time fields are ignored, so Result is a whole
// day.
bool TrySystemTimeToDateTime(const SYSTEMTIME& Value, TDateTime& Result) {
  return TryEncodeDate(Value.wYear, Value.wMonth, Value.wDay, Result);
}

namespace {

const char16_t* const kWeekDays[7] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};

// Keeps two independent things: the page on show (year_, month_) and the selection (sel_), both
// redrawn through InvalidateRect and Paint. Proc turns input into StepMonth, which moves only the
// page, or Select, which moves the selection, brings its month on show and notifies. Drawing, hit
// testing and the layout queries take their rectangles from the same helpers, so they agree as
// long as Measure has run for the current font.
class MonthCalControl {
 public:
  explicit MonthCalControl(HWND h) : h_(h) {
    // A memory DC used only for measuring text, so Measure needs no window DC.
    dc_ = CreateCompatibleDC(nullptr);
    // The parent is remembered at creation; Notify prefers it for as long as it is a window.
    notify_ = GetParent(h);
    today_ = static_cast<int>(Date());
    sel_ = today_;
    Measure();
    Show(sel_);
  }
  ~MonthCalControl() {
    if (dc_) DeleteDC(dc_);
  }
  MonthCalControl(const MonthCalControl&) = delete;
  MonthCalControl& operator=(const MonthCalControl&) = delete;

  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp);

 private:
  // ---- Layout: a cell per day, the title two cells high ----
  void Measure() {
    // Must run again after each font change, because cw_ and ch_ feed every rectangle below.
    SelectObject(dc_, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    SIZE s{};
    GetTextExtentPoint32W(dc_, u"28", 2, &s);
    SIZE w{};
    GetTextExtentPoint32W(dc_, u"日", 1, &w);
    // The wider of two digits and a weekday name, plus 8 pixels: widths of 12 and 14 give a 22
    // pixel column. The lower bounds keep cells usable with tiny fonts.
    cw_ = std::max<int>(std::max(s.cx, w.cx) + 8, 16);
    ch_ = std::max<int>(tm.tmHeight + 2, 10);
  }
  int TitleHeight() const { return ch_ * 2; }
  int DaysTop() const { return TitleHeight() + ch_ + 2; }
  // Title, weekday row, separator, six weeks and the today row. With 20 by 16 cells, DaysTop is 32
  // + 16 + 2 = 50, and the result is 148 wide and 50 + 96 + 16 + 4 = 166 high.
  TRect MinRect() const { return TRect(0, 0, 7 * cw_ + 2 * kMargin, DaysTop() + 6 * ch_ + ch_ + 4); }
  TRect ArrowRect(bool next) const {
    int w = ch_ + 2, top = (TitleHeight() - ch_) / 2;
    // Placed from MinRect and not from the client area, so the arrow stays put in a wider window.
    int left = next ? MinRect().Right - kMargin - w : kMargin;
    return TRect(left, top, left + w, top + ch_);
  }
  TRect CellRect(int index) const {  // 0..41
    int left = kMargin + (index % 7) * cw_, top = DaysTop() + (index / 7) * ch_;
    return TRect(left, top, left + cw_, top + ch_);
  }
  // The serial day shown in the first cell: the Sunday on or before the
  // first of the month (a whole week earlier when the first is a Sunday).
  int FirstShown() const {
    TDateTime first = EncodeDate(year_, month_, 1);
    int dow = DayOfWeek(first) - 1;
    // When the first is a Wednesday, dow is 3 and the first lands in cell 3; on a Sunday it lands
    // in cell 7. Even then 7 + 31 days fit into the 42 cells.
    if (dow == 0) dow = 7;
    return static_cast<int>(first) - dow;
  }
  int DayAt(TPoint p) const {
    for (int i = 0; i < 42; ++i)
      if (PtInRect(CellRect(i), p)) return FirstShown() + i;
    return -1;
  }

  // Changes the page only; a day that does not decode leaves the old page standing.
  void Show(int day) {
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    if (y <= 0) return;
    year_ = y;
    month_ = m;
    InvalidateRect(h_, nullptr, TRUE_);
  }
  void StepMonth(int delta) {
    // Counts months from year 0, so a step across a year needs no special case: January 2024 is
    // 24288, one back is 24287, which splits into year 2023 and month 11 + 1 = 12.
    int m = year_ * 12 + (month_ - 1) + delta;
    // 12 is January of year 1 and 10000 * 12 the first month after year 9999; a step past either
    // end is ignored.
    if (m < 12 || m >= 10000 * 12) return;
    year_ = m / 12;
    month_ = m % 12 + 1;
    InvalidateRect(h_, nullptr, TRUE_);
  }
  // Moves the selection; the month follows it.
  void Select(int day, bool select) {
    TDateTime check = 0;
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    if (y <= 0 || !TryEncodeDate(y, m, d, check)) return;
    // Set before Notify, which reads sel_ to fill in the reported day.
    sel_ = day;
    Show(day);
    Notify(MCN_SELCHANGE);
    // The MCN_SELCHANGE handler may have destroyed the window, so it is checked before the second
    // notification.
    if (select && IsWindow(h_)) Notify(MCN_SELECT);
  }
  void Notify(UINT code) {
    HWND to = IsWindow(notify_) ? notify_ : GetParent(h_);
    if (!to) return;
    NMSELCHANGE n;
    n.nmhdr.hwndFrom = h_;
    n.nmhdr.idFrom = static_cast<std::uintptr_t>(GetWindowLong(h_, GWL_ID));
    n.nmhdr.code = code;
    n.stSelStart = n.stSelEnd = DateTimeToSystemTime(sel_);
    // SendMessage returns only after the receiver has handled the message, so the structure can
    // live on the stack.
    SendMessage(to, WM_NOTIFY, n.nmhdr.idFrom, reinterpret_cast<LPARAM>(&n));
  }

  void Paint(HDC dc);
  void PaintArrow(HDC dc, bool next);

  static constexpr int kMargin = 4;
  HWND h_;
  HWND notify_ = nullptr;
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  // Cell width and height in pixels, replaced by Measure in the constructor.
  int cw_ = 20, ch_ = 16;
  int year_ = 2000, month_ = 1;
  // sel_ and today_ are serial day numbers without a time part, so they compare directly with the
  // cells' days.
  int sel_ = 0;
  int today_ = 0;
  // True from a press on a day until the release or the loss of capture; a release without it
  // selects nothing.
  bool tracking_ = false;

 public:
  bool destroyed = false;
};

void MonthCalControl::PaintArrow(HDC dc, bool next) {
  TRect r = ArrowRect(next);
  // s is half the triangle's height: with ch_ at 16 it is 4, and the right arrow spans cx - 2 to
  // cx + 3 and cy - 4 to cy + 4.
  int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2, s = std::max(3, ch_ / 4);
  POINT pts[3];
  if (next) {
    pts[0] = POINT{cx - s / 2, cy - s};
    pts[1] = POINT{cx + s / 2 + 1, cy};
    pts[2] = POINT{cx - s / 2, cy + s};
  } else {
    pts[0] = POINT{cx + s / 2, cy - s};
    pts[1] = POINT{cx - s / 2 - 1, cy};
    pts[2] = POINT{cx + s / 2, cy + s};
  }
  HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
  HPEN p = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
  Polygon(dc, pts, 3);
  // The old objects go back first, because a brush or pen must not be deleted while selected into
  // a DC.
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(p);
}

void MonthCalControl::Paint(HDC dc) {
  // The DC may belong to the sender of WM_PRINTCLIENT, so font, colours and background mode are
  // put back at the end.
  int saved = SaveDC(dc);
  TRect client;
  GetClientRect(h_, &client);
  // Covers the whole client area, since WM_ERASEBKGND paints nothing.
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  // Title: the month and year between the arrows.
  TRect title(0, 0, client.Right, TitleHeight());
  FillRect(dc, &title, GetSysColorBrush(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  UnicodeString caption = IntToStr(year_) + u"年" + IntToStr(month_) + u"月";
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &title, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  PaintArrow(dc, false);
  PaintArrow(dc, true);
  // Weekday names and the line under them.
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  for (int i = 0; i < 7; ++i) {
    TRect r = CellRect(i);
    // CellRect supplies just the column here; the row is moved up to the weekday line.
    r.Top = TitleHeight();
    r.Bottom = r.Top + ch_;
    DrawTextW(dc, kWeekDays[i], 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  TRect line(kMargin, DaysTop() - 2, kMargin + 7 * cw_, DaysTop() - 1);
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
  // The days: the selected one highlighted, today framed in red.
  int first = FirstShown();
  for (int i = 0; i < 42; ++i) {
    int day = first + i, y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    // Cells before the first valid date stay blank.
    if (y <= 0) continue;
    TRect r = CellRect(i);
    // Comparing month numbers is enough, because 42 days cannot reach the same month of another
    // year.
    bool inMonth = m == month_;
    if (day == sel_) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, day == sel_ ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                 : inMonth ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
    UnicodeString t = IntToStr(d);
    DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (day == today_) {
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FrameRect(dc, &r, red);
      DeleteObject(red);
    }
  }
  // Today's line.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  UnicodeString today = u"今天: " + FormatDateTime(u"yyyy-mm-dd", today_);
  TRect tr(kMargin, DaysTop() + 6 * ch_ + 2, client.Right - kMargin, DaysTop() + 7 * ch_ + 2);
  DrawTextW(dc, today.c_str(), static_cast<int>(today.size()), &tr, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
  RestoreDC(dc, saved);
}

LRESULT MonthCalControl::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: Measure(); return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      Measure();
      // lParam of WM_SETFONT says whether to redraw at once.
      if (lp) InvalidateRect(h_, nullptr, TRUE_);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintClassWindow(h_, wp, [this](HDC dc) { Paint(dc); });
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    // A double click counts as another press, so quick clicks on an arrow each step a month.
    case WM_LBUTTONDBLCLK: {
      TPoint p = LParamToPoint(lp);
      if (PtInRect(ArrowRect(false), p)) {
        StepMonth(-1);
        return 0;
      }
      if (PtInRect(ArrowRect(true), p)) {
        StepMonth(1);
        return 0;
      }
      // Arrows act on the press, but a day is chosen on release; capture brings the release here
      // even when the pointer has left the window.
      if (DayAt(p) >= 0) {
        tracking_ = true;
        SetCapture(h_);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!tracking_) return 0;
      // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED.
      tracking_ = false;
      if (GetCapture() == h_) ReleaseCapture();
      // The day under the release counts, not the one pressed; letting go outside the grid selects
      // nothing.
      int day = DayAt(LParamToPoint(lp));
      if (day >= 0) Select(day, true);
      return 0;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED: tracking_ = false; return DefWindowProc(h_, msg, wp, lp);
    case WM_KEYDOWN:
      switch (static_cast<int>(wp)) {
        case VK_LEFT: Select(sel_ - 1, false); break;
        case VK_RIGHT: Select(sel_ + 1, false); break;
        case VK_UP: Select(sel_ - 7, false); break;
        case VK_DOWN: Select(sel_ + 7, false); break;
        // Paging leaves sel_ alone and sends no notification.
        case VK_PRIOR: StepMonth(-1); break;
        case VK_NEXT: StepMonth(1); break;
        default: break;
      }
      return 0;
    case MCM_GETCURSEL:
      if (lp) *reinterpret_cast<SYSTEMTIME*>(lp) = DateTimeToSystemTime(sel_);
      return TRUE_;
    case MCM_SETCURSEL: {
      TDateTime d = 0;
      if (!lp || !TrySystemTimeToDateTime(*reinterpret_cast<const SYSTEMTIME*>(lp), d)) return FALSE_;
      // Bypasses Select, so a date set by message sends no notification back.
      sel_ = static_cast<int>(d);
      Show(sel_);
      return TRUE_;
    }
    case MCM_GETMINREQRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = MinRect();
      return TRUE_;
    case MCM_SETTODAY: {
      // The clock's date stands when lParam is null; an invalid date returns before today_ is
      // touched.
      TDateTime d = Date();
      if (lp && !TrySystemTimeToDateTime(*reinterpret_cast<const SYSTEMTIME*>(lp), d)) return 0;
      today_ = static_cast<int>(d);
      InvalidateRect(h_, nullptr, TRUE_);
      return 0;
    }
    case MCM_GETTODAY:
      if (lp) *reinterpret_cast<SYSTEMTIME*>(lp) = DateTimeToSystemTime(today_);
      return TRUE_;
    case MCM_GETDAYRECT: {
      int ymd = static_cast<int>(wp);
      TDateTime d = 0;
      // Unpacks yyyymmdd: 20240315 gives 2024, 3 and 15.
      if (!TryEncodeDate(ymd / 10000, ymd / 100 % 100, ymd % 100, d)) return FALSE_;
      int i = static_cast<int>(d) - FirstShown();
      if (i < 0 || i >= 42) return FALSE_;
      if (lp) *reinterpret_cast<RECT*>(lp) = CellRect(i);
      return TRUE_;
    }
    case MCM_GETARROWRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = ArrowRect(wp != 0);
      return TRUE_;
    default: return DefWindowProc(h_, msg, wp, lp);
  }
}

}  // namespace

LRESULT MonthCalWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return StateWndProc<MonthCalControl>(h, msg, wp, lp);
}

}  // namespace plat
