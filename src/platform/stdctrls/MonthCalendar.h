#pragma once
// The month calendar ("SysMonthCal32") and the framework's TMonthCalendar.
//
// The window shows one month: a title with the month and year between two
// arrows that step back and forth a month, a row of weekday names, six
// weeks of days (days of the neighbouring months greyed) and a line with
// today's date. A click on a day selects it and sends MCN_SELCHANGE and
// MCN_SELECT to the window that was the parent at creation (reflected to
// the control as CN_NOTIFY); the arrow keys move the selection by a day or
// a week and Page Up/Page Down by a month (MCN_SELCHANGE only).

#include <cstdint>

#include "platform/stdctrls/StdCtrls.h"
#include "platform/system/DateUtils.h"

namespace plat {

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

// MCN_SELCHANGE and MCN_SELECT: the selected day (start and end alike).
struct NMSELCHANGE {
  NMHDR nmhdr;
  SYSTEMTIME stSelStart;
  SYSTEMTIME stSelEnd;
};

constexpr UINT MCM_FIRST = 0x1000;
// lParam SYSTEMTIME*: the selected day; answers nonzero.
constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1;
// lParam const SYSTEMTIME*: selects the day and shows its month; 0 for an
// invalid date (nothing changes).
constexpr UINT MCM_SETCURSEL = MCM_FIRST + 2;
// lParam RECT*: the smallest client rectangle that shows a whole month.
constexpr UINT MCM_GETMINREQRECT = MCM_FIRST + 9;
// lParam const SYSTEMTIME*: the date shown as today (nullptr: the clock's).
constexpr UINT MCM_SETTODAY = MCM_FIRST + 12;
constexpr UINT MCM_GETTODAY = MCM_FIRST + 13;
// Layout query of this window class: wParam the day as yyyymmdd, lParam
// RECT*; nonzero when the day shows in the current month page.
constexpr UINT MCM_GETDAYRECT = MCM_FIRST + 0x40;
// wParam: 0 the previous-month arrow, 1 the next-month arrow; lParam RECT*.
constexpr UINT MCM_GETARROWRECT = MCM_FIRST + 0x41;

constexpr UINT MCN_FIRST = 0u - 750u;
constexpr UINT MCN_SELCHANGE = MCN_FIRST + 1;
constexpr UINT MCN_SELECT = MCN_FIRST + 4;

LRESULT MonthCalWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

SYSTEMTIME DateTimeToSystemTime(TDateTime Value);
// A date outside years 1..9999 or an impossible day gives false.
bool TrySystemTimeToDateTime(const SYSTEMTIME& Value, TDateTime& Result);

class TMonthCalendar : public TWinControl {
 public:
  explicit TMonthCalendar(TComponent* AOwner);
  ~TMonthCalendar() override;

  // The selected day (whole days; a time part is dropped).
  TDateTime GetDate() const { return FDate; }
  void SetDate(TDateTime Value);
  // With AutoSize the control takes the window's smallest full size.
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  // The client rectangle of a day of the month page on show (empty when the
  // day is not on it); for hosts and tests that point at days.
  TRect DayRect(TDateTime Day);
  // The client rectangle of the previous (Next false) or next month arrow.
  TRect ArrowRect(bool Next);

  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void CNNotify(TMessage& Message);
  void AdjustSize();

 private:
  TDateTime FDate = 0;
  bool FAutoSize = false;
};

}  // namespace plat
