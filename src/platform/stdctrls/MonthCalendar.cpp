/*
 * Wraps the month calendar window in a framework control that holds its own copy of the selected
 * day in FDate. SetDate stores the day and passes it to the window if there is one; CreateWnd
 * passes it on again whenever a window is made, so a date set earlier is not lost. User selections
 * return as notifications through Dispatch to CNNotify, which updates FDate and then fires
 * OnChange.
 */
#include "platform/stdctrls/MonthCalendar.h"

#include <cmath>

namespace plat {

TMonthCalendar::TMonthCalendar(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 191;
  FHeight = 154;
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  FDate = std::floor(Date());
}

TMonthCalendar::~TMonthCalendar() {
  Destroying();
  if (FHandle) DestroyHandle();
}

void TMonthCalendar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"SysMonthCal32");
}

void TMonthCalendar::CreateWnd() {
  TWinControl::CreateWnd();
  SYSTEMTIME st = DateTimeToSystemTime(FDate);
  SendMessage(FHandle, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
  if (FAutoSize) AdjustSize();
}

void TMonthCalendar::SetDate(TDateTime Value) {
  Value = std::floor(Value);
  SYSTEMTIME st = DateTimeToSystemTime(Value);
  TDateTime check = 0;
  // The round trip rejects dates the window would refuse, leaving FDate and the window in step.
  if (!TrySystemTimeToDateTime(st, check)) return;
  FDate = Value;
  if (FHandle) SendMessage(FHandle, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
}

void TMonthCalendar::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  if (FAutoSize && FHandle) AdjustSize();
}

// The window's smallest full size plus what the border takes.
void TMonthCalendar::AdjustSize() {
  TRect need;
  SendMessage(GetHandle(), MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
  TRect client = GetClientRect();
  // The border is the outer size less the client size: 191 outside and 187 inside add 4 to the
  // needed width.
  int ncW = FWidth - client.Width(), ncH = FHeight - client.Height();
  if (FWidth != need.Width() + ncW || FHeight != need.Height() + ncH)
    SetBounds(FLeft, FTop, need.Width() + ncW, need.Height() + ncH);
}

TRect TMonthCalendar::DayRect(TDateTime Day) {
  int y = 0, m = 0, d = 0;
  DecodeDate(Day, y, m, d);
  TRect r;
  // The window answers zero for a day off the current page, which becomes an empty rectangle.
  if (y <= 0 || !SendMessage(GetHandle(), MCM_GETDAYRECT, static_cast<WPARAM>(y * 10000 + m * 100 + d),
                             reinterpret_cast<LPARAM>(&r)))
    return TRect();
  return r;
}

TRect TMonthCalendar::ArrowRect(bool Next) {
  TRect r;
  SendMessage(GetHandle(), MCM_GETARROWRECT, Next ? 1 : 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

void TMonthCalendar::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_NOTIFY) {
    CNNotify(Message);
    return;
  }
  TWinControl::Dispatch(Message);
}

void TMonthCalendar::CNNotify(TMessage& Message) {
  auto* hdr = reinterpret_cast<const NMHDR*>(Message.LParam);
  if (!hdr) return;
  if (hdr->code == MCN_SELCHANGE || hdr->code == MCN_SELECT) {
    auto* n = reinterpret_cast<const NMSELCHANGE*>(Message.LParam);
    TDateTime d = 0;
    // A click sends MCN_SELCHANGE and then MCN_SELECT for the same day; the comparison lets only
    // the first fire OnChange.
    if (TrySystemTimeToDateTime(n->stSelStart, d) && d != FDate) {
      FDate = d;
      if (OnChange) OnChange(this);
    }
  }
}

}  // namespace plat
